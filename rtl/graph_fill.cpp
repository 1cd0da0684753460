// Filled areas of the graph library: fill styles, bars, sectors and the flood fill.
#include <algorithm>
#include <vector>

#include "rtl/graph.h"
#include "rtl/graph_internal.h"

namespace rtl {

using graph_detail::Clip;
using graph_detail::ClipRect;
using graph_detail::Fail;
using graph_detail::Graph;
using graph_detail::GraphState;
using graph_detail::Painter;
using graph_detail::Ready;

namespace {

// The built-in patterns in the order of FillPattern, rows top down, bit 7 leftmost.
constexpr FillPatternBits kPatterns[] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // thin rising
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // thick rising
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // thick falling
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // thin falling
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal grid
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // checkered
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // sparse dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // dense dots
};

uint8_t FillColor() {
  return static_cast<uint8_t>(Graph().fill.color & graph_detail::MaxColor());
}

// Writes the marked runs of one screen row in the fill style.
void FillRuns(Painter& p, int y, int x0, const uint8_t* marks, int count) {
  // Pattern row and background hold for the whole screen row, so they are fetched once.
  uint8_t bits = graph_detail::FillRow(y);
  uint8_t back = graph_detail::BackgroundValue();
  for (int i = 0; i < count;) {
    if (!marks[i]) {
      ++i;
      continue;
    }
    // Each unbroken run becomes one span: marks 0 1 1 0 1 with x0 = 10 write 11-12 and 14-14.
    // Nothing is clipped here, so callers mark only pixels inside the clip.
    int start = i;
    while (i < count && marks[i]) ++i;
    p.PatternSpan(y, x0 + start, x0 + i - 1, bits, back);
  }
}

}  // namespace

namespace graph_detail {

// The row is chosen by screen position, not by the shape's top, so the patterns of adjoining areas
// fit together. kUser has no row in kPatterns and must be handled apart.
uint8_t FillRow(int screen_y) {
  const FillSettings& f = Graph().fill;
  const FillPatternBits& bits =
      f.pattern == FillPattern::kUser ? f.user_pattern : kPatterns[static_cast<size_t>(f.pattern)];
  return bits[static_cast<size_t>(screen_y & 7)];
}

void FillRect(const Clip& clip, int x1, int y1, int x2, int y2) {
  const GraphState& g = Graph();
  // Moves the corners to screen coordinates, then cuts them to the clip. With the viewport and
  // clip starting at 10, x1 = -5 becomes 5 and then 10.
  int sx1 = std::max(x1 + g.view.x1, clip.x1), sx2 = std::min(x2 + g.view.x1, clip.x2);
  int sy1 = std::max(y1 + g.view.y1, clip.y1), sy2 = std::min(y2 + g.view.y1, clip.y2);
  // Wholly outside the clip: return before a Painter touches the graphics controller.
  if (sx1 > sx2 || sy1 > sy2) return;
  Painter p(FillColor());
  uint8_t back = BackgroundValue();
  for (int y = sy1; y <= sy2; ++y) p.PatternSpan(y, sx1, sx2, FillRow(y), back);
}

void FillSector(int x, int y, int start, int end, int a, int b) {
  const GraphState& g = Graph();
  Clip clip = ClipRect();
  Painter p(FillColor());
  int64_t a2 = int64_t{a} * a, b2 = int64_t{b} * b;
  // One mark for each column from -a to a, at index dx + a. The limit of 0 keeps a negative radius
  // from turning into a huge size; its single mark stays 0 and nothing is drawn.
  std::vector<uint8_t> marks(static_cast<size_t>(2 * std::max(a, 0) + 1));
  for (int dy = -b; dy <= b; ++dy) {
    int sy = y + dy + g.view.y1;
    if (sy < clip.y1 || sy > clip.y2) continue;
    for (int dx = -a; dx <= a; ++dx) {
      int sx = x + dx + g.view.x1;
      // The ellipse equation multiplied out, so a radius of 0 needs no division. With a = 4 and b
      // = 2, (3,1) gives 36 + 16 = 52, within 64, while (4,1) gives 80 and is out. The centre has
      // no direction, so it counts as inside whatever the angles are.
      bool inside = b2 * dx * dx + a2 * dy * dy <= a2 * b2 && sx >= clip.x1 && sx <= clip.x2 &&
                    ((dx == 0 && dy == 0) || AngleInArc(PointAngle(dx, dy, a, b), start, end));
      // Written for hits and misses alike, so marks of the row before do not linger.
      marks[static_cast<size_t>(dx + a)] = inside;
    }
    FillRuns(p, sy, x - a + g.view.x1, marks.data(), static_cast<int>(marks.size()));
  }
}

}  // namespace graph_detail

void SetFillStyle(FillPattern pattern, uint16_t color) {
  // kUser is accepted and brings back the stored user pattern, which choosing a built-in one does
  // not overwrite.
  if (static_cast<size_t>(pattern) > static_cast<size_t>(FillPattern::kUser)) {
    return Fail(GraphError::kError);
  }
  FillSettings& f = Graph().fill;
  f.pattern = pattern;
  f.color = color;
}

void SetFillPattern(const FillPatternBits& pattern, uint16_t color) {
  FillSettings& f = Graph().fill;
  f.pattern = FillPattern::kUser;
  f.user_pattern = pattern;
  f.color = color;
}

FillSettings GetFillSettings() {
  return Graph().fill;
}

void Bar(int x1, int y1, int x2, int y2) {
  if (!Ready()) return;
  // FillRect treats swapped corners as empty, so they are put in order first.
  graph_detail::FillRect(ClipRect(), std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                         std::max(y1, y2));
}

void Bar3D(int x1, int y1, int x2, int y2, int depth, bool top) {
  if (!Ready()) return;
  int left = std::min(x1, x2), right = std::max(x1, x2);
  int upper = std::min(y1, y2), lower = std::max(y1, y2);
  // The fill goes first, or it would cover the outline.
  Bar(left, upper, right, lower);
  Rectangle(left, upper, right, lower);
  if (depth <= 0) return;
  // The depth runs right and up by equal amounts. A front from (0,50) to (40,100) with depth 10
  // puts the rear edge at x = 50, from y = 90 up to 40.
  Line(right, lower, right + depth, lower - depth);
  Line(right + depth, lower - depth, right + depth, upper - depth);
  if (top) {
    Line(left, upper, left + depth, upper - depth);
    Line(left + depth, upper - depth, right + depth, upper - depth);
    Line(right, upper, right + depth, upper - depth);
  }
}

void FloodFill(int x, int y, uint16_t border) {
  if (!Ready()) return;
  const GraphState& g = Graph();
  Clip clip = ClipRect();
  int seed_x = x + g.view.x1, seed_y = y + g.view.y1;
  // A start point outside the clip has no place in the copy below, so nothing is filled.
  if (!clip.Contains(seed_x, seed_y)) return;
  int w = clip.x2 - clip.x1 + 1, h = clip.y2 - clip.y1 + 1;
  uint8_t border_value = static_cast<uint8_t>(border & graph_detail::MaxColor());

  // The area is found on a copy of the clipped screen, so the fill pattern's own pixels
  // never stop or restart it.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  for (int row = 0; row < h; ++row) {
    graph_detail::ReadSpan(
        clip.y1 + row, clip.x1, clip.x2,
        std::span<uint8_t>(pixels.data() + static_cast<size_t>(row) * w, static_cast<size_t>(w)));
  }
  auto at = [&](int cx, int cy) { return static_cast<size_t>(cy) * w + cx; };
  int sx = seed_x - clip.x1, sy = seed_y - clip.y1;
  // Starting on the border colour encloses no area.
  if (pixels[at(sx, sy)] == border_value) return;

  std::vector<uint8_t> marks(pixels.size());
  // Marked pixels count as closed, which keeps the search from going round in circles and makes it
  // end.
  auto open = [&](int cx, int cy) {
    return pixels[at(cx, cy)] != border_value && !marks[at(cx, cy)];
  };
  struct Seed {
    int x, y;
  };
  std::vector<Seed> stack{{sx, sy}};
  while (!stack.empty()) {
    Seed s = stack.back();
    stack.pop_back();
    // Another run may have covered this seed since it was pushed.
    if (!open(s.x, s.y)) continue;
    int left = s.x, right = s.x;
    while (left > 0 && open(left - 1, s.y)) --left;
    while (right < w - 1 && open(right + 1, s.y)) ++right;
    for (int cx = left; cx <= right; ++cx) marks[at(cx, s.y)] = 1;
    for (int ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= h) continue;
      // Pushes one seed for each open stretch next to the run: with open columns 3-5 and 8-9
      // beside a run 2-10, only 3 and 8 go on the stack. The seed's own walk finds how far its
      // stretch reaches. Looking only from left to right keeps the fill from slipping through
      // diagonal gaps.
      bool in_run = false;
      for (int cx = left; cx <= right; ++cx) {
        bool o = open(cx, ny);
        if (o && !in_run) stack.push_back({cx, ny});
        in_run = o;
      }
    }
  }

  // Drawing starts only once the search is over, and the marks lie within the clip, as FillRuns
  // requires.
  Painter p(FillColor());
  for (int row = 0; row < h; ++row) {
    FillRuns(p, clip.y1 + row, clip.x1, marks.data() + static_cast<size_t>(row) * w, w);
  }
}

}  // namespace rtl
