// Screen files: the code page 437 mapping, writing and reading back, and the reader's
// errors grouped by the stage that must catch them.
#include "platform/video/screen_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/machine/machine.h"

namespace platform {
namespace {

// Checks the screen file writer and reader against each other and against fixed text. Filled
// screens go through FormatScreenFile and back through ParseScreenFile, and other tests cover the
// character mapping, the exact layout, escapes and capture from video memory. The error cases
// mostly start from the one valid document that Document builds, which Changed alters at a single
// place. That document must parse first, or a rejection would prove nothing, and the expected part
// of each message shows which check caught the defect.
ScreenFile Sample(int rows = 25) {
  ScreenFile s;
  s.rows = rows;
  s.mode = 3;
  // Column 80 and the last row are the highest cursor positions, counted from 1, so an off-by-one
  // range check in the reader would refuse them.
  s.cursor_col = 80;
  s.cursor_row = rows;
  // Bit 5 in the start line is the VGA's cursor-off bit, so values above 31 must survive here,
  // although 32 is refused as an end line below.
  s.cursor_start = 0x20;
  s.cursor_end = 13;
  s.bright_backgrounds = false;
  for (int i = 0; i < rows * 80; ++i) {
    s.chars.push_back(static_cast<uint8_t>(i * 7));  // every byte appears
    // Character and attribute in a cell differ by 6i + 1, which is odd and so never zero modulo
    // 256; swapping the two arrays would therefore show in every cell.
    s.attrs.push_back(static_cast<uint8_t>(i * 13 + 1));
  }
  return s;
}

TEST(Cp437, EveryByteHasItsOwnCharacterAndMapsBack) {
  std::set<char32_t> seen;
  for (int i = 0; i < 256; ++i) {
    char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(i));
    // The insert fails if two bytes share a character, which would make the way back ambiguous.
    EXPECT_TRUE(seen.insert(cp).second) << i;
    uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp437(cp, back)) << i;
    EXPECT_EQ(back, i);
    char32_t decoded = 0;
    size_t length = 0;
    // The UTF-8 form must decode to the same code point that the table gives, so the two outward
    // conversions cannot drift apart.
    ASSERT_TRUE(DecodeUtf8(Cp437ToUtf8(static_cast<uint8_t>(i)), decoded, length));
    EXPECT_EQ(decoded, cp);
  }
  // Fixed samples catch a table that maps back onto itself correctly but holds the wrong
  // characters.
  EXPECT_EQ(Cp437ToUnicode(0x00), 0x0000u);
  EXPECT_EQ(Cp437ToUnicode(0x01), 0x263Au);
  EXPECT_EQ(Cp437ToUnicode(0x7F), 0x2302u);
  EXPECT_EQ(Cp437ToUnicode(0xB0), 0x2591u);
  EXPECT_EQ(Cp437ToUnicode(0xC4), 0x2500u);
  EXPECT_EQ(Cp437ToUnicode(0xDB), 0x2588u);
  EXPECT_EQ(Cp437ToUnicode(0xE1), 0x00DFu);
  EXPECT_EQ(Cp437ToUnicode(0xFF), 0x00A0u);
  uint8_t ch = 0;
  // Reading accepts more than writing produces: E1h is written as U+00DF, yet U+03B2 is taken for
  // the same byte.
  EXPECT_TRUE(UnicodeToCp437(0x03B2, ch));  // beta for sharp s
  EXPECT_EQ(ch, 0xE1);
  EXPECT_TRUE(UnicodeToCp437(0x0005, ch));  // a C0 control as itself
  EXPECT_EQ(ch, 0x05);
  EXPECT_FALSE(UnicodeToCp437(0x20AC, ch));  // euro sign
  EXPECT_FALSE(UnicodeToCp437(0x1F600, ch));
}

TEST(ScreenFile, WritesTheDocumentAndReadsItBack) {
  for (int rows : {25, 28, 43, 50}) {
    ScreenFile s = Sample(rows);
    std::string text = FormatScreenFile(s);
    ScreenFile back;
    std::string error;
    ASSERT_TRUE(ParseScreenFile(text, back, error)) << error;
    EXPECT_EQ(back.rows, rows);
    EXPECT_EQ(back.cursor_col, 80);
    EXPECT_EQ(back.cursor_row, rows);
    EXPECT_EQ(back.cursor_start, 0x20);
    EXPECT_EQ(back.cursor_end, 13);
    EXPECT_FALSE(back.bright_backgrounds);
    EXPECT_EQ(back.chars, s.chars);
    EXPECT_EQ(back.attrs, s.attrs);
  }
}

TEST(ScreenFile, LayoutIsTheDocumentedOne) {
  // Mode, cursor and bright backgrounds are left at their defaults, and the text checked below
  // depends on those defaults.
  ScreenFile s;
  s.chars.assign(25 * 80, ' ');
  s.attrs.assign(25 * 80, 0x1F);
  s.chars[0] = 0;
  s.chars[1] = '"';
  s.chars[2] = 0xC9;
  std::string text = FormatScreenFile(s);
  EXPECT_NE(text.find("\"mode\": 3"), std::string::npos);
  EXPECT_NE(text.find("\"cursor\": {\"col\": 1, \"row\": 1, \"start\": 6, \"end\": 7}"),
            std::string::npos);
  EXPECT_NE(text.find("\"bright_backgrounds\": true"), std::string::npos);
  EXPECT_NE(text.find("\"\\u0000\\\"\xE2\x95\x94   "), std::string::npos);
  // Attributes take two uppercase hexadecimal digits per cell with nothing between them.
  EXPECT_NE(text.find("\"1F1F1F"), std::string::npos);
}

std::string Document(std::string_view members) {
  std::string text_rows, attr_rows;
  for (int r = 0; r < 25; ++r) {
    // The std::string in the middle is needed because two character pointers cannot be added; the
    // comma goes before every row but the first.
    text_rows += (r ? "," : "") + std::string("\"") + std::string(80, ' ') + "\"";
    attr_rows += (r ? "," : "") + std::string("\"") + std::string(160, '7') + "\"";
  }
  std::string doc =
      "{\"mode\": 3, \"cols\": 80, \"rows\": 25, "
      "\"cursor\": {\"col\": 1, \"row\": 1, \"start\": 6, \"end\": 7}, "
      "\"bright_backgrounds\": true, \"text\": [" +
      text_rows + "], \"attr\": [" + attr_rows + "]";
  if (!members.empty()) doc += ", " + std::string(members);
  return doc + "}";
}

// Replaces the first occurrence of `from` in the valid document.
std::string Changed(std::string_view from, std::string_view to) {
  std::string doc = Document("");
  size_t at = doc.find(from);
  // A text that is not found is reported here, and the replace below then throws because its
  // position is past the end.
  EXPECT_NE(at, std::string::npos) << from;
  doc.replace(at, from.size(), to);
  return doc;
}

// A valid document followed by `count` more members named m0, m1 ...
std::string WithManyMembers(int count) {
  std::string members;
  // A count of 2 gives "m0": 0, "m1": 0, with the separator before every member but the first.
  for (int i = 0; i < count; ++i) members += (i ? ", \"m" : "\"m") + std::to_string(i) + "\": 0";
  return Document(members);
}

TEST(ScreenFile, RejectsBadDocuments) {
  ScreenFile ok;
  std::string error;
  ASSERT_TRUE(ParseScreenFile(Document(""), ok, error)) << error;

  struct Case {
    std::string doc;
    const char* error_part;
  };
  // The first run of 80 spaces in the document is text row 1, which is why the row errors below
  // name row 1.
  const std::string row(80, ' ');
  // Each document must get past the earlier stages to reach the check it names. 79 spaces and a
  // euro sign are 80 characters, though 82 bytes, so the length check passes and the code page
  // check reports. 158 digits and "7g" make 160, which leaves the bad digit to be found.
  const Case cases[] = {
      // JSON syntax
      {"", "expected a value"},
      {"{", "expected a member name"},
      {Document("").substr(0, 500), "line 1"},
      {Document("") + "x", "after the document"},
      {Changed("\"mode\": 3", "\"mode\": 03"), "leading zero"},
      {Changed("\"mode\": 3,", "\"mode\": 3,,"), "member name"},
      {Changed("true", "tru"), "unknown value"},
      {Changed(row, std::string(79, ' ') + "\\x"), "unknown escape"},
      {Changed(row, std::string(79, ' ') + "\\ud800"), "surrogate"},
      {Changed(row, std::string(79, ' ') + "\xC3"), "UTF-8"},
      {Changed(row, std::string(79, ' ') + "\xC0\xA0"), "UTF-8"},  // overlong
      {Changed(row, std::string(79, ' ') + "\t"), "control character"},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]", "deeply"},
      {std::string(2 << 20, ' '), "too large"},
      // members
      {"[]", "expected a JSON object"},
      {Document("\"extra\": 1"), "unknown member \"extra\""},
      {Document("\"mode\": 3"), "given twice"},
      {WithManyMembers(60000), "unknown member \"m0\""},  // in linear time
      {Changed("\"mode\": 3, ", ""), "\"mode\" missing"},
      {Changed("\"mode\": 3", "\"mode\": 19"), "\"mode\": expected 3 or 7"},
      {Changed("\"mode\": 3", "\"mode\": 3.0"), "\"mode\": expected an integer"},
      {Changed("\"mode\": 3", "\"mode\": \"3\""), "\"mode\": expected an integer"},
      {Changed("\"cols\": 80", "\"cols\": 40"), "\"cols\""},
      {Changed("\"rows\": 25", "\"rows\": 24"), "\"rows\": expected 25, 28, 43 or 50"},
      {Changed("\"col\": 1", "\"col\": 0"), "\"cursor\" \"col\""},
      {Changed("\"end\": 7", "\"end\": 32"), "\"cursor\" \"end\""},
      {Changed("\"end\": 7", "\"end\": 7, \"shape\": 1"), "unknown member \"shape\""},
      {Changed("{\"col\": 1, \"row\": 1, \"start\": 6, \"end\": 7}", "5"),
       "\"cursor\": expected an object"},
      {Changed("\"bright_backgrounds\": true", "\"bright_backgrounds\": 1"), "true or false"},
      // rows
      {Changed("\"text\": [\"" + row + "\",", "\"text\": ["),
       "\"text\": expected 25 rows, found 24"},
      {Changed("\"text\": [\"" + row + "\"", "\"text\": [7"), "list of row strings"},
      {Changed(row, std::string(79, ' ')), "\"text\" row 1: expected 80 characters"},
      {Changed(row, std::string(81, ' ')), "\"text\" row 1: expected 80 characters"},
      {Changed(row, std::string(79, ' ') + "\xE2\x82\xAC"), "U+20AC is not in code page 437"},
      {Changed(std::string(160, '7'), std::string(159, '7')), "\"attr\" row 1: expected 160"},
      {Changed(std::string(160, '7'), std::string(158, '7') + "7g"), "hexadecimal digits"},
  };
  for (const Case& c : cases) {
    ScreenFile s;
    std::string e;
    EXPECT_FALSE(ParseScreenFile(c.doc, s, e)) << c.error_part;
    // Only part of the message is compared, so the wording around it can change without breaking
    // the test.
    EXPECT_NE(e.find(c.error_part), std::string::npos)
        << "wanted: " << c.error_part << "\ngot: " << e;
  }
}

TEST(ScreenFile, EscapedCharactersAndTheC0ControlsRead) {
  // Five characters and 75 spaces fill the 80 columns exactly; the count is of decoded characters,
  // not of the longer escaped text.
  std::string doc =
      Changed(std::string(80, ' '), "\\u0000\\u2554\\u0001\xE2\x98\xBA\\/" + std::string(75, ' '));
  ScreenFile s;
  std::string error;
  ASSERT_TRUE(ParseScreenFile(doc, s, error)) << error;
  EXPECT_EQ(s.Char(1, 1), 0x00);
  EXPECT_EQ(s.Char(2, 1), 0xC9);
  EXPECT_EQ(s.Char(3, 1), 0x01);
  EXPECT_EQ(s.Char(4, 1), 0x01);
  EXPECT_EQ(s.Char(5, 1), '/');
  // Positions count from 1, so column 80 of row 25 is the last of the 2000 cells.
  EXPECT_EQ(s.Attr(80, 25), 0x77);
}

TEST(ScreenFile, CaptureReadsTheCellsOfTextMemory) {
  Machine machine(MachineProfile{}, ClockMode::kVirtual);
  // Colour text memory holds the character in the even byte of a cell and the attribute in the odd
  // one.
  machine.memory().Write8(0xB8000, 'A');
  machine.memory().Write8(0xB8001, 0x1E);
  ScreenFile s = CaptureScreen(machine);
  EXPECT_EQ(s.rows, 25);
  EXPECT_EQ(s.Char(1, 1), 'A');
  EXPECT_EQ(s.Attr(1, 1), 0x1E);
}

}  // namespace
}  // namespace platform
