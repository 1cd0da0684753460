#pragma once
// The host's sound device through SDL2's audio queue (SDL2 loaded by the first Open): 44100 Hz
// 16-bit stereo, as the machine's mixer makes it.
//
// Latency is kept short and bounded: the mixer hands over about every 10 ms (the
// launcher sets its chunk to kRealTimeChunkFrames), the queue is primed with kPrimeFrames of
// silence whenever it has run dry (at the start, after a pause of the program), and a write that
// would take the queue beyond kMaxQueuedFrames is cut: with the device buffer of
// kDeviceFrames the sound is at most 50 ms behind emulated time. While the program keeps
// up the queue never runs dry: no gaps.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/machine/host.h"

namespace hosts {

struct SdlLibrary;

class SdlAudioSink : public platform::AudioSink {
 public:
  static constexpr int kPrimeFrames = platform::kAudioRateHz / 50;           // 20 ms
  static constexpr int kMaxQueuedFrames = platform::kAudioRateHz * 3 / 100;  // 30 ms
  static constexpr int kDeviceFrames = platform::kAudioRateHz / 100;  // 10 ms, the device buffer

  // Opens the default output device; nullptr and the reason when there is none.
  static std::unique_ptr<SdlAudioSink> Open(std::string& error);
  ~SdlAudioSink() override;
  SdlAudioSink(const SdlAudioSink&) = delete;
  SdlAudioSink& operator=(const SdlAudioSink&) = delete;

  void Write(std::span<const int16_t> interleaved_stereo) override;
  // While sound is queued, an idle machine comes back within a device buffer, before the
  // queue runs dry; with nothing queued it may sleep.
  int64_t MaxIdleNs() const override;

  uint64_t frames_dropped() const { return frames_dropped_; }

 private:
  SdlAudioSink(const SdlLibrary& sdl, uint32_t device) : sdl_(&sdl), device_(device) {}

  const SdlLibrary* sdl_;
  uint32_t device_;
  uint64_t frames_dropped_ = 0;
};

}  // namespace hosts
