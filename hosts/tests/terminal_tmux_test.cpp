// The key tester in a real terminal: a tmux pane of its own server, keys sent as a user
// types them, the pane read back. Checks that F-keys, Alt-letters, Ctrl-arrows,
// Shift-Tab and mouse clicks arrive as the toolkit's codes, and that the terminal's modes
// are exactly as before after Ctrl-C and after a signal. Skipped when tmux is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/tests/child_process.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace hosts {
namespace {

using platform::testing::Shell;

class TmuxPane {
 public:
  // Starts `script` (a shell script) in a pane of a tmux server whose socket lies in the
  // test's directory: 100 x 29 below a status line, or exactly cols x rows without one.
  TmuxPane(const std::string& script, const std::filesystem::path& socket, int cols = 0,
           int rows = 0)
      : tmux_("env -u TMUX tmux -S '" + socket.string() + "' ") {
    if (cols == 0) {
      Shell(tmux_ + "new-session -d -s t -x 100 -y 30 'sh " + script + "'");
      return;
    }
    Shell(tmux_ + "-f /dev/null new-session -d -s t -x " + std::to_string(cols) + " -y " +
          std::to_string(rows) + " 'sh " + script + "' \\; set-option -g status off");
  }
  ~TmuxPane() { Shell(tmux_ + "kill-server"); }

  void Send(const std::string& keys) { Shell(tmux_ + "send-keys -t t " + keys); }
  std::string Capture() { return Shell(tmux_ + "capture-pane -p -t t"); }
  // Waits up to 10 s for text to show in the pane.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string tmux_;
};

class TerminalInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    // The modes before and after, the exit status, and the key tester's own pid.
    script_ = dir_.WriteFile(
        "run.sh",
        "cd '" + dir_.path().string() +
            "'\n"
            "unset SNX_KEYS SNX_INPUT SNX_DISPLAY SNX_CLOCK SNX_SCREEN_IN SNX_SCREEN_OUT\n"
            "stty -g > before\n"
            "sh -c 'echo $$ > pid; exec \"$0\"' '" +
            testing::RunTreeProgram("snxkeys") +
            "'\n"
            "echo EXIT=$?\n"
            "stty -g > after\n"
            "sleep 600\n");
  }
  std::string Read(const char* name) { return dir_.ReadFile(name); }

  platform::testing::TempDir dir_;
  std::filesystem::path script_;
};

TEST_F(TerminalInTmux, KeysAndClicksArriveAsToolkitCodesAndCtrlCGivesTheTerminalBack) {
  TmuxPane pane(script_.string(), dir_ / "tmux.sock");
  ASSERT_TRUE(pane.WaitFor("Esc twice ends")) << pane.Capture();
  pane.Send("F1 F12 M-c C-Left C-Home BTab C-y");
  // A left click at column 10, row 5 and a right click at 3, 4, as SGR mouse reports.
  pane.Send("-H 1b 5b 3c 30 3b 31 30 3b 35 4d 1b 5b 3c 30 3b 31 30 3b 35 6d");
  pane.Send("-H 1b 5b 3c 32 3b 33 3b 34 4d 1b 5b 3c 32 3b 33 3b 34 6d");
  ASSERT_TRUE(pane.WaitFor("504   right button")) << pane.Capture();
  std::string screen = pane.Capture();
  for (const char* line :
       {"  359   3Bh   00h      3B00h   F1", "  434   86h   00h      8600h   F12",
        "  346   2Eh   00h      2E00h   Alt-C", "  415   73h   00h      7300h   Ctrl-Left",
        "  419   77h   00h      7700h   Ctrl-Home", "  315   0Fh   00h      0F00h   Shift-Tab",
        "   25   15h   19h", "  519   left button at column 10, row 5",
        "  504   right button at column 3, row 4"}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  // Ctrl-C is a key for the program; three in a row end it.
  pane.Send("C-c");
  ASSERT_TRUE(pane.WaitFor("    3   2Eh   03h")) << pane.Capture();
  pane.Send("C-c C-c");
  ASSERT_TRUE(pane.WaitFor("EXIT=0")) << pane.Capture();
  for (int i = 0; i < 50 && Read("after").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(Read("before").empty());
  EXPECT_EQ(Read("after"), Read("before"));
  EXPECT_EQ(pane.Capture().find("snxkeys"), std::string::npos);  // the alternate screen is gone
}

TEST_F(TerminalInTmux, ASignalFromOutsideGivesTheTerminalBackFirst) {
  TmuxPane pane(script_.string(), dir_ / "tmux.sock");
  ASSERT_TRUE(pane.WaitFor("Esc twice ends")) << pane.Capture();
  std::string pid = Read("pid");
  ASSERT_FALSE(pid.empty());
  Shell("kill -INT " + pid);
  ASSERT_TRUE(pane.WaitFor("EXIT=130")) << pane.Capture();
  for (int i = 0; i < 50 && Read("after").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(Read("after"), Read("before"));
}

// tmux's default: 80 x 24, 256 colours without true colour, no window resizing on request.
TEST(TerminalEightyByTwentyFour, TheEngineShowsTheRowsThatMatterAndNoTerminalIsNamed) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  platform::testing::TempDir dir;
  const std::string engine = testing::RunTreeProgram("SNX300.OVL");
  auto script = dir.WriteFile(
      "run.sh", "cd '" + dir.path().string() +
                    "'\n"
                    "unset SNX_KEYS SNX_INPUT SNX_DISPLAY SNX_CLOCK SNX_SCREEN_IN SNX_SCREEN_OUT "
                    "COLORTERM\n"
                    "stty size > size\n'" +
                    engine + "' 11\necho EXIT=$?\n'" + engine +
                    "' 11 > out.txt\necho EXIT=$?\nsleep 600\n");
  TmuxPane pane(script.string(), dir / "tmux.sock", 80, 24);
  // The dialog draws; row 25 stays hidden, marked in the last cell of row 24.
  bool marked = false;
  std::string screen;
  for (int i = 0; i < 100 && !marked; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen = pane.Capture();
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    marked = lines.size() >= 24 && lines[23].ends_with("\xE2\x96\xBC");
  }
  EXPECT_TRUE(marked) << screen;
  EXPECT_EQ(screen.find("This terminal is"), std::string::npos) << screen;
  pane.Send("Escape");
  ASSERT_TRUE(pane.WaitFor("EXIT=0")) << pane.Capture();
  // Output into a file: nobody could see what to type.
  ASSERT_TRUE(pane.WaitFor("EXIT=251")) << pane.Capture();
  EXPECT_NE(pane.Capture().find("no terminal for input: give SNX_KEYS or run it in a terminal"),
            std::string::npos);
}

}  // namespace
}  // namespace hosts
