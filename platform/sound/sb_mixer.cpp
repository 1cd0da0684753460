/*
 * Keeps the mixer chip's registers and turns them into the gains that the DSP and FM sound are
 * played at. The index port selects a register, and the data port goes through ReadRegister and
 * WriteRegister. A Pro stores bytes as written and masks them on reading, while a 16 holds 5-bit
 * levels and maps the older registers onto them. Each data write flushes the audio mixer before
 * touching a level.
 */
#include "platform/sound/sb_mixer.h"

#include <cmath>

#include "platform/sound/audio_mixer.h"

namespace platform {

namespace {
// Pro registers: the bits that read back as written and the bits that always read 1.
struct ProRegister {
  uint8_t index, keep, forced;
};
constexpr ProRegister kProRegisters[] = {
    {0x04, 0xEE, 0x11}, {0x06, 0xFF, 0x00}, {0x0A, 0x06, 0x00},
    {0x0C, 0x2E, 0x11}, {0x0E, 0x22, 0x11}, {0x22, 0xEE, 0x11},
    {0x26, 0xEE, 0x11}, {0x28, 0xEE, 0x11}, {0x2E, 0xEE, 0x11},
};

// The 16's 4-bit views: register, its left 5-bit register (right is the next one).
struct View {
  uint8_t index, left;
};
constexpr View kViews[] = {{0x04, 0x32}, {0x22, 0x30}, {0x26, 0x34}, {0x28, 0x36}, {0x2E, 0x38}};

// Also serves as the test for whether a Pro has the register at all: without an entry, reads give
// FFh and writes are dropped.
const ProRegister* FindPro(uint8_t index) {
  for (const ProRegister& r : kProRegisters) {
    if (r.index == index) return &r;
  }
  return nullptr;
}
const View* FindView(uint8_t index) {
  for (const View& v : kViews) {
    if (v.index == index) return &v;
  }
  return nullptr;
}
}  // namespace

SbMixer::SbMixer(Machine& machine, const SoundCardProfile& card)
    : machine_(machine), card_(card), sb16_(card.type == SoundCardType::kSb16) {
  Reset();
  ports_ = machine.ports().Attach(card.port + 4, card.port + 5,
                                  {.read8 = [this](uint16_t p) -> uint8_t {
                                     return p == card_.port + 4 ? index_ : ReadRegister(index_);
                                   },
                                   .write8 =
                                       [this](uint16_t p, uint8_t v) {
                                         if (p == card_.port + 4) {
                                           index_ = v;
                                         } else {
                                           WriteRegister(index_, v);
                                         }
                                       }});
}

// Leaves the selected index and the interrupt status alone, as neither is kept in regs_.
void SbMixer::Reset() {
  // Everything heard at full level after a reset (what programs that never touch the
  // mixer expect to hear); CD, line and microphone quiet.
  regs_.fill(0);
  if (sb16_) {
    for (uint8_t r = 0x30; r <= 0x35; ++r) regs_[r] = 0xF8;
    regs_[0x80] = static_cast<uint8_t>(card_.irq == 2 || card_.irq == 9 ? 1
                                       : card_.irq == 5                 ? 2
                                       : card_.irq == 7                 ? 4
                                       : card_.irq == 10                ? 8
                                                                        : 0);
    // One bit per channel: channels 1 and 5 give 02h | 20h = 22h.
    regs_[0x81] = static_cast<uint8_t>(1 << card_.dma | 1 << card_.high_dma);
  } else {
    regs_[0x04] = regs_[0x22] = regs_[0x26] = 0xFF;
    regs_[0x28] = regs_[0x2E] = 0x11;
    regs_[0x0A] = 0;
    regs_[0x0C] = 0x11;
    regs_[0x0E] = 0x11;
  }
}

uint8_t SbMixer::ReadRegister(uint8_t index) const {
  if (!sb16_) {
    const ProRegister* r = FindPro(index);
    return r ? static_cast<uint8_t>((regs_[index] & r->keep) | r->forced) : 0xFF;
  }
  if (const View* v = FindView(index)) {
    // Joins the top four bits of both sides: F8h on the left and 88h on the right read as F8h.
    return static_cast<uint8_t>((regs_[v->left] & 0xF0) | regs_[v->left + 1] >> 4);
  }
  // Moves bits 7-6 of 3Ah down to bits 2-1, undoing the shift made on writing.
  if (index == 0x0A) return static_cast<uint8_t>(regs_[0x3A] >> 5 & 0x06);
  if (index == 0x82) return irq_status_;
  if ((index >= 0x30 && index <= 0x47) || index == 0x80 || index == 0x81) return regs_[index];
  return 0;
}

void SbMixer::WriteRegister(uint8_t index, uint8_t value) {
  // What was played until now keeps the levels it was played at.
  if (AudioMixer* mixer = machine_.Find<AudioMixer>()) mixer->Flush();
  if (index == 0x00) {
    Reset();
    return;
  }
  if (!sb16_) {
    if (FindPro(index)) regs_[index] = value;
    return;
  }
  if (const View* v = FindView(index)) {
    // Bit 3 fills in the lowest of the five level bits, so a nibble of Fh becomes F8h, step 31,
    // which is full level.
    regs_[v->left] = static_cast<uint8_t>((value & 0xF0) | 0x08);
    regs_[v->left + 1] = static_cast<uint8_t>(value << 4 | 0x08);
  } else if (index == 0x0A) {
    // A written 06h is stored as C0h | 18h = D8h, which reads back through 0Ah as 06h.
    regs_[0x3A] = static_cast<uint8_t>((value & 0x06) << 5 | 0x18);
  } else if (index >= 0x30 && index <= 0x47) {
    regs_[index] = value;
  }
}

// On a 16 the right side is the following register; on a Pro it is bits 3-1 of the same one. Step
// 0 is mute rather than the bottom of the scale. Pro step 4 is 12 dB below full, a gain of about
// 0.25, as is step 25 on a 16.
double SbMixer::Level(uint8_t reg, int side) const {
  if (sb16_) {
    const int step = regs_[reg + side] >> 3;  // 0-31, 2 dB each
    return step == 0 ? 0 : std::pow(10.0, (step - 31) * 2 / 20.0);
  }
  const int step = (side == 0 ? regs_[reg] >> 5 : regs_[reg] >> 1) & 7;  // 4 dB each
  return step == 0 ? 0 : std::pow(10.0, (step - 7) * 4 / 20.0);
}

// Multiplying the gains adds their decibels: voice and master each at -12 dB give -24 dB.
double SbMixer::VoiceGain(int side) const {
  return sb16_ ? Level(0x32, side) * Level(0x30, side) : Level(0x04, side) * Level(0x22, side);
}

double SbMixer::FmGain(int side) const {
  return sb16_ ? Level(0x34, side) * Level(0x30, side) : Level(0x26, side) * Level(0x22, side);
}

bool SbMixer::stereo() const {
  return !sb16_ && (regs_[0x0E] & 0x02);
}

}  // namespace platform
