// Checks the shipped message files and the LZMOD filter list. The engine addresses every
// message by its line number, and its dialogs pad or cut a text to a fixed width before they
// append a value, so every language must keep the numbering, the DOS line ends and the room
// each text has on screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kMessageLines = 222;
const char* const kLanguages[] = {"ENG", "ITA", "FRE", "SPA"};

// A DOS text file split at its line ends. crlf_only is false when a line ends in a bare CR or
// LF, or when the last line has no line end at all.
struct DosText {
  bool opened = false;
  bool crlf_only = true;
  std::vector<std::string> lines;

  // Line n counted from 1; past the end an empty line, as the engine's reader gives.
  std::string Line(int n) const {
    return n >= 1 && n <= static_cast<int>(lines.size()) ? lines[n - 1] : std::string();
  }
};

DosText ReadDosText(const std::string& relative_path) {
  DosText text;
  const char* root = std::getenv("SNX_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/" + relative_path, std::ios::binary);
  if (!in) return text;
  text.opened = true;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
    } else {
      text.crlf_only = false;
    }
    text.lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) {
    text.crlf_only = false;
    text.lines.push_back(line);
  }
  return text;
}

std::string MessagePath(const std::string& language) {
  return "data/messages/SNXMESG." + language;
}

// The message box shows a line that begins with 0xAB centred and without that mark.
size_t VisibleLength(const std::string& text) {
  return !text.empty() && static_cast<unsigned char>(text[0]) == 0xAB ? text.size() - 1
                                                                      : text.size();
}

struct Block {
  int first_line;
  int last_line;
  int width;
};

// Texts that a dialog pads or cuts to a width and then follows with a value. Each must end at
// least one column short of its width, or it runs into the value.
constexpr Block kPaddedTexts[] = {
    {29, 29, 36},    // playing options: mixing rate, then five digits
    {30, 36, 38},    // playing options: volume to user panning, then three characters
    {37, 37, 37},    // playing options: channels, then "AUTO" (two digits follow at 39)
    {38, 38, 29},    // playing options: MIDI player, then a name in 12 columns
    {40, 40, 29},    // playing options: picture, then a file name in 12 columns
    {41, 41, 38},    // playing options: LZMOD filter, then its code in 3 columns
    {74, 75, 29},    // devices: Covox ports, then "0378h" (read back from column 30)
    {200, 200, 13},  // Sound Blaster: port, then "0220h"
    {201, 202, 17},  // Sound Blaster: interrupt line and DMA channel, then the number
    {210, 220, 18},  // MIDI: the value right-aligned in three columns
};

// Texts shown as they are in a list or window of a fixed width.
constexpr Block kShownTexts[] = {
    {42, 43, 41},    // playing options list, 41 columns
    {49, 59, 71},    // welcome window: from column 2 of its 72-column interior
    {77, 77, 34},    // devices list, 34 columns
    {140, 151, 30},  // device chooser: the chosen name is stored cut to 30 characters
    {155, 161, 13},  // playing mode list, 13 columns
    {165, 165, 55},  // system information title: columns 5 to 59 inside the frame
    {167, 180, 16},  // system information labels: the values start at column 22
    {183, 188, 22},  // about screen, left credits: 16-pixel letters from x = 50
    {190, 197, 26},  // about screen, right credits: right-aligned at x = 600
    {203, 204, 18},  // Sound Blaster list, 18 columns
};

// Lines that become pick-list items. The pick list reads a leading blank as a separator,
// 01h or 02h as a state mark, a tilde as a hot-key mark and "/t" as a split.
constexpr Block kItemTexts[] = {
    {29, 38, 0}, {40, 43, 0}, {74, 77, 0}, {155, 161, 0}, {200, 204, 0}, {210, 220, 0},
};

class MessageFileTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { file_ = ReadDosText(MessagePath(GetParam())); }
  DosText file_;
};

TEST_P(MessageFileTest, KeepsTheLineNumberingAndDosLineEnds) {
  ASSERT_TRUE(file_.opened);
  EXPECT_TRUE(file_.crlf_only);
  EXPECT_EQ(static_cast<int>(file_.lines.size()), kMessageLines);
  EXPECT_EQ(file_.Line(221), "");
  EXPECT_EQ(file_.Line(222), "");
}

TEST_P(MessageFileTest, HoldsCodePage437TextNoWiderThanTheScreen) {
  ASSERT_TRUE(file_.opened);
  for (int n = 1; n <= static_cast<int>(file_.lines.size()); ++n) {
    const std::string& line = file_.lines[n - 1];
    EXPECT_LE(line.size(), 80u) << "line " << n;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      const bool triangle = n == 76 && i == 33 && byte == 0x10;
      EXPECT_TRUE(byte >= 0x20 || triangle) << "control byte on line " << n;
      // UTF-8 lead bytes of accented letters and box characters, followed by a continuation
      // byte: a text saved in the wrong code page.
      if ((byte == 0xC3 || byte == 0xE2) && i + 1 < line.size()) {
        const auto next = static_cast<unsigned char>(line[i + 1]);
        EXPECT_FALSE(next >= 0x80 && next <= 0xBF) << "UTF-8 on line " << n;
      }
    }
  }
}

TEST_P(MessageFileTest, PaddedTextsLeaveRoomForTheirValue) {
  for (const Block& block : kPaddedTexts) {
    for (int n = block.first_line; n <= block.last_line; ++n) {
      EXPECT_FALSE(file_.Line(n).empty()) << "line " << n;
      EXPECT_LT(static_cast<int>(file_.Line(n).size()), block.width) << "line " << n;
    }
  }
}

TEST_P(MessageFileTest, ShownTextsFitTheirWindow) {
  for (const Block& block : kShownTexts) {
    for (int n = block.first_line; n <= block.last_line; ++n) {
      EXPECT_LE(static_cast<int>(VisibleLength(file_.Line(n))), block.width) << "line " << n;
    }
  }
}

TEST_P(MessageFileTest, ItemTextsCarryNoPickListMarks) {
  for (const Block& block : kItemTexts) {
    for (int n = block.first_line; n <= block.last_line; ++n) {
      const std::string line = file_.Line(n);
      ASSERT_FALSE(line.empty()) << "line " << n;
      EXPECT_NE(line[0], ' ') << "line " << n;
      EXPECT_NE(line[0], '\x01') << "line " << n;
      EXPECT_NE(line[0], '\x02') << "line " << n;
      EXPECT_EQ(line.find('~'), std::string::npos) << "line " << n;
      EXPECT_EQ(line.find("/t"), std::string::npos) << "line " << n;
    }
  }
}

TEST_P(MessageFileTest, SeparatorAndSubmenuLinesKeepTheirBytes) {
  EXPECT_EQ(file_.Line(39), std::string(41, '\xCD'));
  const std::string submenu = file_.Line(76);
  ASSERT_EQ(submenu.size(), 34u);
  EXPECT_EQ(submenu[33], '\x10');
  EXPECT_EQ(submenu[32], ' ');
  EXPECT_EQ(submenu.find('\x10'), 33u);
}

// The sample player writes its values over these columns of its panel lines (character
// positions of the line, which starts at screen column 3): the name, rate, type, device and
// volume bar from screen column 16, the right-hand values from column 71.
TEST_P(MessageFileTest, SamplePanelLeavesTheValueColumnsBlank) {
  struct Field {
    size_t first;
    size_t last;
  };
  constexpr Field kValueFields[] = {{13, 52}, {68, 74}};
  for (int n = 78; n <= 82; ++n) {
    const std::string line = file_.Line(n);
    ASSERT_GE(line.size(), 67u) << "line " << n;
    EXPECT_EQ(line[11], ':') << "line " << n;
    EXPECT_EQ(line[66], ':') << "line " << n;
    for (const Field& field : kValueFields) {
      for (size_t i = field.first; i <= field.last && i <= line.size(); ++i) {
        EXPECT_EQ(line[i - 1], ' ') << "line " << n << " column " << i;
      }
    }
  }
}

// The desktop draws line 153 as its menu bar on row 2: the first title at column 2, the
// titles three blanks apart. The menus place themselves from the widths of the titles to
// their left (Setup at column offset + 4, Devices at left + 7 with its Sound Blaster submenu
// at left + 31, MIDI at left + 10), so every menu with its two-column shadow must fit.
TEST_P(MessageFileTest, MenuBarTitlesKeepTheMenusOnScreen) {
  const std::string bar = file_.Line(153);
  ASSERT_GE(bar.size(), 2u);
  ASSERT_EQ(bar[0], ' ');
  std::vector<std::string> titles;
  size_t pos = 1;
  while (pos < bar.size()) {
    const size_t end = bar.find(' ', pos);
    titles.push_back(bar.substr(pos, end - pos));
    if (end == std::string::npos) break;
    ASSERT_EQ(bar.compare(end, 3, "   "), 0) << bar;
    pos = end + 3;
    ASSERT_LT(pos, bar.size()) << bar;
    ASSERT_NE(bar[pos], ' ') << bar;
  }
  ASSERT_EQ(titles.size(), 4u) << bar;
  const int setup_offset = static_cast<int>(titles[0].size());
  const int devices_left = setup_offset + static_cast<int>(titles[1].size());
  const int midi_left = devices_left + static_cast<int>(titles[2].size());
  EXPECT_LE(setup_offset + 4 + 41 + 3 + 2, 80);
  EXPECT_LE(devices_left + 7 + 34 + 3 + 2, 80);
  EXPECT_LE(devices_left + 31 + 18 + 3 + 2, 80);
  EXPECT_LE(midi_left + 10 + 21 + 3 + 2, 80);
}

TEST_P(MessageFileTest, VersionLineHoldsVersionAndDateInColumns13To37) {
  const std::string line = file_.Line(113);
  ASSERT_GE(line.size(), 37u);
  const std::string field = line.substr(12, 25);
  EXPECT_NE(field.front(), ' ') << field;
  EXPECT_NE(field.back(), ' ') << field;
  EXPECT_NE(field.find("3.00"), std::string::npos) << field;
  EXPECT_NE(field.find("19"), std::string::npos) << field;
}

// The sample player recognises the chosen card by its name, so the names stay as in English;
// the chooser reads the capability digit of mode m at position 2 * m + 1.
TEST_P(MessageFileTest, CardNamesAndCapabilitiesMatchTheEnglishFile) {
  const DosText english = ReadDosText(MessagePath("ENG"));
  ASSERT_TRUE(english.opened);
  for (int n = 140; n <= 151; ++n) {
    EXPECT_EQ(file_.Line(n), english.Line(n)) << "line " << n;
  }
  for (int n = 141; n <= 151; n += 2) {
    const std::string digits = file_.Line(n);
    ASSERT_EQ(digits.size(), 13u) << "line " << n;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i % 2 == 0) {
        EXPECT_TRUE(digits[i] == '0' || digits[i] == '1') << "line " << n;
      } else {
        EXPECT_EQ(digits[i], ' ') << "line " << n;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, MessageFileTest, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// The English texts that the engine's own dialogs and its callers' error messages show.
TEST(EnglishMessageFile, HoldsTheTextsTheDialogsShow) {
  struct Text {
    int line;
    const char* text;
  };
  const Text kTexts[] = {
      {29, "Frequency Mix Rate"},
      {30, "Initial Volume"},
      {31, "Fade Speed"},
      {32, "Loop Module"},
      {33, "Mono Mode"},
      {34, "Spatial Sound Mode"},
      {35, "Save Memory Space for Mods"},
      {36, "User Panning"},
      {37, "Channels"},
      {38, "MIDI Player"},
      {40, "Graphic Image"},
      {41, "LZMOD Filter"},
      {42, "Panning Control Panel"},
      {43, "Set Default Values"},
      {74, "Covox Left I/O Address"},
      {75, "Covox Right I/O Address"},
      {76, "SoundBlaster Settings            \x10"},
      {77, "SoundBlaster Pro Mixer"},
      {115, "Device not supported."},
      {116, "Too many channels."},
      {117, "Can't play 16-bit samples."},
      {118, "Out of Memory."},
      {119, "External file not found."},
      {120, "External program failure."},
      {121, "Error on LZMOD database."},
      {122, "Error in loading image."},
      {123, "VGA card not installed."},
      {124, "Invalid module type."},
      {125, "File Error."},
      {126, "Out of memory."},
      {127, "SoundBlaster Driver Error."},
      {128, "Module file corrupted."},
      {140, "Pro Audio Spectrum Plus"},
      {141, "1 1 0 0 0 0 1"},
      {142, "Pro Audio Spectrum 16"},
      {143, "1 1 0 0 0 0 1"},
      {144, "SoundBlaster ASP 16"},
      {145, "0 0 0 0 0 0 1"},
      {146, "Aria Sound Card"},
      {147, "1 1 0 0 0 1 1"},
      {148, "Windows Sound System"},
      {149, "1 1 1 0 0 0 1"},
      {150, "Gravis UltraSound"},
      {151, "1 1 1 0 0 0 1"},
      {155, "Classic"},
      {156, "Classic/Graph"},
      {157, "Advanced"},
      {158, "Automatic"},
      {159, "DMP"},
      {160, "DMP-32"},
      {161, "Editing"},
      {165, "       Sonaxis - System Information Window"},
      {166, ""},
      {167, "CPU            :"},
      {168, "Math Copr.     :"},
      {169, "MsDos          :"},
      {170, "QEMM           :"},
      {171, "Dos Memory     :"},
      {172, "Expanded Mem.  :"},
      {173, "Extended Mem.  :"},
      {174, "Microsoft Mouse:"},
      {175, "Video system   :"},
      {176, "Monitor        :"},
      {177, "Chipset        :"},
      {178, "Sound Card     :"},
      {179, "Max Mem. Chunk :"},
      {180, "Tempo Directory:"},
      {200, "I/O Port"},
      {201, "Interrupt"},
      {202, "DMA Channel"},
      {203, "Autodetect"},
      {204, "BLASTER variable"},
      {210, "FM Device"},
      {211, "Volume Response"},
      {212, "4op Voices"},
      {213, "LFO Effects"},
      {214, "Drum Channel"},
      {215, "Patch Quality"},
      {216, "Timer"},
      {217, "Music Volume"},
      {218, "WDS Adjust"},
      {219, "Voices"},
      {220, "Default Patch"},
  };
  const DosText english = ReadDosText(MessagePath("ENG"));
  ASSERT_TRUE(english.opened);
  for (const Text& t : kTexts) {
    EXPECT_EQ(english.Line(t.line), t.text) << "line " << t.line;
  }
}

// The sample panel's labels, at the character positions the player's values line up with.
TEST(EnglishMessageFile, PlacesTheSamplePanelLabels) {
  struct Placed {
    int line;
    size_t column;
    const char* text;
  };
  const Placed kLabels[] = {
      {78, 1, "Sample Name:"},     {78, 53, "Frequency Rate:"}, {78, 75, "Hz"},
      {79, 1, "Frequency  :"},     {79, 53, "Filter Type   :"}, {80, 1, "Format     :"},
      {80, 53, "Filter Value  :"}, {81, 1, "Device     :"},     {81, 53, "Equalizer     :"},
      {82, 1, "Volume     :"},     {82, 53, "Looping       :"},
  };
  const DosText english = ReadDosText(MessagePath("ENG"));
  ASSERT_TRUE(english.opened);
  for (const Placed& p : kLabels) {
    const std::string line = english.Line(p.line);
    EXPECT_EQ(line.compare(p.column - 1, std::string(p.text).size(), p.text), 0)
        << "line " << p.line << ": " << line;
  }
}

// The LZMOD filter list: the engine reads lines 30 to 48, keeps 38 characters of each and
// stores the chosen entry's columns 34 to 36 as the filter code.
TEST(FilterList, HoldsNineteenEntriesWithTheirCodes) {
  const DosText list = ReadDosText("data/SNXMDFMT.OVL");
  ASSERT_TRUE(list.opened);
  EXPECT_TRUE(list.crlf_only);
  EXPECT_EQ(list.lines.size(), 48u);
  std::set<std::string> codes;
  for (int n = 30; n <= 48; ++n) {
    const std::string entry = list.Line(n);
    ASSERT_GE(entry.size(), 36u) << "line " << n;
    EXPECT_LE(entry.size(), 38u) << "line " << n;
    EXPECT_NE(entry[0], ' ') << "line " << n;
    EXPECT_EQ(entry[32], ' ') << "line " << n;
    const std::string code = entry.substr(33, 3);
    for (char c : code) {
      EXPECT_TRUE(c > ' ' && c < '\x7F') << "line " << n << ": " << code;
    }
    EXPECT_TRUE(codes.insert(code).second) << "code " << code << " twice";
  }
}

}  // namespace
