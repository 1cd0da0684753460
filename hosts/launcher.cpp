#include "hosts/launcher.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hosts/audio_sinks.h"
#include "hosts/headless_display.h"
#include "hosts/png_file.h"
#include "hosts/sdl_display.h"
#include "hosts/settings.h"
#include "hosts/snapshots.h"
#include "hosts/terminal_display.h"
#include "hosts/terminal_session.h"
#include "platform/dos/dos.h"
#include "platform/input/input_script.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/sound/audio_mixer.h"
#include "platform/video/screen_file.h"

namespace hosts {

namespace {

std::filesystem::path ProgramDirectory(const char* arg0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(arg0 ? arg0 : ".", ec);
  return self.parent_path();
}

std::string AudioSetting(const LaunchSettings& s) {
  switch (s.audio) {
    case AudioKind::kHost:
      return "host";
    case AudioKind::kWav:
      return "wav:" + s.wav_path.string();
    case AudioKind::kNull:
      break;
  }
  return "null";
}

// A program started without a caller's screen finds it as the suite's desktop leaves it:
// the cursor hidden (start line 13h after end line 12h, as the engine leaves it too).
void HideCursor(platform::Machine& machine) {
  platform::Regs r;
  r.ax = 0x0100;
  r.cx = 0x1312;
  machine.Int(0x10, r);
}

int BadSetting(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  return kExitBadSetting;
}

}  // namespace

namespace {
int LaunchProgram(int argc, char** argv, const ProgramMain& main, char start_drive,
                  bool command_line) {
  bool out_is_terminal = isatty(command_line ? STDIN_FILENO : STDOUT_FILENO) == 1;
  LaunchSettings settings;
  std::string error;
  if (!ParseSettings([](const char* name) { return std::getenv(name); }, out_is_terminal, settings,
                     error)) {
    return BadSetting(error);
  }
  if (command_line) settings.display = DisplayKind::kHeadless;

  // Everything the machine points at outlives it: its devices flush into the audio sink and
  // may show a last picture while it goes down.
  std::unique_ptr<platform::AudioSink> audio;
  TerminalSession session;
  std::unique_ptr<platform::Display> display;
  std::unique_ptr<platform::InputSource> input;
  platform::Machine machine(settings.profile, settings.clock);

  // Snapshots are refused at the start when libpng is missing, not lost one by one.
  if (!settings.snapshots.empty() && !LoadPngLibrary(error)) {
    return BadSetting("SNX_SNAPSHOTS: " + error);
  }
  bool keyboard_is_terminal = !settings.has_script && isatty(STDIN_FILENO) == 1;
  TerminalOptions terminal;
  switch (settings.display) {
    case DisplayKind::kSdl: {
      WindowHost window;
      if (!OpenSdlDisplay(machine, window, error)) return BadSetting(error);
      display = std::move(window.display);
      input = std::move(window.input);
      terminal.screen = false;  // the terminal keeps its echo off while a window is up
      break;
    }
    case DisplayKind::kTerminal:
      terminal.screen = true;
      terminal.mouse = keyboard_is_terminal;
      display = std::make_unique<TerminalDisplay>(
          STDOUT_FILENO, &session, DetectColorDepth(std::getenv("TERM"), std::getenv("COLORTERM")));
      break;
    case DisplayKind::kHeadless:
      terminal.screen = false;
      display = std::make_unique<HeadlessDisplay>();
      break;
  }
  // Opened after the window, so that a window that cannot open leaves no sound file behind.
  if (settings.audio == AudioKind::kHost && !settings.audio_chosen) {
    // Host sound by default: loaded with the first sound, so a run that makes none starts
    // without it, and silent where the host has none.
    audio = std::make_unique<DeferredAudioSink>([] {
      std::string why;
      return OpenHostAudioSink(why);
    });
  } else {
    audio = OpenAudioSink(AudioSetting(settings), error);
    if (!audio) return BadSetting("SNX_AUDIO: " + error);
  }
  machine.SetDisplay(display.get());
  machine.SetAudio(audio.get());
  if (settings.audio == AudioKind::kHost) {
    machine.Get<platform::AudioMixer>().set_chunk_frames(kRealTimeChunkFrames);
  }
  if (auto* dos = machine.Find<platform::Dos>()) {
    for (const auto& [letter, dir] : settings.drives) dos->MapDrive(letter, dir);
    for (const auto& [letter, disks] : settings.disk_sets) dos->MapDiskSet(letter, disks);
    std::error_code ec;
    dos->SetDefaultDrives(ProgramDirectory(argc > 0 ? argv[0] : nullptr),
                          std::filesystem::current_path(ec));
    // A program started from a diskette starts on it, as typed at its drive's prompt.
    const auto given = [&](char letter) {
      for (const auto& d : settings.drives) {
        if (d.first == letter) return true;
      }
      for (const auto& d : settings.disk_sets) {
        if (d.first == letter) return true;
      }
      return false;
    };
    if (start_drive && given(start_drive)) {
      dos->SetCurrentDrive(static_cast<uint8_t>(start_drive - 'A'));
    }
  }
  if (!settings.snapshots.empty()) InstallSnapshots(machine, settings.snapshots);

  std::vector<std::string> args(argv, argv + argc);
  // Host paths too long for the programs' strings reach them by short DOS names.
  if (auto* dos = machine.Find<platform::Dos>()) {
    for (size_t i = 1; i < args.size(); ++i) args[i] = dos->ShortNameFor(args[i]);
  }
  platform::ProgramRun run(machine, std::move(args));
  // The terminal shows the program's screen: its error lines wait for the end.
  run.CaptureErrors(settings.display != DisplayKind::kHeadless);
  run.SetOutputIsTerminal(command_line && isatty(STDOUT_FILENO) == 1);

  // Raw keyboard (no echo) whenever stdin is a terminal, also under a script, so that keys
  // typed meanwhile neither show nor wait in the shell afterwards.
  terminal.raw_input = true;
  terminal.finish = FinishWaveFiles;
  session.Begin(STDIN_FILENO, STDOUT_FILENO, terminal);
  if (settings.has_script) {
    input = std::make_unique<platform::ScriptInput>(std::move(settings.script));
  } else if (!input) {
    // Without a screen, keys typed into the terminal would go in blind: no input at all,
    // so the first wait for a key ends the run with a line that says why. A command-line
    // program writes its lines to the terminal and reads its keys from it.
    bool blind =
        settings.display == DisplayKind::kHeadless && !command_line && isatty(STDIN_FILENO) == 1;
    input = std::make_unique<TerminalInput>(blind ? -1 : STDIN_FILENO, session.wake_fd(), &session);
  }
  machine.SetInput(input.get());

  platform::RunOutcome outcome = platform::RunProgram(run, [&] {
    if (settings.screen_in) {
      platform::LoadScreen(machine, *settings.screen_in);
    } else {
      HideCursor(machine);
    }
    return main();
  });

  // The sound up to the end of the run reaches the sink (a WAVE file holds the whole run).
  if (auto* mixer = machine.Find<platform::AudioMixer>()) mixer->Flush();
  std::string screen_error;
  if (!settings.screen_out.empty()) {
    platform::WriteScreenFile(settings.screen_out, platform::CaptureScreen(machine), screen_error);
  }
  session.End();
  if (settings.display != DisplayKind::kHeadless && !run.errors().empty()) {
    std::fputs(run.errors().c_str(), stderr);
  }
  if (!screen_error.empty()) std::fprintf(stderr, "SNX_SCREEN_OUT: %s\n", screen_error.c_str());
  std::fflush(stderr);
  return outcome.exit_code & 0xFF;
}

}  // namespace

int Launch(int argc, char** argv, const ProgramMain& main, char start_drive) {
  return LaunchProgram(argc, argv, main, start_drive, false);
}

int LaunchCommandLine(int argc, char** argv, const ProgramMain& main) {
  return LaunchProgram(argc, argv, main, 0, true);
}

}  // namespace hosts
