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

// The line ends of a piece of text that ends in anything but a CR: its LFs, and its CRs that
// no LF follows. Byte counters in lanes of 16, which the compiler turns into vector code;
// each lane counts at most 255 steps before it is added up.
struct LineEnds {
  uint32_t lf = 0;
  uint32_t lone_cr = 0;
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

}  // namespace

// --- the line reader ----------------------------------------------------------------------

TextLines::TextLines(uint32_t buffer_bytes, int32_t index_stride, uint32_t index_span_bytes,
                     uint32_t piece_bytes)
    : buffer_bytes_(std::max<uint32_t>(buffer_bytes, 1)),
      index_stride_(std::max<int32_t>(index_stride, 1)),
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

// One pass over the file in buffer-sized reads, each taken in pieces of piece_bytes_. A piece
// whose only line ends are LFs and CR LF pairs and that needs no line mark is counted with
// CountLineEnds; any other piece is walked line end by line end (memchr for the LFs, and for
// the CRs where there are any). Pieces never end between a CR and what follows it, except at
// the end of a read, where a CR waits for the next read's first byte to know whether an LF
// belongs to it.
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
      const LineEnds ends = p[end - 1] == '\r' ? LineEnds{0, 1} : CountLineEnds(p + i, end - i);
      const bool marks_due =
          ends.lf > 0 &&
          (line_count_ % index_stride_ + static_cast<int64_t>(ends.lf) >= index_stride_ ||
           offset + end - marks_.back().offset > index_span_bytes_);
      if (ends.lone_cr == 0 && !marks_due) {
        line_count_ += ends.lf;
      } else {
        pending_cr = WalkLineEnds(p, i, end, offset, n, ended);
      }
      i = end;
    }
    if (n > 0) last_byte = p[n - 1];
    offset += n;
  }
  text_end_ = offset;
  if (pending_cr) LineEnded(offset);
  if (last_byte != '\r' && last_byte != '\n') ++line_count_;  // a last line without a line end
}

// The line ends of p[from, to) one by one. Returns true when the piece ends the read with a
// CR and the text goes on: that line end is left to the next read.
bool TextLines::WalkLineEnds(const uint8_t* p, uint32_t from, uint32_t to, uint32_t offset,
                             uint32_t n, bool ended) {
  uint32_t i = from;
  const bool has_cr = std::memchr(p + i, '\r', to - i) != nullptr;
  while (i < to) {
    const void* lf = std::memchr(p + i, '\n', to - i);
    const uint32_t limit = lf ? static_cast<uint32_t>(static_cast<const uint8_t*>(lf) - p) : to;
    while (has_cr && i < limit) {
      const void* cr = std::memchr(p + i, '\r', limit - i);
      if (!cr) break;
      const uint32_t at = static_cast<uint32_t>(static_cast<const uint8_t*>(cr) - p);
      if (lf && at + 1 == limit) break;        // CR LF: one line end, taken at the LF
      if (at + 1 == n && !ended) return true;  // its LF may start the next read
      i = at + 1;
      LineEnded(offset + i);
    }
    if (!lf) break;
    i = limit + 1;
    LineEnded(offset + i);
  }
  return false;
}

void TextLines::LineEnded(uint32_t next_start) {
  ++line_count_;
  const int64_t next_line = line_count_ + 1;
  if (line_count_ % index_stride_ == 0 || next_start - marks_.back().offset > index_span_bytes_) {
    marks_.push_back(Mark{next_line, next_start});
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
  while (line_ < n) SkipRest();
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
