#pragma once
// SONAXS, the desktop: the suite as one program. A full-screen text desktop (title bar,
// the menu bar of message line 153, the module browser with the selected file's facts,
// the play list and the key help) that plays AMF modules in the background through the
// sound kit and does every other task by running the engine SNX300.OVL through DOS's EXEC
// with the engine's function codes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// The program's main.
int DesktopMain();

// The screen-lines option of SXENV or the command line ("/25", "/28", "/43", "/50"); the
// last one found wins, 0 when there is none.
int ScreenLinesOption(std::string_view sxenv, const std::vector<std::string>& args);

// What the engine is asked to do with a file, by its extension: the function code, or ""
// for a file the desktop does not know (a module is played by the desktop itself).
std::string TaskCodeFor(std::string_view file_name);
bool IsModuleFile(std::string_view file_name);

}  // namespace desktop
