#pragma once
// Input scripts: the keyboard and mouse of a run written down as tokens separated by white
// space, and the input source that plays them back.
//
//   Enter Esc Tab Space Backspace Up Down Left Right Home End PgUp PgDn Ins Del F1 ... F12
//   Shift- Ctrl- Alt- before a key name or one character   Shift-Tab  Ctrl-Y  Alt-C
//   "text"           each character typed in turn (\" and \\ inside; code page 437)
//   key:SS:CC        a raw BIOS key word, scan code and character in hexadecimal
//   wait:N           N ms pass between the delivery of the previous token and the next
//   click:C,R rclick:C,R mclick:C,R   press and release at text cell column C, row R
//   pclick:X,Y rpclick:X,Y            the same at a pixel of the mouse driver's screen
//   move:C,R pmove:X,Y                the pointer moves there
//
// Names and prefixes are matched without regard to letter case. A wait at the end of a
// script still passes before the script counts as used up.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace platform {

struct ScriptStep {
  int64_t delay_ns = 0;   // after the previous step's delivery
  bool has_event = true;  // false only for a trailing wait
  InputEvent event;
};

// Parses a whole script; on the first bad token returns false with a one-line error that
// quotes the token and says what was expected.
bool ParseInputScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error);

// Plays parsed steps back. Each step falls due its delay after the previous one was taken
// (the first after power-on); the machine takes one when the keyboard buffer is empty.
class ScriptInput : public InputSource {
 public:
  explicit ScriptInput(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

  bool Take(int64_t now_ns, InputEvent& event) override;
  int64_t NextDueNs(int64_t now_ns) const override;
  bool Exhausted() const override { return next_ >= steps_.size(); }
  void WaitForInput(int64_t timeout_ns) override;

 private:
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  int64_t last_delivery_ns_ = 0;
};

}  // namespace platform
