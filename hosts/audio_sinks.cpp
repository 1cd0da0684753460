#include "hosts/audio_sinks.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// The open WAVE file, for FinishWaveFiles: the data bytes in the file (high half) and in
// the sink's buffer (low half) in one word, so that a signal sees the two agree, and the
// buffer. One at a time: a run has one sink.
std::atomic<int> g_wave_fd{-1};
std::atomic<uint64_t> g_wave_bytes{0};
std::atomic<const uint8_t*> g_wave_buffer{nullptr};

void PutLittle32(uint8_t (&out)[4], uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// pwrite of all of `bytes`, again after a partial write or an interruption.
bool WriteAt(int fd, const uint8_t* bytes, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, bytes, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

// Ends a file rewritten in place where its data ends: whatever an earlier, longer file held
// beyond goes. Only regular files have a length to set; the rest keep their nature.
bool CutAfter(int fd, off_t length) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= length) return true;
  return ftruncate(fd, length) == 0;
}
}  // namespace

void FinishWaveFiles() {
  int fd = g_wave_fd.load();
  if (fd < 0) return;
  const uint64_t bytes = g_wave_bytes.load();
  uint32_t data = static_cast<uint32_t>(bytes >> 32);
  const uint32_t pending = static_cast<uint32_t>(bytes);
  // The buffer goes where the file's data ends; a second call writes the same bytes to the
  // same place.
  const uint8_t* buffer = g_wave_buffer.load();
  if (pending > 0 && buffer && WriteAt(fd, buffer, pending, kHeaderBytes + off_t{data})) {
    data += pending;
  }
  uint8_t riff[4], size[4];
  PutLittle32(riff, kHeaderBytes - 8 + data);
  PutLittle32(size, data);
  if (pwrite(fd, riff, 4, 4) != 4 || pwrite(fd, size, 4, kHeaderBytes - 4) != 4) return;
  CutAfter(fd, kHeaderBytes + off_t{data});
}

std::unique_ptr<WavAudioSink> WavAudioSink::Create(const std::string& path, std::string& error) {
  // The file is rewritten in place and cut to its length at the close: truncating a file
  // of the same name first would free its pages only to allocate them again (rendering a
  // song again to the same file cost more to truncate than to write).
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot create the sound file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<WavAudioSink> sink(new WavAudioSink(fd));
  if (!sink->WriteHeader(0)) {
    error = "cannot write the sound file " + path;
    return nullptr;
  }
  g_wave_fd = -1;
  g_wave_buffer = sink->buffer_.get();
  g_wave_bytes = 0;
  g_wave_fd = fd;
  return sink;
}

WavAudioSink::WavAudioSink(int fd) : fd_(fd), buffer_(new uint8_t[kBufferBytes]) {}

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
  if (!WriteAt(fd_, h.data(), h.size(), 0)) failed_ = true;
  return !failed_;
}

void WavAudioSink::Publish() const {
  if (g_wave_fd == fd_) g_wave_bytes = uint64_t{data_bytes_} << 32 | pending_;
}

void WavAudioSink::WritePending() {
  if (pending_ == 0 || failed_) return;
  if (!WriteAt(fd_, buffer_.get(), pending_, kHeaderBytes + off_t{data_bytes_})) {
    failed_ = true;
    return;
  }
  data_bytes_ += pending_;
  pending_ = 0;
  Publish();
}

void WavAudioSink::Write(std::span<const int16_t> interleaved_stereo) {
  if (fd_ < 0 || failed_) return;
  size_t bytes = interleaved_stereo.size() / 2 * 4;
  bytes = std::min<size_t>(bytes, kMaxDataBytes - data_bytes_ - pending_);
  const int16_t* from = interleaved_stereo.data();
  while (bytes > 0 && !failed_) {
    const size_t n = std::min<size_t>(bytes, kBufferBytes - pending_);
    uint8_t* to = buffer_.get() + pending_;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(to, from, n);  // already the file's order
    } else {
      for (size_t i = 0; i < n / 2; ++i) {
        const auto v = static_cast<uint16_t>(from[i]);
        to[2 * i] = static_cast<uint8_t>(v);
        to[2 * i + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
    from += n / 2;
    bytes -= n;
    pending_ += static_cast<uint32_t>(n);
    Publish();
    if (pending_ == kBufferBytes) WritePending();
  }
}

bool WavAudioSink::Close() {
  if (fd_ < 0) return !failed_;
  WritePending();
  if (!failed_ && WriteHeader(data_bytes_) && !CutAfter(fd_, kHeaderBytes + off_t{data_bytes_})) {
    failed_ = true;
  }
  if (g_wave_fd == fd_) {
    g_wave_fd = -1;
    g_wave_buffer = nullptr;
  }
  if (close(fd_) != 0) failed_ = true;
  fd_ = -1;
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
