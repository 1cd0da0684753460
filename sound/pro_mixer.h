#pragma once
// The Sound Blaster Pro mixer chip through numbered operations. Levels are nibbles: the
// left side in the high one, the right in the low one.
//
//   op  register  set                                   get
//   0   00h       reset (0 written)                     0
//   1   22h       master: the chosen nibbles := value   left, right or (left + right) / 2
//   2   04h       voice, as 1                           as 1
//   3   26h       FM, as 1                              as 1
//   4   28h       CD, both nibbles always               their average
//   5   0Ah       microphone: both nibbles := value / 2 (low nibble) × 2
//   6   2Eh       line, as 1                            as 1
//   7   0Eh       stereo: bit 1 := value != 0           bit 1
//   8   0Eh       output filter: bit 5 := value != 1    1 when bit 5 is 0
//   9   0Ch       input filter, as 8                    as 8
//   10  0Ch       input source: low nibble 1, 3 or 7    the register
//                 (value 1, 2, other), + 8 for bit 6
//   11  06h       FM routing: bits 5-6 := value 0-1;    the register
//                 26h kept as it was
//
// Bits 6 and 7 of op choose the side of a level: 40h left, 80h right, both or neither
// both. The mixer works only for a card of kind 1 at 220h or 240h; otherwise sets do
// nothing, gets answer 0 and no port is touched.

#include <cstdint>

namespace sound {

constexpr uint8_t kMixerLeft = 0x40;
constexpr uint8_t kMixerRight = 0x80;
constexpr uint8_t kMixerBoth = 0xC0;

enum MixerOp : uint8_t {
  kMixerReset = 0,
  kMixerMaster = 1,
  kMixerVoice = 2,
  kMixerFm = 3,
  kMixerCd = 4,
  kMixerMic = 5,
  kMixerLine = 6,
  kMixerStereo = 7,
  kMixerOutputFilter = 8,
  kMixerInputFilter = 9,
  kMixerInputSource = 10,
  kMixerFmRouting = 11,
};

struct MixerState {
  uint8_t card_kind = 0;
  uint16_t index_port = 0;  // 0: disabled
};
MixerState& Mixer();

void SetMixerCard(uint8_t kind, uint16_t base_port);
void SetMixer(uint8_t op, uint8_t value);
uint8_t GetMixer(uint8_t op);

}  // namespace sound
