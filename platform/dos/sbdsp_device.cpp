/*
 * Turns bytes written to a DOS device into timed level changes on signal_, which the mixer reads
 * through Render, Skip and Silent. Write places samples on the machine's clock and moves
 * queue_end_ns_ forward, so the next write continues where this one ended. GenericIoctl changes
 * only the rate that later writes use.
 */
#include "platform/dos/sbdsp_device.h"

#include <algorithm>

#include "platform/sound/sb_mixer.h"

namespace platform {

SbdspDevice::SbdspDevice(Machine& machine, Dos& dos, AudioMixer& audio, SbMixer* mixer)
    : machine_(machine), dos_(dos), mixer_(mixer) {
  dos_.RegisterDevice("SBDSP$", this);
  source_ = audio.AddSource(this);
}

SbdspDevice::~SbdspDevice() {
  source_.Reset();
  dos_.UnregisterDevice("SBDSP$");
}

uint32_t SbdspDevice::Write(std::span<const uint8_t> data) {
  const int64_t now = machine_.now_ns();
  int64_t at = std::max(queue_end_ns_, now);
  int64_t sample = 0;
  // Counted from the start of the write, so rounding does not add up: at 11025 Hz sample 11025
  // lies exactly one second after at.
  const auto sample_ns = [&](int64_t k) { return at + k * kNsPerSecond / rate_hz_; };
  for (uint8_t byte : data) {
    const int64_t t = sample_ns(sample);
    if (t - now > kMaxQueuedNs) break;
    const int32_t level = (byte - 128) * 256;
    signal_.Set(t, level, level);
    ++sample;
  }
  queue_end_ns_ = sample_ns(sample);
  // Silence after the last sample, as the driver's buffer runs empty.
  if (sample > 0) signal_.Set(queue_end_ns_, 0, 0);
  // The full count is reported even when samples were dropped, so the writer never sees a short
  // write.
  return static_cast<uint32_t>(data.size());
}

bool SbdspDevice::GenericIoctl(uint8_t category, uint8_t function, Regs& regs) {
  if (category != 0x80) return false;
  const uint16_t word = machine_.memory().Read16(FarPtr{regs.ds, regs.dx}.Linear());
  switch (function) {
    case 0:
      rate_hz_ = kDefaultRateHz;
      return true;
    case 1:
      if (word < 4000 || word > 45000) return false;
      rate_hz_ = word;
      return true;
    case 5:
      return word == 0;
    default:
      return false;
  }
}

void SbdspDevice::Render(const AudioBlock& block) {
  signal_.Render(block, mixer_ ? mixer_->VoiceGain(0) : 1.0, mixer_ ? mixer_->VoiceGain(1) : 1.0);
}

void SbdspDevice::Skip(int64_t, int64_t end_frame) {
  signal_.Skip(AudioFrameNs(end_frame));
}

bool SbdspDevice::Silent() const {
  // Write sets both sides to the same level, so testing the left one is enough.
  return signal_.Steady() && signal_.left() == 0;
}

}  // namespace platform
