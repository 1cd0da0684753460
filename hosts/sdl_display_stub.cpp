// Stand-in for a build without SDL2: SNX_DISPLAY=sdl reports that the window is missing.
#include "hosts/sdl_display.h"

namespace hosts {

bool OpenSdlDisplay(platform::Machine&, WindowHost&, std::string& error, const WindowOptions&) {
  error = "SNX_DISPLAY: sdl is not available in this build (expected terminal or headless)";
  return false;
}

}  // namespace hosts
