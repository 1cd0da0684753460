#pragma once
// The DSP of a Sound Blaster 2.0 (version 2.01), Pro (3.02) or 16 (4.05) at the profile's
// base port, IRQ line and DMA channels.
//
//   base + 6   reset: 1 then 0; about 20 us later AAh waits at base + A
//   base + A   read data (with nothing waiting: the last byte again)
//   base + C   write a command or its data; read: bit 7 = 1 busy
//   base + E   read: bit 7 = 1 data waiting; the read acknowledges the 8-bit interrupt
//   base + F   read (16): acknowledges the 16-bit interrupt
//
// Commands (a version that lacks one ignores it, as does every chip with an unknown one):
//   10h b       direct output of an unsigned byte, held until the next
//   14h lo hi   8-bit single-cycle DMA output of len + 1 bytes, one IRQ at the end
//   1Ch         8-bit auto-init of the 48h size (2.0 on)
//   40h tc      time constant: 1 000 000 / (256 - tc) bytes per second
//   41h hi lo   (16) output rate in frames per second
//   45h / 47h   (16) keep an auto-init 8 / 16-bit transfer going (cancels a pending exit)
//   48h lo hi   block size for 1Ch, 90h, 91h
//   90h / 91h   (2.01 on) high-speed auto-init / single-cycle; no command is taken until
//               the block ends (auto-init ends only by reset)
//   Bxh / Cxh   (16) 16 / 8-bit transfer: bit 3 input (not supported: ignored), bit 2
//               auto-init; then mode (bit 4 signed, bit 5 stereo), len lo, len hi
//   D0h / D4h   pause / continue 8-bit DMA; D5h / D6h the same for 16-bit (16)
//   D1h / D3h   speaker on / off (the 16's output is always on); D8h speaker status
//   D9h / DAh   (16; DAh from 2.0) exit auto-init 16 / 8-bit after the current block
//   E1h         version: major, minor.  E3h (16) copyright text ending in 0
//   E4h / E8h   write / read back the test register
//   F2h / F3h   raise the 8-bit / (16) 16-bit interrupt
//
// Rates: legacy commands (14h, 1Ch, 9xh) take the byte rate; with the Pro's stereo switch
// (mixer 0Eh bit 1) bytes alternate left, right, so frames come at half of it. The 16's
// Bxh/Cxh take the set rate (from 40h or 41h) as frames per second. Lengths count bytes or
// words of both channels.
//
// The DSP takes units from its DMA channel at its rate in emulated time: unit k of a
// block is taken at the block's start + k / rate, and a block starts no sooner than one
// period after the last unit taken (the sample clock runs on, so a single-cycle block
// restarted from the interrupt follows the one before without a gap or an overlap). Nothing is
// scheduled per sample: the DSP catches up whenever its output is rendered or a program reads its
// DMA channel, and one event falls on the last unit of each block to raise the interrupt and start
// the next. A masked channel stalls the DSP; it goes on from where it stopped once units come.
//
// Sound reaches the audio mixer as held levels times the voice and master gains.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/machine/dma.h"
#include "platform/machine/machine.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/profile.h"
#include "platform/sound/audio_mixer.h"
#include "platform/sound/held_signal.h"
#include "platform/sound/sb_mixer.h"

namespace platform {

class SbDsp : public Component, public AudioSource {
 public:
  // mixer may be null (a 2.0 has none).
  SbDsp(Machine& machine, const SoundCardProfile& card, Dma& dma, SbMixer* mixer,
        AudioMixer& audio);
  ~SbDsp() override;

  uint16_t version() const { return version_; }  // major × 256 + minor
  bool transferring() const { return transfer_.active; }
  uint32_t rate_hz() const { return rate_hz_; }

  void Render(const AudioBlock& block) override;
  void Skip(int64_t first_frame, int64_t end_frame) override;
  bool Silent() const override;

  static constexpr int64_t kResetAnswerNs = 20'000;
  static constexpr const char* kCopyright = "COPYRIGHT (C) CREATIVE TECHNOLOGY LTD, 1992.";

 private:
  struct Transfer {
    bool active = false;
    bool sixteen = false;
    bool stereo = false;
    bool is_signed = false;
    bool auto_init = false;
    bool high_speed = false;
    bool exit_pending = false;
    bool paused = false;
    bool legacy = false;     // 14h, 1Ch, 9xh: the rate counts bytes
    int channel = 0;         // DMA channel
    uint32_t length = 0;     // units per block
    uint32_t done = 0;       // units taken of this block
    uint32_t base_unit = 0;  // unit k is due at base_ns + (k - base_unit) / unit rate
    int64_t base_ns = 0;
    uint32_t unit_rate = 0;   // units per second
    bool right_next = false;  // stereo: the next unit is a right sample
    int32_t left = 0;
  };

  uint8_t ReadPort(uint16_t port);
  void WritePort(uint16_t port, uint8_t value);
  void Reset();
  void ResetEnd();
  void Command(uint8_t value);
  void Execute();
  void Answer(uint8_t value) { answers_.push_back(value); }
  void RaiseIrq(bool sixteen);

  // Transfers.
  void Start(bool sixteen, bool stereo, bool is_signed, bool auto_init, uint32_t length,
             bool high_speed = false, bool legacy = false);
  void StartLegacy(bool auto_init, uint32_t length, bool high_speed = false);
  void Rebase(int64_t t_ns);
  void SetRate(uint32_t rate_hz);
  uint32_t UnitRate() const;
  int64_t UnitNs(uint32_t unit) const;
  // Takes every unit due by t_ns up to the end of the block.
  void CatchUp(int64_t t_ns);
  // Turns the first `count` of units_ into changes of the signal.
  template <bool kWide, bool kSigned, bool kStereo>
  void TakeUnits(size_t count);
  void ScheduleBlockEnd();
  void BlockEnd();
  void Stop();

  Machine& machine_;
  SoundCardProfile card_;
  Dma& dma_;
  SbMixer* mixer_;
  uint16_t version_;

  bool in_reset_ = false;
  std::deque<uint8_t> answers_;
  uint8_t last_read_ = 0xFF;
  EventId reset_event_ = 0;

  uint8_t command_ = 0;
  int params_wanted_ = -1;  // -1: no command under way
  std::vector<uint8_t> params_;
  uint8_t test_register_ = 0;

  bool speaker_on_;
  uint32_t rate_hz_ = 22050;
  uint32_t block_size_ = 0x7FF;  // 48h: len - 1
  bool pending_irq8_ = false, pending_irq16_ = false;

  Transfer transfer_;
  EventId block_end_event_ = 0;
  int64_t caught_up_ns_ = 0;
  // When the DAC last took a unit: the sample clock runs on, so a block started at once
  // after another (a single-cycle restart from the interrupt) takes its first unit one
  // period after the previous block's last.
  int64_t last_unit_ns_ = INT64_MIN / 2;
  std::vector<uint16_t> units_;
  HeldSignal signal_;

  PortHandle reset_port_, ports_;
  AudioSourceHandle source_;  // last: the final render runs while the rest still exists
};

}  // namespace platform
