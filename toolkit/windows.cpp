#include "toolkit/windows.h"

#include <algorithm>

#include "common/text.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/console.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/video_access.h"

namespace toolkit {

namespace {

using platform::Pc;

constexpr size_t kShadowRowAt = 0;  // 80 attributes of the row under the window
constexpr size_t kShadowColumn1At = 80;
constexpr size_t kShadowColumn2At = 130;
constexpr size_t kShadowCornersAt = 181;  // x1, x2, y1, y2

struct WindowStack {
  std::vector<std::unique_ptr<WindowRecord>> windows;  // the top window is the last
};

WindowStack& Stack() {
  return platform::RunState<WindowStack>();
}

enum class Decoration { kNone, kVertical, kBoth };

struct KindRule {
  bool content;  // x2, y2 computed from the content size
  int add_x, add_y;
  Decoration decoration;
};

// Kinds 1 to 8; kind 3 doubles as the rule for unknown kinds.
constexpr KindRule kKinds[] = {
    {true, 3, 1, Decoration::kBoth},       // 1
    {true, 3, 1, Decoration::kVertical},   // 2
    {false, 0, 0, Decoration::kNone},      // 3
    {true, 0, 3, Decoration::kNone},       // 4
    {false, 0, 0, Decoration::kVertical},  // 5
    {false, 0, 0, Decoration::kBoth},      // 6
    {true, 3, 1, Decoration::kNone},       // 7
    {true, 3, 1, Decoration::kNone},       // 8
};

const KindRule& RuleFor(int kind) {
  return kind >= 1 && kind <= 8 ? kKinds[kind - 1] : kKinds[2];
}

uint8_t Coord(int v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}
// A frame cell: 1 to 255, as the record's corner bytes hold it.
int FrameCoord(int v) {
  return std::clamp(v, 1, 255);
}

// The shadow cells of a window, in the order of their save slots: the row under the window
// (columns x1 + 2 .. x2 + 2), then the two columns right of it (rows y1 + 1 .. y2). Only the
// cells that lie on the screen and have a slot are visited.
template <class Visit>
void ForEachShadowCell(const WindowRecord& w, Visit visit) {
  int x1 = w.shadow_save[kShadowCornersAt], x2 = w.shadow_save[kShadowCornersAt + 1];
  int y1 = w.shadow_save[kShadowCornersAt + 2], y2 = w.shadow_save[kShadowCornersAt + 3];
  auto on_screen = [&](int col, int row) {
    return col >= 1 && row >= 1 && col <= w.clip_cols && row <= w.clip_rows;
  };
  for (int col = x1 + 2; col <= x2 + 2; ++col) {
    size_t slot = kShadowRowAt + static_cast<size_t>(col - x1 - 2);
    if (slot < kShadowColumn1At && on_screen(col, y2 + 1)) visit(col, y2 + 1, slot);
  }
  for (int row = y1 + 1; row <= y2; ++row) {
    size_t index = static_cast<size_t>(row - y1 - 1);
    if (kShadowColumn1At + index >= kShadowColumn2At) break;
    if (on_screen(x2 + 1, row)) visit(x2 + 1, row, kShadowColumn1At + index);
    if (on_screen(x2 + 2, row)) visit(x2 + 2, row, kShadowColumn2At + index);
  }
}

uint32_t AttrAddress(int col, int row) {
  return detail::BiosCell(col - 1, row - 1) + 1;
}

void SaveAndPaintShadow(WindowRecord& w) {
  platform::Memory& mem = Pc().memory();
  uint8_t shadow = Colors().shadow_color;
  ForEachShadowCell(w, [&](int col, int row, size_t slot) {
    w.shadow_save[slot] = mem.Read8(AttrAddress(col, row));
    mem.Write8(AttrAddress(col, row), shadow);
  });
}

void RestoreShadow(const WindowRecord& w) {
  platform::Memory& mem = Pc().memory();
  ForEachShadowCell(w, [&](int col, int row, size_t slot) {
    mem.Write8(AttrAddress(col, row), w.shadow_save[slot]);
  });
}

int TitleColumn(int title_pos, int w, int length) {
  switch (title_pos) {
    case kTitleTopLeft:
    case kTitleBottomLeft:
      return w / 9 + 1;
    case kTitleTopCentre:
    case kTitleBottomCentre:
      return (w - length) / 2 + 1;
    default:
      return w - length - w / 9;
  }
}

// Draws the frame into the current window, which is the frame's whole rectangle.
void DrawFrame(const FrameSet& f, std::string_view title, int title_pos, Decoration decoration) {
  const int w = rtl::WindowWidth(), h = rtl::WindowHeight();
  const uint8_t frame = Colors().frame_color;
  const int inner = std::max(w - 2, 0);
  FastWrite(1, 1, std::string(1, f[0]) + common::FillString(f[1], inner) + f[2], frame);
  for (int row = 2; row < h; ++row) {
    FastWrite(1, row, std::string(1, f[3]), frame);
    FastWrite(w, row, std::string(1, f[4]), frame);
  }
  if (h > 1) FastWrite(1, h, std::string(1, f[5]) + common::FillString(f[6], inner) + f[7], frame);

  if (title_pos >= kTitleTopLeft && title_pos <= kTitleBottomRight) {
    // The column comes from the full title; then the title is cut to the room inside.
    int column = TitleColumn(title_pos, w, static_cast<int>(title.size()));
    std::string_view shown = title.substr(0, std::min(title.size(), static_cast<size_t>(inner)));
    FastWrite(column, title_pos <= kTitleTopRight ? 1 : h, shown, Colors().title_color);
  }

  if (decoration == Decoration::kNone || !MousePresent()) return;
  if (decoration == Decoration::kBoth) {
    FastWrite(2, h, "\x11", frame);
    FastWrite(w - 1, h, "\x10", frame);
    FastFill(3, h, w - 4, '\xB1', frame);
  }
  FastWrite(w, 2, "\x1E", frame);
  FastWrite(w, h - 1, "\x1F", frame);
  for (int row = 3; row <= h - 2; ++row) FastWrite(w, row, "\xB1", frame);
  FastWrite(2, 1, "\x5B\xFE\x5D", frame);
}

}  // namespace

namespace detail {
void ResetWindowStack() {
  Stack().windows.clear();
}
}  // namespace detail

void SaveScreenState(ScreenState& state) {
  const rtl::ConsoleState& c = rtl::Console();
  state.wind_min = c.wind_min;
  state.wind_max = c.wind_max;
  state.cursor_x = Coord(rtl::WhereX());
  state.cursor_y = Coord(rtl::WhereY());
  state.text_attr = c.text_attr;
}

void RestoreScreenState(const ScreenState& state) {
  rtl::ConsoleState& c = rtl::Console();
  c.wind_min = state.wind_min;
  c.wind_max = state.wind_max;
  rtl::GotoXY(state.cursor_x, state.cursor_y);
  c.text_attr = state.text_attr;
}

void OpenWindow(int x1, int y1, int c, int d, std::string_view title, const FrameSet& frame,
                int title_pos, int kind, bool shadow) {
  const KindRule& rule = RuleFor(kind);
  int x2 = rule.content ? x1 + c + rule.add_x : c;
  int y2 = rule.content ? y1 + d + rule.add_y : d;
  x1 = FrameCoord(x1);
  y1 = FrameCoord(y1);
  x2 = std::max(FrameCoord(x2), x1);
  y2 = std::max(FrameCoord(y2), y1);

  // The record, charged to the heap, with its copy of the title.
  auto w = std::make_unique<WindowRecord>();
  w->record_charge = rtl::ChargeMem(kWindowRecordBytes);
  SaveScreenState(w->saved);
  w->title = std::string(title.substr(0, std::min(title.size(), kMaxTitleLength)));
  w->title_charge = rtl::ChargeMem(static_cast<uint32_t>(w->title.size() + 1));
  w->title_color = Colors().title_color;
  w->frame_color = Colors().frame_color;
  w->shadow = shadow;
  w->shadow_save[kShadowCornersAt] = Coord(x1);
  w->shadow_save[kShadowCornersAt + 1] = Coord(x2);
  w->shadow_save[kShadowCornersAt + 2] = Coord(y1);
  w->shadow_save[kShadowCornersAt + 3] = Coord(y2);
  w->clip_cols = rtl::ScreenCols();
  w->clip_rows = rtl::ScreenRows();

  // The shadow first, then the covered cells, the frame, and the interior as the window.
  if (shadow) SaveAndPaintShadow(*w);
  detail::SetCurrentWindow(x1 - 1, y1 - 1, x2 - 1, y2 - 1);
  w->area_charge = rtl::ChargeMem(WindowBufferSize());
  SaveWindow(w->area);
  DrawFrame(frame, w->title, title_pos, rule.decoration);
  detail::SetCurrentWindow(x1, y1, x2 - 2, y2 - 2);

  Stack().windows.push_back(std::move(w));
}

void OpenColorWindow(int x1, int y1, int c, int d, std::string_view title, const FrameSet& frame,
                     int title_pos, int kind, uint8_t title_color, uint8_t frame_color,
                     uint8_t text_color, uint8_t shadow_color, bool shadow) {
  SetWindowColors(title_color, frame_color, text_color, shadow_color);
  OpenWindow(x1, y1, c, d, title, frame, title_pos, kind, shadow);
  rtl::ClrScr();
}

void CloseWindow() {
  auto& windows = Stack().windows;
  if (windows.empty()) return;
  std::unique_ptr<WindowRecord> w = std::move(windows.back());
  windows.pop_back();
  if (w->shadow) RestoreShadow(*w);
  // Back to the frame's rectangle, whatever the program did to the text window meanwhile.
  int x1 = w->shadow_save[kShadowCornersAt], x2 = w->shadow_save[kShadowCornersAt + 1];
  int y1 = w->shadow_save[kShadowCornersAt + 2], y2 = w->shadow_save[kShadowCornersAt + 3];
  detail::SetCurrentWindow(x1 - 1, y1 - 1, x2 - 1, y2 - 1);
  RestoreWindow(w->area);
  RestoreScreenState(w->saved);
  // The area buffer, the title and the record go back to the heap as w goes.
}

void CloseAllWindows() {
  for (int n = WindowCount(); n > 0; --n) CloseWindow();
}

int WindowCount() {
  return static_cast<int>(Stack().windows.size());
}

const WindowRecord* TopWindow() {
  auto& windows = Stack().windows;
  return windows.empty() ? nullptr : windows.back().get();
}

int WindowWidth() {
  return rtl::WindowWidth();
}
int WindowHeight() {
  return rtl::WindowHeight();
}

}  // namespace toolkit
