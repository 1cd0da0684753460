// The text file viewer and the line reader under it.
#include "engine/text_viewer.h"

#include <algorithm>
#include <cstring>

#include "common/format.h"
#include "common/path_utils.h"
#include "common/text.h"
#include "engine/engine_state.h"
#include "rtl/console.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace engine {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr int kTabStop = 8;

// The line ends of a piece of text that ends in anything but a CR (or in a CR that is known
// to end a line): its LFs, and its CRs that no LF follows. Byte counters in lanes of 16,
// which the compiler turns into vector code; each lane counts at most 255 steps before it is
// added up.
struct LineEnds {
  uint32_t lf = 0;
  uint32_t lone_cr = 0;
  uint32_t total() const { return lf + lone_cr; }
};
LineEnds CountLineEnds(const uint8_t* p, uint32_t n) {
  constexpr uint32_t kLanes = 16;
  LineEnds ends;
  uint32_t i = 0;
  while (n > 0 && i + kLanes < n) {
    const uint32_t steps = std::min<uint32_t>((n - 1 - i) / kLanes, 255);
    uint8_t lf[kLanes] = {}, lone_cr[kLanes] = {};
    for (uint32_t step = 0; step < steps; ++step, i += kLanes) {
      const uint8_t* q = p + i;  // pointer steps keep the lanes contiguous for the vectoriser
      for (size_t j = 0; j < kLanes; ++j) {
        lf[j] += q[j] == '\n';
        lone_cr[j] += (q[j] == '\r') & (q[j + 1] != '\n');
      }
    }
    for (uint32_t j = 0; j < kLanes; ++j) {
      ends.lf += lf[j];
      ends.lone_cr += lone_cr[j];
    }
  }
  for (; i < n; ++i) {
    ends.lf += p[i] == '\n';
    ends.lone_cr += p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n');
  }
  return ends;
}

constexpr uint32_t kNone = UINT32_MAX;

// Where the k-th line end (k >= 1) of p[0, n) lies: the index of its LF, or of its CR when
// no LF follows; a CR at n - 1 counts as a line end. kNone when there are fewer, and then
// seen holds how many there are. Blocks of 64 bytes are counted whole (a vector count);
// only the block holding the one line end wanted is looked at byte by byte.
uint32_t FindLineEnd(const uint8_t* p, uint32_t n, uint32_t k, uint32_t& seen) {
  constexpr uint32_t kBlock = 64;
  seen = 0;
  uint32_t i = 0;
  while (i + kBlock < n) {  // p[i + kBlock] exists: a CR at the block's end sees what follows
    uint8_t ends = 0;
    const uint8_t* q = p + i;
    for (uint32_t j = 0; j < kBlock; ++j)
      ends += (q[j] == '\n') | ((q[j] == '\r') & (q[j + 1] != '\n'));
    if (seen + ends >= k) break;
    seen += ends;
    i += kBlock;
  }
  for (; i < n; ++i) {
    if (p[i] == '\n' || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n'))) {
      if (++seen == k) return i;
    }
  }
  return kNone;
}

}  // namespace

// --- the line reader ----------------------------------------------------------------------

TextLines::TextLines(uint32_t buffer_bytes, uint32_t index_span_bytes, uint32_t piece_bytes)
    : buffer_bytes_(std::max<uint32_t>(buffer_bytes, 1)),
      index_span_bytes_(std::max<uint32_t>(index_span_bytes, 1)),
      piece_bytes_(std::max<uint32_t>(piece_bytes, 1)) {}

void TextLines::Open(std::string_view name) {
  file_.Assign(name);
  // A text file opens read only whatever the open mode of untyped files says.
  const uint8_t mode = rtl::FileMode();
  rtl::SetFileMode(0);
  file_.Reset();
  rtl::SetFileMode(mode);
  buffer_charge_ = rtl::ChargeMem(buffer_bytes_);
  buffer_.assign(buffer_bytes_, 0);
  Count();
  GoToLine(1);
}

void TextLines::Close() {
  buffer_charge_.Reset();
  buffer_.clear();
  buffer_.shrink_to_fit();
  file_.Close();
}

// One pass over the file in buffer-sized reads, each taken in pieces of piece_bytes_ whose
// line ends are counted with CountLineEnds. Only where a piece reaches past the span after
// the last mark is the one line end that gets the next mark looked for (FindLineEnd).
// Pieces never end between a CR and what follows it, except at the end of a read, where a
// CR waits for the next read's first byte to know whether an LF belongs to it.
void TextLines::Count() {
  marks_.assign(1, Mark{1, 0});
  line_count_ = 0;
  text_end_ = 0;
  uint32_t offset = 0;  // file offset of the block
  uint8_t last_byte = '\n';
  bool pending_cr = false;
  bool ended = false;
  while (!ended) {
    uint32_t n = file_.BlockRead(buffer_);
    if (rtl::IoPending() || n == 0) break;
    const uint8_t* p = buffer_.data();
    if (const void* z = std::memchr(p, kCtrlZ, n)) {
      n = static_cast<uint32_t>(static_cast<const uint8_t*>(z) - p);
      ended = true;
    }
    uint32_t i = 0;
    if (pending_cr && n > 0) {
      pending_cr = false;
      if (p[0] == '\n') i = 1;
      LineEnded(offset + i);
    }
    while (i < n) {
      uint32_t end = std::min(i + piece_bytes_, n);
      while (end < n && p[end - 1] == '\r') ++end;
      // A CR that ends the read waits for the next one, unless a Ctrl-Z ends the text.
      pending_cr = end == n && p[n - 1] == '\r' && !ended;
      CountPiece(p + i, (pending_cr ? end - 1 : end) - i, offset + i);
      i = end;
    }
    if (n > 0) last_byte = p[n - 1];
    offset += n;
  }
  text_end_ = offset;
  if (pending_cr) LineEnded(offset);
  if (last_byte != '\r' && last_byte != '\n') ++line_count_;  // a last line without a line end
  // The line after the last has a mark too, so that leaving a long last line is a seek.
  if (marks_.back().line != line_count_ + 1 && line_count_ > 0) {
    marks_.push_back(Mark{line_count_ + 1, text_end_});
  }
}

// The line ends of p[0, n), which starts at file offset `at`: counted, and where the span
// after the last mark ends inside the piece, the first line end beyond it gets a mark.
void TextLines::CountPiece(const uint8_t* p, uint32_t n, uint32_t at) {
  while (n > 0) {
    const uint64_t limit = uint64_t{marks_.back().offset} + index_span_bytes_;
    if (at + uint64_t{n} <= limit) {  // no line starting in the piece goes past the span
      line_count_ += CountLineEnds(p, n).total();
      return;
    }
    // The first line end whose next line starts beyond the limit.
    const uint32_t from = at >= limit ? 0 : static_cast<uint32_t>(limit - at);
    uint32_t seen = 0;
    const uint32_t found = from < n ? FindLineEnd(p + from, n - from, 1, seen) : kNone;
    if (found == kNone) {
      line_count_ += CountLineEnds(p, n).total();
      return;
    }
    const uint32_t next = from + found + 1;
    line_count_ += CountLineEnds(p, next).total() - 1;  // LineEnded counts the last one
    LineEnded(at + next);
    p += next;
    n -= next;
    at += next;
  }
}

void TextLines::LineEnded(uint32_t next_start) {
  ++line_count_;
  if (next_start - marks_.back().offset > index_span_bytes_) {
    marks_.push_back(Mark{line_count_ + 1, next_start});
  }
}

const TextLines::Mark* TextLines::MarkFor(int64_t line) const {
  auto after = std::upper_bound(marks_.begin(), marks_.end(), line,
                                [](int64_t n, const Mark& m) { return n < m.line; });
  return after == marks_.begin() ? nullptr : &*(after - 1);
}

void TextLines::GoToLine(int32_t n) {
  n = std::max(n, 1);
  if (n > line_count_) {
    pos_ = text_end_;
    line_ = n;
    return;
  }
  const Mark* mark = MarkFor(n);
  pos_ = mark->offset;
  line_ = mark->line;
  SkipLines(n - line_);
}

// Counts line ends through what the buffer holds, a block at a time, instead of walking
// the lines one by one; at most the span between two marks is read.
void TextLines::SkipLines(int64_t count) {
  while (count > 0 && Peek() != -1) {
    const uint32_t index = pos_ - buffer_start_;
    const uint8_t* p = buffer_.data() + index;
    const uint32_t held = buffer_length_ - index;
    // A CR at the end of what is held may be the first half of a CR LF: it waits for the
    // next read, unless the text ends there.
    const bool cr_waits = p[held - 1] == '\r' && buffer_start_ + buffer_length_ < text_end_;
    const uint32_t usable = cr_waits ? held - 1 : held;
    if (usable == 0) {  // a buffer of one byte holding that CR
      SkipRest();
      --count;
      continue;
    }
    uint32_t seen = 0;
    const uint32_t found =
        FindLineEnd(p, usable, static_cast<uint32_t>(std::min<int64_t>(count, UINT32_MAX)), seen);
    if (found != kNone) {
      pos_ += found + 1;
      line_ += count;
      return;
    }
    pos_ += usable;
    line_ += seen;
    count -= seen;
  }
}

bool TextLines::Fill() {
  if (pos_ >= text_end_ || rtl::IoPending()) return false;
  file_.Seek(pos_);
  const uint32_t want = std::min(buffer_bytes_, text_end_ - pos_);
  const uint32_t n = file_.BlockRead(std::span<uint8_t>(buffer_.data(), want));
  buffer_start_ = pos_;
  buffer_length_ = rtl::IoPending() ? 0 : n;
  if (buffer_length_ == 0) text_end_ = pos_;  // the file became shorter
  return buffer_length_ > 0;
}

int TextLines::Peek() {
  if (pos_ >= text_end_) return -1;
  if (pos_ < buffer_start_ || pos_ - buffer_start_ >= buffer_length_) {
    if (!Fill()) return -1;
  }
  return buffer_[pos_ - buffer_start_];
}

void TextLines::SkipRest() {
  // A line whose successor has a mark is left with a seek; only long lines get one.
  if (const Mark* mark = MarkFor(line_ + 1); mark && mark->line == line_ + 1) {
    pos_ = mark->offset;
    ++line_;
    return;
  }
  int c;
  while ((c = Peek()) != -1 && c != '\r' && c != '\n') {
    const uint8_t* from = buffer_.data() + (pos_ - buffer_start_);
    const uint8_t* to = buffer_.data() + buffer_length_;
    const uint8_t* stop = std::find_if(from, to, [](uint8_t b) { return b == '\r' || b == '\n'; });
    pos_ += static_cast<uint32_t>(stop - from);
  }
  if (c == '\r') {
    ++pos_;
    if (Peek() == '\n') ++pos_;
  } else if (c == '\n') {
    ++pos_;
  }
  ++line_;
}

void TextLines::ReadLine(std::string& line) {
  line.clear();
  int c;
  while (line.size() < kMaxLine && (c = Peek()) != -1 && c != '\r' && c != '\n') {
    line += static_cast<char>(c);
    ++pos_;
  }
  SkipRest();
}

std::string ExpandTabs(std::string_view line) {
  if (line.find('\t') == std::string_view::npos) return std::string(line);
  std::string shown;
  for (char c : line) {
    if (shown.size() >= TextLines::kMaxLine) break;
    if (c == '\t') {
      shown.append(kTabStop - shown.size() % kTabStop, ' ');
    } else {
      shown += c;
    }
  }
  return common::Cut(shown, TextLines::kMaxLine);
}

// --- the viewer ---------------------------------------------------------------------------

void TextView::KeepFrameRow() {
  frame_row.assign(80, {});
  for (int x = 1; x <= 80; ++x) {
    auto& [ch, attr] = frame_row[static_cast<size_t>(x - 1)];
    toolkit::ReadCell(x, screen_lines - 1, ch, attr, false);
  }
}

void TextView::Redraw() {
  const int bottom = screen_lines - 1;
  constexpr int kPositionColumn = 5;
  const std::string position =
      " " + common::IntToStrZero(top, 4) + ":" + common::IntToStrZero(column, 3) + " ";
  for (size_t i = position.size(); i < position_length; ++i) {
    const size_t x = kPositionColumn - 1 + i;
    if (x >= frame_row.size()) break;
    toolkit::PutStringAttr(static_cast<int>(x + 1), bottom,
                           std::string(1, static_cast<char>(frame_row[x].first)),
                           frame_row[x].second);
  }
  position_length = position.size();
  toolkit::PutString(kPositionColumn, bottom, position);
  rtl::GotoXY(1, 2);
  lines.GoToLine(top + 1);
  std::string line;
  for (int i = 0; i < page; ++i) {
    line.clear();
    if (!lines.Eof()) lines.ReadLine(line);
    const std::string shown = ExpandTabs(line);
    rtl::Write(" " + common::PadRight(common::SubString(shown, column, column + kShownColumns - 1),
                                      kShownColumns));
    rtl::WriteLn();
  }
}

namespace {

// The key a left-button release at cell (x, y) stands for; 0 for none.
uint16_t ClickKey(int x, int y, int screen_lines) {
  struct Area {
    int x, y;
    uint16_t key;
  };
  const Area areas[] = {
      {80, 4, toolkit::kKeyUp},
      {80, 5, toolkit::kKeyPgUp},
      {80, screen_lines - 3, toolkit::kKeyPgDn},
      {80, screen_lines - 2, toolkit::kKeyDown},
      {2, screen_lines - 1, toolkit::kKeyLeft},
      {79, screen_lines - 1, toolkit::kKeyRight},
      {3, 3, toolkit::kKeyEsc},
  };
  for (const Area& a : areas) {
    if (a.x == x && a.y == y) return a.key;
  }
  return 0;
}

// Waits for a key or a click that stands for one; a key wins over a click in the same pass.
uint16_t NextKey(int screen_lines) {
  for (;;) {
    uint16_t key = 0;
    const int x = toolkit::PixelToCell(toolkit::MouseX());
    const int y = toolkit::PixelToCell(toolkit::MouseY());
    if (toolkit::MouseReleased(toolkit::kMouseLeftButton)) key = ClickKey(x, y, screen_lines);
    if (toolkit::MouseReleased(toolkit::kMouseRightButton)) key = toolkit::kKeyEsc;
    if (toolkit::KeyWaiting()) key = toolkit::GetKey();
    if (key != 0) return key;
  }
}

}  // namespace

void TextView::Act(uint16_t key) {
  const int32_t n = lines.line_count();
  const int32_t last_top = std::max(n - page, 0);
  switch (key) {
    case toolkit::kKeyHome:
      top = 0;
      column = 1;
      break;
    case toolkit::kKeyEnd:
      top = last_top;
      column = 1;
      break;
    case toolkit::kKeyUp:
      if (top > 0) --top;
      break;
    case toolkit::kKeyDown:
      if (top + page < n) ++top;
      break;
    case toolkit::kKeyPgUp:
      top = top > 8 ? top - 8 : 0;
      break;
    case toolkit::kKeyPgDn:
      top = top + page < n - 7 ? top + 8 : last_top;
      break;
    case toolkit::kKeyLeft:
      if (column > 1) --column;
      break;
    case toolkit::kKeyRight:
      if (column < kMaxColumn) ++column;
      break;
    default:
      break;  // drawn again, nothing changes
  }
}

uint8_t ShowTextFile(std::string_view file_name) {
  TextView v;
  v.screen_lines = Engine().screen_lines;
  v.page = static_cast<uint8_t>(v.screen_lines - 7);
  toolkit::DrawTitleBar("Sonaxis (" + common::FileNameExtOf(file_name) + ")");
  v.lines.Open(file_name);
  toolkit::OpenColorWindow(1, 3, 80, v.screen_lines - 1, "", toolkit::kDoubleFrame,
                           toolkit::kTitleTopCentre, 6, 0x2F, 0x20, 0x2F, 0x07, false);
  rtl::ClrScr();
  v.KeepFrameRow();
  for (;;) {
    toolkit::HideMouse();
    v.Redraw();
    toolkit::ShowMouse();
    const uint16_t key = NextKey(v.screen_lines);
    if (key == toolkit::kKeyEsc) break;
    v.Act(key);
  }
  toolkit::HideMouse();
  v.lines.Close();
  toolkit::CloseWindow();
  toolkit::DrawTitleBar("Sonaxis");
  return 0;
}

}  // namespace engine
