#pragma once
// One run of the engine SNX300: start-up, the one task its function code selects, shutdown.

#include <cstdint>

namespace engine {

// The program's main: returns the exit code (the low byte of ExitResult). A failed check
// of the message file or of the configuration write ends the run earlier, with the DOS
// error number, through the run time.
int EngineMain();

// Command-line argument n (the menu dialogs read 2 to 7) as a number; 0 when it is none or
// not a number.
int32_t NumberArgument(int n);

}  // namespace engine
