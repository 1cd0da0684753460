#pragma once
// What the benchmarks under the real clock share: the process's processor time (user and
// system) and a sink that keeps nothing, so that the host's sound device is not the cost.

#include <sys/resource.h>

#include <cstdint>
#include <span>

#include "platform/machine/host.h"

namespace sound::bench {

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class NullSink : public platform::AudioSink {
 public:
  void Write(std::span<const int16_t>) override {}
};

}  // namespace sound::bench
