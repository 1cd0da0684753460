#pragma once
// The window side of the host: SNX_DISPLAY=sdl (a window showing text and graphics modes,
// whose keyboard and mouse become the machine's input) and SNX_SNAPSHOTS (a PNG of the
// picture each time a graphics-mode program waits for a key). A build without them links
// sdl_display_stub.cpp, which says so; the launcher needs nothing else from them.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/input.h"

namespace hosts {

struct WindowHost {
  std::unique_ptr<platform::Display> display;
  std::unique_ptr<platform::InputSource> input;  // the window's keyboard and mouse
};

// Opens the window for the machine; false with a one-line error when it cannot.
bool OpenSdlDisplay(platform::Machine& machine, WindowHost& host, std::string& error);

// Writes 0001.png, 0002.png ... into dir whenever the machine waits for a key in a
// graphics mode (through Machine::SetIdleHook).
void InstallSnapshots(platform::Machine& machine, const std::filesystem::path& dir);

}  // namespace hosts
