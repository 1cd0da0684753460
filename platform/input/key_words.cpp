#include "platform/input/key_words.h"

#include <array>
#include <cctype>

namespace platform {

namespace {

struct KeyRow {
  std::string_view name;
  uint16_t plain, shift, ctrl, alt;
};

// Grey cursor keys keep their plain words under Shift (NumLock off).
constexpr std::array<KeyRow, kKeyCount> kKeys = {{
    {"Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},     {"Esc", 0x011B, 0x011B, 0x011B, 0x0100},
    {"Tab", 0x0F09, 0x0F00, 0x9400, 0xA500},       {"Space", 0x3920, 0x3920, 0x3920, 0x3920},
    {"Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0E00}, {"Up", 0x4800, 0x4800, 0x8D00, 0x9800},
    {"Down", 0x5000, 0x5000, 0x9100, 0xA000},      {"Left", 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {"Right", 0x4D00, 0x4D00, 0x7400, 0x9D00},     {"Home", 0x4700, 0x4700, 0x7700, 0x9700},
    {"End", 0x4F00, 0x4F00, 0x7500, 0x9F00},       {"PgUp", 0x4900, 0x4900, 0x8400, 0x9900},
    {"PgDn", 0x5100, 0x5100, 0x7600, 0xA100},      {"Ins", 0x5200, 0x5200, 0x9200, 0xA200},
    {"Del", 0x5300, 0x5300, 0x9300, 0xA300},       {"F1", 0x3B00, 0x5400, 0x5E00, 0x6800},
    {"F2", 0x3C00, 0x5500, 0x5F00, 0x6900},        {"F3", 0x3D00, 0x5600, 0x6000, 0x6A00},
    {"F4", 0x3E00, 0x5700, 0x6100, 0x6B00},        {"F5", 0x3F00, 0x5800, 0x6200, 0x6C00},
    {"F6", 0x4000, 0x5900, 0x6300, 0x6D00},        {"F7", 0x4100, 0x5A00, 0x6400, 0x6E00},
    {"F8", 0x4200, 0x5B00, 0x6500, 0x6F00},        {"F9", 0x4300, 0x5C00, 0x6600, 0x7000},
    {"F10", 0x4400, 0x5D00, 0x6700, 0x7100},       {"F11", 0x8500, 0x8700, 0x8900, 0x8B00},
    {"F12", 0x8600, 0x8800, 0x8A00, 0x8C00},
}};

// Scan code of the key that types each printable ASCII character (20h-7Eh), US layout.
constexpr std::array<uint8_t, 0x5F> kCharScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// Ctrl on a symbol key: the few that give a word (scan, character).
struct ScanWord {
  uint8_t scan;
  uint16_t word;
};
constexpr ScanWord kCtrlSymbols[] = {
    {0x03, 0x0300}, {0x07, 0x071E}, {0x0C, 0x0C1F}, {0x1A, 0x1A1B},
    {0x1B, 0x1B1D}, {0x2B, 0x2B1C}, {0x39, 0x3920},
};

// Alt on a symbol key: digits 1-0 give 78h-81h, minus and equals 82h, 83h; the rest of the
// main block gives its own scan code (101-key only).
constexpr ScanWord kAltSymbols[] = {
    {0x0C, 0x8200}, {0x0D, 0x8300}, {0x1A, 0x1A00}, {0x1B, 0x1B00}, {0x27, 0x2700}, {0x28, 0x2800},
    {0x29, 0x2900}, {0x2B, 0x2B00}, {0x33, 0x3300}, {0x34, 0x3400}, {0x35, 0x3500}, {0x39, 0x3920},
};

// Control characters typed as they are, by the key that types them on its own where one
// exists (Enter, Tab, Backspace, Esc), else as the Ctrl combination.
constexpr uint16_t kControlWords[0x20] = {
    0x0300, 0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207,  // 00-07
    0x0E08, 0x0F09, 0x1C0A, 0x250B, 0x260C, 0x1C0D, 0x310E, 0x180F,  // 08-0F
    0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615, 0x2F16, 0x1117,  // 10-17
    0x2D18, 0x1519, 0x2C1A, 0x011B, 0x2B1C, 0x1B1D, 0x071E, 0x0C1F,  // 18-1F
};

// Words without a character that only the 101-key keyboard adds below scan 85h.
constexpr uint8_t kEnhancedScans[] = {0x01, 0x0E, 0x1A, 0x1B, 0x1C, 0x27, 0x28, 0x29,
                                      0x2B, 0x33, 0x34, 0x35, 0x37, 0x4A, 0x4C, 0x4E};

uint16_t Find(const ScanWord* first, const ScanWord* last, uint8_t scan) {
  for (const ScanWord* p = first; p != last; ++p) {
    if (p->scan == scan) return p->word;
  }
  return 0;
}

}  // namespace

bool KeyWordFor(Key key, Modifiers mods, uint16_t& word) {
  size_t i = static_cast<size_t>(key);
  if (i >= kKeys.size()) return false;
  const KeyRow& row = kKeys[i];
  word = mods.alt ? row.alt : mods.ctrl ? row.ctrl : mods.shift ? row.shift : row.plain;
  return word != 0;
}

bool KeyWordForChar(char ch, Modifiers mods, uint16_t& word) {
  uint8_t c = static_cast<uint8_t>(ch);
  if (c < 0x20) {
    if (mods.alt || mods.ctrl) return false;
    word = kControlWords[c];
    return true;
  }
  if (c == 0x7F) {  // DEL, what Ctrl-Backspace types
    if (mods.alt || mods.ctrl) return false;
    word = 0x0E7F;
    return true;
  }
  if (c >= 0x80) {
    if (mods.alt || mods.ctrl) return false;
    word = c;
    return true;
  }
  uint8_t scan = kCharScan[c - 0x20];
  bool letter = std::isalpha(c) != 0;
  if (mods.alt) {
    if (letter) {
      word = static_cast<uint16_t>(scan << 8);
    } else if (scan >= 0x02 && scan <= 0x0B) {
      word = static_cast<uint16_t>((scan + 0x76) << 8);
    } else {
      word = Find(std::begin(kAltSymbols), std::end(kAltSymbols), scan);
    }
    return word != 0;
  }
  if (mods.ctrl) {
    word = letter ? static_cast<uint16_t>((scan << 8) | (c & 0x1F))
                  : Find(std::begin(kCtrlSymbols), std::end(kCtrlSymbols), scan);
    return word != 0;
  }
  if (mods.shift && letter) c = static_cast<uint8_t>(std::toupper(c));
  word = static_cast<uint16_t>((scan << 8) | c);
  return true;
}

uint16_t KeyWordForChar(char ch) {
  uint16_t word = 0;
  KeyWordForChar(ch, {}, word);
  return word;
}

std::string_view KeyName(Key key) {
  size_t i = static_cast<size_t>(key);
  return i < kKeys.size() ? kKeys[i].name : std::string_view{};
}

bool KeyFromName(std::string_view name, Key& key) {
  for (size_t i = 0; i < kKeys.size(); ++i) {
    std::string_view n = kKeys[i].name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t j = 0; j < n.size() && same; ++j) {
      same = std::tolower(static_cast<unsigned char>(n[j])) ==
             std::tolower(static_cast<unsigned char>(name[j]));
    }
    if (same) {
      key = static_cast<Key>(i);
      return true;
    }
  }
  return false;
}

bool IsEnhancedKeyWord(uint16_t word) {
  uint8_t scan = static_cast<uint8_t>(word >> 8);
  if (scan > 0x84) return true;
  if ((word & 0xFF) != 0) return false;
  for (uint8_t s : kEnhancedScans) {
    if (s == scan) return true;
  }
  return false;
}

}  // namespace platform
