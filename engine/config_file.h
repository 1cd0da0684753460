#pragma once
// SONAXS.CFG, the suite's shared settings file in the engine's directory: read once at
// start-up into the run's PlayerSettings and the device catalogue's port variables, and
// written back whole at the end of every run, unless the file already holds exactly the
// bytes the writer would write (then nothing is written at all).
//
// The file is a DOS text file: the header "[Sonaxis]", then key=value lines. The reader
// takes the keys in any order, ignores unknown ones and lets a later line win; the writer
// always writes the header and the 21 keys in the fixed order (22 lines, CR LF).
//
// Writing goes to a temporary file of the run's own beside the old one (SONAXS.$$$, or
// SONAXS.$01 ... when another run holds that name), committed to disk and then put in the
// old file's place in one step, so that a kill at any moment leaves the old file or the new
// one and another run never finds none; the signals that end the process wait meanwhile. A
// SONAXS.CFG that is a symbolic link stays one. A failed write (disk full, read-only
// directory or file) stops the engine with the run time's error number, leaves the old
// SONAXS.CFG as it was and removes the temporary file. At start, a complete temporary file
// beside a missing SONAXS.CFG (the header line first, the last key's line last) is a write
// that did not reach its last step: it is renamed into place and read.

#include <string>
#include <string_view>
#include <vector>

#include "engine/player_settings.h"
#include "sound/output_devices.h"

namespace engine {

constexpr std::string_view kConfigName = "SONAXS.CFG";
constexpr std::string_view kConfigTempName = "SONAXS.$$$";  // the first run's temporary name
constexpr std::string_view kConfigHeader = "[Sonaxis]";
// Values are cut to this length before they are taken apart.
constexpr std::size_t kMaxConfigValue = 70;

// One line after the header (as read: at most 80 characters): split at the first "=" and
// applied when the key is one of the file's keys (case-sensitive, whole).
void ApplyConfigLine(std::string_view line, PlayerSettings& settings,
                     sound::OutputDeviceState& devices);
// device_index := the number of the last device named exactly settings.device; unchanged
// when none is.
void MatchDeviceIndex(PlayerSettings& settings, const sound::OutputDeviceState& devices);
// The 22 lines of the file, header first, without line ends.
std::vector<std::string> ConfigLines(const PlayerSettings& settings,
                                     const sound::OutputDeviceState& devices);

// Reads ProgramDir + SONAXS.CFG into the run's settings. A missing file or a foreign header
// leaves the defaults. After a file with the right header, non-text files are opened read
// only (the run time's FileMode 0) and device_index follows the Device name.
void ReadConfig();
// Writes the run's settings to ProgramDir + SONAXS.CFG.
void WriteConfig();

}  // namespace engine
