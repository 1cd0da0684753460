#pragma once
// The kit's state in the program run, shared by its source files (not for callers).

#include <cstdint>

#include "platform/machine/regs.h"
#include "rtl/system.h"
#include "sound/kit/kit.h"

namespace kit::detail {

struct DriverState {
  bool open = false;
  bool started = false;
  uint32_t rate_hz = 0;
  MixFormat format;
  uint32_t ring_bytes = 0;  // two halves
  uint32_t ring_linear = 0;
  rtl::HeapCharge ring_charge;
  int next_half = 0;
  uint8_t dma = 0;  // the channel the transfer runs on
  uint8_t vector = 0;
  platform::FarPtr old_vector;
  platform::FarPtr handler;
  bool irq_was_masked = true;
};

struct TimerState {
  bool open = false;
  platform::FarPtr old_vector;
  platform::FarPtr handler;
  uint32_t divisor = 0;
  uint32_t bios_count = 0;  // PIT clocks towards the next BIOS tick
  uint32_t ticks = 0;
};

struct KitState {
  SoundCard card;
  DriverState driver;
  TimerState timer;
  Mixer mixer;
  ModulePlayer player;
  bool player_used = false;
  int module_error = 0;
  bool exit_registered = false;
};

KitState& Kit();

// The DSP at `port`: reset it and read its version. False when nothing answers.
bool ResetDsp(uint16_t port);
bool DspVersion(uint16_t port, uint8_t& major, uint8_t& minor);
bool DspWrite(uint16_t port, uint8_t value);
// The 16-bit channel of the 16 at `port`: the one its mixer (81h) or BLASTER's H names,
// else 5.
uint8_t Sb16HighDma(uint16_t port);
// The line the DSP at `port` interrupts on, found by having it raise one (0: none).
uint8_t FindDspIrq(uint16_t port);
// The 8-bit DMA channel it transfers on, found by a short transfer (0xFF: none).
uint8_t FindDspDma(uint16_t port, uint8_t irq);

// The timer service alone (the openings start it after the driver).
void OpenTimer();

// The driver of sb_driver.cpp.
bool OpenDriver(uint32_t rate_hz, uint16_t buffer_bytes);
void StartDriver();
void CloseDriver();

}  // namespace kit::detail
