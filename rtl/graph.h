#pragma once
// The run time's graph library: graphics drivers known by number, a mode set up through
// the video BIOS, and drawing in that mode through the VGA's registers and memory.
//
// Drivers. Driver 9 is the library's own EGA/VGA driver ("EGAVGA"); a program installs
// more by name with a detection function (InstallDriver), each getting the next number
// from kFirstInstalledDriver on. Before InitGraph can use a driver it needs the driver's
// image: one registered from memory (RegisterDriverImage), or else the file NAME.GDR in
// the graphics path. An image (rtl/graph_drivers.h) lists the driver's modes.
//
// InitGraph(kDetect, ...) asks the installed drivers' detection functions in the order
// they were installed; the first that answers a mode (0 or more) is taken. When none does,
// the hardware decides: a VGA gets driver 9 mode 2, an EGA driver 9 mode 1.
//
// Results. Every operation that can fail leaves a GraphError that GraphResult hands out
// once (it is reset by reading it; the first failure since then is kept). InitGraph starts
// the result afresh, so only its own outcome is reported. Drawing before InitGraph does
// nothing and leaves kNoInitGraph.
//
// Coordinates are pixels, (0, 0) at the top-left; drawing calls take them relative to the
// viewport, whose corners are screen pixels. Every pixel written is clipped to the
// viewport when its clip flag is on, and always to the screen. Colours are pixel values:
// 0-15 in the 16-colour modes (through the 16 palette registers), 0-255 in the
// 256-colour modes (DAC indices).
//
// All state belongs to the program run, and every run starts with no driver installed and
// graphics off.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace rtl {

enum class GraphError : int16_t {
  kOk = 0,
  kNoInitGraph = -1,     // graphics not started
  kNotDetected = -2,     // no hardware for the driver or its mode
  kInvalidDriver = -3,   // unknown driver number, or an image that does not validate
  kInvalidMode = -4,     // a mode the driver does not have
  kFileNotFound = -5,    // a driver image neither registered nor on disk; a missing font
  kIoError = -6,         // a driver or font file that could not be read
  kNoMemory = -7,        // no heap for the work area, a flood fill or a font
  kInvalidFont = -8,     // a font number not known, or a font file that does not validate
  kError = -9,           // an operation or value the mode does not take
  kTooManyDrivers = -10  // no room to install another driver
};

// The text of a result, for messages such as "Graphics hardware not detected".
std::string GraphErrorMsg(GraphError code);
// The result of the last failing operation since the previous call, then kOk.
GraphError GraphResult();

// --- drivers ------------------------------------------------------------------------------
constexpr int16_t kDetect = 0;
constexpr int16_t kVgaDriver = 9;   // the EGAVGA driver
constexpr int16_t kVga640x480 = 2;  // its modes: 0 640 x 200, 1 640 x 350, 2 640 x 480
constexpr int16_t kFirstInstalledDriver = 10;
constexpr int kMaxInstalledDrivers = 10;

// Answers the mode to use, or a negative value when its hardware is not there.
using DetectFunction = std::function<int16_t()>;

// Installs a driver by name (case does not matter; a known name returns its number
// again). Returns the driver number, or a negative GraphError value.
int16_t InstallDriver(std::string_view name, DetectFunction detect);
// Registers a driver image held in memory; its name must be that of driver 9 or of an
// installed driver. Returns the driver number, or a negative GraphError value (an image
// that does not validate gives kInvalidDriver). The image is copied.
int16_t RegisterDriverImage(std::span<const uint8_t> image);

// Starts graphics: driver and mode in (kDetect for both to detect them), and out as used;
// on failure driver holds the GraphError value. path is the directory of driver and font
// files ("" for the current one). Remembers the text mode in force and its row count for
// CloseGraph, sets the mode through the BIOS and puts every setting to its default
// (DefaultGraphSettings). Called again while graphics is on, it changes the mode.
void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
// The detection that kDetect runs, without starting anything; driver gets the GraphError
// value when nothing is found.
void DetectDriver(int16_t& driver, int16_t& mode);
// Back to the text mode InitGraph found, with its row count; the work area is freed. Does
// nothing while graphics is off.
void CloseGraph();
bool GraphActive();
// The directory InitGraph was given, where driver and font files are looked for.
std::string GraphPath();

// Every setting back to its default: viewport the whole screen with clipping, position
// (0, 0), colour GetMaxColor, background 0, solid normal lines, solid fill in GetMaxColor,
// the mode's default palette, default text settings.
void DefaultGraphSettings();

int16_t GetGraphMode();
int GetMaxX();           // screen width - 1
int GetMaxY();           // screen height - 1
uint16_t GetMaxColor();  // 15 or 255
// Pixel width : height as xasp : yasp (yasp 10000; 640 x 480 pixels are square).
void GetAspectRatio(uint16_t& xasp, uint16_t& yasp);

// --- colours and palette ------------------------------------------------------------------
void SetColor(uint16_t color);
uint16_t GetColor();
// 16-colour modes: palette register 0 takes the value of palette entry `color`, so what is
// drawn in colour 0 shows in that colour. 256-colour modes: the value clearing uses.
void SetBkColor(uint16_t color);
uint16_t GetBkColor();

// The 16 palette registers (6-bit values) of the 16-colour modes.
using Palette16 = std::array<uint8_t, 16>;
// Palette register `index` (0-15) := value; 16-colour modes only (else kError).
void SetPalette(uint16_t index, uint8_t value);
void SetAllPalette(const Palette16& palette);
Palette16 GetPalette();
Palette16 GetDefaultPalette();
// DAC entry `color` (0-255; in the 16-colour modes the palette registers' values pick
// the entries) := red, green, blue (0-63 each).
void SetRGBPalette(uint16_t color, uint8_t red, uint8_t green, uint8_t blue);

// --- viewport and position ----------------------------------------------------------------
struct ViewPort {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool clip = true;
};
// Corners in screen pixels; a viewport not inside the screen, or with x1 > x2 or y1 > y2,
// gives kError and changes nothing. The position moves to the viewport's (0, 0).
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
ViewPort GetViewPort();
// The viewport filled with the background, position to (0, 0).
void ClearViewPort();
// The whole screen filled with the background, viewport kept, position to (0, 0).
void ClearDevice();

void MoveTo(int x, int y);
void MoveRel(int dx, int dy);
int GetX();
int GetY();

// --- pixels -------------------------------------------------------------------------------
void PutPixel(int x, int y, uint16_t color);
// The pixel's value; 0 outside the screen or the clipping viewport.
uint16_t GetPixel(int x, int y);

// --- lines --------------------------------------------------------------------------------
// Patterns run from bit 15 on, one bit per pixel along the longer axis, starting again at
// every line; a thick line is three lines side by side across that axis.
enum class LineStyle : uint16_t {
  kSolid = 0,   // FFFFh
  kDotted = 1,  // AAAAh: every other pixel
  kCenter = 2,  // FF18h: long and short dashes
  kDashed = 3,  // FF00h: even dashes
  kUser = 4,    // the pattern given to SetLineStyle
};
constexpr uint16_t kNormWidth = 1;
constexpr uint16_t kThickWidth = 3;

struct LineSettings {
  LineStyle style = LineStyle::kSolid;
  uint16_t pattern = 0xFFFF;  // the pattern in force
  uint16_t thickness = kNormWidth;
};
// pattern counts only with kUser; a thickness other than 1 or 3 gives kError.
void SetLineStyle(LineStyle style, uint16_t pattern, uint16_t thickness);
LineSettings GetLineSettings();

// From (x1, y1) to (x2, y2), both ends drawn, in the colour and line style; the position
// stays.
void Line(int x1, int y1, int x2, int y2);
// From the position; the position moves to the end.
void LineTo(int x, int y);
void LineRel(int dx, int dy);
void Rectangle(int x1, int y1, int x2, int y2);

// --- filled areas -------------------------------------------------------------------------
enum class FillPattern : uint16_t {
  kEmpty = 0,  // the background only
  kSolid,
  kHorizontalLines,
  kThinRising,    // thin lines rising to the right
  kThickRising,   // thick lines rising to the right
  kThickFalling,  // thick lines falling to the right
  kThinFalling,   // thin lines falling to the right
  kGrid,
  kDiagonalGrid,
  kCheckered,
  kSparseDots,
  kDenseDots,
  kUser,  // the pattern given to SetFillPattern
};
using FillPatternBits = std::array<uint8_t, 8>;  // rows top down, bit 7 leftmost

struct FillSettings {
  FillPattern pattern = FillPattern::kSolid;
  uint16_t color = 0;
  FillPatternBits user_pattern{};  // the last pattern given to SetFillPattern
};
// Set bits of a pattern take the colour, clear bits the background. Patterns repeat every
// 8 pixels of the screen (not of the shape). An unknown pattern gives kError.
void SetFillStyle(FillPattern pattern, uint16_t color);
void SetFillPattern(const FillPatternBits& pattern, uint16_t color);
FillSettings GetFillSettings();

// The rectangle with both corners in any order, filled without an outline.
void Bar(int x1, int y1, int x2, int y2);
// A filled front face with its outline in the colour and line style, and a side `depth`
// pixels deep receding up and to the right; `top` adds the top face.
void Bar3D(int x1, int y1, int x2, int y2, int depth, bool top);
// Fills the area around (x, y) bounded by pixels of colour `border` and by the viewport,
// four neighbours at a time. Nothing when (x, y) is a border pixel or outside.
void FloodFill(int x, int y, uint16_t border);

// --- arcs ---------------------------------------------------------------------------------
// Angles in degrees, counter-clockwise from 3 o'clock; start > end runs through 0. Curves
// use the colour and the thickness (not the pattern). Arc, Circle and PieSlice take the
// horizontal radius; the vertical one follows from the aspect ratio.
struct ArcCoords {
  int x = 0, y = 0;  // centre
  int x_start = 0, y_start = 0;
  int x_end = 0, y_end = 0;
};
void Arc(int x, int y, int start_angle, int end_angle, int radius);
void Circle(int x, int y, int radius);
void Ellipse(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius);
// The arc closed by two radii and filled with the fill style.
void PieSlice(int x, int y, int start_angle, int end_angle, int radius);
ArcCoords LastArc();  // of the last arc drawn

// --- text ---------------------------------------------------------------------------------
// Font 0 is the 8 x 8 bitmap font of the video BIOS, scaled by the character size. Fonts 1
// to 10 are stroked fonts, NAME.CHR in the graphics path (1 TRIP, 2 LITT, 3 SANS, 4 GOTH,
// 5 SCRI, 6 SIMP, 7 TSCR, 8 LCOM, 9 EURO, 10 BOLD), read once a run when first selected; at
// character size n their capitals are 7n pixels tall, and their text stands on its
// baseline (bottom justification puts the baseline at the point, top the capitals' top).
// A font file that is missing gives kFileNotFound, one that cannot be read kIoError, one
// longer than a font can be, or a number above 10, kInvalidFont; font 0 stays in force.
constexpr uint16_t kDefaultFont = 0;
constexpr uint16_t kHorizDir = 0;
constexpr uint16_t kVertDir = 1;  // rotated a quarter turn counter-clockwise
enum class HorizJustify : uint16_t { kLeft = 0, kCenter = 1, kRight = 2 };
enum class VertJustify : uint16_t { kBottom = 0, kCenter = 1, kTop = 2 };

struct TextSettings {
  uint16_t font = kDefaultFont;
  uint16_t direction = kHorizDir;
  uint16_t char_size = 1;  // 1-10
  HorizJustify horiz = HorizJustify::kLeft;
  VertJustify vert = VertJustify::kTop;
};
void SetTextStyle(uint16_t font, uint16_t direction, uint16_t char_size);
void SetTextJustify(HorizJustify horiz, VertJustify vert);
TextSettings GetTextSettings();
// Draws in the colour, placed at the point by the justification. OutText draws at the
// position and moves it past the text when the text is horizontal and justified left.
void OutText(std::string_view text);
void OutTextXY(int x, int y, std::string_view text);
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);

}  // namespace rtl
