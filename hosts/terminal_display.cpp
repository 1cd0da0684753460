#include "hosts/terminal_display.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "hosts/host_keys.h"
#include "platform/machine/machine.h"
#include "platform/video/video_output.h"

namespace hosts {

namespace {

int64_t HostNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// --- display ----------------------------------------------------------------------------

TerminalDisplay::TerminalDisplay(int out_fd, TerminalSession* session, ColorDepth depth)
    : out_fd_(out_fd),
      session_(session),
      writer_(depth, [out_fd](std::string_view bytes) { WriteToTerminal(out_fd, bytes); }),
      truecolor_(depth == ColorDepth::kTrue) {}

void TerminalDisplay::Notice(Shown what, const std::string& text) {
  if (shown_ == what) return;
  writer_.Clear();
  writer_.WriteText(0, 0, text);
  writer_.SetCaret(Caret{});
  writer_.Flush();
  screen_.Invalidate();
  shown_ = what;
}

void TerminalDisplay::Present(platform::Machine& machine) {
  // The size is asked for once per take-over, resize or resume: a terminal that reports
  // none keeps being drawn without a size check instead of being redrawn whole each time.
  if (session_ && session_->TakeRedraw()) {
    size_known_ = session_->Size(term_cols_, term_rows_);
    writer_.Reset();
    screen_.Invalidate();
    shown_ = Shown::kNothing;
  }
  platform::VideoOutput* video = machine.video_output();
  if (!video) return;
  if (!video->IsText() && truecolor_ && size_known_) {
    if (shown_ != Shown::kPicture) {
      picture_.Invalidate();
      shown_ = Shown::kPicture;
    }
    video->Render(view_);
    std::string out;
    if (picture_.Update(view_, term_cols_, term_rows_, out)) {
      WriteToTerminal(out_fd_, out);
      writer_.Reset();
    }
    return;
  }
  if (!video->IsText()) {
    Notice(Shown::kGraphics,
           "A graphics picture is showing; it needs SNX_DISPLAY=sdl. Keys still work.");
    return;
  }
  platform::TextView view = video->Text();
  if (size_known_ && (term_cols_ < view.cols || term_rows_ < view.rows)) {
    Notice(Shown::kTooSmall, "This terminal is " + std::to_string(term_cols_) + "x" +
                                 std::to_string(term_rows_) + "; the screen needs " +
                                 std::to_string(view.cols) + "x" + std::to_string(view.rows) +
                                 ". Enlarge it, the program keeps running.");
    return;
  }
  if (shown_ != Shown::kText) {
    screen_.Invalidate();
    shown_ = Shown::kText;
  }
  screen_.Update(view, StyleOf(view, *video), writer_);
}

// --- input ------------------------------------------------------------------------------

TerminalInput::TerminalInput(int in_fd, int wake_fd)
    : in_fd_(in_fd), wake_fd_(wake_fd), is_terminal_(in_fd >= 0 && isatty(in_fd)) {
  if (in_fd_ < 0) {
    ended_ = true;
    decoder_.Finish();
  }
}

void TerminalInput::ReadAvailable() {
  char buffer[4096];
  while (!ended_) {
    pollfd p{in_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || p.revents == 0) return;
    ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)), HostNs());
      if (static_cast<size_t>(n) < sizeof buffer) return;
      continue;
    }
    if (n < 0 && (errno == EINTR)) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n == 0 && is_terminal_ && !(p.revents & (POLLHUP | POLLERR))) return;  // nothing yet
    // End of a pipe, or the terminal hung up.
    ended_ = true;
    decoder_.Finish();
    if (is_terminal_) hung_up_ = true;
  }
}

bool TerminalInput::Take(int64_t, platform::InputEvent& event) {
  ReadAvailable();
  if (decoder_.Next(HostNs(), event)) {
    ApplyHostKeys(event);
    return true;
  }
  if (hung_up_) {
    hung_up_ = false;
    event = {};
    event.kind = platform::InputEvent::Kind::kQuit;
    return true;
  }
  return false;
}

int64_t TerminalInput::NextDueNs(int64_t now_ns) const {
  if (decoder_.HasEvents() || hung_up_) return now_ns;
  int64_t deadline = decoder_.Deadline();
  if (deadline == platform::kNever) return platform::kNever;
  return now_ns + std::max<int64_t>(0, deadline - HostNs());
}

bool TerminalInput::Exhausted() const {
  return ended_ && !hung_up_ && decoder_.Empty();
}

void TerminalInput::WaitForInput(int64_t timeout_ns) {
  if (decoder_.HasEvents() || hung_up_) return;
  int64_t deadline = decoder_.Deadline();
  if (deadline != platform::kNever) timeout_ns = std::min(timeout_ns, deadline - HostNs());
  if (timeout_ns <= 0) return;
  pollfd fds[2];
  nfds_t count = 0;
  if (!ended_) fds[count++] = {in_fd_, POLLIN, 0};
  if (wake_fd_ >= 0) fds[count++] = {wake_fd_, POLLIN, 0};
  timespec ts{static_cast<time_t>(timeout_ns / 1'000'000'000),
              static_cast<long>(timeout_ns % 1'000'000'000)};
  ppoll(fds, count, &ts, nullptr);
}

}  // namespace hosts
