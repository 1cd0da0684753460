/*
 * Plays bytes written to parallel ports as 8-bit samples. Each data write recomputes the summed
 * left and right levels and records them in a held signal at the present time; Render later takes
 * the mean level of each frame and removes its DC part. Once the filtered output rounds to nothing
 * and no change is waiting, the source reports itself silent.
 */
#include "platform/sound/parallel_dac.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr double kDcBlockHz = 10;
const double kDcPole = std::exp(-2 * std::numbers::pi * kDcBlockHz / kAudioRateHz);
constexpr uint8_t kStatusIdle = 0xDF;  // not busy, acknowledged, selected, no error
}  // namespace

ParallelDacs::ParallelDacs(Machine& machine, AudioMixer& audio, const std::vector<uint16_t>& ports)
    : machine_(machine) {
  for (size_t i = 0; i < ports.size(); ++i) {
    // With two or more ports the first plays left and the second right; a lone port, and any from
    // the third on, plays on both sides (side 2).
    const bool pair = ports.size() >= 2 && i < 2;
    ports_.push_back({ports[i], pair ? static_cast<int>(i) : 2});
  }
  for (size_t i = 0; i < ports_.size(); ++i) {
    const uint16_t base = ports_[i].base;
    // base + 2 would pass the end of the 16-bit port range.
    if (base > 0xFFFD) continue;
    handles_.push_back(machine.ports().Attach(
        base, base + 2,
        {.read8 = [this, i](uint16_t p) -> uint8_t {
           const Port& port = ports_[i];
           if (p == port.base) return port.data;
           return p == port.base + 1 ? kStatusIdle : static_cast<uint8_t>(port.control | 0xE0);
         },
         .write8 =
             [this, i](uint16_t p, uint8_t v) {
               if (p == ports_[i].base) {
                 WriteData(i, v);
               } else if (p == ports_[i].base + 2) {
                 ports_[i].control = v;
               }
             }}));
  }
  source_ = audio.AddSource(this);
}

ParallelDacs::~ParallelDacs() {
  source_.Reset();
}

void ParallelDacs::WriteData(size_t index, uint8_t value) {
  ports_[index].data = value;
  // Every port of the same number is the same register.
  for (Port& p : ports_) {
    if (p.base == ports_[index].base) p.data = value;
  }
  int32_t level[2] = {0, 0};
  for (const Port& p : ports_) {
    // Centres the unsigned byte and scales it to 16 bits: 80h gives 0, FFh 32512 and 0 gives
    // -32768. Ports sharing a side add up and may exceed 16 bits; the mixer clamps the sum.
    const int32_t v = (p.data - 128) * 256;
    if (p.side != 1) level[0] += v;
    if (p.side != 0) level[1] += v;
  }
  signal_.Set(machine_.now_ns(), level[0], level[1]);
  settled_ = false;
}

void ParallelDacs::Render(const AudioBlock& block) {
  signal_.RenderMeans(block, means_);
  double most = 0;
  for (size_t i = 0; i < means_.size(); ++i) {
    const int side = static_cast<int>(i & 1);
    dc_out_[side] = means_[i] - dc_in_[side] + kDcPole * dc_out_[side];
    dc_in_[side] = means_[i];
    block.stereo[i] += static_cast<int32_t>(std::lround(dc_out_[side]));
    most = std::max(most, std::abs(dc_out_[side]));
  }
  // Below 0.5 every sample of the block was rounded to zero.
  settled_ = signal_.Steady() && most < 0.5;
}

// Leaves the filter as if the present level had been held for long, so that the next Render starts
// without a step from an old level.
void ParallelDacs::Skip(int64_t, int64_t end_frame) {
  signal_.Skip(AudioFrameNs(end_frame));
  dc_in_[0] = signal_.left();
  dc_in_[1] = signal_.right();
  dc_out_[0] = dc_out_[1] = 0;
  settled_ = true;
}

bool ParallelDacs::Silent() const {
  // Skip can set settled_ while a change at or after its end still waits, hence the second test.
  return settled_ && signal_.Steady();
}

}  // namespace platform
