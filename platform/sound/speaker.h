#pragma once
// The PC speaker and port 61h, the system control port that gates it.
//
//   port 61h   bit 0  counter 2 gate                        read/write
//              bit 1  speaker enable                        read/write
//              bits 2-3  parity / channel-check disables    read/write, no effect
//              bit 4  refresh toggle, flips every 18 timer clocks (15 us)   read only
//              bit 5  OUT2                                  read only
//              bits 6-7  error flags, always 0              read only
//
// The cone is driven by OUT2 AND bit 1: a two-level signal whose every change falls on
// an exact emulated time. Tones are counter 2 in mode 3; the pulse-width technique
// rewrites counter 2 in mode 0 from a timer interrupt, so that OUT2 is low for the first
// c + 1 clocks of each sample period and high for the rest.
//
// The speaker keeps a list of segments: from each change of counter 2's programming, its
// gate or bit 1 on, the counter's state as a copy, from which the level at any later clock
// follows. Rendering takes each output frame's mean level over its interval (area
// sampling, which leaves no aliasing of the edges), then a high-pass near 15 Hz (the
// speaker is AC-coupled: a level held for long fades to silence, and the DC of pulse
// widths goes away) and a second-order low-pass at 6 kHz (the cone does not follow the
// carrier of pulse-width samples; what is left of it is as faint as on the real thing).

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/pit.h"
#include "platform/machine/port_bus.h"
#include "platform/sound/audio_mixer.h"

namespace platform {

class Speaker : public Component, public AudioSource {
 public:
  // Peak-to-peak output of a full swing, on the 16-bit scale.
  static constexpr double kSwing = 20000;

  Speaker(Machine& machine, Pit& pit, AudioMixer& mixer);
  ~Speaker() override;

  // The level driving the cone now (OUT2 AND port 61h bit 1).
  bool level();

  void Render(const AudioBlock& block) override;
  void Skip(int64_t first_frame, int64_t end_frame) override;
  // Bit 1 of port 61h has held the cone low for so long that the filters have settled.
  bool Silent() const override;

 private:
  struct Segment {
    int64_t start_ns;
    PitCounter counter;  // counter 2 as it was programmed from start_ns on
    bool enabled;        // port 61h bit 1
  };

  uint8_t ReadPort();
  void WritePort(uint8_t value);
  void Record();
  // Nanoseconds of [from_ns, to_ns) during which a segment holds the cone high.
  static double HighNs(const Segment& segment, int64_t from_ns, int64_t to_ns);
  void DropBefore(int64_t t_ns);

  Machine& machine_;
  Pit& pit_;
  uint8_t port_b_ = 0;  // bits 0-3 as written
  std::vector<Segment> segments_;
  double high_pass_in_ = 0, high_pass_out_ = 0;
  double lp_in_[2] = {}, lp_out_[2] = {};  // the low-pass's last inputs and outputs
  bool settled_ = true;                    // the filters hold (almost) zero
  PortHandle port_;
  AudioSourceHandle source_;  // last: the final render runs while the rest still exists
};

}  // namespace platform
