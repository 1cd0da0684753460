#pragma once
// The installer's four additions to AUTOEXEC.BAT, in this order: the installation
// directory on the PATH, TMP, the module directory SXMODDIR and the screen-lines option
// SXENV. Each is one line appended at the end of the file; a copy of the file (AUTOEXEC.SX
// beside it) is made before the first question.

#include <string>
#include <string_view>

namespace setup {

// Where AUTOEXEC.BAT is: the current directory, each directory of PATH, then C:\; "" when
// it is nowhere.
std::string FindAutoexec();
// Appends text and a line end to the AUTOEXEC.BAT being edited (creating it), showing
// "Updating AUTOEXEC.BAT...." meanwhile.
void AppendAutoexecLine(std::string_view text);

void PathStep();
void TmpStep();
void ModuleDirStep();
void ScreenLinesStep();

}  // namespace setup
