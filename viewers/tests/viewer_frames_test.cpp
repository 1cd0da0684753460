// Every viewer handler on a machine without a VGA: 208 at once, nothing read, nothing shown.
#include <gtest/gtest.h>

#include "viewers/bit_page_viewer.h"
#include "viewers/picture_viewer.h"
#include "viewers/screen_image_viewer.h"
#include "viewers/still_image_viewer.h"
#include "viewers/tests/viewer_run.h"

namespace viewers {
namespace {

TEST(ViewerHandlers, WithoutVgaGive208AndLeaveTheScreen) {
  struct Case {
    const char* what;
    test::Handler handler;
  };
  const Case cases[] = {
      {"still image", ShowStillImage},
      {"screen image", ViewScreenImage},
      {"picture", ViewPicture},
      {"one-bit page", ViewBitPage},
  };
  for (const char* profile : {"video=ega", "video=cga"}) {
    for (const Case& c : cases) {
      test::ViewerRun run(profile);
      // A file that does not exist: opening it would stop the code "1" and "8" viewers.
      EXPECT_EQ(run.Run(c.handler, "C:\\NONE.GIF", {"Esc"}), 208) << profile << " " << c.what;
      EXPECT_EQ(run.run().exit_code(), 0) << profile << " " << c.what;
      EXPECT_TRUE(run.shots().empty()) << profile << " " << c.what;
      EXPECT_TRUE(run.run().Text(1).starts_with(test::kCallerText)) << profile << " " << c.what;
    }
  }
}

}  // namespace
}  // namespace viewers
