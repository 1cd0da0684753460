#pragma once
// Runs a program's main in-process, the way the launcher would but set up for a test: a
// fresh machine with the virtual clock, no display, input from a script, standard error
// captured, the sound captured. Afterwards the test reads the screen, the cursor, the
// sound, the port traffic and the files on temporary drives.
//
//   harness::TestRun run;                       // or TestRun("video=ega;rows=43")
//   run.SetKeys("\"hello\" Enter Esc");
//   harness::TempDrive& c = run.AddDrive('C');
//   c.dir.WriteFile("SONAXS.CFG", "...");
//   run.Run(engine::Main, {"SNX300.OVL", "3", "CAT.GIF"});
//   EXPECT_EQ(run.exit_code(), 0);
//   EXPECT_EQ(run.Text(1).substr(0, 6), "╔═════");
//   EXPECT_EQ(run.Attr(1).substr(0, 4), "1F1F");
//
// One TestRun is one program start; build a new one for the next.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_script.h"
#include "platform/machine/machine.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/run.h"
#include "platform/testing/audio_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/video/screen_file.h"

namespace harness {

// A temporary host directory mapped as a DOS drive; removed with the TestRun.
struct TempDrive {
  char letter = 'C';
  platform::testing::TempDir dir;
};

struct Cursor {
  int col = 1;  // 1-based, as the BIOS keeps it
  int row = 1;
  int start = 6;
  int end = 7;
};

class TestRun {
 public:
  // profile: an SNX_MACHINE value. A bad one makes ok() false with setup_error() saying
  // why, in the launcher's words; the machine then has the default profile. No drive is
  // mapped unless the test adds one. The clock is virtual unless a test asks for the
  // host's own.
  explicit TestRun(std::string_view profile = {},
                   platform::ClockMode clock = platform::ClockMode::kVirtual);
  ~TestRun();
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  bool ok() const { return setup_error_.empty(); }
  const std::string& setup_error() const { return setup_error_; }
  platform::Machine& machine() { return *machine_; }

  // --- before the run ----------------------------------------------------------------
  // The input script; false (and setup_error()) when it does not parse. Without one the
  // program has no input: its first wait for a key ends the run with 250.
  bool SetKeys(std::string_view script);
  // Maps a fresh temporary directory as drive `letter`.
  TempDrive& AddDrive(char letter);
  // The screen the program starts on (as SNX_SCREEN_IN).
  void SetScreen(const platform::ScreenFile& screen) { screen_in_ = screen; }
  // Records every port access from now on (see ports()).
  void RecordPorts() { machine_->ports().Record(true); }

  // Runs main as the program; args[0] is the program's path ("TEST.EXE" when empty).
  // Returns the exit code.
  int Run(const std::function<int()>& main, std::vector<std::string> args = {});

  // --- after the run -----------------------------------------------------------------
  int exit_code() const { return outcome_.exit_code; }
  bool aborted() const { return outcome_.aborted; }  // ended by the host (250 ...)
  // What the program wrote to standard error, one line each.
  const std::string& errors() const;

  // The screen as a screen file would hold it: Text is a row's characters as UTF-8,
  // Chars the same as code page 437 bytes, Attr two hexadecimal digits per cell.
  platform::ScreenFile Screen();
  std::string Text(int row);
  std::string Chars(int row);
  std::string Attr(int row);
  Cursor CursorState();

  // Everything the machine sounded, as 44100 Hz stereo frames (platform::testing::FindTones
  // turns them into tones).
  const std::vector<int16_t>& Sound();
  const std::vector<platform::PortAccess>& ports() const { return machine_->ports().traffic(); }

 private:
  std::string setup_error_;
  platform::testing::CaptureAudioSink audio_;  // outlives the machine
  std::unique_ptr<platform::ScriptInput> input_;
  std::vector<std::unique_ptr<TempDrive>> drives_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<platform::ProgramRun> run_;
  std::optional<platform::ScreenFile> screen_in_;
  platform::RunOutcome outcome_;
};

}  // namespace harness
