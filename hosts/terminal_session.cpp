/*
 * Switches one terminal between the modes it had and the session's own, through a single
 * process-wide State that the session object and the signal handlers share. Begin fills State,
 * installs the handlers and calls Apply; Restore undoes Apply. The taken flag turns a repeated
 * call of either into a no-op, so End, the handlers and the exit hook can overlap. A resize or
 * resume leaves a flag and a byte in a pipe, which TakeRedraw later consumes outside the handlers.
 */
#include "hosts/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace hosts {

namespace {

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMotionOn[] = "\x1b[?1003h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

// Every signal the session handles, its slot in State; the first kEndSignalCount end the
// process, and the terminal comes back first.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS,
                            SIGFPE, SIGILL,  SIGABRT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr size_t kEndSignalCount = 10;
// The end signals must stay in front: Begin gives slots 0 to 9 OnEndSignal, so a signal inserted
// among them needs a new count.
static_assert(kSignals[kEndSignalCount - 1] == SIGABRT);
constexpr size_t kSignalCount = std::size(kSignals);

// Everything the signal handlers touch. Plain data written before the handlers go in.
struct State {
  bool active = false;
  int in_fd = -1;
  int out_fd = -1;
  // Begin's narrowed copy: raw_input stays set only if saved holds real modes, mouse only with
  // screen.
  TerminalOptions options;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t taken = 0;  // the terminal is in our modes now
  volatile sig_atomic_t redraw = 0;
  volatile sig_atomic_t motion = 0;  // every pointer motion reported
  int wake[2] = {-1, -1};
  struct sigaction old[kSignalCount];
  bool installed[kSignalCount] = {};
};
State g;

int SignalSlot(int sig) {
  for (size_t slot = 0; slot < kSignalCount; ++slot) {
    if (kSignals[slot] == sig) return static_cast<int>(slot);
  }
  return -1;
}

// Both run inside signal handlers: only async-signal-safe calls.
void Restore() {
  if (!g.taken) return;
  // Cleared before the writes, so a signal arriving midway does not restore a second time.
  g.taken = 0;
  if (g.options.screen) {
    if (g.options.mouse) WriteToTerminal(g.out_fd, kMouseOff);
    WriteToTerminal(g.out_fd, kLeaveScreen);
  }
  if (g.options.raw_input) tcsetattr(g.in_fd, TCSANOW, &g.saved);
}

void Apply() {
  if (g.taken) return;
  if (g.options.raw_input) tcsetattr(g.in_fd, TCSANOW, &g.raw);
  if (g.options.screen) {
    WriteToTerminal(g.out_fd, kEnterScreen);
    if (g.options.mouse) WriteToTerminal(g.out_fd, kMouseOn);
    if (g.options.mouse && g.motion) WriteToTerminal(g.out_fd, kMotionOn);
  }
  g.taken = 1;
}

// The flag goes up before the byte, so a woken reader finds it set. A full pipe loses the byte
// harmlessly, since it is already readable.
void Wake() {
  g.redraw = 1;
  if (g.wake[1] >= 0) {
    ssize_t ignored = write(g.wake[1], "w", 1);
    (void)ignored;
  }
}

void Finish() {
  if (g.options.finish) g.options.finish();
}

void OnEndSignal(int sig) {
  int saved_errno = errno;
  Finish();
  Restore();
  int slot = SignalSlot(sig);
  if (slot >= 0 && g.installed[slot]) {
    // The former disposition must be back before raise, or the signal would come straight back
    // here.
    sigaction(sig, &g.old[slot], nullptr);
    g.installed[slot] = false;
  }
  // Blocked while this handler runs; on return the former disposition takes it.
  raise(sig);
  errno = saved_errno;
}

void OnStop(int) {
  int saved_errno = errno;
  Restore();
  struct sigaction ours {};
  sigaction(SIGTSTP, nullptr, &ours);
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  // SIGTSTP is blocked inside its own handler; without this the raise would stay pending and the
  // process would not stop here.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &set, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  // OnContinue may already have run by now; Apply then does nothing, and the second wake merges
  // with the first.
  if (g.active) {
    Apply();
    Wake();
  }
  errno = saved_errno;
}

void OnContinue(int) {
  int saved_errno = errno;
  if (g.active) {
    Apply();
    Wake();
  }
  errno = saved_errno;
}

void OnResize(int) {
  int saved_errno = errno;
  Wake();
  errno = saved_errno;
}

void Install(int sig, void (*handler)(int)) {
  int slot = SignalSlot(sig);
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  // A signal the process was told to ignore (nohup, a background job) stays ignored.
  if (old.sa_handler == SIG_IGN && !(old.sa_flags & SA_SIGINFO)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = sig == SIGWINCH || sig == SIGCONT ? SA_RESTART : 0;
  g.old[slot] = old;
  sigaction(sig, &action, nullptr);
  g.installed[slot] = true;
}

void Uninstall() {
  for (size_t slot = 0; slot < kSignalCount; ++slot) {
    if (g.installed[slot]) sigaction(kSignals[slot], &g.old[slot], nullptr);
    g.installed[slot] = false;
  }
}

void AtExit() {
  // After a normal End active is false, so the finish hook is skipped.
  if (g.active) Finish();
  Restore();
}

}  // namespace

void WriteToTerminal(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      // Waits at most 100 ms for room, then tries the write again whatever poll returned.
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return;
    // A short write keeps the rest: 10 of 25 bytes taken leaves 15 for the next round.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool TerminalSession::Begin(int in_fd, int out_fd, const TerminalOptions& options) {
  if (g.active) return false;
  g.in_fd = in_fd;
  g.out_fd = out_fd;
  g.options = options;
  g.options.raw_input = options.raw_input && isatty(in_fd) && tcgetattr(in_fd, &g.saved) == 0;
  g.options.mouse = options.mouse && options.screen;
  if (g.options.raw_input) {
    g.raw = g.saved;
    g.raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    g.raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    g.raw.c_cflag &= ~(CSIZE | PARENB);
    g.raw.c_cflag |= CS8;
    g.raw.c_cc[VMIN] = 0;  // reads return what is there; poll does the waiting
    g.raw.c_cc[VTIME] = 0;
  }
  // Non-blocking at both ends: a handler's write cannot hang, and TakeRedraw's drain stops once
  // the pipe is empty. Without a pipe only the flag reports a resize.
  if (pipe2(g.wake, O_NONBLOCK | O_CLOEXEC) != 0) g.wake[0] = g.wake[1] = -1;
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(AtExit);
    at_exit_registered = true;
  }
  // Makes the first TakeRedraw return true, so drawing starts with a whole screen.
  g.redraw = 1;
  g.motion = 0;
  g.active = true;
  active_ = true;
  for (size_t slot = 0; slot < kEndSignalCount; ++slot) Install(kSignals[slot], OnEndSignal);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
  Apply();
  return true;
}

void TerminalSession::End() {
  // Checks this object's own flag, so a session whose Begin failed cannot end another's.
  if (!active_) return;
  Restore();
  // Handlers go before the pipe closes, so none writes to a closed descriptor.
  Uninstall();
  for (int& fd : g.wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  g.active = false;
  active_ = false;
}

bool TerminalSession::Size(int& cols, int& rows) const {
  winsize ws{};
  if (ioctl(g.out_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) {
    // The input terminal answers when output has no size; a width of 0 counts as none.
    if (ioctl(g.in_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  }
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

void TerminalSession::ReportMotion() {
  if (!active_ || !g.options.mouse || !g.options.screen || g.motion) return;
  // Remembered even while the terminal is given back, so Apply turns motion on again at resume.
  g.motion = 1;
  if (g.taken) WriteToTerminal(g.out_fd, kMotionOn);
}

bool TerminalSession::TakeRedraw() {
  if (!g.redraw) return false;
  // Cleared before draining, so a resize during the drain sets it again for the next call.
  g.redraw = 0;
  char drain[64];
  while (g.wake[0] >= 0 && read(g.wake[0], drain, sizeof drain) > 0) {
  }
  return true;
}

int TerminalSession::wake_fd() const {
  return active_ ? g.wake[0] : -1;
}

}  // namespace hosts
