// A shared library that loads but has none of the functions the host looks up in SDL2 and
// libpng: the fixture for a library that is there but of no use.
extern "C" int snx_library_stand_in() {
  return 0;
}
