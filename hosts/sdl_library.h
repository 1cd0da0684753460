#pragma once
// SDL2, opened the first time the window or the host's sound is wanted rather than linked:
// the library and the fifty-odd it pulls in (X11, Wayland, the sound servers' clients)
// would otherwise take most of every run's start-up, headless and terminal runs included.
// The functions the window and the sound sink call are looked up once into one table;
// only the headers are needed to build.

#include <SDL2/SDL.h>

#include <string>

namespace hosts {

// Every SDL function called through the table, without its SDL_ prefix.
#define SNX_SDL_FUNCTIONS(X)  \
  X(CloseAudioDevice)         \
  X(ConvertPixels)            \
  X(CreateWindow)             \
  X(DestroyWindow)            \
  X(GetDisplayUsableBounds)   \
  X(GetError)                 \
  X(GetModState)              \
  X(GetQueuedAudioSize)       \
  X(GetWindowFlags)           \
  X(GetWindowSurface)         \
  X(InitSubSystem)            \
  X(LockSurface)              \
  X(OpenAudioDevice)          \
  X(PauseAudioDevice)         \
  X(PollEvent)                \
  X(QueueAudio)               \
  X(Quit)                     \
  X(QuitSubSystem)            \
  X(SetHint)                  \
  X(SetWindowFullscreen)      \
  X(StartTextInput)           \
  X(UnlockSurface)            \
  X(UpdateWindowSurface)      \
  X(UpdateWindowSurfaceRects) \
  X(WaitEventTimeout)         \
  X(WasInit)

struct SdlLibrary {
#define SNX_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  SNX_SDL_FUNCTIONS(SNX_SDL_MEMBER)
#undef SNX_SDL_MEMBER
};

// The library's functions, loaded by the first call and kept to the end of the process;
// nullptr and a one-line reason when it cannot be opened or lacks one of them.
const SdlLibrary* LoadSdl(std::string& error);

}  // namespace hosts
