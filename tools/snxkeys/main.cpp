/*
 * Passes the command line and the key tester's main to the launcher.
 */
#include "hosts/launcher.h"
#include "tools/snxkeys/key_tester.h"

int main(int argc, char** argv) {
  return hosts::Launch(argc, argv, snxkeys::Main);
}
