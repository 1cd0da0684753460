#include "hosts/sdl_library.h"

#include <dlfcn.h>

namespace hosts {

namespace {

constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

struct Loaded {
  SdlLibrary functions;
  std::string error;  // empty when every function was found
};

Loaded Load() {
  Loaded out;
  void* handle = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    out.error = std::string("cannot load SDL2: ") + (why ? why : kSdlSoname);
    return out;
  }
  SdlLibrary& f = out.functions;
  struct Slot {
    const char* name;
    void** target;
  };
#define SNX_SDL_SLOT(name) {"SDL_" #name, reinterpret_cast<void**>(&f.name)},
  const Slot slots[] = {SNX_SDL_FUNCTIONS(SNX_SDL_SLOT)};
#undef SNX_SDL_SLOT
  for (const Slot& slot : slots) {
    *slot.target = dlsym(handle, slot.name);
    if (!*slot.target) {
      // A library without all of them is of no use: nothing is called through half a table.
      out.error = std::string("cannot load SDL2: ") + kSdlSoname + " has no " + slot.name;
      dlclose(handle);
      return out;
    }
  }
  return out;
}

}  // namespace

const SdlLibrary* LoadSdl(std::string& error) {
  static const Loaded loaded = Load();
  if (!loaded.error.empty()) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace hosts
