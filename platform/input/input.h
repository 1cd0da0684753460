#pragma once
// Input as the host (a terminal, a window) or an input script hands it to the machine.
// Keys carry the BIOS key word a PC keyboard would give (scan code << 8 | character);
// mouse positions come either as text cells (1-based column, row) or as pixels of the
// mouse driver's virtual screen.

#include <cstdint>

#include "platform/machine/clock.h"

namespace platform {

struct InputEvent {
  enum class Kind {
    kKey,        // key_word into the BIOS keyboard buffer
    kMouseMove,  // pointer to (x, y)
    kMouseDown,  // button pressed at (x, y)
    kMouseUp,    // button released at (x, y)
    kClick,      // move to (x, y), press and release
    kQuit,       // the user closed the window: end the program in order
    kBreak,      // Ctrl-Break: 0000h into the keyboard buffer and int 1Bh, as the BIOS does
    kSwapDisk,   // the diskette set of drive `drive` moves on to its next disk
  };
  enum class Button : uint8_t { kLeft = 0, kRight = 1, kMiddle = 2 };

  Kind kind = Kind::kKey;
  uint16_t key_word = 0;
  bool in_cells = true;  // x, y are a 1-based text cell, else virtual-screen pixels
  int x = 0, y = 0;
  Button button = Button::kLeft;
  char drive = 'A';  // kSwapDisk
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The next event if one is due at now_ns.
  virtual bool Take(int64_t now_ns, InputEvent& event) = 0;
  // When the next event falls due: kNever when none is known (live input, or nothing left).
  virtual int64_t NextDueNs(int64_t now_ns) const = 0;
  // True for a script that has nothing left to give; live input never runs out.
  virtual bool Exhausted() const = 0;
  // How the run ends when the program asks for a key once the input is exhausted: the exit
  // status and the line for standard error.
  virtual int ExhaustedStatus() const { return kExitScriptExhausted; }
  virtual const char* ExhaustedLine() const { return "input script exhausted"; }
  static constexpr int kExitScriptExhausted = 250;
  // The program asks the mouse driver where the mouse is: a host that reports pointer
  // motion only on request starts reporting it.
  virtual void MousePolled() {}
  // Blocks up to timeout_ns of host time, returning early when input arrives. Used only in
  // real-time mode so that a waiting program does not spin the host CPU.
  virtual void WaitForInput(int64_t timeout_ns) = 0;
  // True when a quit request (kQuit) waits among the events not yet taken, looked at without
  // taking any; a program busy with files asks this between its reads. Only live input has
  // one to give.
  virtual bool QuitPending() { return false; }
};

}  // namespace platform
