#pragma once
// Inside the sample output layer: what the timer-interrupt devices, the DMA ring and the
// device file share.

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "sound/output_devices.h"
#include "sound/sample_output.h"

namespace sound::detail {

inline platform::Machine& Pc() {
  return platform::Pc();
}
inline uint8_t In(uint16_t port) {
  return Pc().In8(port);
}
inline void Out(uint16_t port, uint8_t value) {
  Pc().Out8(port, value);
}

constexpr uint16_t kPicPrimary = 0x20;
constexpr uint16_t kPicSecondary = 0xA0;
constexpr uint8_t kEndOfInterrupt = 0x20;

// The end of every timer interrupt: the tick countdown, the BIOS clock (chained on a carry,
// else an end-of-interrupt), then the client's tick handler with interrupts enabled.
// call_tick false: the clock and the acknowledge only.
void EndTimerInterrupt(bool call_tick = true);
// The BIOS-clock part alone: the increment added, chained on a carry, else acknowledged.
void AdvanceBiosClock();
// The client's tick handler, with interrupts enabled.
void CallTickHandler();

// The ring's entry points (device 6).
void RingStart(uint16_t rate_hz);
void RingChangeRate(uint16_t rate_hz);
uint16_t RingNearest(uint16_t rate_hz);
void RingTimerInterrupt();
void RingStop();

// The device file's entry points (device 8).
void RawStart(uint16_t rate_hz);
void RawChangeRate(uint16_t rate_hz);
bool RawPoll();
void RawStop();

}  // namespace sound::detail
