// The screen saver: what stops it, how often the star moves, where stars may appear.
#include "engine/screen_saver.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "engine/tests/engine_session.h"

namespace engine {
namespace {

using testing::EngineSession;
using testing::kScriptExhausted;

TEST(RandomSource, GivesEveryValueOfTheRangeAboutEqually) {
  RandomSource random(12345);
  std::array<int, 80> seen{};
  for (int i = 0; i < 80000; ++i) ++seen[random.Next(80)];
  for (int count : seen) {
    EXPECT_GT(count, 800);
    EXPECT_LT(count, 1200);
  }
  EXPECT_EQ(random.Next(0), 0);
  // The run time's sequence: seed x 134775813 + 1.
  RandomSource zero(0);
  EXPECT_EQ(zero.Next(65535), 0);  // seed 1
  EXPECT_EQ(zero.Next(65535), static_cast<uint16_t>((uint64_t{134775814} * 65535) >> 32));
}

// The cells of the screen that are not blank (character 0 in attribute 7).
std::vector<std::pair<int, int>> Stars(EngineSession& s, int rows) {
  std::vector<std::pair<int, int>> stars;
  const platform::ScreenFile screen = s.run().Screen();
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= 80; ++x) {
      EXPECT_EQ(screen.Attr(x, y), 0x07) << x << "," << y;
      if (screen.Char(x, y) != 0) stars.emplace_back(x, y);
    }
  }
  return stars;
}

TEST(ScreenSaver, AKeyStopsItAfterTheStepInWhichItCameAndIsConsumed) {
  EngineSession s;
  EXPECT_EQ(s.Run({"15"}, "wait:1050 Space"), 0) << s.run().errors();
  // Steps of 100 ms: the key is seen at the end of the step that was running.
  EXPECT_GT(s.run().machine().now_ns(), 1050 * platform::kNsPerMs);
  EXPECT_LE(s.run().machine().now_ns(), 1150 * platform::kNsPerMs);
  EXPECT_TRUE(s.run().machine().KeyBufferEmpty());
  const auto stars = Stars(s, 25);
  ASSERT_EQ(stars.size(), 1u);
  const uint8_t star = s.run().Screen().Char(stars[0].first, stars[0].second);
  EXPECT_TRUE(star == 0x0F || star == '*' || star == 0xFA) << int{star};
  EXPECT_EQ(s.Config(), testing::DefaultConfig());
}

TEST(ScreenSaver, AMouseMovementStopsItButNotWithoutADriver) {
  EngineSession with_mouse;
  EXPECT_EQ(with_mouse.Run({"15"}, "wait:300 move:10,10"), 0);

  EngineSession without("mouse=no");
  EXPECT_EQ(without.Run({"15"}, "wait:300 move:10,10 wait:300"), kScriptExhausted);
}

TEST(ScreenSaver, BlanksATallScreenButPutsStarsInTheTopRowsOnly) {
  EngineSession s("rows=50");
  EXPECT_EQ(s.Run({"15"}, "wait:5000"), kScriptExhausted);
  const auto stars = Stars(s, 50);
  ASSERT_EQ(stars.size(), 1u);
  EXPECT_LE(stars[0].second, 25);
}

TEST(ScreenSaver, TheStarMovesTenTimesASecond) {
  // Each 100 ms step draws the star at a fresh random place: a run of 2 seconds sees about
  // 20 places; sampling by the run's end points after different waits.
  std::set<std::pair<int, int>> places;
  for (int ms = 0; ms < 2000; ms += 100) {
    EngineSession s;
    EXPECT_EQ(s.Run({"15"}, "wait:" + std::to_string(ms + 50)), kScriptExhausted);
    const auto stars = Stars(s, 25);
    ASSERT_EQ(stars.size(), 1u);
    places.insert(stars[0]);
  }
  EXPECT_GE(places.size(), 15u);
}

}  // namespace
}  // namespace engine
