#pragma once
// The seam between the virtual PC and a host back end. A display only shows what the
// machine's video output holds and reads host input; an audio sink only takes samples.
// Neither reaches into the machine beyond these calls.

#include <cstdint>
#include <span>

namespace platform {

class Machine;

class Display {
 public:
  virtual ~Display() = default;
  // Shows the present picture; called when the program waits and now and then while it
  // works. A back end redraws only what changed since its last call.
  virtual void Present(Machine& machine) = 0;
  // When the display must present again although the machine changes nothing (a blink it
  // draws itself); an idle machine wakes the host then. kNever: only changes matter.
  virtual int64_t NextPresentNs(const Machine& machine) const { return INT64_MAX; }
};

// 16-bit signed stereo frames, left then right, at kAudioRateHz.
constexpr int kAudioRateHz = 44100;

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void Write(std::span<const int16_t> interleaved_stereo) = 0;
  // A sink that throws everything away: the mixer then renders nothing for it.
  virtual bool Discards() const { return false; }
  // How long an idle machine may let the host sleep before the sink needs more frames (a
  // real-time sink's buffer); INT64_MAX when it never waits for frames.
  virtual int64_t MaxIdleNs() const { return INT64_MAX; }
};

}  // namespace platform
