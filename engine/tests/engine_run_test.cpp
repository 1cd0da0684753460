// Whole runs of the engine through the test harness: the engine's directory is a temporary
// drive holding the message file, and each test looks at the exit code, the error lines,
// SONAXS.CFG and the engine state after the run. The last tests start the built program
// file through the launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "engine/tests/engine_session.h"
#include "harness/harness.h"
#include "platform/dos/dos.h"
#include "platform/dos/ems.h"
#include "platform/testing/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using testing::DefaultConfig;
using testing::EnglishMessages;
using testing::ReadHostFile;

fs::path RunDir() {
  return SNX_TEST_RUN_DIR;
}

// What a run leaves: exit code, error lines and the engine state at the end of EngineMain
// (empty when the run was stopped before).
struct EndState {
  std::string function_code, file_argument, program_dir, temp_dir;
  PlayerSettings settings;
};
struct Outcome {
  int exit_code = -1;
  std::string errors;
  EndState state;
};

// Starts the engine with args. The engine's directory is `dir`, reached as P:\ or, for a
// host path, through the drives the launcher would set up. tmp: TMP (nullptr: unset).
Outcome RunEngine(const fs::path& dir, std::vector<std::string> args, const char* tmp = nullptr,
                  platform::DriveOptions options = {}) {
  harness::TestRun run;
  platform::Dos& dos = run.machine().Get<platform::Dos>();
  dos.SetEnv("TMP", "");
  if (tmp != nullptr) dos.SetEnv("TMP", tmp);
  dos.MapDrive('P', dir, options);
  args.insert(args.begin(), "P:\\SNX300.OVL");
  Outcome outcome;
  outcome.exit_code = run.Run(
      [&] {
        const int code = EngineMain();
        EngineState& s = Engine();
        outcome.state.function_code = s.function_code;
        outcome.state.file_argument = s.file_argument;
        outcome.state.program_dir = s.program_dir;
        outcome.state.temp_dir = s.temp_dir;
        outcome.state.settings = s.settings;
        return code;
      },
      args);
  outcome.errors = run.errors();
  return outcome;
}

class EngineRun : public ::testing::Test {
 protected:
  EngineRun() { dir_.WriteFile("SNXMESG.OVL", EnglishMessages()); }
  std::string Cfg() const { return dir_.ReadFile("SONAXS.CFG"); }
  Outcome Run(std::vector<std::string> args, const char* tmp = nullptr) {
    return RunEngine(dir_.path(), std::move(args), tmp);
  }

  platform::testing::TempDir dir_;
};

TEST_F(EngineRun, CodesWithoutATaskRewriteTheConfigurationAndExitZero) {
  const std::vector<std::vector<std::string>> starts = {
      {}, {"17"}, {"17", "FILE.TXT", "1", "2"}, {"ZZ"}, {""}, {"22"}};
  for (const std::vector<std::string>& args : starts) {
    fs::remove(dir_ / "SONAXS.CFG");
    const Outcome r = Run(args);
    const std::string shown = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(r.exit_code, 0) << shown;
    EXPECT_EQ(r.errors, "") << shown;
    EXPECT_EQ(Cfg(), DefaultConfig()) << shown;
  }
}

// "99" starts with '9': the still-image viewer runs on the empty file name first, and its
// result stays (no file to load on a VGA), before the code's own empty handler.
TEST_F(EngineRun, NinetyNineRunsTheStillImageViewerFirst) {
  const Outcome r = Run({"99"});
  EXPECT_EQ(r.exit_code, 207);
  EXPECT_EQ(Cfg(), DefaultConfig());
}

// Start-up reserves the picture kit's background page (four pages of expanded memory) and
// shutdown gives it back; seen from a wait for a key of the picture viewer.
TEST_F(EngineRun, PictureKitPageLivesFromStartUpToShutdown) {
  harness::TestRun run;
  run.machine().Get<platform::Dos>().MapDrive('P', dir_.path());
  ASSERT_TRUE(run.SetKeys("wait:400 Esc"));  // outlasts the ready tones
  platform::Ems& ems = run.machine().Get<platform::Ems>();
  const uint16_t free_pages = ems.free_pages();
  uint16_t while_viewing = free_pages;
  run.machine().SetIdleHook([&] { while_viewing = ems.free_pages(); });
  EXPECT_EQ(run.Run(EngineMain, {"P:\\SNX300.OVL", "2", "P:\\NONE.PIC"}), 0) << run.errors();
  EXPECT_EQ(while_viewing, free_pages - 4);
  EXPECT_EQ(ems.free_pages(), free_pages);
}

TEST_F(EngineRun, OnlyTwoCharactersOfTheCodeCount) {
  const Outcome r = Run({"177", "FILE", "7"});
  EXPECT_EQ(r.state.function_code, "17");
  EXPECT_EQ(r.state.file_argument, "FILE");
  EXPECT_EQ(Run({"17", std::string(80, 'N')}).state.file_argument, std::string(69, 'N'));
}

TEST_F(EngineRun, SettingsOfTheFileAreWrittenBackInTheFixedOrder) {
  dir_.WriteFile("SONAXS.CFG",
                 "[Sonaxis]\r\nVolume=300\r\nSBPort=$220\r\nDevice=SoundBlaster\r\nX=1\r\n");
  const Outcome r = Run({"17"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.state.settings.device_index, 5);
  EXPECT_EQ(Cfg(), testing::ConfigWith({"Device=SoundBlaster", "Volume=44", "SBPort=544"}));
}

TEST_F(EngineRun, MissingMessageFileStopsBeforeTheConfigurationIsTouched) {
  fs::remove(dir_ / "SNXMESG.OVL");
  Outcome r = Run({"17"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.errors.find("SNXMESG.OVL"), std::string::npos) << r.errors;
  EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
  EXPECT_FALSE(fs::exists(dir_ / "SONAXS.CFG"));

  const std::string foreign = "[Other]\r\nVolume=1\r\n";
  dir_.WriteFile("SONAXS.CFG", foreign);
  r = Run({});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Cfg(), foreign);
}

TEST_F(EngineRun, UnwritableDirectoryGivesTheErrorAndKeepsTheOldFile) {
  const std::string old_file = "[Sonaxis]\r\nVolume=3\r\n";
  dir_.WriteFile("SONAXS.CFG", old_file);
  const Outcome r = RunEngine(dir_.path(), {"17"}, nullptr, {.read_only = true});
  EXPECT_EQ(r.exit_code, 150);  // write-protected
  EXPECT_NE(r.errors.find("SONAXS.CFG"), std::string::npos) << r.errors;
  EXPECT_EQ(Cfg(), old_file);
  EXPECT_FALSE(fs::exists(dir_ / "SONAXS.$$$"));
}

TEST_F(EngineRun, TempDirComesFromTmp) {
  struct Case {
    const char* tmp;  // nullptr: not set
    const char* temp_dir;
  };
  const Case cases[] = {
      {nullptr, ""},
      {"", ""},
      {"C:\\TEMP", "C:\\TEMP\\"},
      {"C:\\", "C:\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run({}, c.tmp).state.temp_dir, c.temp_dir) << (c.tmp ? c.tmp : "(unset)");
  }
}

// The launcher's start, in-process: the drives come from SetDefaultDrives, the engine's
// directory is a host directory far deeper than 69 characters.
TEST(EngineStart, ProgramDirEndsInABackslashAndFitsEvenWhenDeep) {
  platform::testing::TempDir base;
  fs::path deep = base.path();
  for (int i = 0; i < 8; ++i) deep /= "a_rather_long_directory_name_" + std::to_string(i);
  fs::create_directories(deep);
  ASSERT_GT(deep.string().size(), 200u);
  std::ofstream(deep / "SNXMESG.OVL", std::ios::binary) << EnglishMessages();

  harness::TestRun run;
  platform::Dos& dos = run.machine().Get<platform::Dos>();
  dos.SetDefaultDrives(deep, base.path());
  std::string program_dir;
  run.Run(
      [&] {
        const int code = EngineMain();
        program_dir = Engine().program_dir;
        return code;
      },
      {(deep / "SNX300.OVL").string()});
  EXPECT_EQ(run.exit_code(), 0) << run.errors();
  ASSERT_FALSE(program_dir.empty());
  EXPECT_EQ(program_dir.back(), '\\');
  EXPECT_LE(program_dir.size(), 69u);
  EXPECT_EQ(ReadHostFile(deep / "SONAXS.CFG"), DefaultConfig());
}

// The built program file, started as the desktop starts it, through the launcher.
TEST(EngineProgram, RunsHeadlessAndStopsWithoutItsMessageFile) {
  platform::testing::TempDir dir;
  const fs::path program = dir / "SNX300.OVL";
  fs::copy_file(RunDir() / "SNX300.OVL", program);
  dir.WriteFile("SNXMESG.OVL", EnglishMessages());
  const fs::path err = dir / "stderr.txt";
  const std::string command = "cd '" + dir.path().string() +
                              "' && env -u TMP SNX_DISPLAY=headless '" + program.string() +
                              "' 17 2> '" + err.string() + "'";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadHostFile(err);
  EXPECT_EQ(dir.ReadFile("SONAXS.CFG"), DefaultConfig());

  fs::remove(dir / "SNXMESG.OVL");
  dir.WriteFile("SONAXS.CFG", "[Sonaxis]\r\n");
  status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string errors = ReadHostFile(err);
  EXPECT_NE(errors.find("SNXMESG.OVL"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(dir.ReadFile("SONAXS.CFG"), "[Sonaxis]\r\n");
}

// --- the message file ---------------------------------------------------------------------

TEST_F(EngineRun, MessagesAreReadByLineNumber) {
  harness::TestRun run;
  run.machine().Get<platform::Dos>().MapDrive('P', dir_.path());
  run.Run(
      [] {
        Engine().program_dir = "P:\\";
        OpenMessageFile();
        EXPECT_EQ(ReadMessage(0), ReadMessage(1));
        EXPECT_EQ(ReadMessage(29), "Frequency Mix Rate");
        EXPECT_EQ(ReadNextMessage(), "Initial Volume");
        EXPECT_EQ(ReadMessage(39), std::string(41, '\xCD'));
        const std::string devices_item = ReadMessage(76);
        EXPECT_EQ(devices_item.size(), 34u);
        EXPECT_EQ(devices_item.back(), '\x10');
        EXPECT_EQ(ReadMessages(155, 7),
                  (std::vector<std::string>{"Classic", "Classic/Graph", "Advanced", "Automatic",
                                            "DMP", "DMP-32", "Editing"}));
        EXPECT_EQ(Engine().line_buffer, "Editing");
        EXPECT_EQ(ReadMessage(207 - 85), "Error in loading image.");
        EXPECT_EQ(ReadMessages(222, 3), (std::vector<std::string>{"", "", ""}));
        return 0;
      },
      {"P:\\SNX300.OVL"});
  EXPECT_EQ(run.exit_code(), 0) << run.errors();
}

// A message file that vanishes after start-up: the next read stops the engine.
TEST_F(EngineRun, MessageReadErrorStopsTheEngine) {
  harness::TestRun run;
  run.machine().Get<platform::Dos>().MapDrive('P', dir_.path());
  bool came_back = false;
  run.Run(
      [&] {
        Engine().program_dir = "P:\\";
        OpenMessageFile();
        fs::remove(dir_ / "SNXMESG.OVL");
        ReadMessage(29);
        came_back = true;
        return 0;
      },
      {"P:\\SNX300.OVL"});
  EXPECT_EQ(run.exit_code(), 2);
  EXPECT_FALSE(came_back);
}

}  // namespace
}  // namespace engine
