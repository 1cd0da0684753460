#pragma once
// Turns the bytes a terminal sends into the key words a PC keyboard gives and mouse
// events at text cells. Pure: bytes and host times in, events out.
//
// Understood:
//   - printable ASCII and UTF-8 characters (those in code page 437 become that byte);
//   - control bytes: CR and LF Enter, HT Tab, DEL and BS Backspace, the others Ctrl-letters
//     (03h is the key Ctrl-C for the program; three of them in a row ask the program to end,
//     see kQuitCtrlCs);
//   - ESC followed by a key as Alt with that key; a lone ESC as Esc once kEscTimeoutNs
//     passed without another byte;
//   - CSI and SS3 keys of xterm, VT220, rxvt and the Linux console: cursor keys, Home, End,
//     PgUp, PgDn, Ins, Del, F1-F12, Shift-Tab (CSI Z), with xterm modifier parameters
//     (;2 Shift, ;3 Alt, ;5 Ctrl and their sums) or rxvt's final $ ^ @; keypad keys in
//     application mode; CSI 27;m;c~ and CSI c;m u for modified characters;
//   - mouse reports in the SGR form (CSI < b;x;y M/m) and the X10 form (CSI M b x y).
// Anything else is skipped whole.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/input/input.h"
#include "platform/input/key_words.h"

namespace hosts {

class TerminalDecoder {
 public:
  static constexpr int64_t kEscTimeoutNs = 50'000'000;
  static constexpr int kQuitCtrlCs = 3;

  // Adds bytes that arrived at host time now_ns.
  void Feed(std::string_view bytes, int64_t now_ns);
  // The next complete event. A sequence still missing bytes is held until kEscTimeoutNs
  // after it began; then a lone ESC is the Esc key, ESC [ Alt-[, ESC O Alt-O, anything
  // else is dropped.
  bool Next(int64_t now_ns, platform::InputEvent& event);
  // When held bytes resolve (for a wait): kNever when nothing is held.
  int64_t Deadline() const;
  // The input ended: held bytes resolve now.
  void Finish() { finished_ = true; }
  bool Empty() const { return events_.empty() && pending_.empty(); }
  bool HasEvents() const { return !events_.empty(); }
  // A quit request (three Ctrl-C in a row) waits among the decoded events.
  bool HasQuit() const;

 private:
  enum class Step { kDone, kNeedMore, kSkip };
  void Decode(int64_t now_ns);
  Step DecodeOne(size_t& used, bool timed_out);
  Step DecodeEscape(size_t& used, bool timed_out);
  Step DecodeCsi(size_t at, bool alt, size_t& used);
  Step DecodeSs3(size_t at, bool alt, size_t& used, bool timed_out);
  Step DecodeChar(size_t at, bool alt, size_t& used, bool timed_out);
  Step CharWithModifiers(int code, platform::Modifiers mods);
  void EmitKey(uint16_t word);
  void Mouse(platform::InputEvent::Kind kind, platform::InputEvent::Button button, int col,
             int row);

  std::string pending_;
  int64_t pending_since_ns_ = 0;  // when the oldest held byte arrived
  int64_t last_feed_ns_ = 0;
  bool finished_ = false;
  int ctrl_c_run_ = 0;
  platform::InputEvent::Button x10_button_ = platform::InputEvent::Button::kLeft;
  std::deque<platform::InputEvent> events_;
};

}  // namespace hosts
