/*
 * Turns a machine description such as "video=ega;rows=43" into a MachineProfile. The text is cut
 * into pairs, each key is looked up in a table of rules, and the rule found checks the value and
 * stores it in a working copy of the profile. The small parsers at the top report failure by
 * returning false, and only ParseMachineProfile words the error, using the rule's own text for
 * what was expected. The row count depends on the adapter, so it is checked once more after the
 * last pair. The caller's profile changes only when the whole text is accepted.
 */
#include "platform/machine/profile.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

#include "platform/video/svga_chipsets.h"

namespace platform {

const std::vector<std::string_view>& KnownChipsets() {
  static const std::vector<std::string_view> names = ChipsetNames();
  return names;
}

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Succeeds only when the digits fill the whole string: from_chars takes no leading blank, plus
// sign or 0x prefix, "66x" stops short of the end, and a number too big for 32 bits comes back as
// an error.
bool ParseUnsigned(std::string_view s, uint32_t& out, int base = 10) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && p == s.data() + s.size();
}

// Returns at least one part, even for empty text, so callers may use parts[0] unchecked.
// Neighbouring separators give empty parts: "a;;b" becomes "a", "" and "b".
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t pos = s.find(sep, start);
    // With no separator left, npos serves as the length and takes the rest of the string.
    parts.push_back(s.substr(start, pos == std::string_view::npos ? pos : pos - start));
    if (pos == std::string_view::npos) break;
    start = pos + 1;
  }
  return parts;
}

// Looks v up by exact, case-sensitive match and leaves out alone when nothing matches.
// type_identity_t keeps the list out of template deduction, so E comes from out alone and the
// callers' braced pairs of literals convert to string_view pairs.
template <class E>
bool Pick(std::string_view v,
          std::type_identity_t<std::initializer_list<std::pair<std::string_view, E>>> names,
          E& out) {
  for (const auto& [name, value] : names) {
    if (v == name) {
      out = value;
      return true;
    }
  }
  return false;
}

// The number is stored in out before its range is checked, so a refused value such as vram_kb=32
// still lands there. Callers therefore pass a local or a field of the working copy, which is
// dropped on failure.
bool InRange(std::string_view v, uint32_t lo, uint32_t hi, uint32_t& out) {
  return ParseUnsigned(v, out) && out >= lo && out <= hi;
}

// Both halves are plain decimal numbers: "6.22" gives 6 and 22, "7.03" gives 7 and 3, and "5"
// alone gives 5 and 0. The outputs are written only once both halves have passed.
bool ParseVersion(std::string_view v, uint8_t& major, uint8_t& minor) {
  auto parts = Split(v, '.');
  uint32_t a = 0, b = 0;
  if (parts.size() > 2 || !InRange(parts[0], 1, 99, a)) return false;
  if (parts.size() == 2 && !InRange(parts[1], 0, 99, b)) return false;
  major = static_cast<uint8_t>(a);
  minor = static_cast<uint8_t>(b);
  return true;
}

// A card sits at one of the bases 210h-280h and uses a line and channels its jumpers or
// its set-up offer: IRQ 2, 3, 5, 7 or 10 (9 is the AT's name for line 2), 8-bit DMA 0, 1
// or 3, the 16's 16-bit DMA 5, 6 or 7.
bool ParseSound(std::string_view v, SoundCardProfile& card) {
  // Only the type changes here; port, IRQ and DMA keep their earlier values.
  if (v == "none") {
    card.type = SoundCardType::kNone;
    return true;
  }
  auto parts = Split(v, ':');
  SoundCardType type{};
  if (!Pick(parts[0],
            {std::pair{"sb", SoundCardType::kSb},
             {"sbpro", SoundCardType::kSbPro},
             {"sb16", SoundCardType::kSb16}},
            type)) {
    return false;
  }
  // The sb16 form has a fifth field for the 16-bit DMA channel, and the other cards must not give
  // one. Thus "sb16:220:5:1:5" has five parts and "sb:220:5:1" has four.
  size_t want = type == SoundCardType::kSb16 ? 5 : 4;
  uint32_t port = 0, irq = 0, dma = 0, hdma = 5;
  const auto one_of = [](uint32_t x, std::initializer_list<uint32_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), x) != allowed.end();
  };
  // The part count is tested first, so that the indexing after it stays within the vector. The
  // port is read as hexadecimal and must be a multiple of 10h: 220 passes as 220h, while 225 is
  // refused.
  if (parts.size() != want || !ParseUnsigned(parts[1], port, 16) || port < 0x210 || port > 0x280 ||
      port % 0x10 != 0 || !ParseUnsigned(parts[2], irq) || !one_of(irq, {2, 3, 5, 7, 9, 10}) ||
      !ParseUnsigned(parts[3], dma) || !one_of(dma, {0, 1, 3})) {
    return false;
  }
  if (type == SoundCardType::kSb16 && !InRange(parts[4], 5, 7, hdma)) return false;
  card = {type, static_cast<uint16_t>(port), static_cast<uint8_t>(irq), static_cast<uint8_t>(dma),
          static_cast<uint8_t>(hdma)};
  return true;
}

// An empty value or "none" gives an empty list, otherwise one to four hexadecimal ports in the
// order written, so "378,278" becomes 378h, 278h. A trailing comma leaves an empty part, which
// fails the number check and refuses the whole value.
bool ParseLpt(std::string_view v, std::vector<uint16_t>& ports) {
  std::vector<uint16_t> out;
  if (v != "none" && !v.empty()) {
    for (std::string_view p : Split(v, ',')) {
      uint32_t port = 0;
      if (!ParseUnsigned(Trim(p), port, 16) || port == 0 || port > 0xFFFF) return false;
      out.push_back(static_cast<uint16_t>(port));
    }
    if (out.size() > 4) return false;
  }
  ports = out;
  return true;
}

// One key of the setting: apply checks a value and stores it in the profile, returning false to
// refuse it, and expected completes the error message.
struct KeyRule {
  const char* expected;
  std::function<bool(std::string_view, MachineProfile&)> apply;
};

const std::map<std::string_view, KeyRule>& Rules() {
  static const std::map<std::string_view, KeyRule> rules = {
      {"video",
       {"vga, mcga, ega, cga, mda or none",
        [](std::string_view v, MachineProfile& p) {
          return Pick(v,
                      {std::pair{"vga", VideoAdapter::kVga},
                       {"mcga", VideoAdapter::kMcga},
                       {"ega", VideoAdapter::kEga},
                       {"cga", VideoAdapter::kCga},
                       {"mda", VideoAdapter::kMda},
                       {"none", VideoAdapter::kNone}},
                      p.video);
        }}},
      {"chipset",
       {"none, vesa or a known SuperVGA chipset",
        [](std::string_view v, MachineProfile& p) {
          for (std::string_view name : KnownChipsets()) {
            if (v == name) {
              p.chipset = std::string(v);
              return true;
            }
          }
          return false;
        }}},
      {"vram_kb",
       {"video memory in KB, 64 to 4096",
        [](std::string_view v, MachineProfile& p) { return InRange(v, 64, 4096, p.vram_kb); }}},
      {"rows",
       {"25, 28, 43 or 50",
        [](std::string_view v, MachineProfile& p) {
          uint32_t r = 0;
          if (!ParseUnsigned(v, r) || (r != 25 && r != 28 && r != 43 && r != 50)) return false;
          p.rows = static_cast<int>(r);
          return true;
        }}},
      {"mouse",
       {"yes or no",
        [](std::string_view v, MachineProfile& p) {
          return Pick(v, {std::pair{"yes", true}, {"no", false}}, p.mouse);
        }}},
      {"cpu",
       {"8086, 286, 386 or 486",
        [](std::string_view v, MachineProfile& p) {
          return Pick(v,
                      {std::pair{"8086", CpuType::k8086},
                       {"286", CpuType::k286},
                       {"386", CpuType::k386},
                       {"486", CpuType::k486}},
                      p.cpu);
        }}},
      {"mhz",
       {"a clock rate in MHz, 1 to 1000",
        [](std::string_view v, MachineProfile& p) { return InRange(v, 1, 1000, p.mhz); }}},
      {"fpu",
       {"none, 8087, 287 or 387",
        [](std::string_view v, MachineProfile& p) {
          return Pick(v,
                      {std::pair{"none", FpuType::kNone},
                       {"8087", FpuType::k8087},
                       {"287", FpuType::k287},
                       {"387", FpuType::k387}},
                      p.fpu);
        }}},
      {"dos",
       {"a DOS version such as 6.22",
        [](std::string_view v, MachineProfile& p) {
          return ParseVersion(v, p.dos_major, p.dos_minor);
        }}},
      {"conv_kb",
       {"conventional memory in KB, 64 to 640",
        [](std::string_view v, MachineProfile& p) { return InRange(v, 64, 640, p.conv_kb); }}},
      {"ems_kb",
       {"expanded memory in KB, 0 to 32768",
        [](std::string_view v, MachineProfile& p) { return InRange(v, 0, 32768, p.ems_kb); }}},
      {"xms_kb",
       {"extended memory in KB, 0 to 65535",
        [](std::string_view v, MachineProfile& p) { return InRange(v, 0, 65535, p.xms_kb); }}},
      {"qemm",
       {"no or a version such as 7.03",
        [](std::string_view v, MachineProfile& p) {
          if (v == "no") {
            p.qemm = false;
            return true;
          }
          // The flag doubles as the result: a valid version switches it on, and a bad one returns
          // false and fails the whole parse.
          p.qemm = ParseVersion(v, p.qemm_major, p.qemm_minor);
          return p.qemm;
        }}},
      {"floppies",
       {"diskette drives, 0 to 4",
        [](std::string_view v, MachineProfile& p) {
          uint32_t n = 0;
          if (!InRange(v, 0, 4, n)) return false;
          p.floppies = static_cast<int>(n);
          return true;
        }}},
      {"sound",
       {"none, sb:PORT:IRQ:DMA, sbpro:PORT:IRQ:DMA or sb16:PORT:IRQ:DMA:HDMA with PORT 210-280 "
        "(hex), IRQ 2, 3, 5, 7, 9 or 10, DMA 0, 1 or 3, HDMA 5, 6 or 7",
        [](std::string_view v, MachineProfile& p) { return ParseSound(v, p.sound); }}},
      {"lpt",
       {"parallel-port DAC ports in hexadecimal, for example 378,278",
        [](std::string_view v, MachineProfile& p) { return ParseLpt(v, p.lpt); }}},
  };
  return rules;
}

// The text rows the adapter's BIOS can set up: 25 on every adapter; an EGA's 350 lines
// give 43 with the 8x8 font; a VGA's 400 give 28 with the 8x14 font and 50 with the 8x8,
// its 350-line mode 43.
bool RowsFit(const MachineProfile& p) {
  switch (p.video) {
    case VideoAdapter::kVga:
      // The "rows" rule has already limited the setting to 25, 28, 43 or 50, and a VGA can show
      // all four.
      return true;
    case VideoAdapter::kEga:
      return p.rows == 25 || p.rows == 43;
    default:
      return p.rows == 25;
  }
}

}  // namespace

bool ParseMachineProfile(std::string_view text, MachineProfile& profile, std::string& error) {
  // Work on a copy, so that an error in a later pair leaves the caller's profile as it was. Pairs
  // apply from left to right, and a repeated key takes its last value.
  MachineProfile p = profile;
  for (std::string_view item : Split(text, ';')) {
    item = Trim(item);
    // Blank items are skipped, which allows a trailing ';' and an empty setting.
    if (item.empty()) continue;
    size_t eq = item.find('=');
    std::string_view key = Trim(item.substr(0, eq));
    if (eq == std::string_view::npos) {
      error = "'" + std::string(item) + "' is not a key=value pair";
      return false;
    }
    std::string_view value = Trim(item.substr(eq + 1));
    auto rule = Rules().find(key);
    if (rule == Rules().end()) {
      error = "unknown key '" + std::string(key) + "'";
      return false;
    }
    if (!rule->second.apply(value, p)) {
      error = std::string(key) + "=" + std::string(value) + " is not understood; expected " +
              rule->second.expected;
      return false;
    }
  }
  // Checked after the loop because the pairs may come in either order: in "rows=43;video=ega" the
  // adapter is still the old one when rows is read.
  if (!RowsFit(p)) {
    error = "rows=" + std::to_string(p.rows) +
            " is more than the video adapter shows; expected rows=25, or 43 with video=ega, "
            "or 28, 43 or 50 with video=vga";
    return false;
  }
  profile = p;
  return true;
}

}  // namespace platform
