#pragma once
// The example songs: AMF modules written note by note with instruments made from the
// example voices — two old tunes that belong to everyone and a groove of our own.

#include <cstdint>
#include <string>
#include <vector>

namespace examples {

struct ExampleFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<ExampleFile> Songs();

}  // namespace examples
