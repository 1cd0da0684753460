#pragma once
// Resistor-ladder DACs on the data registers of the printer ports the profile names (its
// `lpt` list): each byte written is an unsigned level (80h the middle) held until the
// next. Status (base + 1) and control (base + 2) do not matter to the sound.
//
// With one port its DAC is heard on both sides; with two, the first port is the left
// and the second the right of a stereo pair (further ports on both sides). Two "stereo"
// ports that are the same port are one DAC: the byte written last wins. The output is
// AC-coupled: a DC blocker follows, and a level held long enough is silence.

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/port_bus.h"
#include "platform/sound/audio_mixer.h"
#include "platform/sound/held_signal.h"

namespace platform {

class ParallelDacs : public Component, public AudioSource {
 public:
  ParallelDacs(Machine& machine, AudioMixer& audio, const std::vector<uint16_t>& ports);
  ~ParallelDacs() override;

  void Render(const AudioBlock& block) override;
  void Skip(int64_t first_frame, int64_t end_frame) override;
  bool Silent() const override;

 private:
  struct Port {
    uint16_t base;
    int side;  // 0 left, 1 right, 2 both
    uint8_t data = 0x80;
    uint8_t control = 0x0C;
  };
  void WriteData(size_t port, uint8_t value);

  Machine& machine_;
  std::vector<Port> ports_;
  HeldSignal signal_;
  std::vector<double> means_;
  double dc_in_[2] = {}, dc_out_[2] = {};
  bool settled_ = true;
  std::vector<PortHandle> handles_;
  AudioSourceHandle source_;  // last: the final render runs while the rest still exists
};

}  // namespace platform
