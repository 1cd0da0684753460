// SONAXS, the desktop. The engine is a program file it runs through DOS: its main is linked
// in and registered under the engine's file name.
#include "desktop/desktop.h"
#include "engine/engine_main.h"
#include "hosts/launcher.h"
#include "platform/dos/program_files.h"

int main(int argc, char** argv) {
  platform::RegisterProgramFile("SNX300.OVL", engine::EngineMain);
  return hosts::Launch(argc, argv, desktop::DesktopMain);
}
