#include "platform/bios/fonts/psf_font.h"

#include <algorithm>
#include <unordered_set>

namespace platform {

namespace {

// Limits well above any console font; they keep a lying header from asking for gigabytes.
constexpr uint32_t kMaxGlyphs = 65536;
constexpr uint32_t kMaxSide = 64;

uint32_t Le32(std::span<const uint8_t> d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (uint32_t{d[at + 3]} << 24);
}

// One bounded cursor over the data.
struct Reader {
  std::span<const uint8_t> data;
  size_t pos = 0;
  bool Has(size_t n) const { return pos <= data.size() && data.size() - pos >= n; }
};

// The first mapping of a code point wins; `seen` holds the code points mapped so far, so
// that a long table reads in linear time.
void AddMapping(PsfFont& font, std::unordered_set<char32_t>& seen, char32_t cp, int glyph) {
  if (seen.insert(cp).second) font.map.emplace_back(cp, glyph);
}

// Version 1 table: per glyph, 16-bit code points up to FFFFh; FFFEh starts sequences,
// which are skipped.
void ReadTable1(Reader r, PsfFont& font) {
  std::unordered_set<char32_t> seen;
  for (int glyph = 0; glyph < font.count && r.Has(2);) {
    uint16_t v = static_cast<uint16_t>(r.data[r.pos] | (r.data[r.pos + 1] << 8));
    r.pos += 2;
    if (v == 0xFFFF) {
      ++glyph;
    } else if (v == 0xFFFE) {
      while (r.Has(2) && !(r.data[r.pos] == 0xFF && r.data[r.pos + 1] == 0xFF)) r.pos += 2;
    } else {
      AddMapping(font, seen, v, glyph);
    }
  }
}

// Version 2 table: per glyph, UTF-8 code points up to an FFh byte; FEh starts sequences.
void ReadTable2(Reader r, PsfFont& font) {
  std::unordered_set<char32_t> seen;
  for (int glyph = 0; glyph < font.count && r.Has(1);) {
    uint8_t b = r.data[r.pos];
    if (b == 0xFF) {
      ++r.pos;
      ++glyph;
      continue;
    }
    if (b == 0xFE) {
      while (r.Has(1) && r.data[r.pos] != 0xFF) ++r.pos;
      continue;
    }
    size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (len == 0 || !r.Has(len)) return;  // a stray continuation byte or a cut sequence
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
      uint8_t c = r.data[r.pos + i];
      if ((c & 0xC0) != 0x80) return;
      cp = (cp << 6) | (c & 0x3F);
    }
    r.pos += len;
    AddMapping(font, seen, cp, glyph);
  }
}

}  // namespace

std::span<const uint8_t> PsfFont::Glyph(int index) const {
  size_t size = static_cast<size_t>(height) * row_bytes;
  if (index < 0 || index >= count) return {};
  return std::span<const uint8_t>(bitmaps).subspan(static_cast<size_t>(index) * size, size);
}

int PsfFont::Find(char32_t code_point) const {
  auto it =
      std::find_if(map.begin(), map.end(), [&](const auto& m) { return m.first == code_point; });
  return it == map.end() ? -1 : it->second;
}

PsfError ParsePsf(std::span<const uint8_t> data, PsfFont& font) {
  font = PsfFont{};
  Reader r{data};
  uint32_t count = 0, height = 0, width = 8, header = 0, glyph_bytes = 0;
  bool has_table = false;
  bool v1 = false;
  if (r.Has(4) && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86) {
    if (!r.Has(32)) return PsfError::kTruncated;
    header = Le32(data, 8);
    has_table = (Le32(data, 12) & 1) != 0;
    count = Le32(data, 16);
    glyph_bytes = Le32(data, 20);
    height = Le32(data, 24);
    width = Le32(data, 28);
    if (header < 32) return PsfError::kUnsupported;
  } else if (r.Has(2) && data[0] == 0x36 && data[1] == 0x04) {
    if (!r.Has(4)) return PsfError::kTruncated;
    uint8_t mode = data[2];
    height = data[3];
    count = (mode & 0x01) ? 512 : 256;
    has_table = (mode & 0x06) != 0;
    header = 4;
    glyph_bytes = height;
    v1 = true;
  } else {
    return PsfError::kBadMagic;
  }
  if (count == 0 || count > kMaxGlyphs || height == 0 || height > kMaxSide || width == 0 ||
      width > kMaxSide) {
    return PsfError::kUnsupported;
  }
  uint32_t row_bytes = (width + 7) / 8;
  if (glyph_bytes != height * row_bytes) return PsfError::kUnsupported;
  r.pos = header;
  size_t total = size_t{count} * glyph_bytes;
  if (!r.Has(total)) return PsfError::kTruncated;
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  font.row_bytes = static_cast<int>(row_bytes);
  font.count = static_cast<int>(count);
  font.bitmaps.assign(data.begin() + r.pos, data.begin() + r.pos + total);
  r.pos += total;
  if (has_table) {
    if (v1) {
      ReadTable1(r, font);
    } else {
      ReadTable2(r, font);
    }
  }
  return PsfError::kNone;
}

}  // namespace platform
