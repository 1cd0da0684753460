#pragma once
// The program files DOS can run (int 21h 4B00h). Every program of the suite is a C++ main
// linked into this one process, so a program file found on a drive runs the main
// registered for its file name. A program registers the programs it starts before the
// launcher runs it (the desktop registers the engine as "SNX300.OVL"); tests register
// their own. The table belongs to the process, like the code it names.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/dos/dos.h"

namespace platform {

struct ProgramFile {
  std::function<int()> main;  // the program's arguments through CurrentRun().args()
  uint32_t image_bytes = Dos::kDefaultImageBytes;  // prefix and image in memory
};

// name: the file's name and extension ("SNX300.OVL"), matched without regard to case.
// Registering a name again replaces its entry.
void RegisterProgramFile(std::string_view name, std::function<int()> main,
                         uint32_t image_bytes = Dos::kDefaultImageBytes);
void UnregisterProgramFile(std::string_view name);
// Nothing when no main is registered for the name.
const ProgramFile* FindProgramFile(std::string_view name);

}  // namespace platform
