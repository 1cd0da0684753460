// Code "13" of the built SNX300.OVL: with SANS.CHR beside it the about screen ends on Enter
// with status 0; without it the program stops with the run time's I/O error (status 2),
// headless and in a real terminal (a tmux pane), whose modes are then exactly as before.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace viewers {
namespace {

namespace fs = std::filesystem;

using platform::testing::Shell;

// A directory with the program and its message file, and SANS.CHR when with_font.
void Stage(const platform::testing::TempDir& dir, bool with_font) {
  const fs::path run_dir = SNX_TEST_RUN_DIR;
  for (const char* name : {"SNX300.OVL", "SNXMESG.OVL"}) fs::copy_file(run_dir / name, dir / name);
  if (with_font) fs::copy_file(run_dir / "SANS.CHR", dir / "SANS.CHR");
}

int RunHeadless(const platform::testing::TempDir& dir, const std::string& keys) {
  std::string command = "cd '" + dir.path().string() + "' && SNX_DISPLAY=headless SNX_KEYS='" +
                        keys + "' ./SNX300.OVL 13 > out.txt 2> err.txt";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AboutProgram, EndsOnEnterOrStopsWithTheIoErrorWithoutItsFont) {
  {
    platform::testing::TempDir dir;
    Stage(dir, true);
    EXPECT_EQ(RunHeadless(dir, "wait:500 Enter wait:100"), 0);
  }
  platform::testing::TempDir dir;
  Stage(dir, false);
  EXPECT_EQ(RunHeadless(dir, "wait:500 Enter wait:100"), 2);
  std::string lines = dir.ReadFile("out.txt") + dir.ReadFile("err.txt");
  EXPECT_NE(lines.find("Runtime error 2"), std::string::npos) << lines;
}

TEST(AboutProgram, TheTerminalComesBackAfterTheIoError) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  platform::testing::TempDir dir;
  Stage(dir, false);
  dir.WriteFile("run.sh", "cd '" + dir.path().string() +
                              "'\n"
                              "unset SNX_KEYS SNX_INPUT SNX_DISPLAY SNX_CLOCK SNX_SCREEN_IN "
                              "SNX_SCREEN_OUT\n"
                              "stty -g > before\n"
                              "./SNX300.OVL 13\n"
                              "echo EXIT=$?\n"
                              "stty -g > after\n"
                              "sleep 600\n");
  const std::string tmux = "env -u TMUX tmux -S '" + (dir / "tmux.sock").string() + "' ";
  Shell(tmux + "new-session -d -s t -x 100 -y 30 'sh " + (dir / "run.sh").string() + "'");
  std::string pane;
  for (int i = 0; i < 100 && dir.ReadFile("after").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  pane = Shell(tmux + "capture-pane -p -t t");
  Shell(tmux + "kill-server");
  EXPECT_NE(pane.find("EXIT=2"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Runtime error 2"), std::string::npos) << pane;
  EXPECT_FALSE(dir.ReadFile("before").empty());
  EXPECT_EQ(dir.ReadFile("after"), dir.ReadFile("before"));
}

}  // namespace
}  // namespace viewers
