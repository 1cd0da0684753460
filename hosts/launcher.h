#pragma once
// The start of every program: the real main() of SNX300, SETUP, CADENZA and the tools is
//
//   int main(int argc, char** argv) { return hosts::Launch(argc, argv, engine::Main); }
//
// Launch reads the SNX_* settings (settings.h; a bad one ends with status 64 before
// anything happens), builds the machine of SNX_MACHINE with its clock, display, input
// (the script of SNX_KEYS or SNX_INPUT, else the terminal's keyboard), audio sink and
// drives, loads SNX_SCREEN_IN (without it the cursor starts hidden), runs the program's
// main on it, writes SNX_SCREEN_OUT on every end, gives the terminal back and returns the
// exit status: the program's exit code (low 8 bits), 64 for a bad setting, 250 for an
// exhausted input script, 251 when the program waits for a key and there is no terminal
// to type it (standard input a pipe that ended or a file, or no screen shown).
//
// Lines the program writes to standard error while the terminal shows its screen are held
// back and printed once the terminal is given back.

#include <functional>

namespace hosts {

// The program's own main: arguments through platform::CurrentRun().args().
using ProgramMain = std::function<int()>;

constexpr int kExitBadSetting = 64;

// start_drive: a drive letter the program starts on (its current drive, at the root)
// when a setting maps that drive, as the installer starts on its diskette.
int Launch(int argc, char** argv, const ProgramMain& main, char start_drive = 0);

// A command-line program (CADENZA) never takes the terminal over: its display is headless
// whatever SNX_DISPLAY says, what it writes to standard output (rtl::WriteOutput) goes to
// the host's as lines, and the keyboard is read raw while it runs. Its defaults for the
// clock and the sound follow whether the keyboard is a terminal, so that a redirected
// output still plays in real time.
int LaunchCommandLine(int argc, char** argv, const ProgramMain& main);

}  // namespace hosts
