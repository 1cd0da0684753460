/*
 * Draws the machine's screen on a terminal and turns what is typed there into input events.
 * Present shows each changed frame as text through screen_ and writer_, as a picture written
 * straight to the terminal, or as a notice when neither is possible. shown_ records which of these
 * is on the terminal, so that a switch between them forces a full repaint. On the input side
 * ReadAvailable fills decoder_ without blocking and Take empties it. The decoder's times are on
 * the host's steady clock, so NextDueNs converts them to the caller's.
 */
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

namespace {

// text broken into lines of at most width characters at blanks; a word longer than a line
// is cut only when it has to be.
std::vector<std::string> WrapAtWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return {text};
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    // With width 5, "ab cdefghij k" gives "ab", "cdefg" and "hij k": the line so far is closed,
    // full-width pieces are cut off, and the remainder carries on as an ordinary word.
    while (static_cast<int>(word.size()) > width) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.push_back(word.substr(0, static_cast<size_t>(width)));
      word.erase(0, static_cast<size_t>(width));
    }
    if (line.empty()) {
      line = word;
    } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
      line += ' ' + word;
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

TerminalDisplay::TerminalDisplay(int out_fd, TerminalSession* session, ColorDepth depth)
    : out_fd_(out_fd),
      session_(session),
      depth_(depth),
      writer_(depth, [out_fd](std::string_view bytes) { WriteToTerminal(out_fd, bytes); }),
      picture_(depth == ColorDepth::kTrue ? HalfBlockPicture::Colors::kTrue
                                          : HalfBlockPicture::Colors::k256) {}

void TerminalDisplay::SetFixedSize(int cols, int rows) {
  term_cols_ = cols;
  term_rows_ = rows;
  size_known_ = fixed_size_ = true;
}

void TerminalDisplay::Notice(Shown what, const std::string& text) {
  // A notice already showing is not repainted. Present resets shown_ on a redraw, so a terminal
  // size quoted in the text is renewed after a resize.
  if (shown_ == what) return;
  writer_.Clear();
  // Without a known size the width is 0, which leaves the text in one piece.
  std::vector<std::string> lines = WrapAtWords(text, size_known_ ? term_cols_ : 0);
  for (size_t i = 0; i < lines.size(); ++i) writer_.WriteText(0, static_cast<int>(i), lines[i]);
  writer_.SetCaret(Caret{});
  writer_.Flush();
  screen_.Invalidate();
  shown_ = what;
}

void TerminalDisplay::Present(platform::Machine& machine) {
  // The size is asked for once per take-over, resize or resume: a terminal that reports
  // none keeps being drawn without a size check instead of being redrawn whole each time.
  bool redraw = false;
  if (session_ && session_->TakeRedraw()) {
    if (!fixed_size_) size_known_ = session_->Size(term_cols_, term_rows_);
    writer_.Reset();
    screen_.Invalidate();
    // Makes the next Notice, picture or text repaint in full. It also keeps the redraw pending if
    // there is no video output yet: redraw is lost on that return, but kNothing still stops a
    // later call from skipping the frame.
    shown_ = Shown::kNothing;
    redraw = true;
  }
  platform::VideoOutput* video = machine.video_output();
  if (!video) return;
  uint64_t changes = video->ChangeCount();
  // A change count of 0 is not taken as proof that nothing changed, so such a frame goes on to be
  // drawn.
  if (!redraw && shown_ != Shown::kNothing && changes != 0 && changes == presented_) return;
  presented_ = changes;

  bool picture_colors = depth_ == ColorDepth::kTrue || depth_ == ColorDepth::k256;
  if (!video->IsText() && picture_colors && size_known_) {
    if (shown_ != Shown::kPicture) {
      picture_.Invalidate();
      shown_ = Shown::kPicture;
    }
    video->Render(view_);
    std::string out;
    if (picture_.Update(view_, term_cols_, term_rows_, out)) {
      WriteToTerminal(out_fd_, out);
      // The picture's bytes went to the terminal without passing through writer_, so what it
      // remembers of the terminal's state no longer holds.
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
  if (size_known_ && (term_cols_ < view.cols || term_rows_ < view.rows) && !asked_to_grow_) {
    // xterm and its kin resize their text area on request; the others ignore it.
    asked_to_grow_ = true;
    // Taking the larger value each way avoids shrinking the terminal: at 100x20 with an 80x25
    // screen, this asks for 25 rows and 100 columns.
    WriteToTerminal(out_fd_, "\x1b[8;" + std::to_string(std::max(term_rows_, view.rows)) + ";" +
                                 std::to_string(std::max(term_cols_, view.cols)) + "t");
  }
  // Too few columns cannot be shown, but too few rows can: ShowText then scrolls, as long as there
  // is one row.
  if (size_known_ && (term_cols_ < view.cols || term_rows_ < 1)) {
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
  ShowText(view, *video);
}

void TerminalDisplay::ShowText(const platform::TextView& view, const platform::VideoOutput& video) {
  int shown_rows = size_known_ ? std::min(term_rows_, view.rows) : view.rows;
  if (shown_rows >= view.rows) {
    top_ = 0;
    screen_.Update(view, StyleOf(view, video), writer_);
    return;
  }
  // From the top rows, follow the row written last, then the cursor. The window depends on
  // the screen alone, not on when earlier frames were presented: a frame caught mid-redraw
  // with the bottom row written last must not keep the window low once the redraw ends.
  int top = 0;
  auto follow = [&](int row) {
    if (row < top) top = row;
    if (row >= top + shown_rows) top = row - shown_rows + 1;
  };
  int latest = -1;
  uint64_t latest_count = 0;
  for (int row = 0; row < view.rows && row < platform::kMaxTextRows; ++row) {
    // The strict comparison lets the topmost of several equally recent rows win, and rows with a
    // count of 0 never set latest.
    if (view.row_changes[row] > latest_count) latest_count = view.row_changes[row], latest = row;
  }
  if (latest >= 0) follow(latest);
  Caret caret = CaretOf(view);
  // The cursor is followed last, so it wins when both rows do not fit. With 50 rows, 25 shown, the
  // last write in row 40 and the cursor in row 10, top becomes 16 and then 10, showing rows 10 to
  // 34.
  if (caret.visible) follow(caret.row);
  top = std::clamp(top, 0, view.rows - shown_rows);
  // Every shown row now holds another row of the screen, so the earlier comparison state is
  // useless.
  if (top != top_) screen_.Invalidate();
  top_ = top;

  size_t row_bytes = static_cast<size_t>(view.cols) * 2;
  // Each cell takes two bytes, character then attribute. The zero fill covers rows that the cells
  // do not reach.
  window_.assign(row_bytes * shown_rows, 0);
  for (int r = 0; r < shown_rows; ++r) {
    size_t from = (static_cast<size_t>(top + r)) * row_bytes;
    if (from + row_bytes > view.cells.size()) break;
    std::copy_n(view.cells.begin() + static_cast<std::ptrdiff_t>(from), row_bytes,
                window_.begin() + static_cast<std::ptrdiff_t>(r * row_bytes));
  }
  auto mark = [&](int r, uint8_t ch) {
    // The mark replaces the row's last cell: at 80 columns, bytes 158 and 159. It goes into the
    // copy, so the machine's own screen is untouched.
    window_[r * row_bytes + row_bytes - 2] = ch;
    window_[r * row_bytes + row_bytes - 1] = kMarkAttr;
  };
  if (top > 0) mark(0, kRowsAboveMark);
  if (top + shown_rows < view.rows) mark(shown_rows - 1, kRowsBelowMark);
  platform::TextView part = view;
  part.rows = shown_rows;
  part.cells = window_;
  // The cursor's row counts from the top of the whole screen and must be shifted with the window.
  part.cursor_row = view.cursor_row - top;
  part.change_count = 0;  // the marks are no writes: compare every cell
  screen_.Update(part, StyleOf(view, video), writer_);
}

// --- input ------------------------------------------------------------------------------

TerminalInput::TerminalInput(int in_fd, int wake_fd, TerminalSession* session)
    : in_fd_(in_fd),
      wake_fd_(wake_fd),
      session_(session),
      is_terminal_(in_fd >= 0 && isatty(in_fd)) {
  // Without an input descriptor the source starts out ended, so it is never polled or read.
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
      // A short read has emptied the descriptor for now; a full buffer may have left more behind.
      if (static_cast<size_t>(n) < sizeof buffer) return;
      continue;
    }
    if (n < 0 && (errno == EINTR)) continue;
    if (n < 0 && errno == EAGAIN) return;
    // A terminal can return 0 bytes merely because no key is waiting. Only together with a hang-up
    // or error does that mean the end, while on a pipe 0 bytes always does.
    if (n == 0 && is_terminal_ && !(p.revents & (POLLHUP | POLLERR))) return;  // nothing yet
    // End of a pipe, or the terminal hung up.
    ended_ = true;
    decoder_.Finish();
    if (is_terminal_) hung_up_ = true;
  }
}

bool TerminalInput::Take(int64_t, platform::InputEvent& event) {
  ReadAvailable();
  // Decoded events go first, so keys typed before a hang-up still reach the program ahead of the
  // quit event. That event is then given once, as hung_up_ is cleared.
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

bool TerminalInput::QuitPending() {
  ReadAvailable();
  return hung_up_ || decoder_.HasQuit();
}

int64_t TerminalInput::NextDueNs(int64_t now_ns) const {
  if (decoder_.HasEvents() || hung_up_) return now_ns;
  int64_t deadline = decoder_.Deadline();
  if (deadline == platform::kNever) return platform::kNever;
  // The deadline is on the host's clock and now_ns may be on another, so only the remaining time
  // is carried over: 50 ns left at now_ns 1000 gives 1050, and a passed deadline gives 1000.
  return now_ns + std::max<int64_t>(0, deadline - HostNs());
}

void TerminalInput::MousePolled() {
  if (session_) session_->ReportMotion();
}

bool TerminalInput::Exhausted() const {
  // An undelivered hang-up still counts as input, because Take has a quit event to give for it.
  return ended_ && !hung_up_ && decoder_.Empty();
}

void TerminalInput::WaitForInput(int64_t timeout_ns) {
  if (decoder_.HasEvents() || hung_up_) return;
  int64_t deadline = decoder_.Deadline();
  // The wait must not outlast the decoder's deadline, or an event that falls due without further
  // bytes would come late.
  if (deadline != platform::kNever) timeout_ns = std::min(timeout_ns, deadline - HostNs());
  if (timeout_ns <= 0) return;
  pollfd fds[2];
  nfds_t count = 0;
  // An ended descriptor is left out, since it would report its end at once and turn each wait into
  // a busy loop. With no descriptors at all, ppoll simply sleeps for the timeout.
  if (!ended_) fds[count++] = {in_fd_, POLLIN, 0};
  if (wake_fd_ >= 0) fds[count++] = {wake_fd_, POLLIN, 0};
  // 1,500,000,000 ns becomes 1 s and 500,000,000 ns, as the nanosecond field must stay below one
  // second.
  timespec ts{static_cast<time_t>(timeout_ns / 1'000'000'000),
              static_cast<long>(timeout_ns % 1'000'000'000)};
  ppoll(fds, count, &ts, nullptr);
}

}  // namespace hosts
