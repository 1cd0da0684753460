// A build without SDL2 has no host sound: "host" plays silent.
#include "hosts/audio_sinks.h"

namespace hosts {

std::unique_ptr<platform::AudioSink> OpenHostAudioSink(std::string& error) {
  error = "this build has no host sound (SDL2 was not found)";
  return nullptr;
}

}  // namespace hosts
