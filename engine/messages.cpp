// Reading numbered lines of the message file.
#include "engine/messages.h"

#include "common/path_utils.h"
#include "engine/engine_state.h"

namespace engine {

// Needs program_dir to be set, and must run before any of the readers below.
void OpenMessageFile() {
  EngineState& engine = Engine();
  engine.message_file.Assign(engine.program_dir + std::string(kMessageFileName));
  engine.message_file.Reset();
}

// Leaves the file after line n, so ReadNextMessage continues with n + 1.
std::string ReadMessage(int32_t n) {
  common::GoToLine(Engine().message_file, n);
  return ReadNextMessage();
}

std::string ReadNextMessage() {
  EngineState& engine = Engine();
  engine.message_file.ReadLine(engine.line_buffer, kMaxLineBuffer);
  return engine.line_buffer;
}

// Positions once, then reads forward. A count of 0 gives an empty list.
std::vector<std::string> ReadMessages(int32_t first, int count) {
  common::GoToLine(Engine().message_file, first);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(ReadNextMessage());
  return lines;
}

}  // namespace engine
