#pragma once
// Taking a terminal over and giving it back exactly as it was.
//
// Begin saves the terminal's modes, switches the keyboard to raw (no echo, no line editing,
// no signal keys: Ctrl-C, Ctrl-Z and Ctrl-\ reach the program as keys), and on request
// enters the alternate screen and turns on mouse reporting (buttons, motion while a
// button is held, SGR coordinates; every motion after ReportMotion). End undoes all of it. It runs
// on every way out:
//   - the normal end and the destructor; exit() through an atexit hook;
//   - SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE from outside: restore, then the signal
//     takes its former course (the process ends by it);
//   - crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): restore, then the former
//     handler or the default action runs, so core dumps and sanitizer reports still come;
//   - SIGTSTP from outside: restore and stop; on SIGCONT take the terminal again and ask
//     for a full redraw.
// SIGWINCH marks the size as changed and wakes a waiting WaitForInput through a pipe.
//
// Signal handlers need process-wide state, so there is at most one active session.

#include <termios.h>

#include <string_view>

namespace hosts {

// Writes all of bytes to a terminal, waiting out one that is full (non-blocking); gives up
// when it is gone, and the program carries on regardless. Safe inside signal handlers.
void WriteToTerminal(int fd, std::string_view bytes);

struct TerminalOptions {
  bool raw_input = true;  // input fd is a terminal: raw mode
  bool screen = true;     // output fd: alternate screen, cursor hidden until drawn
  bool mouse = false;     // mouse reporting (only with screen)
  // Runs first on the ways out that run no destructors (a signal that ends the process, a
  // crash, exit()): only async-signal-safe calls (the WAVE file's sizes).
  void (*finish)() = nullptr;
};

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession() { End(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // False (and nothing changed) when another session is active.
  bool Begin(int in_fd, int out_fd, const TerminalOptions& options);
  // Gives the terminal back; safe to call twice.
  void End();
  bool active() const { return active_; }

  // The output terminal's size in cells; false when it has none (not a terminal).
  bool Size(int& cols, int& rows) const;
  // With mouse reporting on: every pointer motion is reported from now on, also without
  // a button (for programs that poll the position), until the terminal is given back.
  void ReportMotion();
  // True once after each resize or resume: the picture must be redrawn whole.
  bool TakeRedraw();
  // Becomes readable on a resize or resume (for poll); -1 when none.
  int wake_fd() const;

 private:
  bool active_ = false;
};

}  // namespace hosts
