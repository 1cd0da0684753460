// Builds a machine's devices and services for its profile. Each device model adds itself
// here, in the order a PC's power-on self test would bring it up.
#include "platform/ems.h"
#include "platform/machine.h"
#include "platform/xms.h"

namespace platform {

void AssembleMachine(Machine& machine) {
  // Memory drivers, as CONFIG.SYS loads them after DOS: they hook vectors DOS has set.
  InstallXms(machine);
  InstallEms(machine);
}

}  // namespace platform
