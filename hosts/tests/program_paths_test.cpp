// The built engine started as users start it: host paths of any length on its command
// line, and scripts/main.sh from another directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hosts/tests/child_process.h"
#include "platform/testing/temp_dir.h"
#include "platform/video/screen_file.h"

namespace hosts {
namespace {

using testing::RunChild;
using testing::RunTreeProgram;

// A 1 x 1 GIF: one white pixel.
constexpr char kGifBytes[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00"
    "\x01\x00\x01\x00\x00\x02\x02"
    "D\x01\x00;";
const std::string kGif(kGifBytes, sizeof kGifBytes - 1);

std::string ScreenText(const std::filesystem::path& file) {
  platform::ScreenFile s;
  std::string error;
  EXPECT_TRUE(platform::ReadScreenFile(file, s, error)) << error;
  return std::string(s.chars.begin(), s.chars.end());
}

TEST(ProgramPaths, HostPathsLongerThanTheProgramsStringsWork) {
  platform::testing::TempDir dir;
  std::string deep;
  for (int i = 0; i < 3; ++i) deep += "a_rather_long_directory_name_" + std::to_string(i) + "/";
  auto text = dir.WriteFile(deep + "notes for the meeting.txt", "deep notes\r\n");
  auto gif = dir.WriteFile(deep + "A Long Picture Name.gif", kGif);
  ASSERT_GT(text.string().size(), 69u);

  auto r = RunChild(RunTreeProgram("SNX300.OVL"), {"5", text.string()},
                    {{"SNX_KEYS", ""}, {"SNX_SCREEN_OUT", dir / "out.json"}});
  EXPECT_EQ(r.status, 250) << r.err;
  std::string screen = ScreenText(dir / "out.json");
  EXPECT_NE(screen.find("deep notes"), std::string::npos) << screen;
  EXPECT_NE(screen.find("NOTESF~1.TXT"), std::string::npos) << screen;

  r = RunChild(RunTreeProgram("SNX300.OVL"), {"3", gif.string()}, {{"SNX_KEYS", "Esc"}});
  EXPECT_EQ(r.status, 0) << r.err;
  // Relative to the shell's directory, as long as ever.
  r = RunChild(RunTreeProgram("SNX300.OVL"), {"5", "./" + deep + "notes for the meeting.txt"},
               {{"SNX_KEYS", "Esc"}}, "", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ProgramPaths, MainScriptRunsTheEngineInTheCallersDirectoryQuietly) {
  // It builds the default preset's tree; run it only from that tree's tests.
  const std::filesystem::path source = SNX_TEST_SOURCE_DIR;
  if (std::filesystem::path(SNX_TEST_RUN_DIR) != source / "build" / "run") {
    GTEST_SKIP() << "scripts/main.sh builds " << (source / "build");
  }
  platform::testing::TempDir dir;
  dir.WriteFile("notes.txt", "the caller's notes\r\n");
  auto r = RunChild((source / "scripts/main.sh").string(), {"5", "notes.txt"},
                    {{"SNX_KEYS", ""}, {"SNX_SCREEN_OUT", dir / "out.json"}}, "", dir.path());
  EXPECT_EQ(r.status, 250) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "input script exhausted\n");  // the program's own words, nothing of the build
  EXPECT_NE(ScreenText(dir / "out.json").find("the caller's notes"), std::string::npos);
}

}  // namespace
}  // namespace hosts
