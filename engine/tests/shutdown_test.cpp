// The toolkit's part of the engine's start-up and shutdown: the screen's line count is
// measured at start and put back at the end, bright backgrounds are on, the cursor is hidden.
#include <gtest/gtest.h>

#include "engine/tests/engine_session.h"

namespace engine {
namespace {

TEST(EngineShutdown, LeavesTheCallersLineCountBrightBackgroundsAndAHiddenCursor) {
  for (const int rows : {25, 28, 43, 50}) {
    SCOPED_TRACE(rows);
    const std::string video = rows == 43 ? "video=ega;" : "";
    testing::EngineSession s(video + "rows=" + std::to_string(rows));
    // The text viewer ends in a window of the measured height.
    s.WriteFile("A.TXT", "a\r\n");
    EXPECT_EQ(s.Run({"5", "C:\\A.TXT"}, "Esc"), 0) << s.run().errors();
    const platform::ScreenFile screen = s.run().Screen();
    EXPECT_EQ(screen.rows, rows);
    EXPECT_EQ(screen.cursor_start, 0x13);
    EXPECT_EQ(screen.cursor_end, 0x12);
    if (rows != 43) {  // the 43-line screen is an EGA's, which keeps blinking
      EXPECT_TRUE(screen.bright_backgrounds);
    }
  }
}

}  // namespace
}  // namespace engine
