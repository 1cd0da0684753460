// Code "13" through the engine: the welcome window shows message lines 49 to 59 of the
// shipped file on a machine without VGA; on a VGA the about screen ends on Enter with the
// configuration rewritten, and without SANS.CHR beside the engine the run stops with the
// file-not-found error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/tests/engine_session.h"

namespace engine {
namespace {

using testing::EngineSession;

TEST(Presentation, WelcomeWindowShowsTheMessageFilesLines) {
  EngineSession s("video=ega");
  EXPECT_EQ(s.Run({"13"}, ""), 250);  // still waiting for Enter
  // Rows 7 to 21: the frame, line 49 (blank), the title picture, the banner, the greeting.
  EXPECT_NE(s.Chars(7).find(" Welcome! "), std::string::npos);
  EXPECT_EQ(s.Chars(4, 8, 72), std::string(72, ' '));
  EXPECT_NE(s.Chars(9).find("\xDB\xDB"), std::string::npos);
  EXPECT_NE(s.Chars(14).find("T H E   M U L T I M E D I A"), std::string::npos);
  EXPECT_NE(s.Chars(16).find("Welcome to Sonaxis"), std::string::npos);
  EXPECT_NE(s.Chars(18).find("Press Enter to begin."), std::string::npos);
}

TEST(Presentation, AboutScreenNeedsItsFontBesideTheEngine) {
  EngineSession with_font;
  std::filesystem::copy_file(std::filesystem::path(SNX_TEST_RUN_DIR) / "SANS.CHR",
                             with_font.dir().path() / "SANS.CHR");
  EXPECT_EQ(with_font.Run({"13"}, "wait:300 Enter"), 0);
  EXPECT_FALSE(with_font.Config().empty());

  EngineSession without_font;
  EXPECT_EQ(without_font.Run({"13"}, "wait:300 Enter"), 2);
}

}  // namespace
}  // namespace engine
