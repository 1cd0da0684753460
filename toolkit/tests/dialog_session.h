#pragma once
// One program start through the test harness for the dialog tests: the body runs as the
// program with a script of keys and clicks, and the screen is kept as it stood each time the
// program took the next input event, so a test can look at a dialog that closes before the
// program ends.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/harness.h"
#include "platform/input/input.h"
#include "platform/machine/run.h"
#include "platform/testing/audio_capture.h"
#include "platform/video/screen_file.h"

namespace toolkit {

// Passes the events of the machine's input on and captures the screen before each one.
class SnapshotInput : public platform::InputSource {
 public:
  SnapshotInput(platform::Machine& machine, std::vector<platform::ScreenFile>& screens)
      : machine_(machine), inner_(machine.input()), screens_(screens) {
    machine_.SetInput(this);
  }
  ~SnapshotInput() override { machine_.SetInput(inner_); }
  SnapshotInput(const SnapshotInput&) = delete;
  SnapshotInput& operator=(const SnapshotInput&) = delete;

  bool Take(int64_t now_ns, platform::InputEvent& event) override {
    if (!inner_->Take(now_ns, event)) return false;
    screens_.push_back(platform::CaptureScreen(machine_));
    return true;
  }
  int64_t NextDueNs(int64_t now_ns) const override { return inner_->NextDueNs(now_ns); }
  bool Exhausted() const override { return inner_->Exhausted(); }
  void WaitForInput(int64_t timeout_ns) override { inner_->WaitForInput(timeout_ns); }

 private:
  platform::Machine& machine_;
  platform::InputSource* inner_;
  std::vector<platform::ScreenFile>& screens_;
};

class Session {
 public:
  explicit Session(std::string_view profile = "mouse=no") : run_(profile) {}

  harness::TestRun& run() { return run_; }
  harness::TempDrive& AddDrive(char letter) { return run_.AddDrive(letter); }

  // Runs body as the program with script as its input; a run that does not end by itself
  // (the script runs out first) fails the test.
  void Run(const std::string& script, const std::function<void()>& body) {
    ASSERT_TRUE(run_.ok()) << run_.setup_error();
    ASSERT_TRUE(run_.SetKeys(script + " wait:60000")) << run_.setup_error();
    run_.Run([&] {
      SnapshotInput snapshots(platform::Pc(), screens_);
      body();
      return 0;
    });
    EXPECT_FALSE(run_.aborted()) << script << ": " << run_.errors();
    EXPECT_EQ(run_.exit_code(), 0) << script << ": " << run_.errors();
  }

  // The screen before input event i (0-based); the screen at the end past the last one.
  platform::ScreenFile Before(size_t i) {
    return i < screens_.size() ? screens_[i] : run_.Screen();
  }
  size_t events() const { return screens_.size(); }

  std::vector<platform::testing::Tone> Tones() {
    return platform::testing::FindTones(run_.Sound());
  }

 private:
  harness::TestRun run_;
  std::vector<platform::ScreenFile> screens_;
};

// count characters of a screen from (col, row), 1-based, as code page 437 bytes.
inline std::string Cells(const platform::ScreenFile& s, int col, int row, int count) {
  std::string out;
  for (int i = 0; i < count && col + i <= s.cols; ++i) {
    out += static_cast<char>(s.Char(col + i, row));
  }
  return out;
}
inline std::vector<uint8_t> AttrsOf(const platform::ScreenFile& s, int col, int row, int count) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count && col + i <= s.cols; ++i) out.push_back(s.Attr(col + i, row));
  return out;
}

}  // namespace toolkit
