#pragma once
// Keys that the host keeps for itself instead of typing them: Ctrl-F12 changes the disk
// in drive A: (the next directory of SNX_DRIVE_A's diskette set), and Ctrl-\ in a terminal
// (which has no Ctrl-Break key of its own) is Ctrl-Break. The window also takes
// Ctrl-Pause and Ctrl-Break as Ctrl-Break.

#include "platform/input/input.h"

namespace hosts {

constexpr uint16_t kDiskChangeKeyWord = 0x8A00;  // Ctrl-F12
constexpr uint16_t kBreakKeyWord = 0x2B1C;       // Ctrl-\ (backslash)

// Turns a key event into the host's own event when its key is one of them.
inline void ApplyHostKeys(platform::InputEvent& event) {
  using Kind = platform::InputEvent::Kind;
  if (event.kind != Kind::kKey) return;
  if (event.key_word == kDiskChangeKeyWord) {
    event.kind = Kind::kSwapDisk;
    event.drive = 'A';
  } else if (event.key_word == kBreakKeyWord) {
    event.kind = Kind::kBreak;
  }
}

}  // namespace hosts
