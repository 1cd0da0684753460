#pragma once
// The terminal as the machine's screen and keyboard.
//
// TerminalDisplay draws the text screen through a TextScreen and a TerminalWriter into the
// output fd. When the terminal is smaller than the screen it says so in the terminal and
// draws nothing else until it is large enough; a resize or a resume redraws everything.
// A graphics mode shows the picture in half blocks (half_block_picture.h) where the
// terminal has 24-bit colour and its size is known, else a notice that the picture needs
// the window display.
//
// TerminalInput reads the input fd (the terminal, or a pipe) through a TerminalDecoder.
// Waiting uses poll(2), so a program waiting for a key costs the host no CPU. A pipe that
// ends (and an fd of -1: no input at all) is used up like a script, but the run then ends
// with kExitNoTerminal and kNoTerminalLine, since nobody gave a script; a terminal that
// hangs up asks the program to end.

#include <cstdint>
#include <string>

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

  void Present(platform::Machine& machine) override;

 private:
  enum class Shown { kNothing, kText, kTooSmall, kGraphics, kPicture };
  void Notice(Shown what, const std::string& text);

  int out_fd_;
  TerminalSession* session_;
  TerminalWriter writer_;
  TextScreen screen_;
  Shown shown_ = Shown::kNothing;
  bool truecolor_;
  HalfBlockPicture picture_;
  platform::GraphicsView view_;
  int term_cols_ = 0;
  int term_rows_ = 0;
  bool size_known_ = false;
};

constexpr int kExitNoTerminal = 251;
constexpr char kNoTerminalLine[] = "no terminal for input: give SNX_KEYS or run it in a terminal";

class TerminalInput : public platform::InputSource {
 public:
  // wake_fd: an extra fd that ends a wait when readable (the session's), or -1.
  TerminalInput(int in_fd, int wake_fd);

  bool Take(int64_t now_ns, platform::InputEvent& event) override;
  int64_t NextDueNs(int64_t now_ns) const override;
  bool Exhausted() const override;
  int ExhaustedStatus() const override { return kExitNoTerminal; }
  const char* ExhaustedLine() const override { return kNoTerminalLine; }
  void WaitForInput(int64_t timeout_ns) override;

 private:
  void ReadAvailable();

  int in_fd_;
  int wake_fd_;
  bool is_terminal_;
  bool ended_ = false;
  bool hung_up_ = false;  // a kQuit is owed to the program
  TerminalDecoder decoder_;
};

}  // namespace hosts
