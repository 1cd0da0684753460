/*
 * Plays the mixer's sound by pushing it into SDL's queue, which the device drains by itself. Open
 * starts the audio subsystem and the device, and the destructor undoes both. Write and MaxIdleNs
 * steer by the queue's current length, which SDL reports in bytes while the limits here count
 * frames.
 */
#include "hosts/sdl_audio_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "hosts/audio_sinks.h"
#include "hosts/sdl_library.h"

namespace hosts {

namespace {
// Two channels of 16-bit samples.
constexpr int kBytesPerFrame = 4;

// Sound libraries below SDL (ALSA) print their complaints about a missing card on stderr,
// which is the program's own; while the device opens they go nowhere. SDL_GetError still
// has the reason.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a saved copy stderr could not be restored, so it is then left alone. The redirection
    // affects the whole process, not just this thread.
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};
}  // namespace

std::unique_ptr<SdlAudioSink> SdlAudioSink::Open(std::string& error) {
  const SdlLibrary* sdl = LoadSdl(error);
  if (!sdl) return nullptr;
  QuietStderr quiet;
  if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound: ") + sdl->GetError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = platform::kAudioRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  SDL_AudioSpec have{};
  // The final 0 permits no deviation from want: SDL converts if the hardware differs, so the frame
  // and byte sums below stay true.
  const SDL_AudioDeviceID device = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = std::string("no sound device: ") + sdl->GetError();
    // Balances the InitSubSystem above, since no object exists yet whose destructor would do it.
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // SDL opens devices paused; nothing would leave the queue without this.
  sdl->PauseAudioDevice(device, 0);
  return std::unique_ptr<SdlAudioSink>(new SdlAudioSink(*sdl, device));
}

SdlAudioSink::~SdlAudioSink() {
  sdl_->CloseAudioDevice(device_);
  sdl_->QuitSubSystem(SDL_INIT_AUDIO);
}

int64_t SdlAudioSink::MaxIdleNs() const {
  // With an empty queue there is nothing to run dry; otherwise the limit is 441 frames, or
  // 10,000,000 ns.
  if (sdl_->GetQueuedAudioSize(device_) == 0) return INT64_MAX;
  return int64_t{kDeviceFrames} * 1'000'000'000 / platform::kAudioRateHz;
}

void SdlAudioSink::Write(std::span<const int16_t> interleaved_stereo) {
  uint32_t queued = sdl_->GetQueuedAudioSize(device_) / kBytesPerFrame;
  if (queued == 0) {
    static const std::vector<int16_t> silence(2 * kPrimeFrames, 0);
    sdl_->QueueAudio(device_, silence.data(), static_cast<uint32_t>(silence.size() * 2));
    queued = kPrimeFrames;
  }
  const size_t frames = interleaved_stereo.size() / 2;
  // With 1000 frames queued and a limit of 1323, room is 323: a write of 441 loses its oldest 118.
  // Just after priming, 882 are queued and 441 fit exactly.
  const size_t room = queued >= kMaxQueuedFrames ? 0 : kMaxQueuedFrames - queued;
  const size_t take = std::min(frames, room);
  frames_dropped_ += frames - take;
  if (take == 0) return;
  // Emulated time ran ahead of the device: the newest frames are the ones to hear.
  const auto kept = interleaved_stereo.last(take * 2);
  sdl_->QueueAudio(device_, kept.data(), static_cast<uint32_t>(take * kBytesPerFrame));
}

bool LoadHostSound(std::string& error) {
  // Only loads the library and opens no device, so success does not promise that a sound card
  // exists.
  if (LoadSdl(error)) return true;
  error = "host " + error;
  return false;
}

std::unique_ptr<platform::AudioSink> OpenHostAudioSink(std::string& error) {
  return SdlAudioSink::Open(error);
}

}  // namespace hosts
