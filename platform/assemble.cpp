// Builds a machine's devices and services for its profile. Each device model adds itself
// here, in the order a PC's power-on self test would bring it up.
#include "platform/machine.h"

namespace platform {

void AssembleMachine(Machine& machine) {
  (void)machine;
}

}  // namespace platform
