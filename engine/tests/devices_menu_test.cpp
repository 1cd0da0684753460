// The Devices menu (code "21") with its Sound Blaster submenu, and the output device chooser
// (code "18"): places, the values typed in or stepped, the BLASTER variable, the entries the
// playing mode disables, and the configuration each writes.
#include "engine/devices_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tests/engine_session.h"
#include "platform/dos/dos.h"

namespace engine {
namespace {

using testing::EngineSession;
using testing::kScriptExhausted;
using testing::Repeat;

// The "Devices" title at column 24, 7 wide: left = 8 + 8 = 16; Left gives 20, Right 19.
const std::vector<std::string> kDevices = {"21", "8", "8", "7", "20", "19"};

TEST(DevicesValues, PortsBlasterTextAndPortCycle) {
  struct Port {
    const char* typed;
    uint16_t port;
  };
  // A port counts as hexadecimal with a leading $ or with both a leading 0 and a trailing h or H;
  // otherwise it must be plain decimal. So "632" and "0278h" name the same port, while "278h" fits
  // neither form and gives 0, as "abc" does.
  for (const Port& c : {Port{"0278h", 0x278}, Port{"632", 632}, Port{"0378H", 0x378},
                        Port{"$3BC", 0x3BC}, Port{"abc", 0}, Port{"278h", 0}}) {
    EXPECT_EQ(TypedPort(c.typed), c.port) << c.typed;
  }
  struct Step {
    uint16_t from, to;
  };
  // Each step adds 10h. 260h is the top and goes back to 210h, as does FFFFh, the value of a port
  // not yet set. A port below the range is not pulled into it: 100h becomes 110h.
  for (const Step& c : {Step{0x210, 0x220}, Step{0x250, 0x260}, Step{0x260, 0x210},
                        Step{0xFFFF, 0x210}, Step{0x100, 0x110}}) {
    EXPECT_EQ(NextSbPort(c.from), c.to) << c.from;
  }
  struct Blaster {
    const char* text;
    uint16_t port, irq, dma;
  };
  // The letters may come in any order, and a missing one gives no error. In the lower-case row no
  // 'A' is found, so the three characters "a22" from the start are read as hex A22h. "A2" shows
  // that fewer than three digits are accepted.
  const Blaster cases[] = {
      {"A220 I5 D1 T4", 0x220, 5, 1},
      {"A220 I10 D1", 0x220, 1, 1},  // one digit only
      {"T6 D3 I7 A240", 0x240, 7, 3},
      {"a220 i5 d1", 0xA22, 0, 0},  // lower case: from the start of the text
      {"", 0, 0, 0},
      {"A2", 2, 0, 0},
  };
  for (const Blaster& c : cases) {
    const BlasterValues v = ParseBlaster(c.text);
    EXPECT_EQ(v.port, c.port) << c.text;
    EXPECT_EQ(v.irq, c.irq) << c.text;
    EXPECT_EQ(v.dma, c.dma) << c.text;
  }
}

TEST(DevicesMenu, OpensUnderItsTitleWithThePorts) {
  EngineSession s;
  s.SetScreen(testing::MenuBarScreen());
  s.WriteConfig({"CovoxR=632"});
  // With no keys to play, the run ends while the menu waits for input, so the checks below see it
  // still open.
  EXPECT_EQ(s.Run(kDevices, ""), kScriptExhausted);
  EXPECT_EQ(s.Chars(23, 3, 1), "\xC9");
  // Columns 24 to 30 are the seven cells of the title; column 31 must keep the bar's colour, which
  // proves the highlight stops at the given width.
  for (int x = 24; x <= 30; ++x) EXPECT_EQ(s.Attr(x, 2), 0x0F) << x;
  EXPECT_EQ(s.Attr(31, 2), 0x70);
  // CovoxL is not in the configuration, so its default 888 appears as 0378h; the 632 written for
  // CovoxR appears as 0278h.
  EXPECT_EQ(s.Chars(25, 4, 34), "Covox Left I/O Address       0378h");
  EXPECT_EQ(s.Chars(25, 5, 34), "Covox Right I/O Address      0278h");
  EXPECT_EQ(s.Chars(25, 7, 22), "SoundBlaster Pro Mixer");
  EXPECT_EQ(s.Attr(25, 4), 0x2E);
}

TEST(DevicesMenu, LeavesToItsNeighboursAndWritesTheConfiguration) {
  struct Case {
    const char* keys;
    int exit_code;
  };
  // 20 and 19 are the last two arguments in kDevices, handed back as exit codes so that the
  // neighbouring menu can open; Esc gives 0.
  for (const Case& c : {Case{"Left", 20}, Case{"Right", 19}, Case{"Esc", 0}}) {
    SCOPED_TRACE(c.keys);
    EngineSession s;
    s.SetScreen(testing::MenuBarScreen());
    // The port is changed before leaving, so each way out must also save it: 0278h is 632.
    EXPECT_EQ(s.Run(kDevices, std::string("Enter Ctrl-Y \"0278h\" Enter ") + c.keys), c.exit_code);
    EXPECT_EQ(s.Config("CovoxL"), "632");
    for (int x = 24; x <= 30; ++x) EXPECT_EQ(s.Attr(x, 2), 0x70) << x;
  }
}

TEST(DevicesMenu, CovoxPortsAreTypedInHexOrDecimal) {
  struct Case {
    int item;
    const char* typed;
    const char* left;
    const char* right;
  };
  // Each case edits one port and expects the other to keep its default 888. Text that is no number
  // is not refused: "x" stores 0.
  const Case cases[] = {
      {1, "0278h", "632", "888"},
      {1, "632", "632", "888"},
      {2, "03BCH", "888", "956"},
      {2, "x", "888", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EngineSession s;
    // The input window opens with the current port in it, so Ctrl-Y empties it before the new text
    // is typed.
    const std::string keys =
        Repeat("Down", c.item - 1) + "Enter Ctrl-Y \"" + c.typed + "\" Enter Esc";
    EXPECT_EQ(s.Run(kDevices, keys), 0) << s.run().errors();
    EXPECT_EQ(s.Config("CovoxL"), c.left);
    EXPECT_EQ(s.Config("CovoxR"), c.right);
  }
}

TEST(DevicesMenu, ThePortWindowStartsWithThePortAsShown) {
  EngineSession s;
  EXPECT_EQ(s.Run(kDevices, "Down Enter"), kScriptExhausted);
  // Item 2: corners (25, 6) and (60, 8), the title a blank and the item's first 24 characters.
  EXPECT_EQ(s.Chars(25, 6, 1), "\xDA");
  EXPECT_EQ(s.Chars(60, 8, 1), "\xD9");
  EXPECT_NE(s.Chars(6).find(" Covox Right I/O Address"), std::string::npos);
  EXPECT_EQ(s.Chars(27, 7, 5), "0378h");
  EXPECT_EQ(s.Attr(27, 7), 0x30);
}

TEST(SoundBlasterSettings, StepsThePortLineAndChannel) {
  struct Case {
    std::vector<std::string> config;
    const char* keys;  // inside the submenu
    const char* key;
    const char* value;
  };
  // The port values are decimal: 608 is 260h and wraps to 528 (210h), and two steps from 544
  // (220h) reach 576 (240h). The interrupt wraps from 7 to 0, the DMA channel from 3 to 0.
  const Case cases[] = {
      {{}, "Enter", "SBPort", "528"},  // 65535 -> 210h
      {{"SBPort=608"}, "Enter", "SBPort", "528"},
      {{"SBPort=544"}, "Enter Enter", "SBPort", "576"},
      {{"SBIrq=7"}, "Down Enter", "SBIrq", "0"},
      {{"SBIrq=5"}, "Down Enter", "SBIrq", "6"},
      {{"SBDMA=3"}, "Down Down Enter", "SBDMA", "0"},
      {{"SBDMA=1"}, "Down Down Enter", "SBDMA", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EngineSession s;
    s.WriteConfig(c.config);
    // Left closes only the submenu. Had it reached the Devices menu, the exit code would be 20,
    // not the 0 that Esc gives.
    EXPECT_EQ(s.Run(kDevices, std::string("Down Down Enter ") + c.keys + " Left Esc"), 0);
    EXPECT_EQ(s.Config(c.key), c.value);
  }
}

TEST(SoundBlasterSettings, ShowsItsItemsAndKeepsOpenOnRight) {
  EngineSession s;
  s.WriteConfig({"SBPort=544", "SBIrq=5"});
  // In the Devices menu Right would leave with 19; the exhausted script shows that the submenu
  // took the key and stayed open.
  EXPECT_EQ(s.Run(kDevices, "Down Down Enter Down Right"), kScriptExhausted);
  // At column left + 31 = 47, row 7.
  EXPECT_EQ(s.Chars(47, 7, 1), "\xC9");
  EXPECT_EQ(s.Chars(49, 8, 18), "I/O Port     0220h");
  EXPECT_EQ(s.Chars(49, 9, 18), "Interrupt        5");
  EXPECT_EQ(s.Chars(49, 10, 18), "DMA Channel      1");
  EXPECT_EQ(s.Chars(49, 12, 16), "BLASTER variable");
  EXPECT_EQ(s.Attr(49, 8), 0x70);   // Right: the highlight back on item 1
  EXPECT_EQ(s.Attr(50, 11), 0x1E);  // Autodetect enabled
}

TEST(SoundBlasterSettings, AutodetectTakesTheMachinesCard) {
  struct Case {
    const char* profile;
    const char* port;
    const char* irq;
    const char* dma;
  };
  // The profile gives the port in hex, so 240 is stored as 576. The starting values 528, 2 and 0
  // differ from those of both cards, so every setting that is taken over shows.
  const Case cases[] = {
      {"sound=sb16:240:7:1:5", "576", "7", "1"},
      {"sound=sbpro:220:5:3", "544", "5", "3"},
      {"sound=none", "528", "2", "0"},  // nothing found: the settings stay
  };
  for (const Case& c : cases) {
    EngineSession s(c.profile);
    s.WriteConfig({"SBPort=528", "SBIrq=2", "SBDMA=0"});
    EXPECT_EQ(s.Run(kDevices, "Down Down Enter Down Down Down Enter Left Esc"), 0) << c.profile;
    EXPECT_EQ(s.Config("SBPort"), c.port) << c.profile;
    EXPECT_EQ(s.Config("SBIrq"), c.irq) << c.profile;
    EXPECT_EQ(s.Config("SBDMA"), c.dma) << c.profile;
  }
}

TEST(SoundBlasterSettings, TakesTheBlasterVariable) {
  EngineSession s;
  s.run().machine().Get<platform::Dos>().SetEnv("BLASTER", "A240 I10 D3 T6");
  // End jumps to the last item, the BLASTER variable. I10 yields interrupt 1, since one digit is
  // read.
  EXPECT_EQ(s.Run(kDevices, "Down Down Enter End Enter Left Esc"), 0);
  EXPECT_EQ(s.Config("SBPort"), "576");
  EXPECT_EQ(s.Config("SBIrq"), "1");
  EXPECT_EQ(s.Config("SBDMA"), "3");
}

// --- the device chooser -------------------------------------------------------------------

TEST(DeviceChooser, TheModeDisablesEntries) {
  struct Case {
    const char* mode;
    // Enabled by entry 1 to 14 (sound=none: the Sound Blaster devices are never detected).
    const char* enabled;
  };
  const Case cases[] = {
      {"0", "00000000110111"},
      {"2", "11110001000011"},
      {"4", "01000001000000"},
      {"6", "11110001111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EngineSession s("sound=none");
    s.WriteConfig({std::string("SXMode=") + c.mode});
    // The second argument is the entry highlighted at the start; 14 keeps the highlight off the
    // entries compared below.
    EXPECT_EQ(s.Run({"18", "14"}, ""), kScriptExhausted);
    EXPECT_EQ(s.Chars(39, 9, 10), "PC Speaker");
    EXPECT_EQ(s.Chars(39, 22, 17), "Gravis UltraSound");
    EXPECT_EQ(s.Chars(37, 8, 1), "\xC9");
    for (int i = 1; i <= 14; ++i) {
      const int attr = s.Attr(40, 8 + i);  // the second letter: a hot key may take the first
      if (i == 14) continue;               // highlighted
      // E7h is the colour of a disabled entry. Entry i stands in row 8 + i and at index i - 1 of
      // the string.
      EXPECT_EQ(attr != 0xE7, c.enabled[i - 1] == '1') << "entry " << i;
    }
  }
}

TEST(DeviceChooser, TheChoiceIsStoredAndEscStoresNothing) {
  struct Case {
    const char* mode;
    const char* keys;
    const char* device;
  };
  // The chooser starts on entry 1, so two Downs reach entry 3 and three reach entry 4. The modes
  // are picked so that the chosen entries are enabled in the table of the test above.
  const Case cases[] = {
      {"2", "Down Down Enter", "Covox Mono"},
      {"2", "End Enter", "Gravis UltraSound"},
      {"2", "Esc", "PC Speaker"},
      {"6", "Down Down Down Enter", "Covox Stereo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EngineSession s("sound=none");
    s.WriteConfig({std::string("SXMode=") + c.mode});
    EXPECT_EQ(s.Run({"18", "1"}, c.keys), 0) << s.run().errors();
    EXPECT_EQ(s.Config("Device"), c.device);
  }
}

}  // namespace
}  // namespace engine
