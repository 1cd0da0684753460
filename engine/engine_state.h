#pragma once
// The engine-wide state: one record for the run, made (all zero, empty and false, apart from
// the settings' defaults) when the run starts.

#include <cstdint>
#include <string>

#include "engine/player_settings.h"
#include "rtl/system_files.h"

namespace engine {

constexpr std::size_t kMaxFunctionCode = 2;
constexpr std::size_t kMaxFileArgument = 69;
constexpr std::size_t kMaxDirName = 69;  // ProgramDir, TempDir
constexpr std::size_t kMaxLineBuffer = 80;

struct EngineState {
  std::string function_code;   // the first two characters of argument 1
  std::string file_argument;   // argument 2
  std::string program_dir;     // the engine's own directory, ending in a backslash
  std::string temp_dir;        // TMP with a backslash appended; empty when TMP is not set
  rtl::TextFile message_file;  // open for reading from start-up to the end of the run
  uint8_t screen_lines = 0;    // text rows when the engine started
  uint16_t exit_result = 0;    // its low byte is the exit code
  PlayerSettings settings;
  std::string line_buffer;  // the last configuration or message line read
};

// The engine state of the current run.
EngineState& Engine();

}  // namespace engine
