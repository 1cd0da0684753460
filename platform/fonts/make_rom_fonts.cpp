// Build-time maker of the video BIOS's ROM fonts: picks the glyph of every code page 437
// character out of Linux console fonts (PSF, gzip-compressed or plain) and writes them as
// three C++ tables of 256 glyphs, 8 pixels wide and 8, 14 and 16 scan lines high.
//
//   make_rom_fonts OUTPUT.cpp FONT_DIR
//
// For each height the fonts of kSources are searched in order. A character that none of
// them holds at 8 or 14 lines is made from its 16-line glyph (rows pooled or trimmed), so
// the tables always cover the whole code page.
#include <zlib.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fonts/psf_font.h"

namespace platform {
namespace {

// Code page 437 as Unicode, 00h drawn blank.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Other code points fonts use for the same picture.
constexpr std::pair<char32_t, char32_t> kAlternates[] = {
    {0x25BA, 0x25B6}, {0x25C4, 0x25C0}, {0x2219, 0x00B7}, {0x00A0, 0x0020}};

// The fonts searched, by file name without the height. The first draws letters in the
// VGA style but approximates double lines and some arrows with other glyphs; the second
// has them all distinct, so symbols (U+2190-U+25FF) are taken from it first.
constexpr const char* kSources[] = {"Uni2-VGA", "FullGreek-VGA"};
constexpr char32_t kSymbolsFirst = 0x2190, kSymbolsLast = 0x25FF;
constexpr int kHeights[] = {8, 14, 16};

using Table = std::vector<uint8_t>;  // 256 glyphs of `height` bytes

bool LoadFile(const std::string& path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buf[16384];
  int n = 0;
  while ((n = gzread(f, buf, sizeof buf)) > 0) {
    out.insert(out.end(), buf, buf + n);
    if (out.size() > (16u << 20)) break;  // no console font is this large
  }
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

int FindIn(const PsfFont& font, char32_t cp) {
  int g = font.Find(cp);
  for (const auto& [want, alt] : kAlternates) {
    if (g < 0 && want == cp) g = font.Find(alt);
  }
  return g;
}

// A 16-line glyph squeezed to `height` lines: pairs of rows OR-ed for 8, the first and
// last (blank in VGA fonts) dropped for 14.
void Derive(const uint8_t* g16, int height, uint8_t* out) {
  for (int r = 0; r < height; ++r) {
    out[r] = height == 8 ? static_cast<uint8_t>(g16[2 * r] | g16[2 * r + 1]) : g16[r + 1];
  }
}

bool MakeTable(const std::string& dir, int height, const Table* t16, Table& table,
               std::string& error) {
  std::vector<PsfFont> fonts;
  for (const char* name : kSources) {
    std::string path = dir + "/" + name + std::to_string(height) + ".psf.gz";
    std::vector<uint8_t> bytes;
    PsfFont font;
    if (!LoadFile(path, bytes)) {
      error = "cannot read " + path;
      return false;
    }
    if (ParsePsf(bytes, font) != PsfError::kNone || font.width != 8 || font.height != height) {
      error = path + " is not an 8x" + std::to_string(height) + " PSF font";
      return false;
    }
    fonts.push_back(std::move(font));
  }
  table.assign(256 * height, 0);
  for (int ch = 1; ch < 256; ++ch) {
    uint8_t* out = &table[ch * height];
    bool found = false;
    char32_t cp = kCp437[ch];
    bool symbol = cp >= kSymbolsFirst && cp <= kSymbolsLast;
    for (size_t i = 0; i < fonts.size() && !found; ++i) {
      const PsfFont& font = fonts[symbol ? fonts.size() - 1 - i : i];
      int g = FindIn(font, cp);
      if (g < 0) continue;
      auto glyph = font.Glyph(g);
      std::copy(glyph.begin(), glyph.end(), out);
      found = true;
    }
    if (!found && t16) {
      Derive(&(*t16)[ch * 16], height, out);
      found = true;
    }
    if (!found) {
      error = "no glyph for character " + std::to_string(ch) + " at " + std::to_string(height) +
              " lines";
      return false;
    }
  }
  return true;
}

void WriteTable(FILE* out, const char* name, const Table& table) {
  std::fprintf(out, "const uint8_t %s[%zu] = {", name, table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    std::fprintf(out, "%s0x%02X,", i % 16 == 0 ? "\n    " : " ", table[i]);
  }
  std::fprintf(out, "\n};\n\n");
}

}  // namespace
}  // namespace platform

int main(int argc, char** argv) {
  using namespace platform;
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_rom_fonts OUTPUT.cpp FONT_DIR\n");
    return 2;
  }
  std::string dir = argv[2], error;
  Table t16, t14, t8;
  if (!MakeTable(dir, 16, nullptr, t16, error) || !MakeTable(dir, 14, &t16, t14, error) ||
      !MakeTable(dir, 8, &t16, t8, error)) {
    std::fprintf(stderr, "make_rom_fonts: %s\n", error.c_str());
    return 1;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::fprintf(stderr, "make_rom_fonts: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(out, "// Generated by make_rom_fonts from the Linux console fonts. Do not edit.\n");
  std::fprintf(out, "#include \"platform/rom_fonts.h\"\n\nnamespace platform {\n\n");
  WriteTable(out, "kRomFont8x8", t8);
  WriteTable(out, "kRomFont8x14", t14);
  WriteTable(out, "kRomFont8x16", t16);
  std::fprintf(out, "}  // namespace platform\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
