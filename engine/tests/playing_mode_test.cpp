// The playing mode chooser: where it starts, what a choice and the other ends do.
#include "engine/playing_mode.h"

#include <gtest/gtest.h>

#include "engine/tests/engine_session.h"

namespace engine {
namespace {

using testing::EngineSession;
using testing::kScriptExhausted;

TEST(PlayingMode, StartsOnThePresentModeInItsWindow) {
  EngineSession s;
  s.WriteConfig({"SXMode=6"});
  EXPECT_EQ(s.Run({"11"}, ""), kScriptExhausted);
  // A kind-2 window at (43, 9) for 13 x 7: columns 43-59, rows 9-17.
  EXPECT_EQ(s.Chars(43, 9, 1), "\xC9");
  EXPECT_EQ(s.Chars(59, 17, 1), "\xBC");
  EXPECT_EQ(s.Chars(45, 10, 7), "Classic");
  EXPECT_EQ(s.Chars(45, 16, 7), "Editing");
  EXPECT_EQ(s.Attr(45, 16), 0x0F);  // the bar
  EXPECT_EQ(s.Attr(45, 15), 0xE0);
}

TEST(PlayingMode, AChoiceSetsTheModeAndTheOtherEndsChangeNothing) {
  struct Case {
    const char* start;
    const char* keys;
    const char* written;
  };
  const Case cases[] = {
      {"SXMode=0", "Down Enter", "1"},  {"SXMode=0", "Up Enter", "6"},
      {"SXMode=3", "Enter", "3"},       {"SXMode=6", "Left", "6"},
      {"SXMode=6", "Right", "6"},       {"SXMode=2", "Down Esc", "2"},
      {"SXMode=2", "click:45,10", "0"}, {"SXMode=2", "rclick:45,10", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.keys);
    EngineSession s;
    s.WriteConfig({c.start});
    EXPECT_EQ(s.Run({"11"}, c.keys), 0) << s.run().errors();
    EXPECT_EQ(s.Config("SXMode"), c.written);
    EXPECT_EQ(s.Chars(43, 9, 1), " ");  // the window is closed
  }
}

}  // namespace
}  // namespace engine
