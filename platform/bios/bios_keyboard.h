#pragma once
// The keyboard BIOS (int 16h) over the machine's keyboard ring at 0040:001E.
//
//   AH = 00h  waits for a key and removes it: AX = scan << 8 | character. Words only a
//             101-key keyboard makes are skipped (thrown away), E0h characters of the grey
//             keys come back as 00h.
//   AH = 01h  peeks: ZF = 1 when no key, else AX as above (skipped words are removed).
//   AH = 02h  AL = shift flags (0040:0017).
//   AH = 05h  stores CX as a key word: AL = 0, or 1 when the buffer is full.
//   AH = 10h / 11h / 12h  the 101-key forms of 00h / 01h / 02h: every word as stored;
//             12h also AH = extended flags (0040:0018).
//
// Every call pumps input first, so a program polling for a key lets time and input move;
// a wait or an empty peek idles the machine instead of spinning.

#include "platform/machine/machine.h"

namespace platform {

class BiosKeyboard : public Component {
 public:
  explicit BiosKeyboard(Machine& machine);
  ~BiosKeyboard() override;

  void Int16(Regs& r);

 private:
  // Drops 101-key-only words from the head of the buffer (what AH = 00h/01h never show).
  void SkipEnhanced();

  Machine& machine_;
  FarPtr handler_;
};

}  // namespace platform
