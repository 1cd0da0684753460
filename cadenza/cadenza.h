#pragma once
// CADENZA: loads the AMF module named on its command line, reports the card and the
// module on standard output and plays it through the sound kit until Esc.
//
//   CADENZA file-name [-b<bytes>] [-f<hz>] [-l] [-s]
//
// Exit codes: 0 done (or the usage shown), 1 no sound card, 2 no such module file,
// 3 the module did not load.

#include <cstdint>
#include <string>
#include <vector>

namespace cadenza {

struct Options {
  uint16_t buffer_bytes = 2048;
  uint16_t rate_hz = 22000;
  bool loop = false;
  bool skip_unused = false;
  std::string file_name;  // up to 79 characters
};

inline constexpr uint16_t kMaxBuffer = 8192;
inline constexpr uint16_t kMaxRate = 22000;

// The options of the arguments after the program's name, limits applied.
Options ParseOptions(const std::vector<std::string>& args);

int CadenzaMain();

}  // namespace cadenza
