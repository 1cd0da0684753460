// Builds a machine's devices and services for its profile. Each device model adds itself
// here, in the order a PC's power-on self test would bring it up.
#include "platform/audio_mixer.h"
#include "platform/bios_keyboard.h"
#include "platform/bios_misc.h"
#include "platform/bios_video.h"
#include "platform/dos.h"
#include "platform/ems.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/pit.h"
#include "platform/speaker.h"
#include "platform/vga.h"
#include "platform/vga_memory.h"
#include "platform/xms.h"

namespace platform {

void AssembleMachine(Machine& machine) {
  // The audio mixer before any device that sounds, so that it outlives them all; then the
  // timer chip (as the BIOS leaves it: the 18.2 Hz tick on IRQ0) and the speaker on it.
  AudioMixer& mixer = machine.Add(std::make_unique<AudioMixer>(machine));
  Pit& pit = machine.Add(std::make_unique<Pit>(machine));
  machine.Add(std::make_unique<Speaker>(machine, pit, mixer));
  // BIOS: equipment, memory size, clock tick; the video adapter and its BIOS; keyboard.
  machine.Add(std::make_unique<BiosMisc>(machine));
  machine.Add(std::make_unique<Vga>(machine));
  machine.Add(std::make_unique<VgaMemory>(machine));
  machine.Add(std::make_unique<BiosVideo>(machine));
  machine.Add(std::make_unique<BiosKeyboard>(machine));
  // DOS: int 21h, drives over host directories (mapped later by the launcher), the heap.
  machine.Add(std::make_unique<Dos>(machine));
  // The mouse driver, loaded like a TSR; without a mouse int 33h stays an IRET.
  if (machine.profile().mouse) machine.Add(std::make_unique<MouseDriver>(machine));
  // Memory drivers, as CONFIG.SYS loads them after DOS: they hook vectors DOS has set.
  InstallXms(machine);
  InstallEms(machine);
}

}  // namespace platform
