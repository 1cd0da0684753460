/*
 * Opens a shared library and looks up a list of named functions in it, failing if one of them is
 * missing.
 */
#include "hosts/shared_library.h"

#include <dlfcn.h>

namespace hosts {

bool OpenLibrary(const char* soname, std::span<const LibraryFunction> functions,
                 std::string& error) {
  // RTLD_NOW resolves the library's own undefined functions here, so a missing one fails the open
  // rather than a later call.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : std::string(soname) + ": cannot be opened";
    return false;
  }
  for (const LibraryFunction& f : functions) {
    *f.slot = dlsym(handle, f.name);
    if (!*f.slot) {
      error = std::string(soname) + " has no " + f.name;
      dlclose(handle);
      return false;
    }
  }
  return true;
}

}  // namespace hosts
