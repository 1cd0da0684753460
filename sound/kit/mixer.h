#pragma once
// The kit's software mixing player: up to 32 channels of signed 8-bit samples, each with
// its own rate, volume (0..64 through a volume table) and panning, resampled with linear
// interpolation and summed into the card's output format. Nothing here touches hardware:
// a card driver (or a test) calls Mix to fill a buffer with the next frames.
//
// Every change of a channel's loudness is ramped over a couple of milliseconds, so that
// starting, stopping, retriggering and volume changes do not click: a channel that is
// retriggered or stopped while sounding hands its old sound to a fading tail voice.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kit {

// A sample as callers attach it to a channel. The data are signed 8-bit (KitConvertSample
// makes unsigned data signed). With bit 0 of flags set, the sample loops from loop_start
// to loop_end (exclusive); a loop whose end is not above its start, or beyond the length,
// is cut to the length or dropped.
struct KitSample {
  const int8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t loop_start = 0;
  uint32_t loop_end = 0;
  uint8_t flags = 0;
};

inline constexpr uint8_t kSampleLoops = 1;

// Flips unsigned 8-bit data to signed and back: 128 subtracted from every byte.
void KitConvertSample(uint8_t* data, size_t length);

// The output of one Mix call: 8-bit samples are unsigned (80h silence), 16-bit signed in
// host order; stereo frames are left, right.
struct MixFormat {
  uint32_t rate_hz = 44100;
  uint8_t bits = 16;
  uint8_t channels = 2;

  size_t FrameBytes() const { return size_t(bits / 8) * channels; }
};

// Gain for each volume step 0..64; 1024 is full scale. The built-in table is linear.
using VolumeTable = std::array<uint16_t, 65>;
const VolumeTable& BuiltInVolumeTable();

class Mixer {
 public:
  static constexpr int kMaxChannels = 32;
  static constexpr uint32_t kMinRate = 1000;
  static constexpr uint32_t kMaxRate = 48000;
  static constexpr int kFullMaster = 256;

  // Opens `channel_count` silent channels (1..32) mixing into `format` (8 or 16 bits,
  // 1 or 2 channels, kMinRate..kMaxRate). A null table means the built-in one; table
  // entries above 1024 count as 1024. False, with the mixer closed, for a bad request.
  bool Open(int channel_count, const MixFormat& format, const VolumeTable* table = nullptr);
  void Close();
  bool is_open() const { return channel_count_ > 0; }
  int channel_count() const { return channel_count_; }
  const MixFormat& format() const { return format_; }

  // Scales every channel: 0..256, 256 (the default) passes a full-volume channel at full
  // scale. Ramped like a volume change.
  void SetMasterVolume(int master);

  // Channel operations ignore a channel number outside the open channels.
  void SetSample(int channel, const KitSample& sample);
  // Starts the attached sample from `offset` at `rate_hz` and `volume`. An offset at or past
  // the end leaves the channel silent.
  void PlaySample(int channel, double rate_hz, int volume, uint32_t offset = 0);
  void SetRate(int channel, double rate_hz);
  void SetVolume(int channel, int volume);
  // -64 hard left .. 0 centre (half to each side) .. 64 hard right; on a mono card
  // panning has no effect.
  void SetPanning(int channel, int pan);
  void StopChannel(int channel);
  void StopAll();
  // Bit 0 set while the channel plays.
  uint8_t ChannelStatus(int channel) const;

  // Mixes the next `frames` frames into `out`, which holds frames × FrameBytes() bytes.
  // A closed mixer writes silence.
  void Mix(void* out, size_t frames);

  // Frames of every volume ramp at the open rate.
  int ramp_frames() const { return ramp_frames_; }

  // The sounding part of a sample and where a channel stands in it. Public for the
  // mixing routines in mixer.cpp, which are not members so they can be templates.
  struct Voice {
    const int8_t* data = nullptr;
    uint32_t end = 0;         // loop end when looping, else the length
    uint32_t loop_start = 0;  // valid when loops
    bool loops = false;
    bool active = false;
    uint64_t position = 0;  // 32.32 fixed point, in samples
    uint64_t step = 0;      // 32.32 advance per output frame
    // Gains in 1/2^20 of full scale; while ramp_left > 0 they move by the deltas each
    // frame and land on the targets.
    int32_t gain_left = 0, gain_right = 0;
    int32_t target_left = 0, target_right = 0;
    int32_t delta_left = 0, delta_right = 0;
    int ramp_left = 0;
    bool stop_after_ramp = false;
  };

 private:
  struct Channel {
    KitSample sample;
    double rate_hz = 0;
    int volume = 0;
    int pan = 0;
    Voice voice;
    Voice tail;  // the fading end of the previous sound
  };

  void Retarget(Channel& channel);
  void StartRamp(Voice& voice, int32_t target_left, int32_t target_right, bool stop);
  uint64_t StepFor(double rate_hz) const;
  Channel* Find(int channel);

  MixFormat format_;
  VolumeTable table_{};
  int channel_count_ = 0;
  int master_ = kFullMaster;
  int ramp_frames_ = 1;
  std::array<Channel, kMaxChannels> channels_{};
};

}  // namespace kit
