#pragma once
// Where the virtual PC's sound goes: nowhere (`null`) or a 16-bit stereo 44100 Hz WAVE file
// (`wav:PATH`). Real-time output through the host's sound device (`host`) slots in here as
// a third sink: until it exists, `host` opens the null sink, as when no device can be
// opened.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine/host.h"

namespace hosts {

class NullAudioSink : public platform::AudioSink {
 public:
  void Write(std::span<const int16_t>) override {}
};

// Writes frames as they come; the RIFF and data sizes in the header are fixed up by
// Close() (or the destructor), so a file closed in order is a valid WAVE file. A failed
// write makes the sink drop everything after it and Close() report false.
class WavAudioSink : public platform::AudioSink {
 public:
  // Creates (or truncates) the file; on failure returns nullptr and puts the reason,
  // naming the path, into error.
  static std::unique_ptr<WavAudioSink> Create(const std::string& path, std::string& error);
  ~WavAudioSink() override;
  WavAudioSink(const WavAudioSink&) = delete;
  WavAudioSink& operator=(const WavAudioSink&) = delete;

  void Write(std::span<const int16_t> interleaved_stereo) override;
  // Fixes up the header and closes the file; true when every write succeeded.
  bool Close();

  uint64_t frames_written() const { return data_bytes_ / 4; }
  bool failed() const { return failed_; }

 private:
  explicit WavAudioSink(std::FILE* file) : file_(file) {}
  bool WriteHeader(uint32_t data_bytes);

  std::FILE* file_;
  uint32_t data_bytes_ = 0;
  bool failed_ = false;
};

// Opens the sink an SNX_AUDIO value names: "null", "host" or "wav:PATH". An unknown value
// or a file that cannot be created gives nullptr and a one-line reason in error, which
// the caller prefixes with the variable's name.
std::unique_ptr<platform::AudioSink> OpenAudioSink(std::string_view setting, std::string& error);

}  // namespace hosts
