#pragma once
// A shell command's standard output, for tests that drive a tool or a terminal from outside
// (tmux, the peers); its standard error is dropped.

#include <cstdio>
#include <string>

namespace platform::testing {

inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

}  // namespace platform::testing
