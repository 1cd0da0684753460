#pragma once
// The sample output layer: plays the channel frames that a client (a software-mixing
// player) hands out block by block on the current output device, one sample per timer
// interrupt or, on the Sound Blaster Pro and 16, through a DMA ring; keeps the BIOS clock
// right meanwhile and calls the client's tick handler at the client's tick rate.
//
// The client's side of the contract:
//   - set the client variables (OutputClient) before StartOutput;
//   - hand out blocks through block_source; the layer marks a block busy (1) when it takes
//     it as current or next and clears the flag when it is done with it; a busy block must
//     not be changed;
//   - call StopOutput before the blocks or the ring go away; for the "Raw Sample File"
//     device, call PollOutput from the main loop (it has no interrupt).
//
// Interrupts are native handlers on the machine's vectors: the timer (vector 8), whose
// divisor sets the sample rate, and for the DMA ring the card's line as well. The timer
// handler adds each interrupt's share of the BIOS period to an accumulator and chains to
// the saved BIOS handler on every carry, so the BIOS tick count goes on at 18.2 Hz. The
// sample part of a handler is not re-entered (on the real machine it runs on a private
// stack); FetchBlock is guarded the same way.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/machine/regs.h"

namespace sound {

constexpr uint32_t kTimerClockHz = 1193180;
constexpr uint16_t kRingBytes = 3500;
constexpr int kFrameChannels = 16;

// One output sample: 16 channel values. Channels 0, 3, 4, 7, 8, 11, 12, 15 sum to the left
// side, the others to the right (plain 16-bit wrap-around sums).
struct ChannelFrame {
  std::array<int16_t, kFrameChannels> channels{};
};

struct SampleBlock {
  uint8_t busy = 0;
  uint16_t frames = 0;
  uint16_t rate_hz = 0;
  uint8_t client_a = 0, client_b = 0;  // the client's own, not looked at
  const ChannelFrame* first = nullptr;
};

struct OutputClient {
  uint16_t output_rate = 15909;
  uint8_t tick_rate = 0;  // client ticks per second; 0: none
  uint8_t filter_on = 0;  // the mono low-pass filter
  std::function<SampleBlock*()> block_source;
  std::function<void()> tick_handler;
  platform::FarPtr dma_ring;  // kRingBytes bytes in conventional memory, within one DMA page
  uint16_t dma_ring_end = 0;  // offset just past the ring
};

// The layer's state of the run; tests read it.
struct OutputState {
  OutputClient client;

  uint16_t timer_rate = 0, actual_rate = 0, timer_divisor = 0;
  uint16_t remaining = 0;
  const ChannelFrame* frame = nullptr;
  SampleBlock* current = nullptr;
  SampleBlock* next = nullptr;
  uint16_t block_rate = 0;
  uint8_t running = 0;
  uint8_t idle = 0;
  uint16_t underruns = 0;
  uint16_t last_block_length = 0;
  bool in_fetch = false;
  bool in_sample = false;  // the private stack is in use

  // Ticks and the BIOS clock.
  uint16_t tick_countdown = 0, tick_reload = 0;
  uint16_t clock_accumulator = 0, clock_increment = 0;
  bool timer_hooked = false;
  platform::FarPtr saved_timer, timer_handler;

  // Mixing state.
  int32_t filter_y1 = -1, filter_y2 = -1;
  int16_t previous_centre = 1234;
  std::array<uint8_t, 256> pulse_table{};
  uint8_t next_pulse = 0;
  bool pulse_ready = false;  // next_pulse holds a sample's pulse

  // The DMA ring.
  bool stereo = false;
  bool sixteen_bit = false;
  int pending_tc = -1;  // -1: none
  uint16_t last_transfer = 0xFFFF, pending_transfer = 0;
  uint16_t ring_write = 0;  // offset of the next ring byte
  uint8_t watchdog = 0;
  bool stop_request = false, stop_acknowledged = false;
  bool card_hooked = false;
  uint8_t card_vector = 0;
  platform::FarPtr saved_card, card_handler;
};

OutputState& Output();
OutputClient& Client();

void StartOutput();
void StopOutput();
// The "Raw Sample File" device's work from the client's loop: false once the source has
// run dry. Other devices answer true.
bool PollOutput();

uint16_t NearestTimerRate(uint16_t rate_hz);
void SetTimerRate(uint16_t rate_hz);
void HookTimer();
// Takes the next block; the frames left in it (0: nothing to play).
uint16_t FetchBlock();

// Mixing, exposed for tests.
int16_t Saturate(int32_t v);
uint8_t OutputByte(int16_t v);
int16_t MonoMix(const ChannelFrame& frame);
void SpatialMix(const ChannelFrame& frame, int16_t& left, int16_t& right);
int16_t Filter(int16_t x);

// The Pro / 16 ring: the nearest rate the card gives and the time constant for it.
uint16_t RingNearestRate(uint16_t rate_hz);
uint8_t RingTimeConstant(uint16_t rate_hz);

// Attaches the entry points of the eight devices (by their numbers 1 to 8).
struct OutputDevice;
void AttachOutputMethods(OutputDevice& device, int number);

}  // namespace sound
