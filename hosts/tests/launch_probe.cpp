// A small program for the launcher's end-to-end tests. Without arguments it reads keys
// until Esc and ends with 0; "exit N" returns N at once; "halt" ends through Halt with an
// error line; "open NAME" opens a DOS file and returns the DOS error number (0 found);
// "beep" sounds 1000 Hz on the speaker for 100 ms; "beep N" then raises signal N (a kill
// from outside while the program runs).
#include <csignal>
#include <string>

#include "hosts/launcher.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"

namespace {

int ProbeMain() {
  const auto& args = platform::CurrentRun().args();
  if (args.size() >= 3 && args[1] == "exit") return std::stoi(args[2]);
  if (args.size() >= 2 && args[1] == "halt") platform::Halt(7, "halted here");
  if (args.size() >= 3 && args[1] == "open") {
    uint16_t handle = 0;
    auto& dos = platform::Pc().Get<platform::Dos>();
    platform::DosError e = dos.Open(args[2], platform::AccessMode::kRead, handle);
    if (e == platform::DosError::kNone) dos.Close(handle);
    return platform::ErrorNumber(e);
  }
  if (args.size() >= 2 && args[1] == "beep") {
    platform::Machine& m = platform::Pc();
    constexpr uint16_t kDivisor = 1193182 / 1000;
    m.Out8(0x43, 0xB6);
    m.Out8(0x42, kDivisor & 0xFF);
    m.Out8(0x42, kDivisor >> 8);
    m.Out8(0x61, m.In8(0x61) | 0x03);
    m.Wait(100 * platform::kNsPerMs);
    m.Out8(0x61, m.In8(0x61) & ~0x03);
    if (args.size() >= 3) raise(std::stoi(args[2]));
    return 0;
  }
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
