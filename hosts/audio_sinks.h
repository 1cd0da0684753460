#pragma once
// Where the virtual PC's sound goes: nowhere (`null`), a 16-bit stereo 44100 Hz WAVE file
// (`wav:PATH`, byte for byte the same on every run under the virtual clock), or the
// host's sound device in real time (`host`, sdl_audio_sink.h). A host without a sound
// device gets the null sink: silence, never a stall.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine/host.h"

namespace hosts {

class NullAudioSink : public platform::AudioSink {
 public:
  void Write(std::span<const int16_t>) override {}
  bool Discards() const override { return true; }
};

// How many frames the machine's mixer hands a real-time sink at a time (10 ms): short
// enough to keep the sound close behind emulated time.
constexpr int kRealTimeChunkFrames = platform::kAudioRateHz / 100;

// Loads what host sound needs (SDL2); false and a one-line reason when this system or
// build has none. A host with it may still have no sound device.
bool LoadHostSound(std::string& error);
// The host's sound device; nullptr and the reason when none can be opened
// (sdl_audio_sink.cpp, or its stand-in in a build without SDL2).
std::unique_ptr<platform::AudioSink> OpenHostAudioSink(std::string& error);

// A sink opened by the first frames that are not silence: a run that never sounds never
// loads or opens host sound (SDL2 and its sound servers' clients would be most of a short
// run's start-up). Before that, and for good when the opening gives no sink, it discards.
class DeferredAudioSink : public platform::AudioSink {
 public:
  using Opener = std::function<std::unique_ptr<platform::AudioSink>()>;
  explicit DeferredAudioSink(Opener open) : open_(std::move(open)) {}

  void Write(std::span<const int16_t> interleaved_stereo) override;
  // Once the opening has failed, the mixer need not render for it.
  bool Discards() const override { return tried_ && !sink_; }
  int64_t MaxIdleNs() const override { return sink_ ? sink_->MaxIdleNs() : INT64_MAX; }

  bool opened() const { return sink_ != nullptr; }

 private:
  Opener open_;
  std::unique_ptr<platform::AudioSink> sink_;
  bool tried_ = false;
};

// Gathers frames in a buffer and writes it to the file whenever it fills (a write per
// 64 KB, not per block); the RIFF and data sizes in the header are fixed up by Close()
// (or the destructor), so a file closed in order is a valid WAVE file, and by
// FinishWaveFiles() on the ways out that run no destructor, which first writes out what
// the buffer holds. A failed write makes the sink drop everything after it and Close()
// report false.
class WavAudioSink : public platform::AudioSink {
 public:
  // Creates (or rewrites) the file; on failure returns nullptr and puts the reason,
  // naming the path, into error.
  static std::unique_ptr<WavAudioSink> Create(const std::string& path, std::string& error);
  ~WavAudioSink() override;
  WavAudioSink(const WavAudioSink&) = delete;
  WavAudioSink& operator=(const WavAudioSink&) = delete;

  void Write(std::span<const int16_t> interleaved_stereo) override;
  // Fixes up the header and closes the file; true when every write succeeded.
  bool Close();

  uint64_t frames_written() const { return (data_bytes_ + pending_) / 4; }
  bool failed() const { return failed_; }

  static constexpr uint32_t kBufferBytes = 64 * 1024;

 private:
  explicit WavAudioSink(int fd);
  bool WriteHeader(uint32_t data_bytes);
  // Writes the buffer after the data already in the file.
  void WritePending();
  // Tells FinishWaveFiles what the file and the buffer hold.
  void Publish() const;

  int fd_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t pending_ = 0;     // bytes in buffer_
  uint32_t data_bytes_ = 0;  // bytes in the file after the header
  bool failed_ = false;
};

// Writes the sizes of what the open WAVE sinks hold so far into their headers. Only
// async-signal-safe calls: for a signal or a crash that ends the process, and exit().
void FinishWaveFiles();

// Opens the sink an SNX_AUDIO value names: "null", "host" or "wav:PATH". An unknown value,
// host sound without SDL2, or a file that cannot be created gives nullptr and a one-line
// reason in error, which the caller prefixes with the variable's name. A host without a
// sound device gets the null sink.
std::unique_ptr<platform::AudioSink> OpenAudioSink(std::string_view setting, std::string& error);

}  // namespace hosts
