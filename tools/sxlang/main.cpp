/*
 * Passes the command line and the language installer's main to the launcher.
 */
#include "hosts/launcher.h"
#include "tools/sxlang/sxlang.h"

int main(int argc, char** argv) {
  return hosts::Launch(argc, argv, sxlang::Main);
}
