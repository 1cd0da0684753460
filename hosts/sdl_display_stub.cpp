// Stand-ins for a build without the window display: SNX_DISPLAY=sdl reports that it is
// missing, and snapshots have nothing to take (text modes never make one).
#include "hosts/sdl_display.h"

namespace hosts {

bool OpenSdlDisplay(platform::Machine&, WindowHost&, std::string& error) {
  error = "SNX_DISPLAY: sdl is not available in this build (expected terminal or headless)";
  return false;
}

void InstallSnapshots(platform::Machine&, const std::filesystem::path&) {}

}  // namespace hosts
