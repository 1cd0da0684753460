// A small program for the launcher's end-to-end tests. Without arguments it reads keys
// until Esc and ends with 0; "exit N" returns N at once; "halt" ends through Halt with an
// error line.
#include <string>

#include "hosts/launcher.h"
#include "platform/machine.h"
#include "platform/run.h"

namespace {

int ProbeMain() {
  const auto& args = platform::CurrentRun().args();
  if (args.size() >= 3 && args[1] == "exit") return std::stoi(args[2]);
  if (args.size() >= 2 && args[1] == "halt") platform::Halt(7, "halted here");
  while (true) {
    platform::Regs r;  // int 16h AH = 00h: wait for a key
    platform::Pc().Int(0x16, r);
    if ((r.ax & 0xFF) == 0x1B) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return hosts::Launch(argc, argv, ProbeMain);
}
