#include "platform/bios/bios_keyboard.h"

#include "platform/input/key_words.h"

namespace platform {

namespace {
constexpr uint32_t kShiftFlags = kBdaBase + 0x17;
constexpr uint32_t kShiftFlags2 = kBdaBase + 0x18;

// The grey keys of a 101-key keyboard store E0h as their character; the old services
// report 00h for them.
uint16_t Classic(uint16_t word) {
  return (word & 0xFF) == 0xE0 && (word >> 8) != 0 ? static_cast<uint16_t>(word & 0xFF00) : word;
}
}  // namespace

BiosKeyboard::BiosKeyboard(Machine& machine) : machine_(machine) {
  handler_ = machine.InstallHandler([this](Regs& r) { Int16(r); });
  machine.SetVector(0x16, handler_);
}

BiosKeyboard::~BiosKeyboard() {
  machine_.RemoveHandler(handler_);
}

void BiosKeyboard::SkipEnhanced() {
  uint16_t word = 0;
  while (machine_.PeekKey(word) && IsEnhancedKeyWord(word)) machine_.PopKey(word);
}

void BiosKeyboard::Int16(Regs& r) {
  // Interrupts on, as the BIOS's entry does: a program waiting for a key goes on hearing
  // its timer and its sound card.
  machine_.Sti();
  uint16_t word = 0;
  switch (Hi(r.ax)) {
    case 0x00:
    case 0x10: {
      bool enhanced = Hi(r.ax) == 0x10;
      while (true) {
        machine_.PumpInput(true);
        if (!enhanced) SkipEnhanced();
        if (machine_.PopKey(word)) break;
      }
      r.ax = enhanced ? word : Classic(word);
      break;
    }
    case 0x01:
    case 0x11: {
      bool enhanced = Hi(r.ax) == 0x11;
      machine_.PumpInput(true);
      if (!enhanced) SkipEnhanced();
      r.zero = !machine_.PeekKey(word);
      if (!r.zero) r.ax = enhanced ? word : Classic(word);
      break;
    }
    case 0x02:
      SetLo(r.ax, machine_.memory().Read8(kShiftFlags));
      break;
    case 0x12:
      r.ax = Word(machine_.memory().Read8(kShiftFlags2), machine_.memory().Read8(kShiftFlags));
      break;
    case 0x05:
      SetLo(r.ax, machine_.PushKey(r.cx) ? 0 : 1);
      break;
    default:
      break;
  }
}

}  // namespace platform
