#include "hosts/audio_sinks.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace hosts {

namespace {
constexpr uint32_t kHeaderBytes = 44;
// The RIFF size field is 32 bits: the data stops at the last whole frame that fits.
constexpr uint32_t kMaxDataBytes = (UINT32_MAX - (kHeaderBytes - 8)) / 4 * 4;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

// The open WAVE file and the data bytes it holds, for FinishWaveFiles. One at a time: a
// run has one sink.
std::atomic<int> g_wave_fd{-1};
std::atomic<uint32_t> g_wave_data_bytes{0};

void PutLittle32(uint8_t (&out)[4], uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

void FinishWaveFiles() {
  int fd = g_wave_fd.load();
  if (fd < 0) return;
  uint32_t data = g_wave_data_bytes.load();
  uint8_t riff[4], size[4];
  PutLittle32(riff, kHeaderBytes - 8 + data);
  PutLittle32(size, data);
  if (pwrite(fd, riff, 4, 4) != 4 || pwrite(fd, size, 4, kHeaderBytes - 4) != 4) return;
}

std::unique_ptr<WavAudioSink> WavAudioSink::Create(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create the sound file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<WavAudioSink> sink(new WavAudioSink(file));
  if (!sink->WriteHeader(0) || std::fflush(file) != 0) {
    error = "cannot write the sound file " + path;
    return nullptr;
  }
  g_wave_data_bytes = 0;
  g_wave_fd = fileno(file);
  return sink;
}

WavAudioSink::~WavAudioSink() {
  Close();
}

bool WavAudioSink::WriteHeader(uint32_t data_bytes) {
  constexpr uint16_t kChannels = 2, kBits = 16;
  constexpr uint32_t kRate = platform::kAudioRateHz;
  std::vector<uint8_t> h;
  PutTag(h, "RIFF");
  Put32(h, kHeaderBytes - 8 + data_bytes);
  PutTag(h, "WAVE");
  PutTag(h, "fmt ");
  Put32(h, 16);
  Put16(h, 1);  // PCM
  Put16(h, kChannels);
  Put32(h, kRate);
  Put32(h, kRate * kChannels * kBits / 8);
  Put16(h, kChannels * kBits / 8);
  Put16(h, kBits);
  PutTag(h, "data");
  Put32(h, data_bytes);
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
    failed_ = true;
  }
  return !failed_;
}

void WavAudioSink::Write(std::span<const int16_t> interleaved_stereo) {
  if (!file_ || failed_) return;
  size_t bytes = interleaved_stereo.size() / 2 * 4;
  bytes = std::min<size_t>(bytes, kMaxDataBytes - data_bytes_);
  std::vector<uint8_t> out(bytes);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), interleaved_stereo.data(), bytes);  // already the file's order
  } else {
    for (size_t i = 0; i < bytes / 2; ++i) {
      const auto v = static_cast<uint16_t>(interleaved_stereo[i]);
      out[2 * i] = static_cast<uint8_t>(v);
      out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  if (std::fwrite(out.data(), 1, out.size(), file_) != out.size() || std::fflush(file_) != 0) {
    failed_ = true;
    return;
  }
  data_bytes_ += static_cast<uint32_t>(bytes);
  if (g_wave_fd == fileno(file_)) g_wave_data_bytes = data_bytes_;
}

bool WavAudioSink::Close() {
  if (!file_) return !failed_;
  if (g_wave_fd == fileno(file_)) g_wave_fd = -1;
  if (!failed_) WriteHeader(data_bytes_);
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

void DeferredAudioSink::Write(std::span<const int16_t> interleaved_stereo) {
  if (!sink_) {
    if (tried_) return;
    if (std::all_of(interleaved_stereo.begin(), interleaved_stereo.end(),
                    [](int16_t s) { return s == 0; })) {
      return;
    }
    tried_ = true;
    sink_ = open_();
    if (!sink_) return;
  }
  sink_->Write(interleaved_stereo);
}

std::unique_ptr<platform::AudioSink> OpenAudioSink(std::string_view setting, std::string& error) {
  if (setting == "null") return std::make_unique<NullAudioSink>();
  if (setting == "host") {
    if (!LoadHostSound(error)) return nullptr;
    std::string why;  // no sound device is no error: the program runs silent
    if (auto sink = OpenHostAudioSink(why)) return sink;
    return std::make_unique<NullAudioSink>();
  }
  if (setting.starts_with("wav:")) {
    std::string path(setting.substr(4));
    if (path.empty()) {
      error = "wav: needs a file name (wav:PATH)";
      return nullptr;
    }
    return WavAudioSink::Create(path, error);
  }
  error = "expected null, host or wav:PATH, not \"" + std::string(setting) + "\"";
  return nullptr;
}

}  // namespace hosts
