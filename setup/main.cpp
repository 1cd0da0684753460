// SETUP, the installer, started from its diskette (drive A: when SNX_DRIVE_A is set).
#include "hosts/launcher.h"
#include "setup/setup_flow.h"

int main(int argc, char** argv) {
  return hosts::Launch(argc, argv, setup::SetupMain, 'A');
}
