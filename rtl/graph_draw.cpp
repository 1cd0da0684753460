// Lines, rectangles and curves of the graph library.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rtl/graph.h"
#include "rtl/graph_internal.h"

namespace rtl {

using graph_detail::Clip;
using graph_detail::ClipRect;
using graph_detail::Fail;
using graph_detail::Graph;
using graph_detail::GraphState;
using graph_detail::Painter;
using graph_detail::PlotRelative;
using graph_detail::Ready;

namespace {

// Indexed by the LineStyle value in SetLineStyle. Bit 15 belongs to the first pixel, so 0xFF00
// draws eight pixels and then leaves out eight.
constexpr uint16_t kStylePatterns[] = {0xFFFF, 0xAAAA, 0xFF18, 0xFF00};
constexpr double kPi = 3.14159265358979323846;

uint8_t DrawColor() {
  return static_cast<uint8_t>(Graph().color & graph_detail::MaxColor());
}

// One line of the pattern: Bresenham's walk, pattern bit i for the i-th pixel.
void PatternLine(Painter& p, const Clip& clip, int x1, int y1, int x2, int y2, uint16_t pattern) {
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // dy is held negative, so one sum weighs both axes. From (0,0) to (4,2) err starts at 4 - 2 = 2,
  // and the walk visits (0,0), (1,1), (2,1), (3,2), (4,2).
  int err = dx + dy;
  for (int i = 0;; ++i) {
    // i also counts pixels that the clip hides, so clipping does not shift the dashes. The end
    // test comes after the plot, so the last point is part of the line.
    if (pattern & (0x8000 >> (i & 15))) PlotRelative(p, clip, x1, y1);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

// The points of an ellipse with radii a (across) and b (down), one quadrant mirrored to
// four, handed to plot(dx, dy).
template <class Plot>
void EllipsePoints(int a, int b, Plot plot) {
  if (a <= 0 || b <= 0) {
    // A flat ellipse is a line through the centre.
    for (int x = -std::max(a, 0); x <= std::max(a, 0); ++x) plot(x, 0);
    for (int y = -std::max(b, 0); y <= std::max(b, 0); ++y) plot(0, y);
    return;
  }
  // On the axes mirrored points coincide, so plot must bear getting the same point twice.
  auto four = [&](int x, int y) {
    plot(x, y);
    plot(-x, y);
    plot(x, -y);
    plot(-x, -y);
  };
  // The terms grow with the cube of the radius: 4 x 1000 x 1000 x 1000 is already past a signed
  // 32-bit value.
  int64_t a2 = int64_t{a} * a, b2 = int64_t{b} * b;
  int x = 0, y = b;
  int64_t d = 4 * b2 - 4 * a2 * b + a2;  // 4 x the midpoint decision of region 1
  // The flat part: x steps each time, y only when d is not negative. For a = b = 2, d starts at
  // -12 and the points are (0,2) and (1,2).
  while (b2 * x <= a2 * y) {
    four(x, y);
    if (d >= 0) {
      --y;
      d -= 8 * a2 * y;
    }
    ++x;
    d += 4 * b2 * (2 * x + 1);
  }
  // The steep part starts afresh at (a, 0) and steps y each time, with the roles of a and b
  // swapped.
  x = a;
  y = 0;
  d = 4 * a2 - 4 * b2 * a + b2;
  while (a2 * y <= b2 * x) {
    four(x, y);
    if (d >= 0) {
      --x;
      d -= 8 * b2 * x;
    }
    ++y;
    d += 4 * a2 * (2 * y + 1);
  }
}

}  // namespace

namespace graph_detail {

void DrawLine(Painter& p, const Clip& clip, int x1, int y1, int x2, int y2) {
  const LineSettings& ls = Graph().line;
  // A thick line is three thin ones set side by side across the main direction: a flat line
  // repeats one row up and down, a steep one a column left and right. Each copy restarts the
  // pattern, so the dashes line up.
  bool across_y = std::abs(x2 - x1) >= std::abs(y2 - y1);
  int half = ls.thickness == kThickWidth ? 1 : 0;
  for (int k = -half; k <= half; ++k) {
    int ox = across_y ? 0 : k, oy = across_y ? k : 0;
    PatternLine(p, clip, x1 + ox, y1 + oy, x2 + ox, y2 + oy, ls.pattern);
  }
}

// Whether `angle` (0-360) lies in the arc from start to end, in degrees as given.
bool AngleInArc(double angle, int start, int end) {
  // Tested before the reduction below, which would shrink 0 to 400 into 0 to 40.
  if (end - start >= 360) return true;
  // The second remainder brings negative angles into range: -30 becomes 330.
  int s = ((start % 360) + 360) % 360;
  int e = ((end % 360) + 360) % 360;
  // Different angles that reduce to the same one mean the whole curve. Equal angles keep a single
  // direction, where 359.7 rounds to 360 and so counts as 0.
  if (e == s) return end != start ? true : std::lround(angle) % 360 == s;
  return s < e ? angle >= s && angle <= e : angle >= s || angle <= e;
}

// The parametric angle of (dx, dy) on an ellipse of radii a, b, in degrees 0-360.
double PointAngle(int dx, int dy, int a, int b) {
  // Scaling each axis by the other radius gives the angle t of (a cos t, b sin t), the one DrawArc
  // uses for the end points. With radii 100 and 50, (71, -35) gives about 45 degrees, not the 26
  // seen from the centre. The lower limit of 1 keeps a flat ellipse's direction.
  double t = std::atan2(-double(dy) * std::max(a, 1), double(dx) * std::max(b, 1)) * 180.0 / kPi;
  return t < 0 ? t + 360.0 : t;
}

}  // namespace graph_detail

namespace {

// The ellipse arc in the colour, three arcs of radii -1, 0, +1 when lines are thick.
void DrawArc(int x, int y, int start, int end, int a, int b) {
  GraphState& g = Graph();
  g.last_arc.x = x;
  g.last_arc.y = y;
  double s = start * kPi / 180.0, e = end * kPi / 180.0;
  // Screen y grows downwards, hence the minus for y. Centre (100,100), b = 40 and 90 degrees give
  // (100,60). The ends are viewport-relative and unclipped.
  g.last_arc.x_start = x + static_cast<int>(std::lround(a * std::cos(s)));
  g.last_arc.y_start = y - static_cast<int>(std::lround(b * std::sin(s)));
  g.last_arc.x_end = x + static_cast<int>(std::lround(a * std::cos(e)));
  g.last_arc.y_end = y - static_cast<int>(std::lround(b * std::sin(e)));

  Painter p(DrawColor());
  Clip clip = ClipRect();
  int half = g.line.thickness == kThickWidth ? 1 : 0;
  for (int k = -half; k <= half; ++k) {
    int ra = a + k, rb = b + k;
    if (ra < 0 || rb < 0) continue;
    EllipsePoints(ra, rb, [&](int dx, int dy) {
      if (graph_detail::AngleInArc(graph_detail::PointAngle(dx, dy, ra, rb), start, end)) {
        PlotRelative(p, clip, x + dx, y + dy);
      }
    });
  }
}

int VerticalRadius(int radius) {
  const GraphState& g = Graph();
  return static_cast<int>(std::lround(double(radius) * g.x_aspect / g.y_aspect));
}

}  // namespace

// --- lines ----------------------------------------------------------------------------------

void SetLineStyle(LineStyle style, uint16_t pattern, uint16_t thickness) {
  auto index = static_cast<size_t>(style);
  if (index > static_cast<size_t>(LineStyle::kUser) ||
      (thickness != kNormWidth && thickness != kThickWidth)) {
    return Fail(GraphError::kError);
  }
  LineSettings& ls = Graph().line;
  ls.style = style;
  // The pattern argument counts only for kUser; the check above keeps the index inside the table.
  ls.pattern = style == LineStyle::kUser ? pattern : kStylePatterns[index];
  ls.thickness = thickness;
}

LineSettings GetLineSettings() {
  return Graph().line;
}

void Line(int x1, int y1, int x2, int y2) {
  if (!Ready()) return;
  Painter p(DrawColor());
  graph_detail::DrawLine(p, ClipRect(), x1, y1, x2, y2);
}

void LineTo(int x, int y) {
  GraphState& g = Graph();
  Line(g.cp_x, g.cp_y, x, y);
  g.cp_x = x;
  g.cp_y = y;
}

void LineRel(int dx, int dy) {
  GraphState& g = Graph();
  LineTo(g.cp_x + dx, g.cp_y + dy);
}

void Rectangle(int x1, int y1, int x2, int y2) {
  if (!Ready()) return;
  Painter p(DrawColor());
  Clip clip = ClipRect();
  graph_detail::DrawLine(p, clip, x1, y1, x2, y1);
  graph_detail::DrawLine(p, clip, x2, y1, x2, y2);
  graph_detail::DrawLine(p, clip, x2, y2, x1, y2);
  graph_detail::DrawLine(p, clip, x1, y2, x1, y1);
}

// --- curves ---------------------------------------------------------------------------------

void Arc(int x, int y, int start_angle, int end_angle, int radius) {
  if (!Ready()) return;
  DrawArc(x, y, start_angle, end_angle, radius, VerticalRadius(radius));
}

void Circle(int x, int y, int radius) {
  Arc(x, y, 0, 360, radius);
}

void Ellipse(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius) {
  if (!Ready()) return;
  DrawArc(x, y, start_angle, end_angle, x_radius, y_radius);
}

void PieSlice(int x, int y, int start_angle, int end_angle, int radius) {
  if (!Ready()) return;
  int a = radius, b = VerticalRadius(radius);
  graph_detail::FillSector(x, y, start_angle, end_angle, a, b);
  DrawArc(x, y, start_angle, end_angle, a, b);
  const ArcCoords& arc = Graph().last_arc;
  if (end_angle - start_angle < 360) {
    // Built only after FillSector and DrawArc have let go of their Painters: in planar modes a
    // Painter's destructor switches set/reset off, which would take the colour from another one
    // still alive. DrawArc must also run first because it sets the end points read here.
    Painter p(DrawColor());
    Clip clip = ClipRect();
    graph_detail::DrawLine(p, clip, x, y, arc.x_start, arc.y_start);
    graph_detail::DrawLine(p, clip, x, y, arc.x_end, arc.y_end);
  }
}

ArcCoords LastArc() {
  return Graph().last_arc;
}

}  // namespace rtl
