#pragma once
// The message file "SNXMESG.OVL" in the engine's directory: every label, item and title of
// the dialogs is one numbered line of it (from 1), in the language of the installed copy.
// It is opened once at start-up and stays open; each reader positions it with GoToLine and
// reads its block into the run's LineBuffer, which keeps the first 80 characters of a line
// and skips the rest. Every open and read is checked by the run time, so a missing or
// unreadable file stops the engine with the DOS error number. Lines past the end of the
// file read as empty texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

constexpr std::string_view kMessageFileName = "SNXMESG.OVL";

// Opens ProgramDir + SNXMESG.OVL for reading.
void OpenMessageFile();
// Message line n (n <= 1 gives line 1), as it stands in LineBuffer afterwards.
std::string ReadMessage(int32_t n);
// The line after the last one read.
std::string ReadNextMessage();
// count consecutive lines from line first, in order.
std::vector<std::string> ReadMessages(int32_t first, int count);

}  // namespace engine
