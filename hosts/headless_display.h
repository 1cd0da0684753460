#pragma once
// The display of SNX_DISPLAY=headless: no output device at all. The machine runs exactly
// as with a screen; tests and scripts read the screen through screen files instead.

#include "platform/machine/host.h"

namespace hosts {

class HeadlessDisplay : public platform::Display {
 public:
  void Present(platform::Machine&) override {}
};

}  // namespace hosts
