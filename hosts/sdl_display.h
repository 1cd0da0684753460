#pragma once
// The window side of the host: SNX_DISPLAY=sdl, a window showing text and graphics modes,
// whose keyboard and mouse become the machine's input. A build without SDL2 links
// sdl_display_stub.cpp, which says so; the launcher needs nothing else.
//
// The window shows the machine's VideoOutput::Render picture (text modes with the font of
// the virtual PC, cursor and blinking included) in a 4:3 box scaled by picture_scaler.h,
// written straight into the window's surface (no renderer, so every system shows the
// same pixels): the band of rows that changed, or everything after a resize or exposure.
// It can be resized; Alt-Enter toggles full screen (and reaches no program). Keys become
// BIOS key words (sdl_keys.h); the mouse gives text cells in text modes and the mouse
// driver's virtual-screen pixels (640 wide, the mode's height) in graphics modes; closing
// the window asks the program to end in order (InputEvent::Kind::kQuit). All of it runs
// on the program's thread: the window's events are read whenever the machine presents or
// looks for input.

#include <memory>
#include <string>

#include "platform/input/input.h"
#include "platform/machine/host.h"

namespace hosts {

struct WindowHost {
  std::unique_ptr<platform::Display> display;
  std::unique_ptr<platform::InputSource> input;  // the window's keyboard and mouse
};

struct WindowOptions {
  int width = 0;  // 0: a 4:3 size that fits the desktop
  int height = 0;
  int x = -1;  // -1: where the window system puts it
  int y = -1;
};

// Opens the window for the machine; false with a one-line error when it cannot (no
// display to open it on).
bool OpenSdlDisplay(platform::Machine& machine, WindowHost& host, std::string& error,
                    const WindowOptions& options = {});

}  // namespace hosts
