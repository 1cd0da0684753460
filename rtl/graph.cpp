// The graph library's drivers, mode set-up and settings; drawing is in graph_draw.cpp,
// graph_fill.cpp and graph_text.cpp, pixel access in graph_device.cpp.
#include "rtl/graph.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/graph_drivers.h"
#include "rtl/graph_internal.h"
#include "rtl/system_files.h"

namespace rtl {

using graph_detail::Fail;
using graph_detail::Graph;
using graph_detail::GraphState;
using graph_detail::Ready;

namespace graph_detail {

// Each call asks platform::RunState for the state, so nothing in the library may keep graphics
// state in a static of its own: it would outlive the run it belongs to.
GraphState& Graph() {
  return platform::RunState<GraphState>();
}

// Later failures are dropped until the result is back at kOk. A drawing call before InitGraph
// followed by a bad SetLineStyle, say, still reports kNoInitGraph, the cause that came first.
void Fail(GraphError code) {
  GraphState& g = Graph();
  if (g.result == GraphError::kOk) g.result = code;
}

// Testing has a side effect: a no records kNoInitGraph. Queries that must leave the result alone,
// such as GetMaxX, read the active flag directly instead.
bool Ready() {
  if (Graph().active) return true;
  Fail(GraphError::kNoInitGraph);
  return false;
}

// PutPixel also uses this as a bit mask, so the value must stay a run of low one bits. Colour 12h
// in a 16-colour mode becomes 12h & 0Fh = 2.
uint8_t MaxColor() {
  return Graph().screen.model == MemoryModel::kLinear256 ? 0xFF : 0x0F;
}

// In the 16-colour modes clearing writes pixel value 0 whatever bk_color says, because SetBkColor
// changes what register 0 shows and not the pixels. In 256 colours the low byte of bk_color is
// written.
uint8_t BackgroundValue() {
  const GraphState& g = Graph();
  return g.screen.model == MemoryModel::kLinear256 ? static_cast<uint8_t>(g.bk_color) : 0;
}

// Corners are inclusive screen pixels. The rectangle starts as the whole screen and the viewport
// can only shrink it, so turning the clip flag off still leaves drawing bounded by the screen.
Clip ClipRect() {
  const GraphState& g = Graph();
  Clip c{0, 0, g.screen.width - 1, g.screen.height - 1};
  if (g.view.clip) {
    c.x1 = std::max(c.x1, g.view.x1);
    c.y1 = std::max(c.y1, g.view.y1);
    c.x2 = std::min(c.x2, g.view.x2);
    c.y2 = std::min(c.y2, g.view.y2);
  }
  return c;
}

// I/O checking is off while the file is read, so that a failure comes back through IoResult and
// not as a run-time error; every path leads to the end, where the caller's setting is put back.
GraphError ReadGraphFile(std::string_view dir, const std::string& file_name, uint32_t max_bytes,
                         GraphError too_big, std::vector<uint8_t>& bytes) {
  std::string name(dir);
  // "C:\GR" gets a backslash, while "C:" does not, since that would turn the drive's current
  // directory into its root. An empty directory leaves the bare file name.
  if (!name.empty() && name.back() != '\\' && name.back() != ':') name += '\\';
  name += file_name;
  bool checking = IoChecking();
  SetIoChecking(false);
  File file(name);
  file.Reset();
  GraphError result = GraphError::kOk;
  if (IoResult() != 0) {
    result = GraphError::kFileNotFound;
  } else {
    uint32_t size = file.FileSize();
    if (IoResult() != 0) {
      result = GraphError::kIoError;
    } else if (size > max_bytes) {
      // The size is tested before the buffer grows, so an oversized file costs no memory. The
      // caller picks the code, as the same case means different things for drivers and fonts.
      result = too_big;
    } else {
      bytes.resize(size);
      file.BlockReadAll(bytes);
      if (IoResult() != 0) result = GraphError::kIoError;
    }
    file.Close();
    // Takes and drops the result of Close, so that it does not stay pending for the program's own
    // next file operation.
    IoResult();
  }
  SetIoChecking(checking);
  return result;
}

}  // namespace graph_detail

namespace {

// Must be upper case: the search by name compares exactly, against names that InstallDriver has
// put through Upper.
constexpr char kBuiltInName[] = "EGAVGA";
constexpr char kDriverFileExtension[] = ".GDR";
// The work area InitGraph takes from the heap and CloseGraph gives back.
constexpr uint32_t kWorkAreaBytes = 4096;

struct ErrorText {
  GraphError code;
  const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {GraphError::kOk, "No error"},
    {GraphError::kNoInitGraph, "Graphics not initialized"},
    {GraphError::kNotDetected, "Graphics hardware not detected"},
    {GraphError::kInvalidDriver, "Invalid graphics driver"},
    {GraphError::kInvalidMode, "Invalid graphics mode for the driver"},
    {GraphError::kFileNotFound, "Driver or font file not found"},
    {GraphError::kIoError, "Error reading a driver or font file"},
    {GraphError::kNoMemory, "Not enough memory for graphics"},
    {GraphError::kInvalidFont, "Invalid font"},
    {GraphError::kError, "Graphics error"},
    {GraphError::kTooManyDrivers, "Too many graphics drivers installed"},
};

// Default palette registers: the 200-line modes take the bright colours from 10h-17h,
// the others the EGA values.
constexpr Palette16 kEgaPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                   0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr Palette16 k200LinePalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                       0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
// In the 256-colour modes this is only what GetPalette reports; it is not sent to the palette
// registers.
constexpr Palette16 kIdentityPalette = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

platform::Machine& Pc() {
  return platform::Pc();
}
uint8_t Bda8(uint32_t off) {
  return Pc().memory().Read8(platform::kBdaBase + off);
}

// The cast to unsigned char matters: toupper is undefined for the negative values that a signed
// char gives from 80h on.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The built-in driver must be the first slot, as InstallDriver takes the list's size less one as
// the number installed. Its detection function is empty, so DetectDriver passes over it and tests
// the hardware instead.
void EnsureDrivers(GraphState& g) {
  if (g.drivers_ready) return;
  g.drivers.push_back({kVgaDriver, kBuiltInName, {}, {}});
  g.drivers_ready = true;
}

// The pointer leads into g.drivers; do not keep it across InstallDriver, which adds to that list.
graph_detail::DriverSlot* FindDriver(GraphState& g, int16_t number) {
  EnsureDrivers(g);
  for (auto& d : g.drivers) {
    if (d.number == number) return &d;
  }
  return nullptr;
}

graph_detail::DriverSlot* FindDriver(GraphState& g, std::string_view upper_name) {
  EnsureDrivers(g);
  for (auto& d : g.drivers) {
    if (d.name == upper_name) return &d;
  }
  return nullptr;
}

// What the adapter can show, by the display combination call and the EGA information call.
enum class Adapter { kNone, kEga, kMcga, kVga };

// AL = 1Ah on return shows that the BIOS knows the display combination call. Without it, or with a
// code not listed here, the EGA information call decides.
Adapter DetectAdapter() {
  platform::Regs r;
  r.ax = 0x1A00;
  Pc().Int(0x10, r);
  if (platform::Lo(r.ax) == 0x1A) {
    uint8_t code = platform::Lo(r.bx);
    if (code == 0x07 || code == 0x08) return Adapter::kVga;
    if (code == 0x0B || code == 0x0C) return Adapter::kMcga;
  }
  r = {};
  r.ax = 0x1200;
  // BL = 10h selects the call and is also the probe: an EGA BIOS replaces it with its memory size,
  // so finding 10h still there means that nothing answered.
  r.bx = 0x0010;
  Pc().Int(0x10, r);
  return platform::Lo(r.bx) != 0x10 ? Adapter::kEga : Adapter::kNone;
}

bool AdapterShows(Adapter a, uint8_t bios_mode) {
  switch (a) {
    case Adapter::kVga:
      return true;
    case Adapter::kMcga:
      return bios_mode == 0x11 || bios_mode == 0x13;
    case Adapter::kEga:
      return bios_mode == 0x0D || bios_mode == 0x0E || bios_mode == 0x0F || bios_mode == 0x10;
    case Adapter::kNone:
      return false;
  }
  return false;
}

void SetBiosMode(uint8_t mode) {
  platform::Regs r;
  r.ax = mode;
  Pc().Int(0x10, r);
}

// The call takes the register number in BL and the value in BH.
void SetPaletteRegister(uint8_t index, uint8_t value) {
  platform::Regs r;
  r.ax = 0x1000;
  r.bx = platform::Word(value, index);
  Pc().Int(0x10, r);
}

// The image of a driver: registered, or read from NAME.GDR in the graphics path without
// stopping the program on a missing file.
GraphError LoadImage(const graph_detail::DriverSlot& slot, std::string_view path,
                     DriverImage& image) {
  if (!slot.image.empty()) {
    return ParseDriverImage(slot.image, image) ? GraphError::kOk : GraphError::kInvalidDriver;
  }
  // The check after Reset would take an error the program has not yet read for one of this file,
  // and would also clear it, so nothing is opened while one is pending.
  if (IoPending()) return GraphError::kIoError;
  // An image is small: a header and at most 16 modes, plus the driver's own bytes.
  constexpr uint32_t kMaxImageBytes = 0xFFF0;
  std::vector<uint8_t> bytes;
  GraphError result = graph_detail::ReadGraphFile(path, slot.name + kDriverFileExtension,
                                                  kMaxImageBytes, GraphError::kIoError, bytes);
  if (result != GraphError::kOk) return result;
  return ParseDriverImage(bytes, image) ? GraphError::kOk : GraphError::kInvalidDriver;
}

// The failure goes both to GraphResult and into driver, while mode is left alone. A caller who
// tries again must set driver anew, since it now holds a negative number.
void FailInit(int16_t& driver, GraphError code) {
  Fail(code);
  driver = static_cast<int16_t>(code);
}

}  // namespace

// A code without an entry in the table still gets a text: -42 gives "Graphics error (-42)".
std::string GraphErrorMsg(GraphError code) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.code == code) return e.text;
  }
  return "Graphics error (" + std::to_string(static_cast<int>(code)) + ")";
}

GraphError GraphResult() {
  GraphState& g = Graph();
  GraphError r = g.result;
  g.result = GraphError::kOk;
  return r;
}

// --- drivers --------------------------------------------------------------------------------

int16_t InstallDriver(std::string_view name, DetectFunction detect) {
  GraphState& g = Graph();
  std::string upper = Upper(name);
  // A known name returns before the checks below, and its first detection function stays in force.
  // The search also puts the built-in driver in the list, so the count below cannot go under 0.
  if (graph_detail::DriverSlot* known = FindDriver(g, upper)) return known->number;
  // LoadImage adds .GDR to this name, so it has to fit the eight characters of a DOS file name.
  if (upper.empty() || upper.size() > 8) {
    Fail(GraphError::kInvalidDriver);
    return static_cast<int16_t>(GraphError::kInvalidDriver);
  }
  // The built-in driver is not counted. With it alone the count is 0 and the new driver gets
  // number 10; after ten installs the count is 10 and the next is refused, so 19 is the highest
  // number.
  int installed = static_cast<int>(g.drivers.size()) - 1;
  if (installed >= kMaxInstalledDrivers) {
    Fail(GraphError::kTooManyDrivers);
    return static_cast<int16_t>(GraphError::kTooManyDrivers);
  }
  int16_t number = static_cast<int16_t>(kFirstInstalledDriver + installed);
  g.drivers.push_back({number, upper, std::move(detect), {}});
  return number;
}

// Parsing here only validates the image and finds its name. The raw bytes are kept, replacing an
// earlier registration, and LoadImage parses them again at each start. The driver must already be
// installed, unless it is the built-in one.
int16_t RegisterDriverImage(std::span<const uint8_t> bytes) {
  GraphState& g = Graph();
  DriverImage image;
  graph_detail::DriverSlot* slot = nullptr;
  if (ParseDriverImage(bytes, image)) slot = FindDriver(g, image.name);
  if (!slot) {
    Fail(GraphError::kInvalidDriver);
    return static_cast<int16_t>(GraphError::kInvalidDriver);
  }
  slot->image.assign(bytes.begin(), bytes.end());
  return slot->number;
}

void DetectDriver(int16_t& driver, int16_t& mode) {
  GraphState& g = Graph();
  EnsureDrivers(g);
  for (const auto& d : g.drivers) {
    // Calling an empty std::function would throw; a driver installed without a detection function
    // can only be chosen by number.
    if (!d.detect) continue;
    int16_t answer = d.detect();
    if (answer >= 0) {
      driver = d.number;
      mode = answer;
      return;
    }
  }
  switch (DetectAdapter()) {
    case Adapter::kVga:
      driver = kVgaDriver;
      mode = kVga640x480;
      return;
    case Adapter::kEga:
      driver = kVgaDriver;
      // 640 x 350, since an EGA has no 480-line mode.
      mode = 1;
      return;
    default:
      driver = static_cast<int16_t>(GraphError::kNotDetected);
      mode = 0;
      return;
  }
}

// Everything that can be checked beforehand is checked before the BIOS mode set, so a failure up
// to there leaves a running graphics mode on screen. The path and the result change in any case.
void InitGraph(int16_t& driver, int16_t& mode, std::string_view path) {
  GraphState& g = Graph();
  g.result = GraphError::kOk;  // the result is this start's alone
  g.path = std::string(path);
  if (driver == kDetect) {
    DetectDriver(driver, mode);
    if (driver < 0) return FailInit(driver, GraphError::kNotDetected);
  }
  graph_detail::DriverSlot* slot = FindDriver(g, driver);
  if (!slot) return FailInit(driver, GraphError::kInvalidDriver);
  DriverImage image;
  GraphError loaded = LoadImage(*slot, path, image);
  if (loaded != GraphError::kOk) return FailInit(driver, loaded);
  if (mode < 0 || mode >= static_cast<int16_t>(image.modes.size())) {
    return FailInit(driver, GraphError::kInvalidMode);
  }
  const DriverMode& m = image.modes[static_cast<size_t>(mode)];
  if (!AdapterShows(DetectAdapter(), m.bios_mode)) {
    return FailInit(driver, GraphError::kNotDetected);
  }
  // Only a start from text mode takes the heap and notes the screen. On a mode change the BIOS
  // data area already describes a graphics mode, and noting that would make CloseGraph return to
  // it.
  if (!g.active) {
    std::optional<HeapCharge> area = TryChargeMem(kWorkAreaBytes);
    if (!area) return FailInit(driver, GraphError::kNoMemory);
    g.work_area = std::move(*area);
    g.text_mode = Bda8(0x49) & 0x7F;
    // The BIOS keeps the row count less one: 24 stands for 25 rows.
    g.text_rows = Bda8(0x84) + 1;
    g.text_char_height = Bda8(0x85);
  }
  SetBiosMode(m.bios_mode);
  // The BIOS mode set reports no failure, so the mode in force is read back. On a first start
  // active is still false here, and CloseGraph acts only because the work area is held.
  if ((Bda8(0x49) & 0x7F) != m.bios_mode) {
    CloseGraph();
    return FailInit(driver, GraphError::kNotDetected);
  }
  g.active = true;
  g.driver = driver;
  g.mode = mode;
  g.driver_name = image.name;
  g.screen = m;
  // Comes last because it needs active set, or Ready would refuse, and takes viewport, colours and
  // palette from g.screen.
  DefaultGraphSettings();
}

void CloseGraph() {
  GraphState& g = Graph();
  if (!g.active && !g.work_area.held()) return;
  SetBiosMode(g.text_mode);
  // A text screen of more rows than its mode's own had a smaller font loaded.
  if (Bda8(0x84) + 1 != g.text_rows) {
    // Picks the BIOS call that loads the 8 x 8, 8 x 14 or 8 x 16 ROM font and recomputes the rows.
    // On a 400-line text screen, 8-pixel characters bring back 400 / 8 = 50 rows.
    uint8_t font = g.text_char_height == 8 ? 0x12 : g.text_char_height == 14 ? 0x11 : 0x14;
    platform::Regs r;
    r.ax = static_cast<uint16_t>(0x1100 | font);
    Pc().Int(0x10, r);
  }
  g.work_area.Reset();
  g.active = false;
}

bool GraphActive() {
  return Graph().active;
}

std::string GraphPath() {
  return Graph().path;
}

void DefaultGraphSettings() {
  if (!Ready()) return;
  GraphState& g = Graph();
  g.view = {0, 0, g.screen.width - 1, g.screen.height - 1, true};
  g.cp_x = g.cp_y = 0;
  g.color = graph_detail::MaxColor();
  g.bk_color = 0;
  g.line = {};
  g.fill = {FillPattern::kSolid, graph_detail::MaxColor(), {}};
  g.fill.user_pattern.fill(0xFF);
  g.x_aspect = g.screen.x_aspect;
  g.y_aspect = 10000;
  g.text = {};
  g.last_arc = {};
  // SetAllPalette writes the registers as well as g.palette. Other modes only store the table,
  // because SetPalette would refuse them and leave kError behind a successful start.
  if (g.screen.model == MemoryModel::kPlanar16)
    SetAllPalette(GetDefaultPalette());
  else
    g.palette = kIdentityPalette;
}

int16_t GetGraphMode() {
  return Ready() ? Graph().mode : static_cast<int16_t>(GraphError::kNoInitGraph);
}

int GetMaxX() {
  return Graph().active ? Graph().screen.width - 1 : 0;
}

int GetMaxY() {
  return Graph().active ? Graph().screen.height - 1 : 0;
}

uint16_t GetMaxColor() {
  return Graph().active ? graph_detail::MaxColor() : 0;
}

void GetAspectRatio(uint16_t& xasp, uint16_t& yasp) {
  xasp = Graph().x_aspect;
  yasp = Graph().y_aspect;
}

// --- colours and palette --------------------------------------------------------------------

void SetColor(uint16_t color) {
  // Stored unmasked, so GetColor returns exactly what was given. It may be called before
  // InitGraph, but DefaultGraphSettings then overwrites the value.
  Graph().color = color;
}

uint16_t GetColor() {
  return Graph().color;
}

void SetBkColor(uint16_t color) {
  GraphState& g = Graph();
  g.bk_color = color;
  if (g.active && g.screen.model == MemoryModel::kPlanar16) {
    // g.palette[0] is not changed, so SetBkColor(0) brings back entry 0's own value. A later
    // SetPalette on the chosen entry does not reach register 0 until SetBkColor is called again.
    SetPaletteRegister(0, g.palette[color & 0x0F]);
  }
}

uint16_t GetBkColor() {
  return Graph().bk_color;
}

void SetPalette(uint16_t index, uint8_t value) {
  if (!Ready()) return;
  GraphState& g = Graph();
  if (g.screen.model != MemoryModel::kPlanar16 || index > 15) return Fail(GraphError::kError);
  g.palette[index] = value & 0x3F;
  SetPaletteRegister(static_cast<uint8_t>(index), g.palette[index]);
}

// With graphics off all 16 calls fail, but Fail keeps a single result.
void SetAllPalette(const Palette16& palette) {
  for (uint16_t i = 0; i < 16; ++i) SetPalette(i, palette[i]);
}

Palette16 GetPalette() {
  return Graph().palette;
}

Palette16 GetDefaultPalette() {
  const DriverMode& m = Graph().screen;
  if (m.model != MemoryModel::kPlanar16) return kIdentityPalette;
  return m.height == 200 ? k200LinePalette : kEgaPalette;
}

void SetRGBPalette(uint16_t color, uint8_t red, uint8_t green, uint8_t blue) {
  if (!Ready()) return;
  if (color > 0xFF) return Fail(GraphError::kError);
  platform::Regs r;
  r.ax = 0x1010;
  r.bx = color;
  r.dx = static_cast<uint16_t>((red & 0x3F) << 8);
  // The call takes red in DH, green in CH and blue in CL. Masking wraps values above 63, so 64
  // becomes 0.
  r.cx = platform::Word(green & 0x3F, blue & 0x3F);
  Pc().Int(0x10, r);
}

// --- viewport and position ------------------------------------------------------------------

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  if (!Ready()) return;
  GraphState& g = Graph();
  // Corners are inclusive, so on a 640-pixel screen x2 may be at most 639. The viewport is stored
  // only after every test has passed; ClearViewPort relies on it lying inside the screen.
  if (x1 < 0 || y1 < 0 || x1 > x2 || y1 > y2 || x2 >= g.screen.width || y2 >= g.screen.height) {
    return Fail(GraphError::kError);
  }
  g.view = {x1, y1, x2, y2, clip};
  g.cp_x = g.cp_y = 0;
}

ViewPort GetViewPort() {
  return Graph().view;
}

void ClearViewPort() {
  if (!Ready()) return;
  GraphState& g = Graph();
  graph_detail::Painter p(graph_detail::BackgroundValue());
  // No clipping is needed, as SetViewPort admits only viewports inside the screen.
  for (int y = g.view.y1; y <= g.view.y2; ++y) p.Span(y, g.view.x1, g.view.x2, 0xFF);
  g.cp_x = g.cp_y = 0;
}

void ClearDevice() {
  if (!Ready()) return;
  GraphState& g = Graph();
  graph_detail::Painter p(graph_detail::BackgroundValue());
  for (int y = 0; y < g.screen.height; ++y) p.Span(y, 0, g.screen.width - 1, 0xFF);
  g.cp_x = g.cp_y = 0;
}

// The position is relative to the viewport and is neither checked nor clipped; it may lie off the
// screen.
void MoveTo(int x, int y) {
  Graph().cp_x = x;
  Graph().cp_y = y;
}

void MoveRel(int dx, int dy) {
  Graph().cp_x += dx;
  Graph().cp_y += dy;
}

int GetX() {
  return Graph().cp_x;
}

int GetY() {
  return Graph().cp_y;
}

// --- pixels ---------------------------------------------------------------------------------

void PutPixel(int x, int y, uint16_t color) {
  if (!Ready()) return;
  graph_detail::Painter p(static_cast<uint8_t>(color & graph_detail::MaxColor()));
  graph_detail::PlotRelative(p, graph_detail::ClipRect(), x, y);
}

uint16_t GetPixel(int x, int y) {
  if (!Ready()) return 0;
  const GraphState& g = Graph();
  // The shift to screen pixels must come before the clip test, which works in screen pixels. With
  // the viewport's left edge at 100, x = -1 becomes 99: clipping gives 0, while without it the
  // pixel there is read.
  int sx = x + g.view.x1, sy = y + g.view.y1;
  if (!graph_detail::ClipRect().Contains(sx, sy)) return 0;
  return graph_detail::ReadPixel(sx, sy);
}

}  // namespace rtl
