// The key tester in a real terminal: a tmux pane of its own server, keys sent as a user
// types them, the pane read back. Checks that F-keys, Alt-letters, Ctrl-arrows,
// Shift-Tab and mouse clicks arrive as the toolkit's codes, and that the terminal's modes
// are exactly as before after Ctrl-C and after a signal. Skipped when tmux is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "hosts/tests/child_process.h"
#include "platform/testing/temp_dir.h"

namespace hosts {
namespace {

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

class TmuxPane {
 public:
  // Starts `script` (a shell script) in a 100 x 30 pane of a tmux server whose socket lies
  // in the test's directory.
  TmuxPane(const std::string& script, const std::filesystem::path& socket)
      : tmux_("env -u TMUX tmux -S '" + socket.string() + "' ") {
    Shell(tmux_ + "new-session -d -s t -x 100 -y 30 'sh " + script + "'");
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

}  // namespace
}  // namespace hosts
