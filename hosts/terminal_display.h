#pragma once
// The terminal as the machine's screen and keyboard.
//
// TerminalDisplay draws the text screen through a TextScreen and a TerminalWriter into the
// output fd, and does nothing while the video output's change count stays the same. A
// terminal with fewer rows than the screen (80 x 24 for 25 rows) is asked once to grow
// (the window-size control sequence); until it does, it shows as many rows as it has,
// following the latest change and the cursor, with a mark in the last column of the edge
// row beyond which rows are hidden. A terminal narrower than the screen shows a notice,
// wrapped at words, and nothing else until it is wide enough; a resize or a resume
// redraws everything. A graphics mode shows the picture in half blocks
// (half_block_picture.h) where the terminal has 24-bit or 256 colours and its size is
// known, else a notice that the picture needs the window display.
//
// TerminalInput reads the input fd (the terminal, or a pipe) through a TerminalDecoder.
// Waiting uses poll(2), so a program waiting for a key costs the host no CPU. A pipe that
// ends (and an fd of -1: no input at all) is used up like a script, but the run then ends
// with kExitNoTerminal and kNoTerminalLine, since nobody gave a script; a terminal that
// hangs up asks the program to end.

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/half_block_picture.h"
#include "hosts/terminal_keys.h"
#include "hosts/terminal_session.h"
#include "hosts/terminal_writer.h"
#include "hosts/text_screen.h"
#include "platform/input/input.h"
#include "platform/machine/host.h"

namespace hosts {

class TerminalDisplay : public platform::Display {
 public:
  // session may be null (output is not a terminal): no size checks, no resize handling.
  TerminalDisplay(int out_fd, TerminalSession* session, ColorDepth depth);
  // A terminal of a known, fixed size without a session (tests, benchmarks).
  void SetFixedSize(int cols, int rows);

  void Present(platform::Machine& machine) override;

  // The mark in the last column of the top (bottom) row when rows above (below) are hidden.
  static constexpr uint8_t kRowsAboveMark = 0x1E;  // ▲
  static constexpr uint8_t kRowsBelowMark = 0x1F;  // ▼
  static constexpr uint8_t kMarkAttr = 0x4F;       // bright white on red

 private:
  enum class Shown { kNothing, kText, kTooSmall, kGraphics, kPicture };
  void Notice(Shown what, const std::string& text);
  void ShowText(const platform::TextView& view, const platform::VideoOutput& video);

  int out_fd_;
  TerminalSession* session_;
  ColorDepth depth_;
  TerminalWriter writer_;
  TextScreen screen_;
  Shown shown_ = Shown::kNothing;
  HalfBlockPicture picture_;
  platform::GraphicsView view_;
  int term_cols_ = 0;
  int term_rows_ = 0;
  bool size_known_ = false;
  bool fixed_size_ = false;
  bool asked_to_grow_ = false;
  uint64_t presented_ = 0;  // the video output's change count when last presented
  // A terminal with fewer rows than the screen shows rows [top_, top_ + term_rows_).
  int top_ = 0;
  std::vector<uint8_t> window_;  // those rows' cells, with the marks
};

constexpr int kExitNoTerminal = 251;
constexpr char kNoTerminalLine[] = "no terminal for input: give SNX_KEYS or run it in a terminal";

class TerminalInput : public platform::InputSource {
 public:
  // wake_fd: an extra fd that ends a wait when readable (the session's), or -1. session:
  // the terminal to ask for every pointer motion once the program polls the mouse, or null.
  TerminalInput(int in_fd, int wake_fd, TerminalSession* session = nullptr);

  bool Take(int64_t now_ns, platform::InputEvent& event) override;
  int64_t NextDueNs(int64_t now_ns) const override;
  bool Exhausted() const override;
  void MousePolled() override;
  int ExhaustedStatus() const override { return kExitNoTerminal; }
  const char* ExhaustedLine() const override { return kNoTerminalLine; }
  void WaitForInput(int64_t timeout_ns) override;
  // Reads what the terminal has sent so far: three Ctrl-C in a row or a hang-up.
  bool QuitPending() override;

 private:
  void ReadAvailable();

  int in_fd_;
  int wake_fd_;
  TerminalSession* session_;
  bool is_terminal_;
  bool ended_ = false;
  bool hung_up_ = false;  // a kQuit is owed to the program
  TerminalDecoder decoder_;
};

}  // namespace hosts
