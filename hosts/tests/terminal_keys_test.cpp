// Terminal input decoding: what xterm-like terminals send for keys and mouse buttons, and
// the BIOS key words and mouse events that must come out.
#include "hosts/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hosts {
namespace {

using platform::InputEvent;

std::vector<uint16_t> Decode(std::string_view bytes, bool finish = true) {
  TerminalDecoder d;
  d.Feed(bytes, 0);
  if (finish) d.Finish();
  std::vector<uint16_t> words;
  InputEvent e;
  while (d.Next(0, e)) {
    EXPECT_EQ(e.kind, InputEvent::Kind::kKey);
    words.push_back(e.key_word);
  }
  return words;
}

TEST(TerminalDecoder, KeySequences) {
  struct Case {
    const char* bytes;
    uint16_t word;
  };
  const Case cases[] = {
      // characters and control bytes
      {"a", 0x1E61},
      {"A", 0x1E41},
      {"1", 0x0231},
      {" ", 0x3920},
      {"\r", 0x1C0D},
      {"\n", 0x1C0D},
      {"\t", 0x0F09},
      {"\x7f", 0x0E08},
      {"\b", 0x0E08},
      {"\x03", 0x2E03},
      {"\x19", 0x1519},
      {"\x01", 0x1E01},
      {"\x1c", 0x2B1C},
      {"\xc3\xa9", 0x0082},      // é as code page 437 82h
      {"\xe2\x95\x94", 0x00C9},  // ╔
      // cursor and editing keys, xterm and VT220 forms
      {"\x1b[A", 0x4800},
      {"\x1b[B", 0x5000},
      {"\x1b[C", 0x4D00},
      {"\x1b[D", 0x4B00},
      {"\x1bOA", 0x4800},
      {"\x1b[H", 0x4700},
      {"\x1b[F", 0x4F00},
      {"\x1bOH", 0x4700},
      {"\x1b[1~", 0x4700},
      {"\x1b[4~", 0x4F00},
      {"\x1b[7~", 0x4700},
      {"\x1b[8~", 0x4F00},
      {"\x1b[2~", 0x5200},
      {"\x1b[3~", 0x5300},
      {"\x1b[5~", 0x4900},
      {"\x1b[6~", 0x5100},
      // function keys: SS3, CSI ~, the Linux console
      {"\x1bOP", 0x3B00},
      {"\x1bOS", 0x3E00},
      {"\x1b[15~", 0x3F00},
      {"\x1b[21~", 0x4400},
      {"\x1b[23~", 0x8500},
      {"\x1b[24~", 0x8600},
      {"\x1b[[A", 0x3B00},
      {"\x1b[[E", 0x3F00},
      // modifiers: ;2 Shift, ;3 Alt, ;5 Ctrl
      {"\x1b[1;5D", 0x7300},
      {"\x1b[1;5C", 0x7400},
      {"\x1b[1;5H", 0x7700},
      {"\x1b[1;5F", 0x7500},
      {"\x1b[1;3D", 0x9B00},
      {"\x1b[1;2P", 0x5400},
      {"\x1b[1;5P", 0x5E00},
      {"\x1b[1;3P", 0x6800},
      {"\x1b[15;2~", 0x5800},
      {"\x1b[21;5~", 0x6700},
      {"\x1b[3;5~", 0x9300},
      {"\x1b[5;5~", 0x8400},
      {"\x1b[1;7D", 0x9B00},  // Ctrl-Alt: Alt wins
      {"\x1b[Z", 0x0F00},
      {"\x1b[2^", 0x9200},
      {"\x1b[3$", 0x5300},
      // ESC before a key: Alt
      {"\x1b"
       "c",
       0x2E00},
      {"\x1b"
       "C",
       0x2E00},
      {"\x1b"
       "1",
       0x7800},
      {"\x1b\r", 0x1C00},
      {"\x1b\x7f", 0x0E00},
      {"\x1b\x1b[A", 0x9800},
      {"\x1b"
       "=",
       0x8300},
      // keypad in application mode, modified characters
      {"\x1bOM", 0x1C0D},
      {"\x1bOp", 0x0B30},
      {"\x1b[27;5;121~", 0x1519},
      {"\x1b[99;3u", 0x2E00},
      {"\x1b[13;5u", 0x1C0A},
      // a lone ESC (after the timeout or at the end of input)
      {"\x1b", 0x011B},
      {"\x1b[", 0x1A00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), std::vector<uint16_t>{c.word}) << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalDecoder, SequencesInARowAndThingsToIgnore) {
  EXPECT_EQ(Decode("ab\x1b[Ac"), (std::vector<uint16_t>{0x1E61, 0x3062, 0x4800, 0x2E63}));
  // Esc twice: two Esc keys, whether the bytes come together or apart.
  EXPECT_EQ(Decode("\x1b\x1b"), (std::vector<uint16_t>{0x011B, 0x011B}));
  // Focus reports, a cursor report, wheel motion and unknown sequences give nothing.
  EXPECT_EQ(Decode("\x1b[I\x1b[O\x1b[?1;2c\x1b[<64;10;5M\x1b[99~x"),
            (std::vector<uint16_t>{0x2D78}));
  // A sequence longer than any that never ends is dropped whole, not typed.
  EXPECT_EQ(Decode("\x1b[" + std::string(60, '1'), false), std::vector<uint16_t>{});
  // Ctrl-C is a key twice; the third in a row asks the program to end, and a program busy
  // elsewhere sees that request behind the two keys without taking them.
  TerminalDecoder d;
  d.Feed("\x03\x03", 0);
  EXPECT_FALSE(d.HasQuit());
  d.Feed("\x03", 0);
  EXPECT_TRUE(d.HasQuit());
  InputEvent e;
  ASSERT_TRUE(d.Next(0, e));
  EXPECT_EQ(e.key_word, 0x2E03);
  ASSERT_TRUE(d.Next(0, e));
  EXPECT_EQ(e.key_word, 0x2E03);
  ASSERT_TRUE(d.Next(0, e));
  EXPECT_EQ(e.kind, InputEvent::Kind::kQuit);
}

TEST(TerminalDecoder, ALoneEscWaitsForTheTimeoutAndSplitSequencesJoin) {
  TerminalDecoder d;
  InputEvent e;
  d.Feed("\x1b", 1000);
  EXPECT_FALSE(d.Next(1000, e));
  EXPECT_EQ(d.Deadline(), 1000 + TerminalDecoder::kEscTimeoutNs);
  d.Feed("[1;", 2000);
  EXPECT_FALSE(d.Next(2000, e));
  d.Feed("5A", 3000);
  ASSERT_TRUE(d.Next(3000, e));
  EXPECT_EQ(e.key_word, 0x8D00);  // Ctrl-Up
  EXPECT_EQ(d.Deadline(), platform::kNever);

  d.Feed("\x1b", 10'000);
  EXPECT_FALSE(d.Next(10'000 + TerminalDecoder::kEscTimeoutNs - 1, e));
  ASSERT_TRUE(d.Next(10'000 + TerminalDecoder::kEscTimeoutNs, e));
  EXPECT_EQ(e.key_word, 0x011B);

  // An ESC [ cut short by a byte no sequence has is dropped; a UTF-8 character split in
  // two joins.
  d.Feed("\x1b[", 0);
  d.Feed("\xc3", 0);
  d.Feed("\xa9", 0);
  ASSERT_TRUE(d.Next(0, e));
  EXPECT_EQ(e.key_word, 0x0082);
}

TEST(TerminalDecoder, MouseReports) {
  TerminalDecoder d;
  d.Feed(
      "\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<2;3;4M\x1b[<2;3;4m\x1b[<1;1;1M\x1b[<32;11;5M"
      "\x1b[<35;12;6M\x1b[M !!\x1b[M#\"\"",
      0);
  using K = InputEvent::Kind;
  using B = InputEvent::Button;
  struct Want {
    K kind;
    B button;
    int x, y;
  };
  const Want want[] = {
      {K::kMouseDown, B::kLeft, 10, 5},  {K::kMouseUp, B::kLeft, 10, 5},
      {K::kMouseDown, B::kRight, 3, 4},  {K::kMouseUp, B::kRight, 3, 4},
      {K::kMouseDown, B::kMiddle, 1, 1}, {K::kMouseMove, B::kLeft, 11, 5},
      {K::kMouseMove, B::kLeft, 12, 6},  {K::kMouseDown, B::kLeft, 1, 1},
      {K::kMouseUp, B::kLeft, 2, 2},
  };
  InputEvent e;
  for (const Want& w : want) {
    ASSERT_TRUE(d.Next(0, e));
    EXPECT_EQ(e.kind, w.kind);
    EXPECT_EQ(e.button, w.button);
    EXPECT_TRUE(e.in_cells);
    EXPECT_EQ(e.x, w.x);
    EXPECT_EQ(e.y, w.y);
  }
  EXPECT_FALSE(d.Next(0, e));
}

}  // namespace
}  // namespace hosts
