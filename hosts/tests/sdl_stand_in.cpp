// A shared library that loads but has none of SDL's functions: the fixture for an SDL2
// that the window and host sound cannot use.
extern "C" int snx_sdl_stand_in() {
  return 0;
}
