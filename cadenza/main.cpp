// CADENZA, the command-line AMF player: plain lines on standard output, no screen.
#include "cadenza/cadenza.h"
#include "hosts/launcher.h"

int main(int argc, char** argv) {
  return hosts::LaunchCommandLine(argc, argv, cadenza::CadenzaMain);
}
