// Builds a machine's devices and services for its profile. Each device model adds itself
// here, in the order a PC's power-on self test would bring it up.
#include "platform/bios/bios_keyboard.h"
#include "platform/bios/bios_misc.h"
#include "platform/bios/bios_video.h"
#include "platform/bios/mouse_driver.h"
#include "platform/dos/dos.h"
#include "platform/dos/ems.h"
#include "platform/dos/sbdsp_device.h"
#include "platform/dos/xms.h"
#include "platform/machine/cpu.h"
#include "platform/machine/dma.h"
#include "platform/machine/machine.h"
#include "platform/machine/pit.h"
#include "platform/sound/audio_mixer.h"
#include "platform/sound/fm_chip.h"
#include "platform/sound/parallel_dac.h"
#include "platform/sound/sb_dsp.h"
#include "platform/sound/sb_mixer.h"
#include "platform/sound/speaker.h"
#include "platform/video/svga_chipsets.h"
#include "platform/video/vga.h"
#include "platform/video/vga_memory.h"

namespace platform {

void AssembleMachine(Machine& machine) {
  // The processor; the audio mixer before any device that sounds, so that it outlives them all;
  // then the timer chip (as the BIOS leaves it: the 18.2 Hz tick on IRQ0) and the speaker on it.
  machine.Add(std::make_unique<Cpu>(machine));
  AudioMixer& mixer = machine.Add(std::make_unique<AudioMixer>(machine));
  Pit& pit = machine.Add(std::make_unique<Pit>(machine));
  machine.Add(std::make_unique<Speaker>(machine, pit, mixer));
  // The DMA controllers; the sound card (mixer chip, DSP, FM chip) on them; the printer
  // ports' DACs.
  Dma& dma = machine.Add(std::make_unique<Dma>(machine));
  const SoundCardProfile& card = machine.profile().sound;
  if (card.type != SoundCardType::kNone) {
    SbMixer* sb_mixer = nullptr;
    if (card.type != SoundCardType::kSb) {
      sb_mixer = &machine.Add(std::make_unique<SbMixer>(machine, card));
    }
    machine.Add(std::make_unique<SbDsp>(machine, card, dma, sb_mixer, mixer));
    machine.Add(std::make_unique<FmChip>(machine, mixer, card.port, sb_mixer));
  }
  if (!machine.profile().lpt.empty()) {
    machine.Add(std::make_unique<ParallelDacs>(machine, mixer, machine.profile().lpt));
  }
  // BIOS: equipment, memory size, clock tick; the video adapter and its BIOS; keyboard.
  machine.Add(std::make_unique<BiosMisc>(machine));
  Vga& vga = machine.Add(std::make_unique<Vga>(machine));
  if (machine.profile().video == VideoAdapter::kVga) {
    vga.set_extension(
        &machine.Add(std::make_unique<SvgaChipset>(machine, machine.profile().chipset)));
  }
  machine.Add(std::make_unique<VgaMemory>(machine));
  machine.Add(std::make_unique<BiosVideo>(machine));
  machine.Add(std::make_unique<BiosKeyboard>(machine));
  // DOS: int 21h, drives over host directories (mapped later by the launcher), the heap.
  Dos& dos = machine.Add(std::make_unique<Dos>(machine));
  // The sound card's DOS driver and its "SBDSP$" device.
  if (card.type != SoundCardType::kNone) {
    machine.Add(std::make_unique<SbdspDevice>(machine, dos, mixer, machine.Find<SbMixer>()));
  }
  // The mouse driver, loaded like a TSR; without a mouse int 33h stays an IRET.
  if (machine.profile().mouse) machine.Add(std::make_unique<MouseDriver>(machine));
  // Memory drivers, as CONFIG.SYS loads them after DOS: they hook vectors DOS has set.
  InstallXms(machine);
  InstallEms(machine);
}

}  // namespace platform
