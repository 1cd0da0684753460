// A build without SDL2 has no host sound.
#include "hosts/audio_sinks.h"

namespace hosts {

bool LoadHostSound(std::string& error) {
  error = "host sound is not available in this build (expected null or wav:PATH)";
  return false;
}

std::unique_ptr<platform::AudioSink> OpenHostAudioSink(std::string& error) {
  error = "this build has no host sound (SDL2 was not found)";
  return nullptr;
}

}  // namespace hosts
