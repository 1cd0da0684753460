/*
 * Fills the table of SDL function pointers from the shared library and hands out either that table
 * or the reason it failed.
 */
#include "hosts/sdl_library.h"

#include "hosts/shared_library.h"

namespace hosts {

namespace {

struct Loaded {
  SdlLibrary functions;
  std::string error;  // empty when every function was found
};

Loaded Load() {
  Loaded out;
  SdlLibrary& f = out.functions;
#define SNX_SDL_SLOT(name) {"SDL_" #name, reinterpret_cast<void**>(&f.name)},
  const LibraryFunction slots[] = {SNX_SDL_FUNCTIONS(SNX_SDL_SLOT)};
#undef SNX_SDL_SLOT
  if (!OpenLibrary("libSDL2-2.0.so.0", slots, out.error)) {
    out.error = "cannot load SDL2: " + out.error;
  }
  return out;
}

}  // namespace

const SdlLibrary* LoadSdl(std::string& error) {
  // Load runs on the first call only. A failure is remembered too, so later calls repeat its error
  // without a new attempt.
  static const Loaded loaded = Load();
  if (!loaded.error.empty()) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace hosts
