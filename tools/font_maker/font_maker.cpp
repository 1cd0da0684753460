// snxfonts: writes the 28 stroked-font files (TRIP.CHR ... H208.CHR) from Hershey font files
// in the "jhf" text form, at build time.
//
//   snxfonts HERSHEY_DIR OUT_DIR
//
// A jhf file has one glyph per character from 32 on: a 5-character number, a 3-character
// count of coordinate pairs, then the pairs, each character minus 'R' (so "R" is 0). The
// first pair is the glyph's left and right edge; " R" lifts the pen. x runs right from the
// glyph's centre, y runs down. A long glyph may go on over the next lines.
//
// A font file: 128 bytes of header text, then the block the renderers read:
//   0      '+'                   1-2  character count      3   0
//   4      first character       5-6  offset of the stroke area from the block's start
//   7      0                     8    capital height       9   0
//   10     descender (signed)    11-15 0
//   16     2 x n stroke offsets within the stroke area, then n advance widths
//   then   the strokes: 2 bytes each, x and y in the low 7 bits (two's complement, y up from
//          the baseline), bit 7 of both set for a line, of x alone for a move, of neither
//          for the end of the character.
// Characters 32-126 come from the face; 128-165 are the code page's accented letters, made
// of a base letter and an accent drawn in the face's proportions. The Hershey grid is scaled
// so that every coordinate fits -64..63.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct FontName {
  const char* name;  // the file is NAME.CHR
  const char* face;  // the Hershey file is FACE.jhf
};
// The table of font numbers 1 to 28.
constexpr FontName kFonts[] = {
    {"TRIP", "rowmant"},   {"LITT", "futural"},  {"SANS", "futuram"},   {"GOTH", "gothiceng"},
    {"SCRI", "scripts"},   {"SIMP", "rowmans"},  {"TSCR", "scriptc"},   {"LCOM", "timesr"},
    {"EURO", "rowmand"},   {"BOLD", "timesrb"},  {"HCIT", "timesi"},    {"HMED", "futuram"},
    {"HBLD", "timesib"},   {"HCUR", "cursive"},  {"HGOT", "gothicger"}, {"HGRK", "greekc"},
    {"HITA", "gothicita"}, {"HRM1", "rowmans"},  {"HRM2", "rowmand"},   {"HRM3", "rowmant"},
    {"H201", "gothgbt"},   {"H202", "gothgrt"},  {"H203", "gothitt"},   {"H204", "greek"},
    {"H205", "greeks"},    {"H206", "cyrillic"}, {"H207", "cyrilc_1"},  {"H208", "timesg"},
};

constexpr int kFirstChar = 32;
constexpr int kLastChar = 165;  // the code page's accented letters end at 165 (capital N tilde)
constexpr size_t kAsciiGlyphs = 95;  // 32-126
constexpr int kHeaderBytes = 128;
constexpr double kMaxScale = 2.0;

struct Point {
  double x, y;  // Hershey units: x right from the centre, y down
};
using Polyline = std::vector<Point>;

struct Glyph {
  double left = 0, right = 0;
  std::vector<Polyline> lines;
};

bool ReadFace(const std::string& path, std::vector<Glyph>& glyphs) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  std::vector<std::string> records;
  size_t wanted = 0;  // characters the record being read still needs
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (wanted > 0) {
      records.back() += line;  // a glyph going on over the next line
    } else if (line.size() >= 8) {
      records.push_back(line);
      wanted = 8 + 2 * static_cast<size_t>(std::max(0, std::atoi(line.substr(5, 3).c_str())));
    } else {
      continue;
    }
    wanted = records.back().size() >= wanted ? 0 : wanted;
  }
  for (const std::string& r : records) {
    if (r.size() < 10) return false;
    int pairs = std::atoi(r.substr(5, 3).c_str());
    std::string coords = r.substr(8);
    if (pairs < 1 || coords.size() < static_cast<size_t>(pairs) * 2) return false;
    Glyph g;
    g.left = coords[0] - 'R';
    g.right = coords[1] - 'R';
    Polyline current;
    for (int i = 1; i < pairs; ++i) {
      char cx = coords[2 * i], cy = coords[2 * i + 1];
      if (cx == ' ' && cy == 'R') {
        if (!current.empty()) g.lines.push_back(current);
        current.clear();
        continue;
      }
      current.push_back({static_cast<double>(cx - 'R'), static_cast<double>(cy - 'R')});
    }
    if (!current.empty()) g.lines.push_back(current);
    glyphs.push_back(g);
  }
  return glyphs.size() >= kAsciiGlyphs;
}

// Where a face's letters stand, from its H, x and p.
struct FaceMetrics {
  double baseline = 9, cap_top = -12, x_top = -5, descent = 16;
};

double Extreme(const Glyph& g, bool lowest_y) {
  double v = lowest_y ? 1e9 : -1e9;
  for (const Polyline& l : g.lines) {
    for (const Point& p : l) v = lowest_y ? std::min(v, p.y) : std::max(v, p.y);
  }
  return v;
}

FaceMetrics MeasureFace(const std::vector<Glyph>& ascii) {
  FaceMetrics m;
  const Glyph& h = ascii['H' - kFirstChar];
  const Glyph& x = ascii['x' - kFirstChar];
  const Glyph& p = ascii['p' - kFirstChar];
  if (!h.lines.empty()) {
    m.baseline = Extreme(h, false);
    m.cap_top = Extreme(h, true);
  }
  if (!x.lines.empty()) m.x_top = Extreme(x, true);
  if (!p.lines.empty()) m.descent = Extreme(p, false);
  return m;
}

// Accents, drawn centred on x = 0 in a 6 x 4 box whose bottom is y = 0 (y down), in units
// of a face with capitals 21 high.
enum class Accent { kNone, kAcute, kGrave, kCircumflex, kDiaeresis, kTilde, kRing, kCedilla };

std::vector<Polyline> AccentLines(Accent accent) {
  switch (accent) {
    case Accent::kAcute:
      return {{{-1, 0}, {2, -4}}};
    case Accent::kGrave:
      return {{{1, 0}, {-2, -4}}};
    case Accent::kCircumflex:
      return {{{-3, 0}, {0, -3}, {3, 0}}};
    case Accent::kDiaeresis:
      return {{{-2.5, -1}, {-2.5, -2}}, {{2.5, -1}, {2.5, -2}}};
    case Accent::kTilde:
      return {{{-4, -1}, {-2, -3}, {2, -1}, {4, -3}}};
    case Accent::kRing:
      return {{{0, -4}, {1.5, -3}, {1.5, -1}, {0, 0}, {-1.5, -1}, {-1.5, -3}, {0, -4}}};
    case Accent::kCedilla:  // hangs below the baseline instead
      return {{{0, 0}, {0, 2}, {2, 3}, {0, 5}, {-1, 5}}};
    case Accent::kNone:
      break;
  }
  return {};
}

struct Composite {
  int code;
  const char* bases;  // one letter, or two set side by side
  Accent accent;
};
// Code page 437's letters 128-165. The currency signs take their nearest letter.
constexpr Composite kComposites[] = {
    {128, "C", Accent::kCedilla},    {129, "u", Accent::kDiaeresis},
    {130, "e", Accent::kAcute},      {131, "a", Accent::kCircumflex},
    {132, "a", Accent::kDiaeresis},  {133, "a", Accent::kGrave},
    {134, "a", Accent::kRing},       {135, "c", Accent::kCedilla},
    {136, "e", Accent::kCircumflex}, {137, "e", Accent::kDiaeresis},
    {138, "e", Accent::kGrave},      {139, "i", Accent::kDiaeresis},
    {140, "i", Accent::kCircumflex}, {141, "i", Accent::kGrave},
    {142, "A", Accent::kDiaeresis},  {143, "A", Accent::kRing},
    {144, "E", Accent::kAcute},      {145, "ae", Accent::kNone},
    {146, "AE", Accent::kNone},      {147, "o", Accent::kCircumflex},
    {148, "o", Accent::kDiaeresis},  {149, "o", Accent::kGrave},
    {150, "u", Accent::kCircumflex}, {151, "u", Accent::kGrave},
    {152, "y", Accent::kDiaeresis},  {153, "O", Accent::kDiaeresis},
    {154, "U", Accent::kDiaeresis},  {155, "c", Accent::kNone},
    {156, "L", Accent::kNone},       {157, "Y", Accent::kNone},
    {158, "P", Accent::kNone},       {159, "f", Accent::kNone},
    {160, "a", Accent::kAcute},      {161, "i", Accent::kAcute},
    {162, "o", Accent::kAcute},      {163, "u", Accent::kAcute},
    {164, "n", Accent::kTilde},      {165, "N", Accent::kTilde},
};

Glyph Compose(const Composite& c, const std::vector<Glyph>& ascii, const FaceMetrics& m) {
  Glyph out;
  std::string bases = c.bases;
  out.left = ascii[static_cast<unsigned char>(bases[0]) - kFirstChar].left;
  double pen = 0;  // from the first base's left edge
  for (char b : bases) {
    const Glyph& base = ascii[static_cast<unsigned char>(b) - kFirstChar];
    double shift = out.left + pen - base.left;
    for (const Polyline& l : base.lines) {
      // An accented i loses its dot: a stroke wholly above the x-height.
      bool dot = b == 'i' && c.accent != Accent::kNone &&
                 std::all_of(l.begin(), l.end(), [&](const Point& p) { return p.y < m.x_top; });
      if (dot) continue;
      Polyline moved;
      for (const Point& p : l) moved.push_back({p.x + shift, p.y});
      out.lines.push_back(moved);
    }
    pen += base.right - base.left;
  }
  out.right = out.left + pen;

  double unit = (m.baseline - m.cap_top) / 21.0;
  bool capital = bases[0] >= 'A' && bases[0] <= 'Z';
  double bottom =
      c.accent == Accent::kCedilla ? m.baseline : (capital ? m.cap_top : m.x_top) - 2 * unit;
  double centre = (out.left + out.right) / 2;
  for (const Polyline& l : AccentLines(c.accent)) {
    Polyline placed;
    for (const Point& p : l) placed.push_back({centre + p.x * unit, bottom + p.y * unit});
    out.lines.push_back(placed);
  }
  return out;
}

int8_t Coordinate(double v) {
  long r = std::lround(v);
  return static_cast<int8_t>(std::clamp<long>(r, -64, 63));
}

std::vector<uint8_t> BuildFont(const FontName& font, const std::vector<Glyph>& ascii) {
  FaceMetrics m = MeasureFace(ascii);
  std::vector<Glyph> glyphs(ascii.begin(), ascii.begin() + kAsciiGlyphs);
  glyphs.resize(kLastChar - kFirstChar + 1);  // 127 stays empty
  for (const Composite& c : kComposites) glyphs[c.code - kFirstChar] = Compose(c, ascii, m);
  glyphs[127 - kFirstChar].left = glyphs[127 - kFirstChar].right = 0;

  // One scale for the face, as large as lets every coordinate fit.
  double extent = 1;
  for (const Glyph& g : glyphs) {
    for (const Polyline& l : g.lines) {
      for (const Point& p : l) {
        extent = std::max({extent, p.x - g.left, m.baseline - p.y, p.y - m.baseline});
      }
    }
  }
  double scale = std::min(kMaxScale, 63.0 / extent);

  size_t n = glyphs.size();
  std::vector<uint8_t> strokes;
  std::vector<uint16_t> offsets;
  std::vector<uint8_t> widths;
  for (const Glyph& g : glyphs) {
    offsets.push_back(static_cast<uint16_t>(strokes.size()));
    long width = std::lround((g.right - g.left) * scale);
    widths.push_back(static_cast<uint8_t>(std::clamp<long>(width, 0, 255)));
    for (const Polyline& l : g.lines) {
      for (size_t i = 0; i < l.size(); ++i) {
        int8_t x = Coordinate((l[i].x - g.left) * scale);
        int8_t y = Coordinate((m.baseline - l[i].y) * scale);
        strokes.push_back(static_cast<uint8_t>((x & 0x7F) | 0x80));
        strokes.push_back(static_cast<uint8_t>((y & 0x7F) | (i == 0 ? 0 : 0x80)));
      }
    }
    strokes.push_back(0);
    strokes.push_back(0);
  }

  std::vector<uint8_t> file(kHeaderBytes, 0);
  std::string header = std::string("Sonaxis stroked font ") + font.name +
                       ", drawn from the Hershey face " + font.face +
                       ".\r\nSee HERSHEY.TXT.\r\n\x1A";
  std::copy(header.begin(), header.begin() + std::min<size_t>(header.size(), kHeaderBytes - 1),
            file.begin());

  size_t stroke_area = 16 + 3 * n;
  std::vector<uint8_t> block(stroke_area, 0);
  block[0] = '+';
  block[1] = static_cast<uint8_t>(n);
  block[2] = static_cast<uint8_t>(n >> 8);
  block[4] = kFirstChar;
  block[5] = static_cast<uint8_t>(stroke_area);
  block[6] = static_cast<uint8_t>(stroke_area >> 8);
  block[8] = static_cast<uint8_t>(Coordinate((m.baseline - m.cap_top) * scale));
  block[10] = static_cast<uint8_t>(Coordinate((m.baseline - m.descent) * scale));
  for (size_t i = 0; i < n; ++i) {
    block[16 + 2 * i] = static_cast<uint8_t>(offsets[i]);
    block[17 + 2 * i] = static_cast<uint8_t>(offsets[i] >> 8);
    block[16 + 2 * n + i] = widths[i];
  }
  file.insert(file.end(), block.begin(), block.end());
  file.insert(file.end(), strokes.begin(), strokes.end());
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: snxfonts HERSHEY_DIR OUT_DIR\n";
    return 2;
  }
  std::string in_dir = argv[1], out_dir = argv[2];
  for (const FontName& font : kFonts) {
    std::vector<Glyph> ascii;
    std::string source = in_dir + "/" + font.face + ".jhf";
    if (!ReadFace(source, ascii)) {
      std::cerr << "snxfonts: cannot read " << source << "\n";
      return 1;
    }
    std::vector<uint8_t> bytes = BuildFont(font, ascii);
    if (bytes.size() > kHeaderBytes + 0xFFFF) {
      std::cerr << "snxfonts: " << font.name << " does not fit one block\n";
      return 1;
    }
    std::string target = out_dir + "/" + font.name + ".CHR";
    std::ofstream out(target, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << "snxfonts: cannot write " << target << "\n";
      return 1;
    }
  }
  return 0;
}
