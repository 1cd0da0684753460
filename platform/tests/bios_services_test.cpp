// The BIOS services of the virtual PC as programs call them: video (modes, fonts and rows,
// cursor, display combination, the VGA status and attribute ports), keyboard (the buffer
// and its pointers through int 16h), the mouse driver, and the equipment, memory and
// clock services.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>

#include "platform/bios/bios_misc.h"
#include "platform/bios/bios_video.h"
#include "platform/bios/mouse_driver.h"
#include "platform/bios/rom_fonts.h"
#include "platform/input/input.h"
#include "platform/input/key_words.h"
#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/video/vga.h"

namespace platform {
namespace {

// Drives a virtual PC the way a program would, through interrupts, ports and guest memory, and
// compares registers, the BIOS data area and the rendered picture with expected values. A test
// that needs a machine builds its own from a settings string, so nothing carries over between
// cases, and the clock is virtual, so times can be checked in nanoseconds. The usual path is a
// software interrupt that takes a register set in and hands it back, then a look at the memory
// behind it. Scripted input is attached by pointer and must be detached before it goes out of
// scope. A settings string that fails to parse is recorded as a failure, but the machine is still
// built.
std::unique_ptr<Machine> MakeMachine(const std::string& settings = "") {
  MachineProfile profile;
  std::string error;
  EXPECT_TRUE(ParseMachineProfile(settings, profile, error)) << error;
  return std::make_unique<Machine>(profile, ClockMode::kVirtual);
}

// Returns the same register set the handler worked on, so a register the service leaves alone
// comes back with its preset; several tests rely on that to recognise an unsupported call. ES and
// BP cannot be passed here, so calls that take a pointer fill a Regs by hand.
Regs Call(Machine& m, uint8_t vector, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
          uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.Int(vector, r);
  return r;
}

// Takes an offset within the BIOS data area and reads memory directly, so the check does not
// depend on another BIOS service being right.
uint8_t Bda8(Machine& m, uint16_t off) {
  return m.memory().Read8(kBdaBase + off);
}
uint16_t Bda16(Machine& m, uint16_t off) {
  return m.memory().Read16(kBdaBase + off);
}

// Input that hands out a fixed list of events, each due at its time.
class ListInput : public InputSource {
 public:
  struct Timed {
    // Emulated time; entries must be in ascending order, because only the front of the queue is
    // looked at.
    int64_t at_ns;
    InputEvent event;
  };
  explicit ListInput(std::deque<Timed> events) : events_(std::move(events)) {}
  // Hands out at most one event per call. An event due exactly at now_ns is taken; a later one at
  // the front holds back everything behind it.
  bool Take(int64_t now_ns, InputEvent& event) override {
    if (events_.empty() || events_.front().at_ns > now_ns) return false;
    event = events_.front().event;
    events_.pop_front();
    return true;
  }
  // Gives the front event's time even if that is already past, and kNever once the list has run
  // dry.
  int64_t NextDueNs(int64_t) const override {
    return events_.empty() ? kNever : events_.front().at_ns;
  }
  // Stays false after the last event too, so an empty list does not read as the end of input.
  bool Exhausted() const override { return false; }
  // Returns at once: nothing can arrive from outside, as the events depend on emulated time alone.
  void WaitForInput(int64_t) override {}

 private:
  std::deque<Timed> events_;
};

// The word is laid out as int 16h returns it, scan code in the high byte and character in the low
// one: 1E61h is scan code 1Eh with 'a' (61h).
InputEvent KeyEvent(uint16_t word) {
  InputEvent e;
  e.kind = InputEvent::Kind::kKey;
  e.key_word = word;
  return e;
}

// Column and row are text cells counted from 1, not pixels; the mouse tests subtract 1 before
// multiplying by the 8-pixel cell.
InputEvent MouseEvent(InputEvent::Kind kind, int col, int row,
                      InputEvent::Button button = InputEvent::Button::kLeft) {
  InputEvent e;
  e.kind = kind;
  e.x = col;
  e.y = row;
  e.button = button;
  return e;
}

// --- keyboard ---------------------------------------------------------------------------

TEST(Int16, ReadsTheBufferInOrderAndMovesItsPointers) {
  auto m = MakeMachine();
  // The ring starts at offset 1Eh and each key takes one word, so three keys move the tail to 1Eh
  // + 3 * 2 = 24h while the head stays put.
  for (uint16_t w : {0x1E61, 0x3B00, 0x011B}) ASSERT_TRUE(m->PushKey(w));
  EXPECT_EQ(Bda16(*m, 0x1A), 0x1E);
  EXPECT_EQ(Bda16(*m, 0x1C), 0x24);

  Regs peek = Call(*m, 0x16, 0x0100);
  EXPECT_FALSE(peek.zero);
  EXPECT_EQ(peek.ax, 0x1E61);
  EXPECT_EQ(Bda16(*m, 0x1A), 0x1E);  // a peek leaves the key

  // Each read moves the head on by 2, from 1Eh to 24h over the three keys, well short of the
  // ring's end at 3Eh, so no wrap has to be reckoned with here.
  uint16_t head = 0x1E;
  for (uint16_t want : {0x1E61, 0x3B00, 0x011B}) {
    EXPECT_EQ(Call(*m, 0x16, 0x0000).ax, want);
    head += 2;
    EXPECT_EQ(Bda16(*m, 0x1A), head);
  }
  EXPECT_TRUE(Call(*m, 0x16, 0x0100).zero);
}

TEST(Int16, StoresThroughFunction05UntilFullAndWrapsAtTheEnd) {
  auto m = MakeMachine();
  for (int round = 0; round < 2; ++round) {
    // Function 05h takes the key word in CX and answers in AL, 0 for stored and 1 for full. Only
    // 15 of the 16 words can be used, because equal head and tail mean an empty buffer.
    for (uint16_t k = 1; k <= 15; ++k) EXPECT_EQ(Lo(Call(*m, 0x16, 0x0500, 0, k).ax), 0);
    EXPECT_EQ(Lo(Call(*m, 0x16, 0x0500, 0, 0x4444).ax), 1) << "sixteenth key: buffer full";
    for (uint16_t k = 1; k <= 15; ++k) EXPECT_EQ(Call(*m, 0x16, 0x0000).ax, k);
  }
  // Thirty keys through a 16-word ring: both pointers went round once and stay inside it.
  EXPECT_EQ(Bda16(*m, 0x1A), Bda16(*m, 0x1C));
  // Thirty keys advance each pointer 60 bytes round a 32-byte ring, a net 28, so both end at 1Eh +
  // 1Ch = 3Ah. The second round is the one that crosses the end: its first key goes in at 3Ch.
  EXPECT_GE(Bda16(*m, 0x1A), 0x1E);
  EXPECT_LT(Bda16(*m, 0x1A), 0x3E);
}

TEST(Int16, ClassicCallsSkip101KeyWordsThatEnhancedCallsReturn) {
  auto m = MakeMachine();
  for (uint16_t w : {0x8600 /* F12 */, 0x48E0 /* grey Up */, 0x1C00 /* Alt-Enter */, 0x2C7A}) {
    m->PushKey(w);
  }
  EXPECT_EQ(Call(*m, 0x16, 0x0000).ax, 0x4800);  // F12 thrown away, E0h reported as 00h
  EXPECT_EQ(Call(*m, 0x16, 0x0100).ax, 0x2C7A);  // the peek drops Alt-Enter too
  uint16_t word = 0;
  // The peek left 2C7Ah in the buffer; it is taken out here so that the enhanced calls below start
  // with their own keys.
  m->PopKey(word);

  for (uint16_t w : {0x8600, 0x48E0}) m->PushKey(w);
  // Functions 11h (peek) and 10h (read) return words unchanged: F12 is not skipped and the E0h of
  // the grey key survives.
  EXPECT_EQ(Call(*m, 0x16, 0x1100).ax, 0x8600);
  EXPECT_EQ(Call(*m, 0x16, 0x1000).ax, 0x8600);
  EXPECT_EQ(Call(*m, 0x16, 0x1000).ax, 0x48E0);
}

TEST(Int16, WaitingForAKeyLetsTimeRunUntilInputArrives) {
  auto m = MakeMachine();
  ListInput input({{250 * kNsPerMs, KeyEvent(0x1C0D)}});
  m->SetInput(&input);
  // The buffer is empty and the only key is due 250 ms ahead, so the call can return only if
  // waiting itself moves the emulated clock.
  EXPECT_EQ(Call(*m, 0x16, 0x0000).ax, 0x1C0D);
  EXPECT_GE(m->now_ns(), 250 * kNsPerMs);
  // The wait may overshoot the key's due time by one idle step, and a further millisecond is
  // allowed for the call's own work.
  EXPECT_LT(m->now_ns(), 250 * kNsPerMs + Machine::kIdleQuantumNs + kNsPerMs);
  // The input is declared after the machine and so is destroyed first; detaching it keeps the
  // machine from holding a pointer to a dead object.
  m->SetInput(nullptr);
}

TEST(Int16, ShiftFlagsComeFromTheDataArea) {
  auto m = MakeMachine();
  // Written straight into the shift-state byte, with no key event, so the answer can only have
  // come from memory.
  m->memory().Write8(kBdaBase + 0x17, 0x0A);
  EXPECT_EQ(Lo(Call(*m, 0x16, 0x0200).ax), 0x0A);
}

// --- key words --------------------------------------------------------------------------

TEST(KeyWords, NamedKeysWithModifiers) {
  // Keys without a character have 0 in the low byte. Function keys run in blocks of ten scan
  // codes: F1 is 3Bh plain, 54h with Shift and 68h with Alt, so Alt-F5 is 68h + 4 = 6Ch, the value
  // expected with Ctrl held as well.
  struct Row {
    Key key;
    Modifiers mods;
    uint16_t word;
  } rows[] = {
      {Key::kEnter, {}, 0x1C0D},
      {Key::kEsc, {}, 0x011B},
      {Key::kTab, {}, 0x0F09},
      {Key::kTab, {.shift = true}, 0x0F00},
      {Key::kBackspace, {}, 0x0E08},
      {Key::kBackspace, {.ctrl = true}, 0x0E7F},
      {Key::kHome, {}, 0x4700},
      {Key::kHome, {.ctrl = true}, 0x7700},
      {Key::kEnd, {.ctrl = true}, 0x7500},
      {Key::kLeft, {.ctrl = true}, 0x7300},
      {Key::kRight, {.ctrl = true}, 0x7400},
      {Key::kUp, {.ctrl = true}, 0x8D00},
      {Key::kPgUp, {.ctrl = true}, 0x8400},
      {Key::kDel, {.alt = true}, 0xA300},
      {Key::kUp, {.shift = true}, 0x4800},
      {Key::kF1, {}, 0x3B00},
      {Key::kF10, {}, 0x4400},
      {Key::kF1, {.shift = true}, 0x5400},
      {Key::kF10, {.ctrl = true}, 0x6700},
      {Key::kF1, {.alt = true}, 0x6800},
      {Key::kF11, {}, 0x8500},
      {Key::kF12, {.alt = true}, 0x8C00},
      {Key::kF5, {.ctrl = true, .alt = true}, 0x6C00},  // Alt wins over Ctrl
  };
  for (const Row& r : rows) {
    uint16_t word = 0;
    ASSERT_TRUE(KeyWordFor(r.key, r.mods, word)) << KeyName(r.key);
    EXPECT_EQ(word, r.word) << KeyName(r.key) << " s" << r.mods.shift << " c" << r.mods.ctrl << " a"
                            << r.mods.alt;
  }
}

TEST(KeyWords, TypedCharactersAndLetterCombinations) {
  // ok is false for combinations that have no key word, and word is then not compared. A character
  // found on no key, such as 82h, gets scan code 0, and with Alt it gets no word at all. Ctrl with
  // a letter keeps the low five bits of the character, so both 'y' and 'Y' give 19h.
  struct Row {
    char ch;
    Modifiers mods;
    bool ok;
    uint16_t word;
  } rows[] = {
      {'a', {}, true, 0x1E61},
      {'A', {}, true, 0x1E41},
      {'a', {.shift = true}, true, 0x1E41},
      {'1', {}, true, 0x0231},
      {'!', {}, true, 0x0221},
      {' ', {}, true, 0x3920},
      {'\r', {}, true, 0x1C0D},
      {'\x1b', {}, true, 0x011B},
      {'\x19', {}, true, 0x1519},
      {'\t', {}, true, 0x0F09},
      {'\x82', {}, true, 0x0082},
      {'y', {.ctrl = true}, true, 0x1519},
      {'Y', {.ctrl = true}, true, 0x1519},
      {'2', {.ctrl = true}, true, 0x0300},
      {'1', {.ctrl = true}, false, 0},
      {'c', {.alt = true}, true, 0x2E00},
      {'1', {.alt = true}, true, 0x7800},
      {'0', {.alt = true}, true, 0x8100},
      {'=', {.alt = true}, true, 0x8300},
      {';', {.alt = true}, true, 0x2700},
      {'\x82', {.alt = true}, false, 0},
  };
  for (const Row& r : rows) {
    uint16_t word = 0;
    // Goes through uint8_t because char may be signed: 82h then prints as 130 and not as -126.
    EXPECT_EQ(KeyWordForChar(r.ch, r.mods, word), r.ok) << int(uint8_t(r.ch));
    if (r.ok) {
      EXPECT_EQ(word, r.word) << int(uint8_t(r.ch));
    }
  }
  EXPECT_EQ(KeyWordForChar('z'), 0x2C7A);
}

TEST(KeyWords, NamesAndTheEnhancedSet) {
  Key key{};
  // Names are matched without regard to case, while KeyName gives back the capitalised form.
  ASSERT_TRUE(KeyFromName("pgdn", key));
  EXPECT_EQ(key, Key::kPgDn);
  ASSERT_TRUE(KeyFromName("F12", key));
  EXPECT_EQ(KeyName(key), "F12");
  EXPECT_FALSE(KeyFromName("F13", key));
  // The set is no single range of scan codes: 8500h and up belong to it, but so do low ones such
  // as 0100h and 1C00h, where the zero character byte tells Alt-Enter from plain Enter (1C0Dh).
  for (uint16_t w : {0x8500, 0x8D00, 0x1C00, 0x0100, 0x1A00, 0x4C00}) {
    EXPECT_TRUE(IsEnhancedKeyWord(w)) << std::hex << w;
  }
  // 48E0h is left out although it comes from a grey key: classic calls convert it to 4800h and do
  // not skip it, so it must not count as a word to drop.
  for (uint16_t w : {0x8400, 0x7700, 0x1C0D, 0x2E00, 0x4800, 0x0300, 0x48E0}) {
    EXPECT_FALSE(IsEnhancedKeyWord(w)) << std::hex << w;
  }
}

// --- mouse ------------------------------------------------------------------------------

TEST(Int33, ReleaseCountsAreConsumedPerCallAndPerButton) {
  auto m = MakeMachine();
  // The reset comes before any input, so the counts below start from zero; FFFFh in AX says a
  // driver is installed.
  Regs reset = Call(*m, 0x33, 0x0000);
  EXPECT_EQ(reset.ax, 0xFFFF);
  ListInput input({{0, MouseEvent(InputEvent::Kind::kClick, 10, 5)},
                   {0, MouseEvent(InputEvent::Kind::kClick, 3, 2, InputEvent::Button::kRight)}});
  m->SetInput(&input);
  // Pumped once for each of the two clicks, both due at time 0.
  m->PumpInput(false);
  m->PumpInput(false);

  // Function 06h takes the button in BX and returns its release count there, with the place of the
  // last release in CX and DX: column 10, row 5 becomes 76, 36.
  Regs left = Call(*m, 0x33, 0x0006, 0);
  EXPECT_EQ(left.bx, 1);
  EXPECT_EQ(left.cx, (10 - 1) * 8 + 4);  // the middle of column 10
  EXPECT_EQ(left.dx, (5 - 1) * 8 + 4);
  EXPECT_EQ(Call(*m, 0x33, 0x0006, 0).bx, 0) << "a second call sees no new release";
  EXPECT_EQ(Call(*m, 0x33, 0x0006, 1).bx, 1) << "the right button keeps its own count";
  EXPECT_EQ(Call(*m, 0x33, 0x0005, 0).bx, 1) << "presses are counted apart from releases";

  // The pointer stays where the last click, the right one, put it: column 3, row 2 gives 20, 12.
  // No button is still held after a click, so BX is 0.
  Regs pos = Call(*m, 0x33, 0x0003);
  EXPECT_EQ(pos.bx, 0);
  EXPECT_EQ(pos.cx, 2 * 8 + 4);
  EXPECT_EQ(pos.dx, 1 * 8 + 4);
  m->SetInput(nullptr);
}

TEST(Int33, ResetShowHidePositionAndVersion) {
  auto m = MakeMachine("rows=50");
  auto& mouse = m->Get<MouseDriver>();
  Call(*m, 0x33, 0x0000);
  EXPECT_FALSE(mouse.pointer_visible());
  Call(*m, 0x33, 0x0001);
  // Were the counter to reach 1, the single hide below would bring it back to 0 and leave the
  // pointer visible.
  Call(*m, 0x33, 0x0001);  // the counter never goes above 0
  EXPECT_TRUE(mouse.pointer_visible());
  Call(*m, 0x33, 0x0002);
  EXPECT_FALSE(mouse.pointer_visible());

  Call(*m, 0x33, 0x0004, 0, 1000, 397);  // clipped to 640 x (50 x 8), snapped to a cell
  Regs pos = Call(*m, 0x33, 0x0003);
  // X is limited to 639 and then rounded down to a multiple of 8, giving 632; Y = 397 is inside
  // the 400 lines and rounds down to 392.
  EXPECT_EQ(pos.cx, 639 & ~7);
  EXPECT_EQ(pos.dx, 392);

  Regs v = Call(*m, 0x33, 0x0024);
  // The version is packed decimal, 8.20, and CH = 2 reports a serial mouse.
  EXPECT_EQ(v.bx, 0x0820);
  EXPECT_EQ(Hi(v.cx), 2);
}

TEST(Int33, WithoutAMouseTheVectorIsAnIret) {
  auto m = MakeMachine("mouse=no");
  EXPECT_EQ(m->GetVector(0x33), kIretStub);
  // CFh is the IRET opcode. Programs look at this byte before calling the driver, so it must be
  // CFh without a mouse and something else with one.
  EXPECT_EQ(m->memory().Read8(m->GetVector(0x33)), 0xCF);
  // The stub changes no register, so the 0 passed in AX comes back, which a program reads as no
  // driver present.
  EXPECT_EQ(Call(*m, 0x33, 0x0000).ax, 0x0000);
  auto with = MakeMachine();
  EXPECT_NE(with->memory().Read8(with->GetVector(0x33)), 0xCF);
}

// --- video: fonts and rows --------------------------------------------------------------

TEST(Int10, RomFontsSetTheRowsPerAdapter) {
  // Rows are the adapter's scan lines divided by the font height, rounded down: 400 / 14 = 28 on a
  // VGA, 350 / 8 = 43 on an EGA, 200 / 8 = 25 on a CGA.
  struct Row {
    const char* settings;
    uint16_t ax;
    int rows;
    int height;
  } rows[] = {
      {"", 0x1114, 25, 16},           {"", 0x1111, 28, 14},         {"", 0x1112, 50, 8},
      {"video=mcga", 0x1114, 25, 16}, {"video=ega", 0x1112, 43, 8}, {"video=ega", 0x1111, 25, 14},
      {"video=ega", 0x1114, 25, 14},  // no 8x16 font on an EGA: nothing changes
      {"video=cga", 0x1112, 25, 8},   // no font calls on a CGA
  };
  for (const Row& r : rows) {
    auto m = MakeMachine(r.settings);
    // Sets text mode first, so each font call starts from the adapter's default layout.
    Call(*m, 0x10, 0x0003);
    Call(*m, 0x10, r.ax);
    // The data area holds the number of the last row, one less than the row count.
    EXPECT_EQ(Bda8(*m, 0x84) + 1, r.rows) << r.settings << " " << std::hex << r.ax;
    EXPECT_EQ(Bda8(*m, 0x85), r.height) << r.settings;
    // DX is preset to 24 so that an adapter without this call can be told by DL coming back
    // unchanged.
    Regs info = Call(*m, 0x10, 0x1130, 0, 0, 24);
    if (m->profile().video != VideoAdapter::kCga) {
      EXPECT_EQ(Lo(info.dx), r.rows - 1) << r.settings;
      EXPECT_EQ(info.cx, r.height) << r.settings;
    } else {
      EXPECT_EQ(Lo(info.dx), 24) << "without the call DL keeps its preset";
    }
    // The picture side must agree with the data area: a font call that updated only one of them
    // would fail here.
    TextView view = m->video_output()->Text();
    EXPECT_EQ(view.rows, r.rows);
    EXPECT_EQ(view.cell_height, r.height);
    EXPECT_EQ(m->video_output()->Glyph('A').size(), size_t(r.height));
  }
}

TEST(Int10, StartsWithTheProfileRows) {
  struct Row {
    const char* settings;
    int rows;
    uint8_t mode;
  } rows[] = {{"", 25, 3},        {"rows=28", 28, 3},           {"rows=43", 43, 3},
              {"rows=50", 50, 3}, {"video=ega;rows=43", 43, 3}, {"video=mda", 25, 7}};
  for (const Row& r : rows) {
    auto m = MakeMachine(r.settings);
    EXPECT_EQ(Bda8(*m, 0x84) + 1, r.rows) << r.settings;
    EXPECT_EQ(Bda8(*m, 0x49), r.mode) << r.settings;
    EXPECT_EQ(Bda16(*m, 0x4A), 80);
    EXPECT_EQ(Lo(Call(*m, 0x10, 0x0F00).ax), r.mode);
    EXPECT_EQ(m->video_output()->Text().rows, r.rows);
  }
}

TEST(Int10, UserGlyphsReplaceOnlyTheRowsGiven) {
  auto m = MakeMachine();
  std::vector<uint8_t> before(m->video_output()->Glyph(0xFF).begin(),
                              m->video_output()->Glyph(0xFF).end());
  // Linear 20000h is the 2000h:0000h passed in ES:BP below.
  const uint32_t table = 0x20000;
  for (int i = 0; i < 14; ++i) m->memory().Write8(table + i, static_cast<uint8_t>(0x80 | i));
  Regs r;
  r.ax = 0x1100;
  r.bx = 0x0E00;  // 14 bytes per character, block 0
  // CX is the number of characters and DX the first code, so exactly one glyph, FFh, is replaced.
  r.cx = 1;
  r.dx = 0xFF;
  r.es = 0x2000;
  r.bp = 0;
  m->Int(0x10, r);
  auto glyph = m->video_output()->Glyph(0xFF);
  ASSERT_EQ(glyph.size(), 16u);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(glyph[i], 0x80 | i);
  EXPECT_EQ(glyph[14], before[14]);
  EXPECT_EQ(glyph[15], before[15]);
  EXPECT_EQ(Bda8(*m, 0x84), 24) << "glyphs alone change no rows";

  // AX = 1110h lays the rows out for its height as the ROM font calls do.
  r.ax = 0x1110;
  r.bx = 0x0800;
  m->Int(0x10, r);
  // A second machine with the ROM 8x8 font supplies the expected page size, so the test needs no
  // fixed number for it.
  auto rom = MakeMachine();
  Call(*rom, 0x10, 0x1112);
  EXPECT_EQ(Bda8(*m, 0x84), 49);
  EXPECT_EQ(Bda8(*m, 0x85), 8);
  EXPECT_EQ(Bda16(*m, 0x4C), Bda16(*rom, 0x4C)) << "page size of 50 rows";
}

TEST(Int10, FontInfoPointsAtTheRomTables) {
  auto m = MakeMachine();
  struct Row {
    // BH picks the table. For BH = 4 it is the upper half of the 8x8 font, which starts at
    // character 128, 128 * 8 = 1024 bytes in; interrupt vector 1Fh must point to the same place.
    uint8_t bh;
    std::span<const uint8_t> table;
  } rows[] = {{2, kRomFont8x14},
              {3, kRomFont8x8},
              {4, std::span<const uint8_t>(kRomFont8x8).subspan(128 * 8)},
              {6, kRomFont8x16}};
  for (const Row& r : rows) {
    Regs info = Call(*m, 0x10, 0x1130, Word(r.bh, 0));
    EXPECT_EQ(info.es, kBiosSegment);
    std::vector<uint8_t> seen(r.table.size());
    // Read through the returned ES:BP in guest memory, which shows that the font bytes really are
    // where the BIOS says.
    m->memory().ReadBlock(FarPtr{info.es, info.bp}.Linear(), seen);
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), r.table.begin())) << "BH=" << int(r.bh);
  }
  EXPECT_EQ(m->GetVector(0x1F), (FarPtr{kBiosSegment, BiosVideo::kRomFontOffset8x8 + 128 * 8}));
}

// --- video: cursor, modes, display combination -----------------------------------------

TEST(Int10, CursorShapeIsRememberedAndScaledToTheFont) {
  struct Row {
    uint16_t shape;
    bool visible;
    int start, end;  // CRTC lines on the 16-line font
  } rows[] = {{0x0607, true, 12, 15},
              {0x0012, true, 0, 15},
              {0x1312, false, 0, 0},
              {0x2607, false, 0, 0},
              {0x0D0E, true, 13, 14}};
  for (const Row& r : rows) {
    auto m = MakeMachine();
    Call(*m, 0x10, 0x0100, 0, r.shape);
    // The BIOS reports the shape as it was asked for; the scaling shows only in the rendered view.
    EXPECT_EQ(Call(*m, 0x10, 0x0300).cx, r.shape);
    EXPECT_EQ(Bda16(*m, 0x60), r.shape);
    TextView v = m->video_output()->Text();
    EXPECT_EQ(v.cursor_visible, r.visible) << std::hex << r.shape;
    if (r.visible) {
      EXPECT_EQ(v.cursor_start, r.start) << std::hex << r.shape;
      EXPECT_EQ(v.cursor_end, r.end) << std::hex << r.shape;
    }
  }
}

TEST(Int10, CursorPositionPerPageAndInTheCrtc) {
  auto m = MakeMachine();
  Call(*m, 0x10, 0x0200, 0x0000, 0, Word(12, 40));
  Call(*m, 0x10, 0x0200, 0x0100, 0, Word(3, 4));  // page 1, not shown
  EXPECT_EQ(Call(*m, 0x10, 0x0300, 0x0000).dx, Word(12, 40));
  EXPECT_EQ(Call(*m, 0x10, 0x0300, 0x0100).dx, Word(3, 4));
  // The view follows the displayed page 0, so the position set for page 1 must not show up here.
  TextView v = m->video_output()->Text();
  EXPECT_EQ(v.cursor_col, 40);
  EXPECT_EQ(v.cursor_row, 12);
  // A program moving the cursor through the CRTC ports is seen as well.
  m->Out8(0x3D4, 0x0E);
  m->Out8(0x3D5, 0x00);
  m->Out8(0x3D4, 0x0F);
  // Index 0Eh is the high byte and 0Fh the low byte of the cursor address. Cell 81 on an 80-column
  // screen is row 1, column 1.
  m->Out8(0x3D5, 81);
  v = m->video_output()->Text();
  EXPECT_EQ(v.cursor_col, 1);
  EXPECT_EQ(v.cursor_row, 1);
}

TEST(Int10, ModeSetFillsTheDataAreaAndClearsTheScreen) {
  auto m = MakeMachine();
  m->memory().Write16(0xB8000, 0x1E41);
  Call(*m, 0x10, 0x0083);  // bit 7: keep memory
  EXPECT_EQ(m->memory().Read16(0xB8000), 0x1E41);
  Call(*m, 0x10, 0x0003);
  // Cleared cells hold a space (20h) with attribute 07h. The preceding mode set, with bit 7 on,
  // had to leave the marker in place.
  EXPECT_EQ(m->memory().Read16(0xB8000), 0x0720);
  EXPECT_EQ(Bda16(*m, 0x4C), 0x1000);
  EXPECT_EQ(Bda16(*m, 0x63), 0x3D4);
  EXPECT_TRUE(m->video_output()->IsText());

  Call(*m, 0x10, 0x0013);
  EXPECT_EQ(Bda8(*m, 0x49), 0x13);
  EXPECT_FALSE(m->video_output()->IsText());
  EXPECT_EQ(Lo(Call(*m, 0x10, 0x0F00).ax), 0x13);
  EXPECT_EQ(Hi(Call(*m, 0x10, 0x0F00).ax), 40);
}

TEST(Int10, DisplayCombinationAndAdapterInfoPerProfile) {
  struct Row {
    const char* settings;
    // An adapter without function 1Ah leaves AL at 0 and BX at its FFFFh preset, which is how
    // programs tell an EGA or older card from a VGA.
    uint16_t ax_1a, bx_1a;  // after AX = 1A00h (BX preset FFFFh)
    // BL is the memory size code, 3 for 256 KB and 0 for 64 KB, and BH is 0 for colour. CGA and
    // MDA lack the call, so the 0010h passed in returns.
    uint16_t bx_12;         // after AH = 12h, BX = 0010h
    // AL = 4Fh means VESA calls are supported. A VGA without a chipset returns the request, 4F03h,
    // untouched.
    uint16_t ax_4f;         // after AX = 4F03h
  } rows[] = {
      {"video=vga", 0x1A1A, 0x0008, 0x0003, 0x004F},
      {"video=vga;chipset=none", 0x1A1A, 0x0008, 0x0003, 0x4F03},
      {"video=mcga", 0x1A1A, 0x000C, 0x0000, 0x4F03},  // colour, 64 KB
      {"video=ega", 0x1A00, 0xFFFF, 0x0003, 0x4F03},
      {"video=cga", 0x1A00, 0xFFFF, 0x0010, 0x4F03},
      {"video=mda", 0x1A00, 0xFFFF, 0x0010, 0x4F03},
  };
  for (const Row& r : rows) {
    auto m = MakeMachine(r.settings);
    Regs dcc = Call(*m, 0x10, 0x1A00, 0xFFFF);
    EXPECT_EQ(dcc.ax, r.ax_1a) << r.settings;
    EXPECT_EQ(dcc.bx, r.bx_1a) << r.settings;
    EXPECT_EQ(Call(*m, 0x10, 0x1200, 0x0010).bx, r.bx_12) << r.settings;
    EXPECT_EQ(Call(*m, 0x10, 0x4F03).ax, r.ax_4f) << r.settings;
  }
  auto mda = MakeMachine("video=mda");
  EXPECT_EQ(Bda16(*mda, 0x63), 0x3B4);
  // Mono text memory starts at B0000h, not B8000h, so the view has to follow the adapter.
  mda->memory().Write16(0xB0000, 0x0F41);
  EXPECT_EQ(mda->video_output()->Text().cells[0], 0x41);
}

TEST(Int10, UnknownFunctionsLeaveRegistersAlone) {
  auto m = MakeMachine();
  // Four different values, so a register that was cleared, swapped or overwritten would show.
  Regs r = Call(*m, 0x10, 0x7F12, 0x1234, 0x5678, 0x9ABC);
  EXPECT_EQ(r.ax, 0x7F12);
  EXPECT_EQ(r.bx, 0x1234);
  EXPECT_EQ(r.cx, 0x5678);
  EXPECT_EQ(r.dx, 0x9ABC);
}

TEST(Int10, TeletypeWrapsAndScrollsTheScreen) {
  auto m = MakeMachine();
  Call(*m, 0x10, 0x0200, 0, 0, Word(24, 79));
  Call(*m, 0x10, 0x0E00 | 'X');
  // 24 * 160 - 2 is the last cell of row 23: the X was written at row 24, column 79, and moved up
  // when the cursor wrapped past the corner.
  EXPECT_EQ(m->memory().Read8(0xB8000 + 24 * 160 - 2), 'X') << "scrolled up one row";
  EXPECT_EQ(Call(*m, 0x10, 0x0300).dx, Word(24, 0));
}

TEST(Int10, TextRendersGlyphsInThePaletteColours) {
  auto m = MakeMachine();
  struct Row {
    // Colour 6 is brown, AA5500h, with half the green that the regular pattern of the other dark
    // colours would give.
    int index;
    uint32_t rgb;
  } colours[] = {{0, 0x000000}, {1, 0x0000AA},  {6, 0xAA5500}, {7, 0xAAAAAA},
                 {8, 0x555555}, {14, 0xFFFF55}, {15, 0xFFFFFF}};
  for (const Row& c : colours) EXPECT_EQ(m->video_output()->TextColor(c.index), c.rgb) << c.index;

  m->memory().Write16(0xB8000, 0x1EDB);  // full block, yellow on blue
  m->memory().Write16(0xB8002, 0x1E20);  // blank
  GraphicsView view;
  m->video_output()->Render(view);
  ASSERT_EQ(view.width, 640);
  ASSERT_EQ(view.height, 400);
  EXPECT_EQ(view.rgb[5 * 640 + 3], 0xFFFF55u);
  EXPECT_EQ(view.rgb[5 * 640 + 8 + 3], 0x0000AAu);
}

// --- VGA ports --------------------------------------------------------------------------

TEST(Vga, BlinkBitFollowsInt10AndTheAttributePort) {
  auto m = MakeMachine();
  // Index 30h is register 10h with bit 5 set; that bit keeps the display on while the register is
  // selected. The value is then read from 3C1h.
  auto ac_mode = [&] {
    m->In8(0x3DA);  // resets the flip-flop
    m->Out8(0x3C0, 0x30);
    uint8_t v = m->In8(0x3C1);
    return v;
  };
  EXPECT_TRUE(m->video_output()->Text().blink);
  EXPECT_TRUE(ac_mode() & 0x08);
  Call(*m, 0x10, 0x1003, 0x0000);
  EXPECT_FALSE(m->video_output()->Text().blink);
  EXPECT_FALSE(ac_mode() & 0x08);
  // The last ac_mode call wrote an index and no data, so the port now expects data. This read puts
  // it back to expecting an index; without it, 30h would be stored as a value.
  m->In8(0x3DA);
  m->Out8(0x3C0, 0x30);
  m->Out8(0x3C0, 0x0C);  // blink on through the port
  // An index write with bit 5 set, which leaves the screen displayed once the change is made.
  m->Out8(0x3C0, 0x20);
  EXPECT_TRUE(m->video_output()->Text().blink);
}

TEST(Vga, StatusBitsFollowEmulatedTime) {
  auto m = MakeMachine();
  // Time the rising edges of vertical sync and count horizontal retraces between them.
  std::vector<int64_t> sync_starts;
  int retraces = 0;
  uint8_t last = m->In8(0x3DA);
  // The loop ends only because each port read takes emulated time; nothing else in it moves the
  // clock.
  while (sync_starts.size() < 3) {
    uint8_t v = m->In8(0x3DA);
    if ((v & 8) && !(last & 8)) sync_starts.push_back(m->now_ns());
    // Counted only between the first and second sync edges, so exactly one frame is covered.
    if ((v & 1) && !(last & 1) && sync_starts.size() == 1) ++retraces;
    last = v;
  }
  ScanTiming t;
  int64_t frame = t.line_ns * t.total_lines;
  for (size_t i = 1; i < sync_starts.size(); ++i) {
    // Each edge is seen at the first read after it happens, so both ends of an interval can be
    // late by a read; hence the tolerance of two bus cycles.
    EXPECT_NEAR(sync_starts[i] - sync_starts[i - 1], frame, 2 * Machine::kBusCycleNs);
  }
  EXPECT_NEAR(1e9 / double(frame), 70.0, 0.2);
  EXPECT_EQ(retraces, t.drawn_lines);  // one per drawn line, then the vertical blank
}

TEST(Vga, UnknownIndicesAreNotStored) {
  auto m = MakeMachine();
  m->Out8(0x3D4, 0x3F);
  m->Out8(0x3D5, 0x55);
  EXPECT_EQ(m->In8(0x3D5), 0xFF);
  m->Out8(0x3C4, 0x07);
  m->Out8(0x3C5, 0x55);
  EXPECT_EQ(m->In8(0x3C5), 0xFF);
  EXPECT_EQ(m->In8(0x3B5), 0xFF) << "mono CRTC ports are off in a colour mode";
}

// --- equipment, memory, clock -----------------------------------------------------------

TEST(BiosMisc, EquipmentAndMemoryFromTheProfile) {
  struct Row {
    const char* settings;
    // Bit 0 says floppies exist and bits 6-7 hold their number less one, bit 1 is the coprocessor,
    // bits 4-5 the initial video mode, bits 14-15 the printer ports. 40E3h is thus four floppies,
    // a coprocessor, 80-column colour and one printer.
    uint16_t equipment;
    uint16_t kb;
  } rows[] = {
      {"", 0x4003, 640},
      {"floppies=2;fpu=none;lpt=none;conv_kb=512", 0x0041, 512},
      {"floppies=0;video=mda;lpt=378,278", 0x8032, 640},
      {"video=cga;floppies=4", 0x40E3, 640},
  };
  for (const Row& r : rows) {
    auto m = MakeMachine(r.settings);
    EXPECT_EQ(Call(*m, 0x11, 0).ax, r.equipment) << r.settings;
    EXPECT_EQ(Bda16(*m, 0x10), r.equipment) << r.settings;
    EXPECT_EQ(Call(*m, 0x12, 0).ax, r.kb) << r.settings;
    EXPECT_EQ(Bda16(*m, 0x13), r.kb) << r.settings;
  }
}

TEST(BiosMisc, TimerTickCountsCallsTheHookAndRollsOverAtMidnight) {
  auto m = MakeMachine();
  int hooked = 0;
  // Int 1Ch is the user hook that the timer interrupt calls on each tick, so the count shows that
  // the BIOS handler passes every IRQ 0 on.
  m->SetVector(0x1C, m->InstallHandler([&](Regs&) { ++hooked; }));
  // The day has 1800B0h ticks; starting from 1800AEh, the second tick brings the count to 0 and
  // sets the midnight flag.
  Call(*m, 0x1A, 0x0100, 0, 0x0018, 0x00AE);  // 2 ticks before midnight
  m->RaiseIrq(0);
  m->RaiseIrq(0);  // delivered again: the handler sent its EOI
  EXPECT_EQ(hooked, 2);
  Regs t = Call(*m, 0x1A, 0x0000);
  EXPECT_EQ(t.cx, 0);
  EXPECT_EQ(t.dx, 0);
  EXPECT_EQ(Lo(t.ax), 1) << "midnight passed";
  EXPECT_EQ(Lo(Call(*m, 0x1A, 0x0000).ax), 0) << "the flag is cleared by the read";
  // Counting goes on from 0 after the rollover, so the next tick reads as 1.
  m->RaiseIrq(0);
  EXPECT_EQ(Call(*m, 0x1A, 0x0000).dx, 1);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The processor probes answer as the profile's processor would, and a timed run costs
// exactly its clocks at the profile's rate.
TEST(Cpu, AnswersTheProbesOfTheConfiguredProcessor) {
  struct Row {
    const char* settings;
    // PUSH SP stores the already lowered value on an 8086 only. Flag bit 14 cannot be set on a 286
    // in real mode and always reads as 1 on an 8086, and bit 18 can be changed from the 486 on.
    bool push_sp_differs, nested_task_sticks, alignment_toggles;
    // 0 stands for a processor that does not have the 32-bit instruction.
    int bsf_clocks;
  } rows[] = {
      {"cpu=8086", true, true, false, 0},
      {"cpu=286", false, false, false, 0},
      {"cpu=386", false, true, false, 103},
      {"cpu=486", false, true, true, 42},
  };
  for (const Row& r : rows) {
    auto m = MakeMachine(r.settings);
    Cpu& cpu = m->Get<Cpu>();
    EXPECT_EQ(cpu.PushSp(0x100) != 0x100, r.push_sp_differs) << r.settings;
    EXPECT_EQ((cpu.PopfPushf(0x4000) & 0x4000) != 0, r.nested_task_sticks) << r.settings;
    EXPECT_EQ((cpu.PopfdPushfd(1u << 18) & (1u << 18)) != 0, r.alignment_toggles) << r.settings;
    EXPECT_EQ(Cpu::ClocksOf(CpuOp::kBsf32, m->profile().cpu), r.bsf_clocks) << r.settings;
  }
  auto m = MakeMachine("cpu=386;mhz=33");
  // Only the difference is compared, so whatever time the machine's start-up used does not matter.
  const int64_t before = m->now_ns();
  m->Get<Cpu>().Execute(CpuOp::kBsf32, 20);
  // 2060 clocks at 33 MHz are 62424 ns, rounded down. Multiplying before dividing matters: 1000 /
  // 33 taken first would be 30 and give 61800.
  EXPECT_EQ(m->now_ns() - before, 20 * 103 * 1000 / 33);
}

TEST(Cpu, CoprocessorControlWordAndInfinities) {
  struct Row {
    const char* settings;
    uint16_t stored;  // FNSTCW over a word of 0 after FNINIT
    bool disi_masks, infinities_equal;
  } rows[] = {
      {"fpu=none", 0x0000, false, false},
      {"fpu=8087", 0x037F, true, true},
      {"fpu=287", 0x037F, false, true},
      {"fpu=387", 0x037F, false, false},
  };
  for (const Row& r : rows) {
    auto m = MakeMachine(r.settings);
    Cpu& cpu = m->Get<Cpu>();
    cpu.Fninit();
    // The argument is what the memory word held before. Without a coprocessor nothing is stored,
    // so the 0 comes back.
    EXPECT_EQ(cpu.Fnstcw(0), r.stored) << r.settings;
    // Loads a word with bit 7 clear, so that if the bit is set afterwards, FDISI did it; only the
    // 8087 acts on that instruction.
    cpu.Fldcw(0x037F & ~0x0080);
    cpu.Fdisi();
    EXPECT_EQ((cpu.Fnstcw(0) & 0x0080) != 0, r.disi_masks) << r.settings;
    // Skipped without a coprocessor, where there is no comparison to make. The 8087 and 287 treat
    // the two infinities as equal after FNINIT; the 387 keeps them apart.
    if (r.stored) {
      EXPECT_EQ(cpu.InfinitiesEqual(), r.infinities_equal) << r.settings;
    }
  }
}

// Only the configured chipset's registers exist: a plain VGA reads FFh at the indices and
// ports the probes try, a Tseng ET4000 keeps what is written into its own.
TEST(SvgaChipset, ExtendedRegistersExistOnlyOnTheirChip) {
  auto plain = MakeMachine("chipset=none");
  plain->Out8(0x3D4, 0x33);
  plain->Out8(0x3D5, 0x05);
  EXPECT_EQ(plain->In8(0x3D5), 0xFF);
  plain->Out8(0x3CD, 0x15);
  EXPECT_EQ(plain->In8(0x3CD), 0xFF);
  // Repeats the same accesses on the other chip, so the chipset setting alone accounts for the
  // different answers.
  auto tseng = MakeMachine("chipset=et4000;vram_kb=1024");
  tseng->Out8(0x3D4, 0x33);
  tseng->Out8(0x3D5, 0x05);
  EXPECT_EQ(tseng->In8(0x3D5), 0x05);
  // Nothing is written to this register first: the bits checked come from the configured video
  // memory size.
  tseng->Out8(0x3D4, 0x37);
  EXPECT_EQ(tseng->In8(0x3D5) & 0x0B, 0x0B);  // 1 MB
  tseng->Out8(0x3CD, 0x15);
  EXPECT_EQ(tseng->In8(0x3CD), 0x15);
}

}  // namespace
}  // namespace platform
