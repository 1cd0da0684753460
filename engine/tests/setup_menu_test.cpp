// The playing options dialog: its place under the menu bar, its items and their steps, the
// sub-dialogs it opens, and what it writes to SONAXS.CFG.
#include "engine/setup_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/tests/engine_session.h"
#include "platform/input/input_script.h"

namespace engine {
namespace {

using testing::EngineSession;
using testing::kScriptExhausted;
using testing::Repeat;

// The arguments of the desktop's "Setup" title at column 17, 5 wide, between menus 11 and 13.
const std::vector<std::string> kSetup = {"20", "12", "5", "11", "13"};

// The text of item i (rows 4 to 18, from column 18).
std::string Item(EngineSession& s, int i) {
  // The window spans columns 16 to 60 and its text starts at 18, so 41 columns end at 58, where
  // the values are right-aligned.
  return s.Chars(18, 3 + i, 41);
}

TEST(SetupMenu, OpensUnderItsTitleAndShowsTheTitleSelected) {
  EngineSession s;
  s.SetScreen(testing::MenuBarScreen());
  EXPECT_EQ(s.Run(kSetup, ""), kScriptExhausted);
  // The second argument plus 4 is the frame's column, 12 + 4 = 16, and the title begins one column
  // further, at 17.
  EXPECT_EQ(s.Chars(16, 3, 1), "\xC9");  // the window's left edge at column 16
  EXPECT_EQ(s.Chars(60, 19, 1), "\xBC");
  for (int x = 17; x <= 21; ++x) EXPECT_EQ(s.Attr(x, 2), 0x0F) << x;
  EXPECT_EQ(s.Attr(16, 2), 0x70);
  EXPECT_EQ(s.Attr(22, 2), 0x70);
  EXPECT_EQ(Item(s, 1), "Frequency Mix Rate                  16000");
  EXPECT_EQ(Item(s, 2), "Initial Volume                        064");
  EXPECT_EQ(Item(s, 4), "Loop Module                            NO");
  EXPECT_EQ(Item(s, 7), "Save Memory Space for Mods            YES");
  EXPECT_EQ(Item(s, 9), "Channels                             AUTO");
  EXPECT_EQ(Item(s, 10), "MIDI Player                   Midi Master");
  // Item 11 is a separator line, which the bar skips. It still has a number, so it counts in the
  // rows but not in the Downs of a script.
  EXPECT_EQ(Item(s, 11), std::string(41, '\xCD'));
  EXPECT_EQ(Item(s, 13), "LZMOD Filter                             ");
  EXPECT_EQ(s.Chars(18, 18, 18), "Set Default Values");
  EXPECT_EQ(s.Attr(18, 4), 0x2E);   // the bar on item 1
  EXPECT_EQ(s.Attr(18, 11), 0xF6);  // item 8 is disabled in mode 0
}

TEST(SetupMenu, LeftAndRightGiveTheNeighboursAndEscZero) {
  struct Case {
    const char* keys;
    int exit_code;
  };
  // A right click ends the dialog like Esc, and Left and Right return the last two arguments
  // wherever the bar stands.
  for (const Case& c : {Case{"Left", 11}, Case{"Right", 13}, Case{"Esc", 0}, Case{"Down Left", 11},
                        Case{"rclick:30,10", 0}}) {
    SCOPED_TRACE(c.keys);
    EngineSession s;
    s.SetScreen(testing::MenuBarScreen());
    EXPECT_EQ(s.Run(kSetup, c.keys), c.exit_code) << s.run().errors();
    for (int x = 17; x <= 21; ++x) EXPECT_EQ(s.Attr(x, 2), 0x70) << x;
    EXPECT_EQ(s.Chars(16, 3, 45), std::string(45, '\xB0'));  // the desktop again
    // The session starts without SONAXS.CFG, so even a dialog left unchanged must write the whole
    // file.
    EXPECT_EQ(s.Config(), testing::DefaultConfig());
  }
}

// Arguments that are not numbers, or are left out, count as 0: the window opens at column 0 + 4,
// and Right returns 0.
TEST(SetupMenu, NonNumericArgumentsOpenAtColumnFour) {
  EngineSession s;
  EXPECT_EQ(s.Run({"20", "x", "y", "z", "w"}, "Right"), 0);
  EngineSession open;
  EXPECT_EQ(open.Run({"20", "x"}, ""), kScriptExhausted);
  EXPECT_EQ(open.Chars(4, 3, 1), "\xC9");
}

// Each case: the configuration lines that differ from the defaults, the keys, and the lines
// expected in the written file.
struct StepCase {
  const char* name;
  // Each key must be one that DefaultConfig has, because ConfigWith replaces lines and does not
  // add any.
  std::vector<std::string> config;
  std::string keys;
  // Whole lines as "key=value"; keys not listed here are not compared.
  std::vector<std::string> written;
};

// Runs each case in a session of its own, so no setting carries over to the next. The LZMOD list
// is staged for all of them, since the filter item needs it.
void RunStepCases(const std::vector<StepCase>& cases) {
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    EngineSession s;
    s.WriteConfig(c.config);
    s.AddLzmodList();
    // The added Esc has to reach the menu itself, so a case's keys must close every sub-dialog
    // they open and leave the menu open.
    EXPECT_EQ(s.Run(kSetup, c.keys + " Esc"), 0) << s.run().errors();
    for (const std::string& line : c.written) {
      const std::string key = line.substr(0, line.find('='));
      EXPECT_EQ(key + "=" + s.Config(key), line);
    }
  }
}

// Volume goes up by 4. In modes 0 and 1 it wraps as a byte, 254 + 4 = 258 giving 2; in mode 2 it
// goes 60, 64, 0. Fade speed in mode 2 goes from 64 to 4, not to 0. The last case shows that the
// defaults leave Image, SXMode and MIDI as they were.
TEST(SetupMenu, ItemsStepWithinTheirLimits) {
  // Downs are counted over enabled items only. Mode 3 enables items 8 and 14, so 8 Downs reach
  // item 9 there; in mode 0 the bar skips item 8. From End in mode 0, three Ups pass 13 and 12 and
  // land on item 10, because 14 and 11 are skipped.
  RunStepCases({
      {"volume 254 in mode 0", {"Volume=254", "SXMode=0"}, "Down Enter", {"Volume=2"}},
      {"volume 252 in mode 1", {"Volume=252", "SXMode=1"}, "Down Enter", {"Volume=0"}},
      {"volume 60 in mode 2", {"Volume=60", "SXMode=2"}, "Down Enter Enter", {"Volume=0"}},
      {"volume twice", {}, "Down Enter Enter", {"Volume=72"}},
      {"fade speed 64 in mode 2", {"FadeSpeed=64", "SXMode=2"}, "Down Down Enter", {"FadeSpeed=4"}},
      {"fade speed 252 in mode 0", {"FadeSpeed=252"}, "Down Down Enter Enter", {"FadeSpeed=4"}},
      {"toggles",
       {"SXMode=3"},
       "Down Down Down Enter Down Enter Down Enter Down Enter Down Enter",
       {"Loop=TRUE", "MonoMode=TRUE", "SpatialSound=TRUE", "LowQuality=FALSE",
        "Panning=TRUE -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 "}},
      {"channels 32", {"Channels=32", "SXMode=3"}, Repeat("Down", 8) + "Enter", {"Channels=0"}},
      {"channels 0", {"SXMode=3"}, Repeat("Down", 8) + "Enter Enter", {"Channels=2"}},
      {"MIDI player", {"SXMode=3"}, Repeat("Down", 9) + "Enter", {"MIDIProg=PLAYMIDI"}},
      {"MIDI player back", {"MIDIProg=other"}, "End Up Up Up Enter", {"MIDIProg=Midi Master"}},
      {"defaults",
       {"CFreq=8000", "AFreq=8000", "Volume=1", "FadeSpeed=1", "Loop=TRUE", "Channels=7",
        "MIDIProg=PLAYMIDI", "LzModFilter=MOD", "Image=C:\\X.PIC", "SXMode=3",
        "Panning=TRUE 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 ", "MIDI=3 0 0 0 1 0 0 9 1 1 1 "},
       "End Enter",
       {"CFreq=16000", "AFreq=22000", "Volume=64", "FadeSpeed=40", "Loop=FALSE", "Channels=0",
        "MIDIProg=Midi Master", "LzModFilter=", "Image=C:\\X.PIC", "SXMode=3",
        "Panning=FALSE -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 ",
        "MIDI=3 0 0 0 1 0 0 9 1 1 1 "}},
  });
}

// Mode 4 edits AFreq and mode 0 edits CFreq, and the other one must stay as it was. The list opens
// on the present value, so one Down from 22000 gives 24000. Left closes just the list: the menu is
// still there to take the final Esc and return 0.
TEST(SetupMenu, TheFrequencyListSetsTheModesFrequency) {
  RunStepCases({
      {"tenth entry",
       {},
       "Enter Home " + Repeat("Down", 9) + "Enter",
       {"CFreq=24000", "AFreq=22000"}},
      {"mode 4 changes AFreq", {"SXMode=4"}, "Enter Down Enter", {"AFreq=24000", "CFreq=16000"}},
      {"Esc keeps it", {"CFreq=20000"}, "Enter Down Esc", {"CFreq=20000"}},
      {"Left keeps it", {"CFreq=20000"}, "Enter Down Left", {"CFreq=20000"}},
      {"last entry", {}, "Enter End Enter", {"CFreq=44000"}},
  });
}

TEST(SetupMenu, ModeFourDisablesItsItemsAndShowsAFreq) {
  EngineSession s;
  s.WriteConfig({"SXMode=4", "AFreq=11000", "Volume=64"});
  EXPECT_EQ(s.Run(kSetup, "Down"), kScriptExhausted);
  EXPECT_EQ(Item(s, 1), "Frequency Mix Rate                  11000");
  for (int item : {2, 3, 6, 8, 9, 11, 14}) EXPECT_EQ(s.Attr(18, 3 + item), 0xF6) << item;
  // Item 4 is in neither list because the bar covers it.
  for (int item : {5, 7, 10, 12, 13, 15}) EXPECT_EQ(s.Attr(19, 3 + item), 0xF0) << item;
  EXPECT_EQ(s.Attr(18, 7), 0x2E);  // Down from item 1 lands on item 4

  // Row 5 is item 2, Volume, which the bar skips in this mode. The click alone makes the step,
  // without Enter.
  RunStepCases({
      {"Down skips to item 4", {"SXMode=4"}, "Down Enter", {"Loop=TRUE"}},
      {"a click still reaches Volume, which wraps after 64",
       {"SXMode=4", "Volume=64"},
       "click:20,5",
       {"Volume=0"}},
  });
}

TEST(SetupMenu, ValuesAreShownAsTheItemsFormatThem) {
  EngineSession s;
  s.WriteConfig({"SXMode=6", "Channels=5", "Image=C:\\PICTURES\\A_LONG_NAME.PIC", "LzModFilter=S3M",
                 "MIDIProg=PLAYMIDI", "FadeSpeed=1234"});
  EXPECT_EQ(s.Run(kSetup, ""), kScriptExhausted);
  // Mode 6 has no mixing rate to show, so the value's columns stay blank.
  EXPECT_EQ(Item(s, 1), "Frequency Mix Rate" + std::string(23, ' '));
  // A value of four digits runs one column past the usual end, to 59, so 42 columns are read here
  // instead of Item's 41.
  EXPECT_EQ(s.Chars(18, 6, 42), common::PadRight("Fade Speed", 38) + "1234");
  EXPECT_EQ(Item(s, 9), "Channels                               05");
  EXPECT_EQ(Item(s, 10), "MIDI Player                      PLAYMIDI");
  // The directory is dropped and the name is cut to 12 characters, the length of an 8.3 name.
  EXPECT_EQ(Item(s, 12), "Graphic Image                A_LONG_NAME.");
  EXPECT_EQ(Item(s, 13), "LZMOD Filter                          S3M");
}

// Eleven Downs from item 1 reach item 13, as the separator at 11 is skipped. Esc in this list
// empties the filter, unlike Esc in the frequency list, which keeps the value.
TEST(SetupMenu, TheLzmodListSetsAndEscClearsTheFilter) {
  RunStepCases({
      {"choose MOD", {"SXMode=3"}, Repeat("Down", 11) + "Enter Down Enter", {"LzModFilter=MOD"}},
      {"Esc clears",
       {"SXMode=3", "LzModFilter=S3M"},
       Repeat("Down", 11) + "Enter Esc",
       {"LzModFilter="}},
  });
}

// The panel selects the channel under the pointer; moved off the channel rows, the pointer
// leaves channel 1 selected.
TEST(SetupMenu, ThePanningPanelEditsThePanningValues) {
  // In mode 3, End and Up reach item 14, which opens the panel. Each Right adds 3 to the first
  // number of channel 1's pair, from -63 to -57 in two steps. The script's own Esc closes the
  // panel and the added one the menu.
  RunStepCases({
      {"Right twice on channel 1",
       {"SXMode=3"},
       "End Up Enter move:1,1 Right Right Esc",
       {"Panning=FALSE -57 63 -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 "}},
  });
}

// A script that runs an action on the host when it hands out its n-th event (from 1).
class ScriptWithAction : public platform::InputSource {
 public:
  ScriptWithAction(std::string_view script, int at, std::function<void()> action)
      : at_(at), action_(std::move(action)) {
    std::vector<platform::ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(platform::ParseInputScript(script, steps, error)) << error;
    script_ = std::make_unique<platform::ScriptInput>(std::move(steps));
  }
  bool Take(int64_t now_ns, platform::InputEvent& event) override {
    // A call that hands out no event is not counted, so the action depends on the number of events
    // and not on how often the engine polls.
    if (!script_->Take(now_ns, event)) return false;
    // The action runs before the engine receives the event, so the engine handles that key with
    // the host already changed. The count passes at_ once, so the action runs at most once.
    if (++taken_ == at_) action_();
    return true;
  }
  // The rest is passed on unchanged, so timing and the end of the script are those of a plain
  // ScriptInput.
  int64_t NextDueNs(int64_t now_ns) const override { return script_->NextDueNs(now_ns); }
  bool Exhausted() const override { return script_->Exhausted(); }
  void WaitForInput(int64_t timeout_ns) override { script_->WaitForInput(timeout_ns); }

 private:
  std::unique_ptr<platform::ScriptInput> script_;
  int taken_ = 0;
  int at_;
  std::function<void()> action_;
};

// Item 12 opens the file requester on the current directory, whose only PIC file is the
// first line; Enter chooses it. The file may vanish between the listing and the choice: the
// requester then stays open and Esc ends it.
TEST(SetupMenu, TheGraphicImageIsAPictureThatExistsWhenChosen) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted before the choice" : "chosen");
    EngineSession s;
    s.WriteConfig({"SXMode=3", "Image=C:\\OLD.PIC"});
    s.WriteFile("CAT.PIC", "picture");
    const std::string keys = Repeat("Down", 10) + "Enter Enter Esc Esc wait:100";
    // Ten Downs and the Enter that opens the requester are events 1 to 11. Event 12 is the Enter
    // that chooses the file, so the file is listed first and gone when chosen.
    ScriptWithAction input(keys, 12, [&] {
      if (deleted) std::filesystem::remove(s.dir() / "CAT.PIC");
    });
    s.run().Run(
        [&] {
          // The machine is given a plain pointer, so input has to live until the run is over.
          s.run().machine().SetInput(&input);
          return EngineMain();
        },
        {"C:\\SNX300.OVL", "20", "12", "5", "11", "13"});
    EXPECT_EQ(s.run().exit_code(), 0) << s.run().errors();
    // With the file deleted, the first Esc ends the requester and the second the menu, and the old
    // image name is cleared. After a successful choice the first Esc already ends the menu.
    EXPECT_EQ(s.Config("Image"), deleted ? "" : "C:\\CAT.PIC");
  }
}

TEST(ChooseLzmodFilter, CodeSixteenAloneAndWithoutItsFile) {
  EngineSession s;
  s.AddLzmodList();
  // Code 16 opens the list without the menu around it, so Enter ends the whole run, and the choice
  // must be saved all the same.
  EXPECT_EQ(s.Run({"16"}, "Down Down Enter"), 0) << s.run().errors();
  EXPECT_EQ(s.Config("LzModFilter"), "NST");

  EngineSession none;
  none.WriteConfig({"LzModFilter=MOD"});
  EXPECT_EQ(none.Run({"16"}, "Esc"), 0);  // no list: nothing happens, the key stays unread
  // An Esc read by an open list would have emptied the filter, so MOD still being there shows that
  // no list was opened.
  EXPECT_EQ(none.Config("LzModFilter"), "MOD");
}

}  // namespace
}  // namespace engine
