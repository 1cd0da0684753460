#pragma once
// The FM chip at 388h-38Bh (and at base + 0-3 and base + 8-9 of a Sound Blaster): an
// OPL3 emulated by the Nuked core of the system's AdPlug library, so register writes
// sound as they would on the chip. The library is opened with the first write that
// reaches the core (not linked: loading it would cost every run's start-up, and most
// runs never sound the chip); the timers and the status need no core. Where it cannot be
// opened the run gets one line on its error stream and the chip stays silent.
//
//   388h / 38Ah   write: register index (bank 0 / bank 1); read: status
//                   bit 7 an enabled timer has run out, bit 6 timer 1, bit 5 timer 2
//   389h / 38Bh   write: data for the indexed register; read: FFh
//   registers 02h / 03h   timer 1 (80 us steps) / timer 2 (320 us) start values
//   register 04h          bit 7 clears the flags; bits 6 / 5 mask timer 1 / 2;
//                         bits 0 / 1 start timer 1 / 2
//
// Writes are kept with their emulated time and reach the core at the start of the output
// frame they fall in, the core making one 44100 Hz frame at a time. A DC blocker follows
// (the card's output is AC-coupled: a frozen operator is no sound). When the core's
// output has not moved (by more than a few steps) for a second and no write is waiting, the chip
// counts as silent and stops running until the next write.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/port_bus.h"
#include "platform/sound/audio_mixer.h"

namespace platform {

class SbMixer;

// The shared object the core is loaded from, and why it cannot be loaded from `soname`
// (empty when it can).
extern const char kFmLibraryName[];
std::string FmLibraryError(const char* soname);

class FmChip : public Component, public AudioSource {
 public:
  // base is the card's port (0 for none); mixer may be null.
  FmChip(Machine& machine, AudioMixer& audio, uint16_t card_base, SbMixer* mixer);
  ~FmChip() override;

  void Render(const AudioBlock& block) override;
  void Skip(int64_t first_frame, int64_t end_frame) override;
  bool Silent() const override;

  uint8_t Status();
  void WriteIndex(int bank, uint8_t index);
  void WriteData(uint8_t value);

 private:
  struct Write {
    int64_t t_ns;
    uint16_t reg;
    uint8_t value;
  };
  struct Timer {
    bool running = false;
    bool flag = false;
    int64_t start_ns = 0;
    uint8_t value = 0;
  };
  struct Core;
  void WriteTimers(uint8_t value);
  void UpdateTimerFlags();
  void ApplyWritesBefore(int64_t t_ns);
  // Opens the library (once for the process) and resets a core; false when it is missing.
  bool StartCore();

  Machine& machine_;
  SbMixer* mixer_;
  std::unique_ptr<Core> core_;  // made by the first write that reaches it
  bool core_failed_ = false;    // the library is missing: writes are dropped
  uint16_t index_ = 0;
  Timer timers_[2];
  uint8_t timer_control_ = 0;
  std::vector<Write> writes_;
  size_t next_write_ = 0;
  bool written_ = false;       // the core has had a write since it last fell silent
  int64_t still_frames_ = 0;   // frames in a row with the same raw output
  int16_t still_raw_[2] = {};  // the raw output when the still run began
  double dc_in_[2] = {}, dc_out_[2] = {};
  std::vector<PortHandle> ports_;
  AudioSourceHandle source_;  // last: the final render runs while the rest still exists
};

}  // namespace platform
