// The built SNX300.OVL started as the desktop starts it: a screen file with the menu bar as
// SNX_SCREEN_IN, a key script, and afterwards the exit status, SNX_SCREEN_OUT and SONAXS.CFG.
// A script ends with a short wait: a dialog may still poll the mouse once after its last key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/tests/engine_session.h"
#include "platform/testing/temp_dir.h"
#include "platform/video/screen_file.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using testing::ConfigWith;

struct ProgramRun {
  int status = -1;
  platform::ScreenFile screen;
  std::string config;
  std::string errors;
};

// Runs the program in a fresh directory holding it, the message file, the LZMOD list and
// (when not empty) config as SONAXS.CFG.
ProgramRun RunProgram(const std::string& args, const std::string& keys,
                      const std::string& config = {}, const std::string& machine = {}) {
  platform::testing::TempDir dir;
  const fs::path run_dir = SNX_TEST_RUN_DIR;
  fs::copy_file(run_dir / "SNX300.OVL", dir / "SNX300.OVL");
  fs::copy_file(run_dir / "SNXMESG.OVL", dir / "SNXMESG.OVL");
  fs::copy_file(run_dir / "SNXMDFMT.OVL", dir / "SNXMDFMT.OVL");
  if (!config.empty()) dir.WriteFile("SONAXS.CFG", config);
  std::string error;
  EXPECT_TRUE(platform::WriteScreenFile(dir / "in.json", testing::MenuBarScreen(), error)) << error;
  const std::string command = "cd '" + dir.path().string() +
                              "' && env -u TMP SNX_DISPLAY=headless SNX_SCREEN_IN=in.json "
                              "SNX_SCREEN_OUT=out.json SNX_KEYS='" +
                              keys + "' SNX_MACHINE='" + machine + "' ./SNX300.OVL " + args +
                              " 2> err.txt";
  ProgramRun result;
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  result.status = WEXITSTATUS(status);
  EXPECT_TRUE(platform::ReadScreenFile(dir / "out.json", result.screen, error)) << error;
  result.config = testing::ReadHostFile(dir / "SONAXS.CFG");
  result.errors = testing::ReadHostFile(dir / "err.txt");
  return result;
}

TEST(EngineProgram, SetupMenuFollowsTheMenuBar) {
  struct Case {
    const char* keys;
    int status;
  };
  for (const Case& c :
       {Case{"Left wait:100", 11}, Case{"Right wait:100", 13}, Case{"Esc wait:100", 0}}) {
    SCOPED_TRACE(c.keys);
    const ProgramRun r = RunProgram("20 12 5 11 13", c.keys);
    EXPECT_EQ(r.status, c.status) << r.errors;
    for (int x = 17; x <= 21; ++x) EXPECT_EQ(r.screen.Attr(x, 2), 0x70) << x;
    EXPECT_EQ(r.screen.Char(16, 3), 0xB0);  // the desktop is back
    EXPECT_EQ(r.config, testing::DefaultConfig());
  }
  // Looked at while it waits for a key: the window at column 16, the title selected.
  const ProgramRun open = RunProgram("20 12 5 11 13", "Down wait:100");
  EXPECT_EQ(open.status, testing::kScriptExhausted);
  EXPECT_EQ(open.screen.Char(16, 3), 0xC9);
  for (int x = 17; x <= 21; ++x) EXPECT_EQ(open.screen.Attr(x, 2), 0x0F) << x;
  EXPECT_EQ(open.screen.Attr(16, 2), 0x70);
  EXPECT_EQ(open.screen.Attr(22, 2), 0x70);
  EXPECT_EQ(open.screen.Attr(18, 5), 0x2E);  // the bar on item 2
}

TEST(EngineProgram, SetupMenuWritesItsChangesToTheConfiguration) {
  struct Case {
    const char* name;
    std::string config;  // lines replacing the defaults
    std::string keys;
    std::string key, value;
  };
  const Case cases[] = {
      {"volume 254 in mode 0", ConfigWith({"Volume=254"}), "Down Enter Esc", "Volume", "2"},
      {"channels 32", ConfigWith({"Channels=32", "SXMode=3"}),
       "Down Down Down Down Down Down Down Down Enter Esc", "Channels", "0"},
      {"fade speed 64 in mode 2", ConfigWith({"FadeSpeed=64", "SXMode=2"}), "Down Down Enter Esc",
       "FadeSpeed", "4"},
      {"tenth frequency", "", "Enter Home Down Down Down Down Down Down Down Down Down Enter Esc",
       "CFreq", "24000"},
      {"frequency list Esc", "", "Enter Down Esc Esc", "CFreq", "16000"},
      {"mode 4 frequency", ConfigWith({"SXMode=4"}), "Enter Down Enter Esc", "AFreq", "24000"},
      {"LZMOD Esc clears", ConfigWith({"LzModFilter=MOD"}), "End Up Enter Esc Esc", "LzModFilter",
       ""},
      {"LZMOD choice", "", "End Up Enter Down Enter Esc", "LzModFilter", "MOD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun r = RunProgram("20 12 5 11 13", c.keys + " wait:100", c.config);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(testing::ConfigValue(r.config, c.key), c.value);
  }
}

TEST(EngineProgram, PlayingModeAndMidiMenu) {
  const std::string config = ConfigWith({"SXMode=6", "MIDI=2 1 0 0 16 0 0 50 2 11 0 "});
  ProgramRun r = RunProgram("11", "Left wait:100", config);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(testing::ConfigValue(r.config, "SXMode"), "6");
  r = RunProgram("11", "Up Enter wait:100", config);
  EXPECT_EQ(testing::ConfigValue(r.config, "SXMode"), "5");

  r = RunProgram("19 8 7 7 4 21 20", "Down Down Down Down Enter Enter Right wait:100", config);
  EXPECT_EQ(r.status, 20) << r.errors;
  EXPECT_EQ(testing::ConfigValue(r.config, "MIDI"), "2 1 0 0 2 0 0 50 2 11 0 ");
  for (int x = 33; x <= 36; ++x) EXPECT_EQ(r.screen.Attr(x, 2), 0x70) << x;
}

TEST(EngineProgram, TextViewerShowsAFileGivenByItsHostPath) {
  platform::testing::TempDir dir;
  std::string lines;
  for (int i = 1; i <= 100; ++i) lines += "Line " + std::to_string(i) + "\r\n";
  dir.WriteFile("DOC.TXT", lines);
  const ProgramRun r =
      RunProgram("5 " + (dir / "DOC.TXT").string(), testing::Repeat("PgDn", 11) + "wait:100");
  EXPECT_EQ(r.status, testing::kScriptExhausted);
  std::string position;
  for (int x = 5; x < 15; ++x) position += static_cast<char>(r.screen.Char(x, 24));
  EXPECT_EQ(position, " 0082:001 ");
  const ProgramRun closed = RunProgram("10 " + (dir / "DOC.TXT").string(), "Esc");
  EXPECT_EQ(closed.status, 0) << closed.errors;
}

// A fresh directory holding the program and its message file, for runs by shell command.
struct ProgramDir {
  ProgramDir() {
    const fs::path run_dir = SNX_TEST_RUN_DIR;
    fs::copy_file(run_dir / "SNX300.OVL", dir / "SNX300.OVL");
    fs::copy_file(run_dir / "SNXMESG.OVL", dir / "SNXMESG.OVL");
  }
  // Runs the shell command in the directory; its exit status (124: still going after 20 s).
  int Shell(const std::string& command) const {
    const std::string line =
        "cd '" + dir.path().string() + "' && timeout 20 sh -c '" + command + "' > out.txt 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  platform::testing::TempDir dir;
};

// Two engines started one after the other in loops in one directory, as a desktop and a tool
// may: no run fails or finds the file missing, and afterwards it holds the user's settings,
// whole, with no temporary file left.
TEST(EngineProgram, TwoRunsInOneDirectoryKeepTheSettings) {
  ProgramDir p;
  const std::string config = ConfigWith({"Volume=7", "Device=SoundBlaster"});
  p.dir.WriteFile("SONAXS.CFG", config);
  const std::string loop =
      "for i in $(seq 40); do env -u TMP SNX_DISPLAY=headless ./SNX300.OVL 17 < /dev/null || "
      "echo \"run $i: $?\"; done";
  EXPECT_EQ(p.Shell("(" + loop + ") & (" + loop + ") & wait"), 0);
  EXPECT_EQ(p.dir.ReadFile("out.txt"), "");
  EXPECT_EQ(p.dir.ReadFile("SONAXS.CFG"), config);
  for (const fs::directory_entry& e : fs::directory_iterator(p.dir.path())) {
    EXPECT_EQ(e.path().filename().string().find("SONAXS.$"), std::string::npos) << e.path();
  }
}

// Special host files end the run promptly with their error: DOS error 5 (access denied) for
// a file the engine opens, status 64 for a setting. A FIFO nobody writes to would otherwise
// wait forever, and /dev/zero never ends.
TEST(EngineProgram, SpecialFilesEndPromptlyWithTheirError) {
  struct Case {
    const char* what;
    std::string command;
    int status;
  };
  const std::string run = "env -u TMP SNX_DISPLAY=headless SNX_KEYS=Esc ";
  const Case cases[] = {
      {"FIFO as text file", run + "./SNX300.OVL 5 fifo", 5},
      {"FIFO as text file by DOS name", run + "./SNX300.OVL 5 C:FIFO", 5},
      {"/dev/zero as text file", run + "./SNX300.OVL 5 /dev/zero", 5},
      // The still-image viewer gives its own error for a file it cannot load.
      {"FIFO as picture", run + "./SNX300.OVL 3 fifo", 207},
      {"FIFO as message file", "rm SNXMESG.OVL && mkfifo SNXMESG.OVL && " + run + "./SNX300.OVL 17",
       5},
      {"FIFO as SNX_INPUT", "SNX_INPUT=fifo SNX_DISPLAY=headless ./SNX300.OVL 17", 64},
      {"FIFO as SNX_SCREEN_IN", run + "SNX_SCREEN_IN=fifo ./SNX300.OVL 17", 64},
      {"FIFO as SNX_SCREEN_OUT", run + "SNX_SCREEN_OUT=fifo ./SNX300.OVL 17", 64},
  };
  for (const Case& c : cases) {
    ProgramDir p;
    ASSERT_EQ(::mkfifo((p.dir / "fifo").c_str(), 0666), 0);
    EXPECT_EQ(p.Shell(c.command), c.status) << c.what << ": " << p.dir.ReadFile("out.txt");
  }
}

}  // namespace
}  // namespace engine
