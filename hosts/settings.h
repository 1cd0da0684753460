#pragma once
// The SNX_* environment settings of a program start, read and checked in one place before
// anything happens. A value that cannot be understood gives one line naming the variable
// and what was expected; the launcher prints it and ends with status 64.
//
// TERM=dumb refuses the terminal display (there is no other way to show the screen there).
// An empty value counts as unset, except for SNX_KEYS, where it is an empty script (the run
// ends with 250 at its first wait for input).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/input_script.h"
#include "platform/machine/clock.h"
#include "platform/machine/profile.h"
#include "platform/video/screen_file.h"

namespace hosts {

enum class DisplayKind { kTerminal, kSdl, kHeadless };
enum class AudioKind { kHost, kWav, kNull };

struct LaunchSettings {
  DisplayKind display = DisplayKind::kTerminal;
  bool has_script = false;  // SNX_KEYS or SNX_INPUT given
  std::vector<platform::ScriptStep> script;
  platform::ClockMode clock = platform::ClockMode::kReal;
  std::optional<platform::ScreenFile> screen_in;
  std::filesystem::path screen_out;  // empty: none
  std::filesystem::path snapshots;   // empty: none
  AudioKind audio = AudioKind::kNull;
  bool audio_chosen = false;  // SNX_AUDIO given; else host sound only if there is any
  std::filesystem::path wav_path;
  std::vector<std::pair<char, std::filesystem::path>> drives;  // letter A-Z, directory
  // A: and B: may hold a set of diskettes: several directories separated by commas.
  std::vector<std::pair<char, std::vector<std::filesystem::path>>> disk_sets;
  platform::MachineProfile profile;
};

// Looks a variable up; nullptr when unset.
using EnvLookup = std::function<const char*(const char* name)>;

bool ParseSettings(const EnvLookup& env, bool stdout_is_terminal, LaunchSettings& settings,
                   std::string& error);

}  // namespace hosts
