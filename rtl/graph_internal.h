#pragma once
// Inside the graph library: the run's graphics state, the clipping rectangle, and the
// pixel access of graph_device.cpp that every drawing file goes through. Not for programs;
// they use rtl/graph.h.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/graph.h"
#include "rtl/graph_drivers.h"
#include "rtl/system.h"

namespace rtl::graph_detail {

struct DriverSlot {
  int16_t number = 0;
  std::string name;            // upper case
  DetectFunction detect;       // empty for the built-in driver
  std::vector<uint8_t> image;  // registered bytes; empty until registered
};

struct GraphState {
  bool drivers_ready = false;
  std::vector<DriverSlot> drivers;  // the built-in driver first, then the installed ones
  GraphError result = GraphError::kOk;

  bool active = false;
  int16_t driver = 0;
  int16_t mode = 0;
  std::string driver_name;
  DriverMode screen;      // the mode in force
  uint8_t text_mode = 3;  // what CloseGraph goes back to
  int text_rows = 25;
  int text_char_height = 16;
  rtl::HeapCharge work_area;
  std::string path;

  uint16_t color = 0;
  uint16_t bk_color = 0;
  LineSettings line;
  FillSettings fill;
  ViewPort view;
  int cp_x = 0, cp_y = 0;  // the position, viewport-relative
  Palette16 palette{};
  uint16_t x_aspect = 10000, y_aspect = 10000;
  TextSettings text;
  ArcCoords last_arc;
};

GraphState& Graph();
// Keeps code as the pending result (the first failure since GraphResult stays).
void Fail(GraphError code);
// True while graphics is on; otherwise records kNoInitGraph.
bool Ready();

// Reads the graph library's file `file_name` in directory `dir` (a driver image, a font)
// whole without stopping the program: kFileNotFound when it cannot be opened, `too_big`
// when it holds more than max_bytes, kIoError when reading fails.
GraphError ReadGraphFile(std::string_view dir, const std::string& file_name, uint32_t max_bytes,
                         GraphError too_big, std::vector<uint8_t>& bytes);

uint8_t MaxColor();
// The pixel value that clears and that clear pattern bits take: 0 in 16-colour modes
// (palette register 0 shows the background colour), the background colour in 256-colour
// modes.
uint8_t BackgroundValue();

// The rectangle pixel writes are held to, in screen pixels: the viewport when it clips,
// else the screen.
struct Clip {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};
Clip ClipRect();

// --- pixel access (graph_device.cpp) -----------------------------------------------------
// Writes pixels of one colour in the mode in force, in screen coordinates that the caller
// has clipped. For the planar modes it programs the graphics controller (set/reset of
// every plane, bit mask per write) while it lives, and puts the BIOS defaults back when it
// goes (write mode 0, set/reset off, bit mask FFh, map mask 0Fh), so that programs writing
// video memory themselves find the state they expect.
class Painter {
 public:
  explicit Painter(uint8_t color);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void SetColor(uint8_t color);
  void Plot(int x, int y);
  // Pixels x1..x2 of row y whose bit 7 - (x mod 8) is set in `bits`.
  void Span(int y, int x1, int x2, uint8_t bits);
  // A span with set bits in the colour and clear bits in `back`.
  void PatternSpan(int y, int x1, int x2, uint8_t bits, uint8_t back);

 private:
  uint8_t color_;
  bool planar_;
  int row_bytes_;
};

uint8_t ReadPixel(int x, int y);  // screen coordinates inside the screen
// Pixels x1..x2 of row y into out (x2 - x1 + 1 values).
void ReadSpan(int y, int x1, int x2, std::span<uint8_t> out);

// --- shapes shared by the drawing files -----------------------------------------------------
// A clipped pixel at viewport-relative (x, y).
inline void PlotRelative(Painter& p, const Clip& clip, int x, int y) {
  const GraphState& g = Graph();
  int sx = x + g.view.x1, sy = y + g.view.y1;
  if (clip.Contains(sx, sy)) p.Plot(sx, sy);
}
// A line in the line style, viewport-relative.
void DrawLine(Painter& p, const Clip& clip, int x1, int y1, int x2, int y2);
// A filled rectangle in the fill style, viewport-relative, corners in order.
void FillRect(const Clip& clip, int x1, int y1, int x2, int y2);
uint8_t FillRow(int screen_y);  // the fill pattern's bits for a screen row
// Whether `angle` (0-360 degrees) lies on the arc from start to end (degrees as given:
// start > end runs through 0, a span of 360 or more is the whole curve).
bool AngleInArc(double angle, int start, int end);
// The parametric angle of (dx, dy) (dy down) on an ellipse of radii a, b, 0-360 degrees.
double PointAngle(int dx, int dy, int a, int b);
// The sector of the ellipse at viewport-relative (x, y) filled in the fill style.
void FillSector(int x, int y, int start, int end, int a, int b);

// --- text (graph_text.cpp) ---------------------------------------------------------------------
// How one font measures and draws text. Draw takes the viewport-relative point of
// OutTextXY and places the text there by the settings' justification and direction, in
// the drawing colour. Font 0 is the BIOS bitmap font; each stroked font loaded in the run
// (1 to 10) is a face of its own.
class TextFace {
 public:
  virtual ~TextFace() = default;
  virtual int Width(std::string_view text, const TextSettings& s) const = 0;
  virtual int Height(const TextSettings& s) const = 0;
  virtual void Draw(int x, int y, std::string_view text, const TextSettings& s) const = 0;
};
// The face of the font in force.
const TextFace& FaceOf(uint16_t font);

}  // namespace rtl::graph_detail
