/*
 * Converts graphics driver images between their byte form and a checked DriverImage, and supplies
 * the images linked into programs. BuildDriverImage writes the header and the mode records, then
 * sets the check byte so that all bytes add up to 0 modulo 256. ParseDriverImage takes the same
 * layout apart, testing lengths before it reads and comparing each mode with a table of known
 * geometries. The linked images are built on the first call of their function and handed out as
 * views of static storage.
 */
#include "rtl/graph_drivers.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace rtl {

namespace {

constexpr std::array<uint8_t, 4> kSignature = {'G', 'D', 'R', 'V'};
constexpr uint8_t kVersion = 1;
constexpr size_t kNameBytes = 8;

// The caller makes sure that at + 1 is inside b. The bytes 80h 02h give 0280h = 640.
uint16_t Le16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

void PutLe16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// The graphics modes of the VGA that the library can draw in, with their geometry.
struct KnownMode {
  uint8_t bios_mode;
  MemoryModel model;
  uint16_t width, height;
};
// Planar widths here are multiples of 8, since the pixel code takes width / 8 as the length of a
// row.
constexpr KnownMode kKnownModes[] = {
    {0x0D, MemoryModel::kPlanar16, 320, 200},  {0x0E, MemoryModel::kPlanar16, 640, 200},
    {0x10, MemoryModel::kPlanar16, 640, 350},  {0x12, MemoryModel::kPlanar16, 640, 480},
    {0x13, MemoryModel::kLinear256, 320, 200},
};

// Number, model and size must match within one row of the table: 0Dh with 640 x 200 fails although
// both occur. The aspect is free except for 0.
bool ModeFits(const DriverMode& m) {
  if (m.x_aspect == 0) return false;
  return std::any_of(std::begin(kKnownModes), std::end(kKnownModes), [&](const KnownMode& k) {
    return k.bios_mode == m.bios_mode && k.model == m.model && k.width == m.width &&
           k.height == m.height;
  });
}

// 320 x 200 and the 640-wide modes on a 4 : 3 screen.
constexpr uint16_t kAspect320x200 = 8333;
// Screen shape over pixel counts: (4 / 3) / (640 / 200) = 0.4167, times 10000. For 350 lines the
// same sum gives 7292.
constexpr uint16_t kAspect640x200 = 4167;
constexpr uint16_t kAspect640x350 = 7292;
constexpr uint16_t kAspectSquare = 10000;

constexpr DriverMode kMode0Dh{0x0D, MemoryModel::kPlanar16, 320, 200, kAspect320x200};
constexpr DriverMode kMode0Eh{0x0E, MemoryModel::kPlanar16, 640, 200, kAspect640x200};
constexpr DriverMode kMode10h{0x10, MemoryModel::kPlanar16, 640, 350, kAspect640x350};
constexpr DriverMode kMode12h{0x12, MemoryModel::kPlanar16, 640, 480, kAspectSquare};
constexpr DriverMode kMode13h{0x13, MemoryModel::kLinear256, 320, 200, kAspect320x200};

}  // namespace

bool ParseDriverImage(std::span<const uint8_t> bytes, DriverImage& image) {
  // From here on the fixed offsets 0 to 15 can be read.
  if (bytes.size() < kDriverHeaderBytes) return false;
  if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) return false;
  if (bytes[4] != kVersion || bytes[14] != 0) return false;
  int count = bytes[5];
  if (count < 1 || count > kMaxDriverModes) return false;
  // Four modes need 16 + 4 x 8 = 48 bytes. A longer image passes, as driver data may follow the
  // records.
  if (bytes.size() < kDriverHeaderBytes + kDriverModeBytes * static_cast<size_t>(count)) {
    return false;
  }
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  if (sum != 0) return false;

  // Collected apart and moved out only at the end, so a failure halfway leaves the caller's image
  // as it was.
  DriverImage out;
  for (size_t i = 0; i < kNameBytes; ++i) {
    char c = static_cast<char>(bytes[6 + i]);
    if (c == ' ') {
      // Blanks only pad: nothing but blanks may follow.
      if (!std::all_of(bytes.begin() + 6 + static_cast<long>(i), bytes.begin() + 14,
                       [](uint8_t b) { return b == ' '; })) {
        return false;
      }
      break;
    }
    if (!std::isupper(static_cast<unsigned char>(c)) &&
        !std::isdigit(static_cast<unsigned char>(c)))
      return false;
    out.name += c;
  }
  // A name field of eight blanks leaves the loop at once and ends here.
  if (out.name.empty()) return false;

  for (int i = 0; i < count; ++i) {
    size_t at = kDriverHeaderBytes + kDriverModeBytes * static_cast<size_t>(i);
    if (bytes[at + 1] > static_cast<uint8_t>(MemoryModel::kLinear256)) return false;
    DriverMode m{bytes[at], static_cast<MemoryModel>(bytes[at + 1]), Le16(bytes, at + 2),
                 Le16(bytes, at + 4), Le16(bytes, at + 6)};
    if (!ModeFits(m)) return false;
    out.modes.push_back(m);
  }
  image = std::move(out);
  return true;
}

// Nothing is checked here: a name with other characters than letters and digits, or a mode count
// outside 1 to 16, gives bytes that ParseDriverImage refuses.
std::vector<uint8_t> BuildDriverImage(std::string_view name, std::span<const DriverMode> modes) {
  std::vector<uint8_t> b(kSignature.begin(), kSignature.end());
  b.push_back(kVersion);
  b.push_back(static_cast<uint8_t>(modes.size()));
  for (size_t i = 0; i < kNameBytes; ++i) {
    b.push_back(i < name.size()
                    ? static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[i])))
                    : static_cast<uint8_t>(' '));
  }
  b.push_back(0);
  b.push_back(0);  // check byte, set below
  for (const DriverMode& m : modes) {
    b.push_back(m.bios_mode);
    b.push_back(static_cast<uint8_t>(m.model));
    PutLe16(b, m.width);
    PutLe16(b, m.height);
    PutLe16(b, m.x_aspect);
  }
  // The check byte is still 0 while summing, so its negative completes the total: a sum of 34h
  // gives CCh, and 34h + CCh = 100h.
  uint8_t sum = 0;
  for (uint8_t v : b) sum = static_cast<uint8_t>(sum + v);
  b[15] = static_cast<uint8_t>(-sum);
  return b;
}

// Each image is built once from its mode list; the bytes stay constant afterwards.
std::span<const uint8_t> EgaVgaDriverImage() {
  // Callers get a view into this vector and own nothing; it stays valid while the program runs.
  static const std::vector<uint8_t> image =
      BuildDriverImage("EGAVGA", std::array{kMode0Eh, kMode10h, kMode12h});
  return image;
}

std::span<const uint8_t> Svga256DriverImage() {
  static const std::vector<uint8_t> image = BuildDriverImage("SVGA256", std::array{kMode13h});
  return image;
}

std::span<const uint8_t> Svga16DriverImage() {
  static const std::vector<uint8_t> image =
      BuildDriverImage("SVGA16", std::array{kMode0Dh, kMode0Eh, kMode10h, kMode12h});
  return image;
}

// Lists the same single mode as SVGA256, TWK256 and SVGAS3; the images differ only in the name and
// the check byte that follows from it.
std::span<const uint8_t> Svga32kDriverImage() {
  static const std::vector<uint8_t> image = BuildDriverImage("SVGA32K", std::array{kMode13h});
  return image;
}

std::span<const uint8_t> Twk256DriverImage() {
  static const std::vector<uint8_t> image = BuildDriverImage("TWK256", std::array{kMode13h});
  return image;
}

std::span<const uint8_t> Twk16DriverImage() {
  static const std::vector<uint8_t> image =
      BuildDriverImage("TWK16", std::array{kMode0Dh, kMode12h});
  return image;
}

std::span<const uint8_t> SvgaS3DriverImage() {
  static const std::vector<uint8_t> image = BuildDriverImage("SVGAS3", std::array{kMode13h});
  return image;
}

}  // namespace rtl
