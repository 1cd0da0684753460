#pragma once
// Libraries opened at run time, when the feature that needs them is first used, rather
// than linked: a linked library costs every run its loading, and SDL2 with the fifty-odd
// libraries it pulls in would be most of a short run's start-up.

#include <span>
#include <string>

namespace hosts {

struct LibraryFunction {
  const char* name;
  void** slot;  // where the function's address goes
};

// Opens `soname` for the rest of the process and fills every slot; false and a one-line
// reason when it cannot be opened or lacks one of the functions (the library is then let
// go again, and no slot is to be called).
bool OpenLibrary(const char* soname, std::span<const LibraryFunction> functions,
                 std::string& error);

}  // namespace hosts
