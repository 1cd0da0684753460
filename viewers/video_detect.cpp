/*
 * Works out the display adapter, monitors, chipset and memory size by asking the video BIOS,
 * reading its ROM and testing which card registers hold their bits. DetectVideo clears the text
 * results, lets Detect narrow the adapter class, and then sets the text mode again whichever way
 * Detect ended. Only a VGA reaches the chain of chipset probes, which share one Probe and stop
 * being called once one of them has filled in the chipset. Their order therefore decides the
 * answer for cards that would satisfy more than one.
 */
#include "viewers/video_detect.h"

#include <array>
#include <cstdio>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/console.h"

namespace viewers {

namespace {

using platform::Hi;
using platform::Lo;
using platform::Pc;
using platform::Regs;

constexpr uint32_t kRom = 0xC0000;
constexpr uint32_t kVideoMemory = 0xA0000;

// The register set that every probe shares, as the interrupt calls leave it.
struct Probe {
  // Int10 loads only AX; the other registers keep what the last call left, so a probe that depends
  // on one sets it first.
  Regs regs;
  uint16_t crtc = 0x3D4;
  VideoFacts& facts;

  void Int10(uint16_t ax) {
    regs.ax = ax;
    Pc().Int(0x10, regs);
  }
  uint8_t al() const { return Lo(regs.ax); }
  uint8_t bl() const { return Lo(regs.bx); }
  uint8_t bh() const { return Hi(regs.bx); }
};

// The index stays selected afterwards, so a caller may write the same register through port + 1
// alone.
uint8_t ReadIndexed(uint16_t port, uint8_t index) {
  Pc().Out8(port, index);
  return Pc().In8(static_cast<uint16_t>(port + 1));
}

void WriteIndexed(uint16_t port, uint8_t index, uint8_t value) {
  Pc().Out8(port, index);
  Pc().Out8(static_cast<uint16_t>(port + 1), value);
}

// Whether the bits of mask can be cleared and set, the old value put back after.
bool BitsWritable(uint16_t port, uint8_t mask) {
  const uint8_t old = Pc().In8(port);
  Pc().Out8(port, static_cast<uint8_t>(old & ~mask));
  const uint8_t a = Pc().In8(port) & mask;
  Pc().Out8(port, static_cast<uint8_t>(old | mask));
  const uint8_t b = Pc().In8(port) & mask;
  Pc().Out8(port, old);
  // Every masked bit must clear, but one that sets is enough: with mask 3Fh, reading back 0 and
  // then 01h passes.
  return a == 0 && b != 0;
}

bool IndexedBitsWritable(uint16_t port, uint8_t index, uint8_t mask) {
  Pc().Out8(port, index);
  return BitsWritable(static_cast<uint16_t>(port + 1), mask);
}

std::string RomString(uint16_t offset, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s.push_back(static_cast<char>(Pc().memory().Read8(kRom + offset + static_cast<uint32_t>(i))));
  }
  return s;
}

uint16_t RomWord(uint16_t offset) {
  return Pc().memory().Read16(kRom + offset);
}

// Adds its offset to each of the first 1024 bytes, checks the sums and puts the old bytes back.
// Sums wrap at 8 bits on both sides of the comparison: F0h at offset 300 becomes 1Ch.
bool VideoMemoryWorks() {
  platform::Memory& mem = Pc().memory();
  std::array<uint8_t, 1024> saved{};
  for (uint32_t i = 0; i < saved.size(); ++i) saved[i] = mem.Read8(kVideoMemory + i);
  for (uint32_t i = 0; i < saved.size(); ++i) {
    mem.Write8(kVideoMemory + i, static_cast<uint8_t>(mem.Read8(kVideoMemory + i) + i));
  }
  bool all = true;
  for (uint32_t i = 0; i < saved.size(); ++i) {
    if (mem.Read8(kVideoMemory + i) != static_cast<uint8_t>(saved[i] + i)) all = false;
  }
  for (uint32_t i = 0; i < saved.size(); ++i) mem.Write8(kVideoMemory + i, saved[i]);
  return all;
}

bool BankWorks(uint8_t bank) {
  const uint8_t old = Pc().In8(0x3CD);
  Pc().Out8(0x3CD, bank);
  const bool works = VideoMemoryWorks();
  Pc().Out8(0x3CD, old);
  return works;
}

// --- the probes, in the order they run ------------------------------------------------

void ProbeVesa(Probe& p) {
  // A BIOS with these extensions answers 4Fh in AL. The name VESA then keeps all later probes from
  // running.
  p.Int10(0x4F03);
  if (p.al() == 0x4F) p.facts.chipset = "VESA";
}

void ProbeChips(Probe& p) {
  p.Int10(0x5F00);
  if (p.al() != 0x5F) return;
  static constexpr const char* kModels[] = {"82c451", "82c452", "82c455",
                                            "82c453", nullptr,  "82c456"};
  // The model is the high half of BL: 32h gives 3, the 82c453. Model 4 and those above 5 have no
  // entry and leave the maker's name alone.
  const int model = p.bl() >> 4;
  p.facts.chipset = "Chips & Technologies";
  if (model < 6 && kModels[model]) p.facts.chipset += std::string(" ") + kModels[model];
  if (p.bh() == 1) p.facts.memory_code = 4;
  if (p.bh() == 2) p.facts.memory_code = 6;
}

void ProbeParadise(Probe& p) {
  if (RomString(0x7D, 4) != "VGA=") return;
  // Both registers are saved, then changed to open the extended registers tested below.
  // ReadIndexed has left each index selected, so only the data port is written.
  const uint8_t g = ReadIndexed(0x3CE, 0x0F);
  Pc().Out8(0x3CF, static_cast<uint8_t>((g & 0xE8) + 5));
  const uint8_t c = ReadIndexed(p.crtc, 0x29);
  Pc().Out8(static_cast<uint16_t>(p.crtc + 1), static_cast<uint8_t>((c & 0x60) + 0x85));
  // Each test asks for a register bit that the chip named in its branch does not hold, so the
  // order of the tests is what tells the four apart.
  if (!IndexedBitsWritable(p.crtc, 0x2B, 0xFF)) {
    p.facts.chipset = "Paradise PVGA1A";
  } else if (!IndexedBitsWritable(0x3C4, 0x12, 0x40)) {
    p.facts.chipset = "Western Digital WD90C00";
  } else if (!IndexedBitsWritable(0x3C4, 0x10, 0x04)) {
    p.facts.chipset = "Western Digital WD90C10";
  } else {
    p.facts.chipset = "Western Digital WD90C11";
  }
  const int memory = ReadIndexed(0x3CE, 0x0B) >> 6;
  if (memory == 2) p.facts.memory_code = 4;
  if (memory == 3) p.facts.memory_code = 6;
  // The saved values go back in reverse order, once the last extended register has been read.
  WriteIndexed(p.crtc, 0x29, c);
  WriteIndexed(0x3CE, 0x0F, g);
}

void ProbeVideo7(Probe& p) {
  p.Int10(0x6F00);
  // 5637h is "V7" in ASCII.
  if (p.regs.bx != 0x5637) return;
  p.Int10(0x6F07);
  // A revision outside these ranges leaves the chipset empty, so the chain goes on, though the
  // memory code below may still be set.
  const uint8_t bl = p.bl();
  if (bl >= 0x80) {
    p.facts.chipset = "Video7 VEGA VGA";
  } else if (bl >= 0x70) {
    p.facts.chipset = "Video7 FASTWRITE/VRAM";
  } else if (bl >= 0x50 && bl <= 0x5F) {
    p.facts.chipset = "Video7 Version 5";
  } else if (bl >= 0x41 && bl <= 0x4F) {
    p.facts.chipset = "Video7 1024i";
  }
  const int memory = p.bh() & 0x7F;
  if (memory == 2) p.facts.memory_code = 4;
  if (memory == 4) p.facts.memory_code = 6;
}

void ProbeGenoa(Probe& p) {
  // The word at 37h points to four bytes: 77h, the model, 99h, 66h. The last two read as 6699h
  // because words are little-endian. With model 11h the card is a Genoa 64/500 with 512k.
  const uint16_t at = RomWord(0x37);
  if (RomWord(static_cast<uint16_t>(at + 2)) != 0x6699 || RomString(at, 1) != "\x77") return;
  struct Model {
    uint8_t code;
    const char* name;
    bool half_megabyte;
  };
  static constexpr Model kModels[] = {{0x00, "Genoa 62/300", false},
                                      {0x11, "Genoa 64/500", true},
                                      {0x22, "Genoa 6100", false},
                                      {0x33, "Genoa 51/5200 (Tseng 3000)", false},
                                      {0x55, "Genoa 53/5400 (Tseng 3000)", true}};
  const uint8_t code = Pc().memory().Read8(kRom + static_cast<uint16_t>(at + 1));
  for (const Model& m : kModels) {
    if (m.code != code) continue;
    p.facts.chipset = m.name;
    if (m.half_megabyte) p.facts.memory_code = 4;
  }
}

void ProbeTseng(Probe& p) {
  if (!BitsWritable(0x3CD, 0x3F)) return;
  // Both chips pass the test of port 3CDh; CRTC register 33h holds its bits only on the ET4000.
  if (IndexedBitsWritable(p.crtc, 0x33, 0x0F)) {
    p.facts.chipset = "Tseng ET4000";
    switch (ReadIndexed(p.crtc, 0x37) & 0x0B) {
      case 0x03:
      case 0x09:
        p.facts.memory_code = 3;
        break;
      case 0x0A:
        p.facts.memory_code = 4;
        break;
      case 0x0B:
        p.facts.memory_code = 6;
        break;
      default:
        break;
    }
  } else {
    p.facts.chipset = "Tseng ET3000";
    // If memory in this bank fails the test, the 256k set by Detect stands.
    if (BankWorks(0x7F)) p.facts.memory_code = 4;
  }
}

void ProbeEverex(Probe& p) {
  p.regs.bx = 0;
  p.Int10(0x7000);
  if (p.al() != 0x70) return;
  // The upper three hex digits of DX are the board number: 6731h gives "Everex Ev673".
  const uint16_t v = static_cast<uint16_t>(p.regs.dx >> 4);
  // Returning with the chipset empty leaves these to ProbeTrident, the next in the chain.
  if (v == 0x678 || v == 0x236) return;  // boards built on a Trident chip
  char name[16];
  std::snprintf(name, sizeof name, "Everex Ev%03X", v & 0xFFF);
  p.facts.chipset = name;
  static constexpr uint8_t kMemory[] = {0, 4, 6, 7};
  // The top two bits of CH pick the size: 1 is 512k, 2 is 1M, 3 is 2M; 0 keeps 256k.
  const int memory = Hi(p.regs.cx) >> 6;
  if (memory > 0) p.facts.memory_code = kMemory[memory];
}

void ProbeTrident(Probe& p) {
  WriteIndexed(0x3C4, 0x0B, 0);
  const uint8_t version = Pc().In8(0x3C5);
  // A Trident inverts bit 1 of this register on writing, so a written 0 reads back with 2 in its
  // low half.
  const uint8_t e = ReadIndexed(0x3C4, 0x0E);
  Pc().Out8(0x3C5, 0);
  const uint8_t r = Pc().In8(0x3C5);
  Pc().Out8(0x3C5, e);
  if ((r & 0x0F) != 2) return;
  static constexpr const char* kNames[] = {"Trident VGA", "Trident 8800BR", "Trident 8800CS",
                                           "Trident 8900"};
  p.facts.chipset = kNames[version <= 3 ? version : 0];
  const std::string zymos = "Zymos Poach 51";
  // The two 255-byte stretches overlap by 25 bytes, more than the 14 of the name, so a name lying
  // across the end of the first is found whole in the second.
  if (RomString(0, 255).find(zymos) != std::string::npos ||
      RomString(0xE6, 255).find(zymos) != std::string::npos) {
    p.facts.chipset += " (Zymos Poach)";
  }
  const uint8_t memory = ReadIndexed(p.crtc, 0x1F);
  if (version >= 3) {
    // The low two bits count up from 256k: 0 gives code 3, and 3 gives code 6, which is 1M.
    p.facts.memory_code = static_cast<uint8_t>((memory & 3) + 3);
  } else if (memory & 2) {
    p.facts.memory_code = 4;
  }
}

void ProbeAti(Probe& p) {
  if (RomString(0x31, 9) != "761295520") return;
  const uint16_t kind = RomWord(0x40);
  if (kind == 0x3133) {  // "31"
    p.facts.chipset = "ATI VGA Wonder";
    const uint8_t r = ReadIndexed(0x1CE, 0xBB);
    if (r & 0x20) p.facts.memory_code = 4;
    static constexpr const char* kMonitors[] = {
        "EGA", "Analog Monochrome", "Monochrome", "Analog Color",
        "CGA", "Multisync",         "",           "IBM 8514/A"};
    const int monitor = r & 0x0F;
    // Replaces the monitor that Detect took from the display code; values from 8 up all count as
    // Multisync.
    p.facts.primary_monitor = monitor < 8 ? kMonitors[monitor] : "Multisync";
    p.regs.bx = 0x5506;
    // BP is preset so that a BIOS which leaves it alone can be recognised as revision 1.
    p.regs.bp = 0xFFFF;
    p.regs.si = 0;
    p.Int10(0x1255);
    p.facts.chipset += p.regs.bp == 0xFFFF ? " revision 1." : " revision 2.";
  } else if (kind == 0x3233) {  // "32"
    p.facts.chipset = "ATI EGA Wonder";
    // Takes back the "VGA" that Detect had already entered.
    p.facts.adapter = "EGA";
  }
}

void ProbeOak(Probe& p) {
  if (!IndexedBitsWritable(0x3DE, 0x0D, 0xFF)) return;
  p.facts.chipset = "OAK 037C";
  // The 067 passes the first test too, so its name overwrites the earlier one.
  if (IndexedBitsWritable(0x3DE, 0x11, 0xFF)) p.facts.chipset = "OAK-067";
  if (ReadIndexed(0x3DE, 0x0D) > 0x7F) p.facts.memory_code = 4;
}

void ProbeCirrus(Probe& p) {
  const uint8_t s = ReadIndexed(p.crtc, 0x0C);
  // The start address must be 0 here, because the chip mixes it into the identification read from
  // register 1Fh. It is put back at the end.
  Pc().Out8(static_cast<uint16_t>(p.crtc + 1), 0);
  const uint8_t id = ReadIndexed(p.crtc, 0x1F);
  // The identification with its halves swapped locks the extensions and the plain one unlocks
  // them: for ECh, writing CEh must read back 0 and writing ECh must read back 1.
  WriteIndexed(0x3C4, 0x06, static_cast<uint8_t>((id << 4) | (id >> 4)));
  if (Pc().In8(0x3C5) == 0) {
    Pc().Out8(0x3C5, id);
    if (Pc().In8(0x3C5) == 1) {
      switch (id) {
        case 0xEC:
          p.facts.chipset = "Cirrus 510/520";
          break;
        case 0xCA:
          p.facts.chipset = "Cirrus 610/620";
          break;
        case 0xEA:
          p.facts.chipset = "Cirrus Video 7 OEM";
          break;
        default:
          p.facts.chipset = "Cirrus";
          break;
      }
    }
  }
  WriteIndexed(p.crtc, 0x0C, s);
}

void ProbeAhead(Probe& p) {
  // A word written to an index port sends the low byte, 0Fh, as the index and the high byte, 20h,
  // to the data port.
  Pc().Out16(0x3CE, 0x200F);
  const uint8_t v = Pc().In8(0x3CF);
  if (v == 0x20) p.facts.chipset = "Ahead A";
  if (v == 0x21) p.facts.chipset = "Ahead B";
}

void ProbeYamaha(Probe& p) {
  if (IndexedBitsWritable(0x3D4, 0x7C, 0x7C)) p.facts.chipset = "Yamaha 6388";
}

void ProbeNcr(Probe& p) {
  if (!IndexedBitsWritable(0x3C4, 0x05, 0xFF)) return;
  // Register 05h acts as the lock: register 10h must refuse writes while it is 0 and take them
  // while it is 1.
  WriteIndexed(0x3C4, 0x05, 0x00);
  if (IndexedBitsWritable(0x3C4, 0x10, 0xFF)) return;
  WriteIndexed(0x3C4, 0x05, 0x01);
  if (IndexedBitsWritable(0x3C4, 0x10, 0xFF)) p.facts.chipset = "NCR 77C22E";
}

const char* MonitorOf(uint8_t display_code) {
  switch (display_code) {
    case 0x02:
    case 0x04:
    case 0x06:
    case 0x0A:
      return "TTL Color";
    case 0x01:
    case 0x05:
    case 0x07:
    case 0x0B:
      return "Monochrome";
    case 0x08:
    case 0x0C:
      return "Analog Color";
    default:
      return "";
  }
}

// Steps 2 to 9; returns early where the adapter class ends the detection.
void Detect(Probe& p) {
  p.regs.bx = 0xFF10;  // BH stays FFh where no EGA BIOS answers
  p.Int10(0x1200);
  if (p.bh() > 1) return;
  VideoFacts& f = p.facts;
  f.adapter = "EGA";
  p.crtc = (Pc().In8(0x3CC) & 1) ? 0x3D4 : 0x3B4;
  // BL counts 64k steps from 0 to 3, the same as the first four memory codes.
  f.memory_code = p.bl();
  p.Int10(0x1A00);
  // A BIOS without this call belongs to an EGA, so that class stands.
  if (p.al() != 0x1A) return;
  uint8_t active = p.bl(), alternate = p.bh();
  // Makes the EGA-or-better display the primary one when an older one is active. Active 01h with
  // alternate 08h becomes primary "Analog Color", secondary "Monochrome".
  if (active < 4 && alternate > 3) std::swap(active, alternate);
  f.adapter = "MCGA";
  f.primary_monitor = MonitorOf(active);
  if (alternate == 1) f.secondary_monitor = "Monochrome";
  if (alternate == 2) f.secondary_monitor = "CGA";
  // Codes 0Ah to 0Ch are the MCGA's own.
  if (active >= 0x0A && active <= 0x0C) return;
  f.adapter = "VGA";
  // The starting value for the probes, none of which writes a lower code.
  f.memory_code = 3;
  p.Int10(0x0013);
  using ProbeFn = void (*)(Probe&);
  // ProbeGenoa must precede ProbeTseng, or Genoa boards with a Tseng chip would be reported as
  // plain Tseng ones.
  static constexpr ProbeFn kProbes[] = {
      ProbeVesa,    ProbeChips, ProbeParadise, ProbeVideo7, ProbeGenoa, ProbeTseng,  ProbeEverex,
      ProbeTrident, ProbeAti,   ProbeOak,      ProbeCirrus, ProbeAhead, ProbeYamaha, ProbeNcr};
  for (ProbeFn probe : kProbes) {
    if (probe == ProbeVesa || f.chipset.empty()) probe(p);
  }
}

}  // namespace

void DetectVideo(VideoFacts& facts) {
  facts.adapter = "None";
  facts.primary_monitor.clear();
  facts.secondary_monitor.clear();
  facts.chipset.clear();
  const uint16_t text_mode = rtl::LastMode();  // as the console recorded it before mode 13h
  Probe probe{.facts = facts};
  Detect(probe);
  rtl::TextMode(text_mode);
}

}  // namespace viewers
