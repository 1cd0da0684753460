/*
 * Plays the PC speaker from a history of timer and port states instead of stepping through time.
 * Record adds a segment whenever counter 2 or the speaker bit changes, and Render works out how
 * long the output was high in each audio frame, then filters that average. Segments are in time
 * order and at least one is kept, since the newest stays in force until another replaces it.
 */
#include "platform/sound/speaker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr int kRefreshClocks = 18;  // counter 1's refresh period
constexpr double kHighPassHz = 15;
constexpr double kLowPassHz = 6000;

// Multiplies the high-pass output once per frame, so a steady input fades away at the 15 Hz
// corner.
const double kHighPassPole = std::exp(-2 * std::numbers::pi * kHighPassHz / kAudioRateHz);

// Second-order Butterworth low-pass coefficients (b0, b1, b2, a1, a2), normalised.
struct LowPass {
  double b0, b1, b2, a1, a2;
};
// All terms are divided by a0, which lets Render leave that factor out. A constant input passes
// with gain 1.
LowPass MakeLowPass(double hz) {
  const double w = 2 * std::numbers::pi * hz / kAudioRateHz;
  const double alpha = std::sin(w) / std::numbers::sqrt2;  // Q = 1/sqrt(2)
  const double a0 = 1 + alpha, c = std::cos(w);
  return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}
const LowPass kLowPass = MakeLowPass(kLowPassHz);
}  // namespace

// The gate is set before the first Record, so the opening segment holds the right counter state
// and segments_ is not empty when Render first runs.
Speaker::Speaker(Machine& machine, Pit& pit, AudioMixer& mixer) : machine_(machine), pit_(pit) {
  pit_.SetGate(2, false);
  Record();
  pit_.SetChangeListener(2, [this] { Record(); });
  port_ = machine.ports().Attach(0x61, 0x61,
                                 {.read8 = [this](uint16_t) { return ReadPort(); },
                                  .write8 = [this](uint16_t, uint8_t v) { WritePort(v); }});
  source_ = mixer.AddSource(this);
}

Speaker::~Speaker() {
  source_.Reset();
  pit_.SetChangeListener(2, nullptr);
}

bool Speaker::level() {
  return (port_b_ & 2) && pit_.Out(2);
}

uint8_t Speaker::ReadPort() {
  // The bit flips every 18 timer clocks, about 15 us, which programs can poll as a delay.
  const bool refresh = PitTicksAt(machine_.now_ns()) / kRefreshClocks & 1;
  return static_cast<uint8_t>((port_b_ & 0x0F) | (refresh ? 0x10 : 0) | (pit_.Out(2) ? 0x20 : 0));
}

void Speaker::WritePort(uint8_t value) {
  const uint8_t changed = (port_b_ ^ value) & 0x0F;
  port_b_ = value & 0x0F;
  // port_b_ is stored beforehand because the listener's Record reads the speaker bit from it.
  if (changed & 1) pit_.SetGate(2, value & 1);  // records through the change listener
  if (changed & 2) Record();
}

void Speaker::Record() {
  Segment segment{machine_.now_ns(), pit_.counter(2), (port_b_ & 2) != 0};
  // Several changes at one instant leave only the final state, so no segment has zero length.
  if (!segments_.empty() && segments_.back().start_ns == segment.start_ns) {
    segments_.back() = segment;
  } else {
    segments_.push_back(segment);
  }
}

// Adds up a partial clock at each end and the whole clocks between. From within clock 10 to within
// clock 13, that is the rest of 10, all of 11 and 12, and the start of 13.
double Speaker::HighNs(const Segment& segment, int64_t from_ns, int64_t to_ns) {
  if (!segment.enabled || from_ns >= to_ns) return 0;
  const PitCounter& c = segment.counter;
  const int64_t k0 = PitTicksAt(from_ns), k1 = PitTicksAt(to_ns);
  // The level between clock edges k and k + 1 is OutAt(k).
  if (k0 == k1) return c.OutAt(k0) ? static_cast<double>(to_ns - from_ns) : 0;
  double high = c.OutAt(k0) ? static_cast<double>(PitTickNs(k0 + 1) - from_ns) : 0;
  high += static_cast<double>(c.HighClocks(k0 + 1, k1)) * kPitClockNs;
  if (c.OutAt(k1)) high += static_cast<double>(to_ns - PitTickNs(k1));
  return high;
}

void Speaker::DropBefore(int64_t t_ns) {
  // Keep the segment in force at t_ns and everything after it.
  auto in_force = std::upper_bound(segments_.begin(), segments_.end(), t_ns,
                                   [](int64_t t, const Segment& s) { return t < s.start_ns; });
  // With segments starting at 0, 100 and 200 and t_ns at 150, the search stops at 200 and only the
  // one at 0 goes.
  if (in_force != segments_.begin()) segments_.erase(segments_.begin(), in_force - 1);
}

void Speaker::Render(const AudioBlock& block) {
  size_t seg = 0;
  const size_t count = segments_.size();
  for (size_t i = 0; i < block.frames(); ++i) {
    const int64_t f0 = block.FrameNs(i), f1 = block.FrameNs(i + 1);
    while (seg + 1 < count && segments_[seg + 1].start_ns <= f0) ++seg;
    double high = 0;
    // A frame can span several segments; each adds the high time of its own share.
    for (size_t s = seg; s < count && segments_[s].start_ns < f1; ++s) {
      const int64_t from = std::max(f0, segments_[s].start_ns);
      const int64_t to = s + 1 < count ? std::min(f1, segments_[s + 1].start_ns) : f1;
      high += HighNs(segments_[s], from, to);
    }
    // The share of the frame spent high, from 0 to 1. Averaging lets pulses shorter than a frame
    // count by their width.
    const double x = high / static_cast<double>(f1 - f0);
    high_pass_out_ = x - high_pass_in_ + kHighPassPole * high_pass_out_;
    high_pass_in_ = x;
    const double y = high_pass_out_;
    const double z = kLowPass.b0 * y + kLowPass.b1 * lp_in_[0] + kLowPass.b2 * lp_in_[1] -
                     kLowPass.a1 * lp_out_[0] - kLowPass.a2 * lp_out_[1];
    lp_in_[1] = lp_in_[0];
    lp_in_[0] = y;
    lp_out_[1] = lp_out_[0];
    lp_out_[0] = z;
    const auto v = static_cast<int32_t>(std::lround(z * kSwing));
    block.stereo[2 * i] += v;
    block.stereo[2 * i + 1] += v;
  }
  // The segment in force at the block's end stays, as the next block begins with it.
  DropBefore(block.to_ns());
  const double state = std::max({std::abs(high_pass_out_), std::abs(lp_in_[0]), std::abs(lp_in_[1]),
                                 std::abs(lp_out_[0]), std::abs(lp_out_[1])});
  // The filters ring on after the input stops, so silence waits until their state is below a
  // hundredth of an output step.
  settled_ = state * kSwing < 0.01;
}

// A second segment means a change not yet rendered, which rules out silence.
bool Speaker::Silent() const {
  return settled_ && segments_.size() == 1 && !segments_[0].enabled;
}

void Speaker::Skip(int64_t first_frame, int64_t end_frame) {
  DropBefore(AudioFrameNs(end_frame));
  high_pass_in_ = high_pass_out_ = 0;
  lp_in_[0] = lp_in_[1] = lp_out_[0] = lp_out_[1] = 0;
  settled_ = true;
}

}  // namespace platform
