/*
 * Makes the machine's VGA answer like a named SVGA chipset through three channels: bytes in the
 * video ROM, extended registers and int 10h calls. Each chipset is one row of a table built on
 * first use. The constructor finds the row by name, writes its ROM bytes and makes a live copy of
 * its registers; the indexed, port and int 10h handlers then work from the row and that copy. Live
 * registers point back into the table, so it must stay unchanged once built. Memory size enters a
 * register once, at construction, but a BIOS answer at each call.
 */
#include "platform/video/svga_chipsets.h"

#include <algorithm>
#include <optional>

#include "platform/machine/regs.h"

namespace platform {

using namespace std::literals;

namespace {

// How an extended register answers. Plain registers keep what is written into their
// writable bits.
enum class Behaviour : uint8_t {
  kPlain,
  kReadXor,        // reads the stored value XOR param (Trident's inverted bit 1 of SR 0Eh)
  kReadOr,         // reads the stored value OR param (Ahead B's revision bit)
  kOneAfterParam,  // reads 1 when the last write was param, else 0 (Cirrus's SR 06h lock)
  kConstant,       // reads param, ignores writes (Trident's version register)
  kNeedsUnlock,    // writable only while register unlock_index of the bank holds param
};

// A row that gives only bank and index is a fully writable register starting at 0. What param
// means depends on behaviour, and unlock_index names a register in the same bank.
struct RegisterRow {
  VgaBank bank;
  uint8_t index;
  uint8_t value = 0;
  uint8_t writable = 0xFF;
  Behaviour behaviour = Behaviour::kPlain;
  uint8_t param = 0;
  uint8_t unlock_index = 0;
};

// One answer of the chipset's video BIOS: when AX (and BX, if given) match, the named
// registers are set; -1 leaves a register as it was.
struct Int10Row {
  uint16_t ax;
  int bx_in = -1;
  int ax_out = -1, al = -1, bl = -1, bh = -1, ch = -1, bx = -1, dx = -1, bp = -1;
  bool bx_is_mode = false;  // BX := the current video mode (the VESA state call)
};

// The offset counts from the start of the ROM at C0000h. The bytes are only a view, so they must
// come from storage that outlives the table, such as string literals.
struct RomRow {
  uint16_t offset;
  std::string_view bytes;
};

// Where the row says how much video memory there is: a field of an extended register or
// of a BIOS answer, shifted left by `shift`, holding codes.at(memory code) — the largest
// listed memory code not above the machine's.
enum class MemoryPlace : uint8_t { kNone, kRegister, kAnswerBh, kAnswerCh };

struct MemoryField {
  MemoryPlace place = MemoryPlace::kNone;
  VgaBank bank = VgaBank::kCrtc;
  uint8_t index = 0;
  uint8_t shift = 0;
  std::vector<std::pair<int, uint8_t>> codes;  // memory code -> field value, ascending
};

}  // namespace

// Any list may be empty: without int10 rows no BIOS call is answered, and without a memory place
// no size is reported.
struct ChipsetRow {
  std::string_view name;
  std::vector<Int10Row> int10;
  std::vector<RomRow> rom;
  std::vector<RegisterRow> registers;
  MemoryField memory;
};

namespace {

using B = VgaBank;
using Bh = Behaviour;

MemoryField ChipsMemory() {
  return {MemoryPlace::kAnswerBh, B::kCrtc, 0, 0, {{4, 1}, {6, 2}}};
}
MemoryField Video7Memory() {
  return {MemoryPlace::kAnswerBh, B::kCrtc, 0, 0, {{4, 2}, {6, 4}}};
}
// The field is the top two bits: 512 KB is memory code 4, giving 2 << 6 = 80h, and 1 MB is code 6,
// giving 3 << 6 = C0h.
MemoryField ParadiseMemory() {
  return {MemoryPlace::kRegister, B::kGraphics, 0x0B, 6, {{4, 2}, {6, 3}}};
}
MemoryField TridentNewMemory() {
  return {MemoryPlace::kRegister, B::kCrtc, 0x1F, 0, {{3, 0}, {4, 1}, {5, 2}, {6, 3}}};
}
MemoryField TridentOldMemory() {
  return {MemoryPlace::kRegister, B::kCrtc, 0x1F, 0, {{4, 2}}};
}
MemoryField EverexMemory() {
  return {MemoryPlace::kAnswerCh, B::kCrtc, 0, 6, {{4, 1}, {6, 2}, {7, 3}}};
}

// The model goes into the high nibble of BL, so model 3 answers 30h. BH must be 0 rather than -1,
// because Int10 merges the memory size only into a BH that the row sets.
Int10Row Chips(uint8_t model) {
  return {.ax = 0x5F00, .al = 0x5F, .bl = static_cast<uint8_t>(model << 4), .bh = 0};
}
std::vector<Int10Row> Video7(uint8_t model) {
  return {{.ax = 0x6F00, .bx = 0x5637}, {.ax = 0x6F07, .bl = model, .bh = 0x80}};
}
std::vector<RomRow> Genoa(std::string_view model) {
  // The word at 37h points at the chip's signature: 77h, the model, then the word 6699h.
  return {{0x37, "\x80\x00"sv}, {0x80, model}};
}
// DX carries the model shifted up one digit, so 678h answers 6780h. CH is 0 so that the memory
// bits have a value to merge into.
Int10Row Everex(uint16_t model) {
  return {.ax = 0x7000, .al = 0x70, .ch = 0, .dx = static_cast<uint16_t>(model << 4)};
}
std::vector<RegisterRow> Trident(uint8_t version) {
  return {{B::kSequencer, 0x0B, 0, 0, Bh::kConstant, version},
          {B::kSequencer, 0x0E, 0, 0xFF, Bh::kReadXor, 0x02},
          {B::kCrtc, 0x1F, 0, 0xFF}};
}
std::vector<RegisterRow> Paradise(int level) {
  // PVGA1A has the unlock and scratch registers; each Western Digital step adds one more.
  std::vector<RegisterRow> r = {{B::kGraphics, 0x0F}, {B::kCrtc, 0x29}, {B::kGraphics, 0x0B}};
  if (level >= 1) r.push_back({B::kCrtc, 0x2B});
  // Only bit 6 is stored, so a write of FFh reads back as 40h.
  if (level >= 2) r.push_back({B::kSequencer, 0x12, 0, 0x40});
  if (level >= 3) r.push_back({B::kSequencer, 0x10, 0, 0x04});
  return r;
}
// CRTC 1Fh shows the id and ignores writes. Writing that same id to SR 06h makes it read 1, and
// any other value makes it read 0.
std::vector<RegisterRow> Cirrus(uint8_t id) {
  return {{B::kCrtc, 0x1F, id, 0x00}, {B::kSequencer, 0x06, 0, 0xFF, Bh::kOneAfterParam, id}};
}
constexpr std::string_view kAtiSignature = "761295520"sv;
std::vector<RegisterRow> Ati() {
  // Extended register BBh: bit 5 = 512 KB, bits 3-0 = the monitor (3: analog colour).
  return {{B::kAti, 0xBB, 0x03, 0xFF}};
}
// Memory code 4 or more sets bit 5: 20h joins the starting 03h to give 23h, which keeps the
// monitor bits.
MemoryField AtiMemory() {
  return {MemoryPlace::kRegister, B::kAti, 0xBB, 5, {{4, 1}}};
}

// The lambda runs once, on the first call. Names must be unique, since the constructor keeps the
// last row that matches, and the order here is the order ChipsetNames returns.
const std::vector<ChipsetRow>& Rows() {
  static const std::vector<ChipsetRow> rows = [] {
    std::vector<ChipsetRow> r;
    r.push_back({"none", {}, {}, {}, {}});
    r.push_back({"vesa", {{.ax = 0x4F03, .ax_out = 0x004F, .bx_is_mode = true}}, {}, {}, {}});
    // Spelling out std::pair on the first entry gives the list its element type, which the bare
    // braces after it cannot supply.
    for (auto [name, model] : {std::pair{"chips"sv, 7},
                               {"chips-82c451"sv, 0},
                               {"chips-82c452"sv, 1},
                               {"chips-82c455"sv, 2},
                               {"chips-82c453"sv, 3},
                               {"chips-82c456"sv, 5}}) {
      r.push_back({name, {Chips(static_cast<uint8_t>(model))}, {}, {}, ChipsMemory()});
    }
    for (auto [name, level] :
         {std::pair{"paradise"sv, 0}, {"wd90c00"sv, 1}, {"wd90c10"sv, 2}, {"wd90c11"sv, 3}}) {
      r.push_back({name, {}, {{0x7D, "VGA="sv}}, Paradise(level), ParadiseMemory()});
    }
    for (auto [name, model] : {std::pair{"video7"sv, 0x41},
                               {"video7-vega"sv, 0x80},
                               {"video7-fastwrite"sv, 0x70},
                               {"video7-v5"sv, 0x50},
                               {"video7-1024i"sv, 0x41},
                               {"video7-other"sv, 0x30}}) {
      r.push_back({name, Video7(static_cast<uint8_t>(model)), {}, {}, Video7Memory()});
    }
    for (auto [name, model] : {std::pair{"genoa"sv, "\x77\x22\x99\x66"sv},
                               {"genoa-300"sv, "\x77\x00\x99\x66"sv},
                               {"genoa-500"sv, "\x77\x11\x99\x66"sv},
                               {"genoa-6100"sv, "\x77\x22\x99\x66"sv},
                               {"genoa-5200"sv, "\x77\x33\x99\x66"sv},
                               {"genoa-5400"sv, "\x77\x55\x99\x66"sv},
                               {"genoa-other"sv, "\x77\x44\x99\x66"sv}}) {
      r.push_back({name, {}, Genoa(model), {}, {}});
    }
    // The select register at port 3CDh keeps six bits here, so FFh reads back as 3Fh; the et4000
    // row keeps all eight.
    r.push_back({"et3000", {}, {}, {{B::kSegmentSelect, 0, 0, 0x3F}}, {}});
    r.push_back({"et4000",
                 {},
                 {},
                 {{B::kSegmentSelect, 0, 0, 0xFF}, {B::kCrtc, 0x33, 0, 0x0F}, {B::kCrtc, 0x37}},
                 {MemoryPlace::kRegister, B::kCrtc, 0x37, 0, {{3, 0x03}, {4, 0x0A}, {6, 0x0B}}}});
    r.push_back({"everex", {Everex(0x673)}, {}, {}, EverexMemory()});
    // An Everex board built on a Trident chip: its BIOS answers, but the Everex probe
    // leaves it to the Trident probe.
    r.push_back({"everex-678", {Everex(0x678)}, {}, Trident(3), TridentNewMemory()});
    for (auto [name, version] : {std::pair{"trident"sv, 3},
                                 {"trident-8800br"sv, 1},
                                 {"trident-8800cs"sv, 2},
                                 {"trident-8900"sv, 3}}) {
      r.push_back({name,
                   {},
                   {},
                   Trident(static_cast<uint8_t>(version)),
                   version >= 3 ? TridentNewMemory() : TridentOldMemory()});
    }
    r.push_back(
        {"trident-zymos", {}, {{0x100, "Zymos Poach 51"sv}}, Trident(3), TridentNewMemory()});
    r.push_back({"ati",
                 {{.ax = 0x1255, .bx_in = 0x5506, .bp = 0}},
                 {{0x31, kAtiSignature}, {0x40, "31"sv}},
                 Ati(),
                 AtiMemory()});
    r.push_back({"ati-v1", {}, {{0x31, kAtiSignature}, {0x40, "31"sv}}, Ati(), AtiMemory()});
    // With no extended registers, this row also leaves ports 1CEh and 1CFh unattached.
    r.push_back({"ati-ega", {}, {{0x31, kAtiSignature}, {0x40, "32"sv}}, {}, {}});
    r.push_back(
        {"oak", {}, {}, {{B::kOak, 0x0D}}, {MemoryPlace::kRegister, B::kOak, 0x0D, 7, {{4, 1}}}});
    r.push_back({"oak-067",
                 {},
                 {},
                 {{B::kOak, 0x0D}, {B::kOak, 0x11}},
                 {MemoryPlace::kRegister, B::kOak, 0x0D, 7, {{4, 1}}}});
    for (auto [name, id] : {std::pair{"cirrus"sv, 0xA8},
                            {"cirrus-510"sv, 0xEC},
                            {"cirrus-610"sv, 0xCA},
                            {"cirrus-v7"sv, 0xEA}}) {
      r.push_back({name, {}, {}, Cirrus(static_cast<uint8_t>(id)), {}});
    }
    r.push_back({"ahead", {}, {}, {{B::kGraphics, 0x0F, 0, 0xFF, Bh::kReadOr, 0x01}}, {}});
    // This row reads back exactly what was written, while the other two always show bit 0 set.
    r.push_back({"ahead-a", {}, {}, {{B::kGraphics, 0x0F}}, {}});
    r.push_back({"ahead-b", {}, {}, {{B::kGraphics, 0x0F, 0, 0xFF, Bh::kReadOr, 0x01}}, {}});
    r.push_back({"yamaha", {}, {}, {{B::kCrtc, 0x7C, 0, 0x7C}}, {}});
    // SR 10h takes writes only while SR 05h holds 01h. SR 05h starts at 0, so the register starts
    // locked.
    r.push_back(
        {"ncr",
         {},
         {},
         {{B::kSequencer, 0x05}, {B::kSequencer, 0x10, 0, 0xFF, Bh::kNeedsUnlock, 0x01, 0x05}},
         {}});
    return r;
  }();
  return rows;
}

// Codes must ascend because the last entry that is not above the machine's code wins. With {4, 1},
// {6, 2}, code 5 gives 1, and code 3 matches nothing and gives 0.
uint8_t FieldValue(const MemoryField& field, int code) {
  uint8_t value = 0;
  for (auto [at_least, v] : field.codes) {
    if (code >= at_least) value = v;
  }
  return static_cast<uint8_t>(value << field.shift);
}

}  // namespace

// The live state of one register: the row holds its fixed rules, the value what was last stored,
// before any read behaviour is applied.
struct SvgaChipset::Register {
  const RegisterRow* row;
  uint8_t value;
};

// Defined here because destroying registers_ needs the complete Register type.
SvgaChipset::~SvgaChipset() = default;

// Rounds down to the nearest listed size: 512 KB gives 4 and 300 KB gives 3. Less than 64 KB gives
// 0, and more than 2048 KB stays at 7.
int VideoMemoryCodeOf(uint32_t vram_kb) {
  static constexpr uint32_t kKb[] = {64, 128, 192, 256, 512, 768, 1024, 2048};
  int code = 0;
  for (int i = 0; i < 8; ++i) {
    if (vram_kb >= kKb[i]) code = i;
  }
  return code;
}

std::vector<std::string_view> ChipsetNames() {
  std::vector<std::string_view> names;
  for (const ChipsetRow& row : Rows()) names.push_back(row.name);
  return names;
}

SvgaChipset::SvgaChipset(Machine& machine, std::string_view name)
    : machine_(machine), memory_code_(VideoMemoryCodeOf(machine.profile().vram_kb)) {
  for (const ChipsetRow& row : Rows()) {
    if (row.name == name) row_ = &row;
  }
  // Every VGA's ROM starts with the option-ROM signature and its size in 512-byte units.
  Memory& mem = machine.memory();
  constexpr uint32_t kRom = 0xC0000;
  mem.Write8(kRom, 0x55);
  mem.Write8(kRom + 1, 0xAA);
  // 40h units of 512 bytes make a 32 KB ROM.
  mem.Write8(kRom + 2, 0x40);
  // An unknown name ends here with the ROM header written but no registers, so the indexed
  // handlers and Int10 all return false.
  if (!row_) return;
  for (const RomRow& rom : row_->rom) {
    for (size_t i = 0; i < rom.bytes.size(); ++i) {
      mem.Write8(kRom + rom.offset + static_cast<uint32_t>(i), static_cast<uint8_t>(rom.bytes[i]));
    }
  }
  for (const RegisterRow& r : row_->registers) registers_.push_back({&r, r.value});
  const MemoryField& field = row_->memory;
  if (field.place == MemoryPlace::kRegister) {
    if (Register* reg = Find(field.bank, field.index)) {
      // The size is merged in with OR to keep the row's starting bits. It is only a starting
      // value: a program that writes the register's writable bits replaces it.
      reg->value = static_cast<uint8_t>(reg->value | FieldValue(field, memory_code_));
    }
  }
  if (Find(VgaBank::kAti, 0xBB)) {
    // The handlers capture this, so the object must stay at the same address while the ports are
    // attached.
    ati_ports_ = machine.ports().Attach(
        0x1CE, 0x1CF,
        {.read8 =
             [this](uint16_t port) {
               // ReadPort leaves v alone when the selected index has no register, so such a read
               // returns FFh.
               uint8_t v = 0xFF;
               ReadPort(port, v);
               return v;
             },
         .write8 = [this](uint16_t port, uint8_t v) { WritePort(port, v); }});
  }
}

// The pointer goes into registers_, which is filled in the constructor and must not grow while a
// pointer is in use.
SvgaChipset::Register* SvgaChipset::Find(VgaBank bank, uint8_t index) {
  for (Register& r : registers_) {
    if (r.row->bank == bank && r.row->index == index) return &r;
  }
  return nullptr;
}

// Compares the lock's stored value, not what a read of it would show. A row that names a lock
// register it does not have stays locked for good.
bool SvgaChipset::Unlocked(const Register& reg) {
  const Register* lock = Find(reg.row->bank, reg.row->unlock_index);
  return lock && lock->value == reg.row->param;
}

// False means the chipset has no such register, and value is then left untouched.
bool SvgaChipset::ReadIndexed(VgaBank bank, uint8_t index, uint8_t& value) {
  Register* reg = Find(bank, index);
  if (!reg) return false;
  const uint8_t param = reg->row->param;
  switch (reg->row->behaviour) {
    case Behaviour::kReadXor:
      value = static_cast<uint8_t>(reg->value ^ param);
      break;
    case Behaviour::kReadOr:
      value = static_cast<uint8_t>(reg->value | param);
      break;
    case Behaviour::kOneAfterParam:
      value = reg->value == param ? 1 : 0;
      break;
    case Behaviour::kConstant:
      value = param;
      break;
    case Behaviour::kPlain:
    case Behaviour::kNeedsUnlock:
      value = reg->value;
      break;
  }
  return true;
}

bool SvgaChipset::WriteIndexed(VgaBank bank, uint8_t index, uint8_t value) {
  Register* reg = Find(bank, index);
  if (!reg) return false;
  Behaviour behaviour = reg->row->behaviour;
  // A locked register still belongs to the chipset, so the write is dropped but reported as
  // handled.
  if (behaviour == Behaviour::kNeedsUnlock && !Unlocked(*reg)) return true;
  if (behaviour == Behaviour::kOneAfterParam) {
    reg->value = value;  // the last write decides what the lock register reads
    return true;
  }
  const uint8_t writable = reg->row->writable;
  // Bits outside the mask keep their old value: with mask 7Ch and 0 stored, writing FFh leaves
  // 7Ch. A mask of 0 makes the register read-only.
  reg->value = static_cast<uint8_t>((reg->value & ~writable) | (value & writable));
  return true;
}

// 3DEh and 1CEh select the index that 3DFh and 1CFh then use, so a program must write the index
// port first. 3CDh is a single register without an index.
bool SvgaChipset::ReadPort(uint16_t port, uint8_t& value) {
  switch (port) {
    case 0x3CD:
      return ReadIndexed(VgaBank::kSegmentSelect, 0, value);
    case 0x3DE:
      // Register 0Dh is in both Oak rows, so finding it tells whether the index port exists at
      // all.
      if (!Find(VgaBank::kOak, 0x0D)) return false;
      value = oak_index_;
      return true;
    case 0x3DF:
      return ReadIndexed(VgaBank::kOak, oak_index_, value);
    case 0x1CE:
      value = ati_index_;
      return true;
    case 0x1CF:
      return ReadIndexed(VgaBank::kAti, ati_index_, value);
    default:
      return false;
  }
}

bool SvgaChipset::WritePort(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3CD:
      return WriteIndexed(VgaBank::kSegmentSelect, 0, value);
    case 0x3DE:
      if (!Find(VgaBank::kOak, 0x0D)) return false;
      oak_index_ = value;
      return true;
    case 0x3DF:
      return WriteIndexed(VgaBank::kOak, oak_index_, value);
    case 0x1CE:
      ati_index_ = value;
      return true;
    case 0x1CF:
      return WriteIndexed(VgaBank::kAti, ati_index_, value);
    default:
      return false;
  }
}

bool SvgaChipset::Int10(Regs& regs) {
  if (!row_) return false;
  for (const Int10Row& a : row_->int10) {
    // The first matching row answers. If none matches, the registers are left untouched and the
    // result is false.
    if (regs.ax != a.ax || (a.bx_in >= 0 && regs.bx != a.bx_in)) continue;
    auto set_lo = [](uint16_t& r, int v) {
      if (v >= 0) r = static_cast<uint16_t>((r & 0xFF00) | v);
    };
    auto set_hi = [](uint16_t& r, int v) {
      if (v >= 0) r = static_cast<uint16_t>((r & 0x00FF) | (v << 8));
    };
    // Whole registers are set before their halves, so a half the row gives overrides that part.
    // With AL = 70h, a call with AX = 7000h returns 7070h.
    if (a.ax_out >= 0) regs.ax = static_cast<uint16_t>(a.ax_out);
    set_lo(regs.ax, a.al);
    if (a.bx >= 0) regs.bx = static_cast<uint16_t>(a.bx);
    // Linear 449h is 0040:0049, the BIOS mode byte; assigning all of BX also clears BH.
    if (a.bx_is_mode) regs.bx = machine_.memory().Read8(0x449);
    set_lo(regs.bx, a.bl);
    int bh = a.bh, ch = a.ch;
    const MemoryField& field = row_->memory;
    // For a Video7 row with BH = 80h, 512 KB adds 2 and the answer is 82h; 1 MB adds 4 and gives
    // 84h. Rows that leave BH at -1 report no size.
    if (field.place == MemoryPlace::kAnswerBh && bh >= 0) bh |= FieldValue(field, memory_code_);
    if (field.place == MemoryPlace::kAnswerCh && ch >= 0) ch |= FieldValue(field, memory_code_);
    set_hi(regs.bx, bh);
    set_hi(regs.cx, ch);
    if (a.dx >= 0) regs.dx = static_cast<uint16_t>(a.dx);
    if (a.bp >= 0) regs.bp = static_cast<uint16_t>(a.bp);
    return true;
  }
  return false;
}

}  // namespace platform
