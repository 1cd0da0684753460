#pragma once
// "SBDSP$", the character device of the Sound Blaster's DOS driver: bytes written to it
// are unsigned 8-bit mono samples played at the set rate, one after the other from the
// moment they are written (or from the end of what is still playing).
//
// Generic control requests (int 21h 440Ch, category 80h), parameter block at DS:DX:
//   function 0   reset: the rate back to its default; what is queued plays on
//   function 1   word: the output rate in samples per second (4000-45000)
//   function 5   word: the sample format; 0 (8-bit mono) is the one it plays
// Other functions and categories are unsupported (CF = 1, AX = 1).
//
// The driver buffers without blocking the writer; what lies more than kMaxQueuedNs ahead
// of the present is dropped, so a runaway writer cannot fill the host's memory.

#include <cstdint>
#include <span>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/sound/audio_mixer.h"
#include "platform/sound/held_signal.h"

namespace platform {

class SbMixer;

class SbdspDevice : public Component, public CharDevice, public AudioSource {
 public:
  SbdspDevice(Machine& machine, Dos& dos, AudioMixer& audio, SbMixer* mixer);
  ~SbdspDevice() override;

  uint32_t Write(std::span<const uint8_t> data) override;
  bool GenericIoctl(uint8_t category, uint8_t function, Regs& regs) override;

  void Render(const AudioBlock& block) override;
  void Skip(int64_t first_frame, int64_t end_frame) override;
  bool Silent() const override;

  uint32_t rate_hz() const { return rate_hz_; }

  static constexpr uint32_t kDefaultRateHz = 11025;
  static constexpr int64_t kMaxQueuedNs = 10 * kNsPerSecond;

 private:
  Machine& machine_;
  Dos& dos_;
  SbMixer* mixer_;
  uint32_t rate_hz_ = kDefaultRateHz;
  int64_t queue_end_ns_ = 0;  // when the last queued sample ends
  HeldSignal signal_;
  AudioSourceHandle source_;  // last: the final render runs while the rest still exists
};

}  // namespace platform
