#pragma once
// One program start on a fresh machine for the toolkit's tests: the virtual clock, an input
// script, the sound captured; afterwards the test reads cells, attributes and tones.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/input_script.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/sound/audio_mixer.h"
#include "platform/testing/audio_capture.h"

namespace toolkit {

class ToolkitTest : public ::testing::Test {
 protected:
  // A new machine (profile as SNX_MACHINE gives it) with the script as its input, followed
  // by a long wait so that the polls after the last key do not find the script used up.
  // Without a script the machine has no input at all (waits idle, nothing ends the run).
  void Start(const std::string& profile_text = "", const std::string& script = "") {
    platform::MachineProfile profile;
    std::string error;
    ASSERT_TRUE(platform::ParseMachineProfile(profile_text, profile, error)) << error;
    run_.reset();
    machine_ = std::make_unique<platform::Machine>(profile, platform::ClockMode::kVirtual);
    machine_->SetAudio(&audio_);
    audio_.Clear();
    if (!script.empty()) {
      std::vector<platform::ScriptStep> steps;
      ASSERT_TRUE(platform::ParseInputScript(script + " wait:60000", steps, error)) << error;
      input_ = std::make_unique<platform::ScriptInput>(std::move(steps));
      machine_->SetInput(input_.get());
    }
    run_ = std::make_unique<platform::ProgramRun>(*machine_, std::vector<std::string>{"TEST.EXE"});
    run_->CaptureErrors(true);
  }

  // Runs body as the program; a run that ended early (exhausted script, heap error) fails.
  platform::RunOutcome Run(const std::function<void()>& body) {
    if (!machine_) Start();
    platform::RunOutcome outcome = platform::RunProgram(*run_, [&] {
      body();
      return 0;
    });
    if (auto* mixer = machine_->Find<platform::AudioMixer>()) mixer->Flush();
    EXPECT_FALSE(outcome.aborted) << run_->errors();
    EXPECT_EQ(outcome.exit_code, 0) << run_->errors();
    return outcome;
  }

  // Cells of the 80-column colour screen (B000h when mono), 1-based.
  uint32_t Cell(int x, int y) const {
    return segment_ * 16u + static_cast<uint32_t>(((y - 1) * 80 + (x - 1)) * 2);
  }
  uint8_t Char(int x, int y) const { return machine_->memory().Read8(Cell(x, y)); }
  uint8_t Attr(int x, int y) const { return machine_->memory().Read8(Cell(x, y) + 1); }
  std::string Chars(int x, int y, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(Char(x + i, y));
    return s;
  }
  std::vector<uint8_t> Attrs(int x, int y, int count) const {
    std::vector<uint8_t> a;
    for (int i = 0; i < count; ++i) a.push_back(Attr(x + i, y));
    return a;
  }
  // Every byte of the 80 x rows screen.
  std::vector<uint8_t> Screen(int rows = 25) const {
    std::vector<uint8_t> bytes(static_cast<size_t>(rows) * 160);
    machine_->memory().ReadBlock(Cell(1, 1), bytes);
    return bytes;
  }
  // A screen of distinct characters and attributes, so that any misplaced restore shows.
  void FillPattern(int rows = 25) {
    if (!machine_) Start();
    for (int y = 1; y <= rows; ++y) {
      for (int x = 1; x <= 80; ++x) {
        machine_->memory().Write8(Cell(x, y), static_cast<uint8_t>('A' + (x + y) % 26));
        machine_->memory().Write8(Cell(x, y) + 1, static_cast<uint8_t>((x * 7 + y * 3) % 256));
      }
    }
  }

  std::vector<platform::testing::Tone> Tones() const {
    return platform::testing::FindTones(audio_.samples());
  }

  platform::testing::CaptureAudioSink audio_;  // outlives the machine
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<platform::ScriptInput> input_;
  std::unique_ptr<platform::ProgramRun> run_;
  uint16_t segment_ = 0xB800;
};

}  // namespace toolkit
