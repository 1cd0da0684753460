/*
 * Builds a machine, runs a program function on it in the calling process and reads back what it
 * left. The constructor makes the machine first, since drives, input and the starting screen are
 * applied to it. Run then attaches the input, creates the program run and keeps its outcome. The
 * screen readers capture the machine anew at each call.
 */
#include "harness/harness.h"

#include "platform/dos/dos.h"
#include "platform/sound/audio_mixer.h"

namespace harness {

TestRun::TestRun(std::string_view profile, platform::ClockMode clock) {
  platform::MachineProfile parsed;
  std::string error;
  if (!profile.empty() && !platform::ParseMachineProfile(profile, parsed, error)) {
    setup_error_ = "SNX_MACHINE: " + error;
    // Drops whatever a failed parse has put in, so the machine is built from plain defaults and
    // exists in either case.
    parsed = {};
  }
  machine_ = std::make_unique<platform::Machine>(parsed, clock);
  machine_->SetAudio(&audio_);
}

TestRun::~TestRun() {
  run_.reset();
  machine_.reset();  // before the sink, the script and the drives it uses
}

bool TestRun::SetKeys(std::string_view script) {
  std::vector<platform::ScriptStep> steps;
  std::string error;
  if (!platform::ParseInputScript(script, steps, error)) {
    setup_error_ = "SNX_KEYS: " + error;
    return false;
  }
  input_ = std::make_unique<platform::ScriptInput>(std::move(steps));
  return true;
}

TempDrive& TestRun::AddDrive(char letter) {
  auto drive = std::make_unique<TempDrive>();
  drive->letter = letter;
  auto* dos = machine_->Find<platform::Dos>();
  if (!dos || drive->dir.path().empty() || !dos->MapDrive(letter, drive->dir.path())) {
    setup_error_ = std::string("cannot map drive ") + letter;
  }
  // The drive is kept even when mapping failed, so the returned reference is valid; the vector
  // holds pointers, so later calls do not move it.
  drives_.push_back(std::move(drive));
  return *drives_.back();
}

int TestRun::Run(const std::function<int()>& main, std::vector<std::string> args) {
  if (args.empty()) args.emplace_back("TEST.EXE");
  if (!input_)
    input_ = std::make_unique<platform::ScriptInput>(std::vector<platform::ScriptStep>{});
  machine_->SetInput(input_.get());
  run_ = std::make_unique<platform::ProgramRun>(*machine_, std::move(args));
  run_->CaptureErrors(true);
  outcome_ = platform::RunProgram(*run_, [&] {
    if (screen_in_) platform::LoadScreen(*machine_, *screen_in_);
    return main();
  });
  if (auto* mixer = machine_->Find<platform::AudioMixer>()) mixer->Flush();
  return outcome_.exit_code;
}

const std::string& TestRun::errors() const {
  // Static because a reference is returned, and before Run there is no run_ to supply a string.
  static const std::string kNone;
  return run_ ? run_->errors() : kNone;
}

platform::ScreenFile TestRun::Screen() {
  return platform::CaptureScreen(*machine_);
}

std::string TestRun::Chars(int row) {
  platform::ScreenFile s = Screen();
  if (row < 1 || row > s.rows) return {};
  // Rows count from 1: with 80 columns, row 2 covers cells 80 to 159.
  auto first = s.chars.begin() + (row - 1) * s.cols;
  return std::string(first, first + s.cols);
}

std::string TestRun::Text(int row) {
  std::string text;
  for (char c : Chars(row)) text += platform::Cp437ToUtf8(static_cast<uint8_t>(c));
  return text;
}

std::string TestRun::Attr(int row) {
  platform::ScreenFile s = Screen();
  if (row < 1 || row > s.rows) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (int c = 1; c <= s.cols; ++c) {
    // High digit first: attribute 1Eh gives "1E", so column c starts at character 2 * (c - 1) of
    // the result.
    hex += kHex[s.Attr(c, row) >> 4];
    hex += kHex[s.Attr(c, row) & 15];
  }
  return hex;
}

Cursor TestRun::CursorState() {
  platform::ScreenFile s = Screen();
  return {s.cursor_col, s.cursor_row, s.cursor_start, s.cursor_end};
}

const std::vector<int16_t>& TestRun::Sound() {
  if (auto* mixer = machine_->Find<platform::AudioMixer>()) mixer->Flush();
  return audio_.samples();
}

}  // namespace harness
