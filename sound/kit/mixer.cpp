#include "sound/kit/mixer.h"

#include <algorithm>
#include <cstring>

namespace kit {

namespace {

// Frames summed per pass: the accumulator lives on the stack.
constexpr int kChunkFrames = 512;

// Gains are kept in 1/2^20 of full scale so that ramps move smoothly; the mixing loops
// use them with 10 bits (kGainUse). A channel's sample is scaled to 16 bits (a value
// × 256 plus the interpolated part), so one full-scale channel adds at most 2^25 and 32 of
// them fit the 32-bit accumulator.
constexpr int kGainBits = 20;
constexpr int kGainUse = kGainBits - 10;

VolumeTable MakeLinearTable() {
  VolumeTable table{};
  for (int v = 0; v <= 64; ++v) table[v] = uint16_t(v * 16);
  return table;
}

// One interpolated sample at `position` between `a` (the sample at its index) and `b`,
// scaled to 16 bits. The fraction is taken to 8 bits: finer steps would vanish below the
// samples' own 8-bit resolution, and the interpolation stays one multiply.
inline int64_t Interpolate(int64_t a, int64_t b, uint64_t position) {
  int64_t fraction = int64_t(uint32_t(position) >> 24);
  return a * 256 + (b - a) * fraction;
}

// The same between data[index] and data[index + 1].
inline int64_t InterpolateAt(const int8_t* data, uint64_t position) {
  const int8_t* at = data + (position >> 32);
  return Interpolate(at[0], at[1], position);
}

// The accumulator holds one 64-bit word per frame. In stereo both sides share it: the left
// sum in the low 32 bits and the right sum above, so one multiply by the packed gains adds
// a sample to both sides. Every partial sum fits 32 bits, so the halves separate again
// exactly (Unpack).
inline int64_t PackGains(int32_t left, int32_t right) {
  return int64_t(uint64_t(uint32_t(right)) << 32) + left;
}

template <bool kStereo>
inline void Add(int64_t* acc, int i, int64_t s, int64_t gains) {
  acc[i] += s * gains;
}

inline int32_t Low(int64_t word) {
  return int32_t(uint32_t(uint64_t(word)));
}
inline int32_t High(int64_t word) {
  return int32_t((word - Low(word)) >> 32);
}

template <bool kStereo>
inline int64_t Gains(int32_t left, int32_t right) {
  if constexpr (kStereo) return PackGains(left >> kGainUse, right >> kGainUse);
  return left >> kGainUse;
}

// Mixes up to `frames` frames of `v` into `acc`; with kRamp the gains move by the deltas
// every frame. Stops early when a sample without loop runs out (the voice goes inactive).
// The next sample for interpolation is read from the data only while it is inside the
// sounding part; the last sample of a loop interpolates towards the loop start, the last
// of a plain sample towards silence.
template <bool kStereo, bool kRamp>
void MixVoice(Mixer::Voice& v, int64_t* acc, int frames) {
  const int8_t* data = v.data;
  const uint64_t step = v.step;
  const uint64_t end = uint64_t(v.end) << 32;
  const uint64_t last = end - (uint64_t(1) << 32);  // positions below have a next sample
  uint64_t position = v.position;
  int32_t gain_left = v.gain_left, gain_right = v.gain_right;
  int done = 0;
  while (done < frames) {
    if (position >= end) {
      if (!v.loops) {
        v.active = false;
        break;
      }
      uint64_t loop = uint64_t(v.end - v.loop_start) << 32;
      position = (uint64_t(v.loop_start) << 32) + (position - end) % loop;
    }
    int run = frames - done;
    if (position >= last) {
      run = 0;
    } else if (step > 0) {
      uint64_t before_last = (last - position + step - 1) / step;
      if (before_last < uint64_t(run)) run = int(before_last);
    }
    int64_t* out = acc + done;
    if constexpr (kRamp) {
      for (int i = 0; i < run; ++i) {
        int64_t s = InterpolateAt(data, position);
        Add<kStereo>(out, i, s, Gains<kStereo>(gain_left, gain_right));
        gain_left += v.delta_left;
        gain_right += v.delta_right;
        position += step;
      }
    } else {
      const int64_t gains = Gains<kStereo>(gain_left, gain_right);
      for (int i = 0; i < run; ++i) {
        int64_t s = InterpolateAt(data, position);
        Add<kStereo>(out, i, s, gains);
        position += step;
      }
    }
    done += run;
    if (done < frames && position >= last && position < end) {
      int64_t next = v.loops ? data[v.loop_start] : 0;
      int64_t s = Interpolate(data[v.end - 1], next, position);
      Add<kStereo>(acc + done, 0, s, Gains<kStereo>(gain_left, gain_right));
      if constexpr (kRamp) {
        gain_left += v.delta_left;
        gain_right += v.delta_right;
      }
      position += step;
      ++done;
    }
  }
  v.position = position;
  v.gain_left = gain_left;
  v.gain_right = gain_right;
}

// A silent voice still moves through its sample.
void Advance(Mixer::Voice& v, int frames) {
  uint64_t end = uint64_t(v.end) << 32;
  v.position += v.step * uint64_t(frames);
  if (v.position < end) return;
  if (!v.loops) {
    v.active = false;
    return;
  }
  uint64_t loop = uint64_t(v.end - v.loop_start) << 32;
  v.position = (uint64_t(v.loop_start) << 32) + (v.position - end) % loop;
}

template <bool kStereo>
void MixChannel(Mixer::Voice& v, int64_t* acc, int frames) {
  if (!v.active) return;
  if (v.ramp_left > 0) {
    int n = std::min(frames, v.ramp_left);
    MixVoice<kStereo, true>(v, acc, n);
    v.ramp_left -= n;
    if (v.ramp_left == 0) {
      v.gain_left = v.target_left;
      v.gain_right = v.target_right;
      if (v.stop_after_ramp) v.active = false;
    }
    frames -= n;
    acc += n;
  }
  if (!v.active || frames == 0) return;
  if (v.gain_left == 0 && v.gain_right == 0) {
    Advance(v, frames);
  } else {
    MixVoice<kStereo, false>(v, acc, frames);
  }
}

inline int32_t Clip16(int32_t value) {
  return std::clamp(value, -32768, 32767);
}

}  // namespace

void KitConvertSample(uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) data[i] ^= 0x80;
}

const VolumeTable& BuiltInVolumeTable() {
  static const VolumeTable table = MakeLinearTable();
  return table;
}

bool Mixer::Open(int channel_count, const MixFormat& format, const VolumeTable* table) {
  Close();
  bool good = channel_count >= 1 && channel_count <= kMaxChannels &&
              (format.bits == 8 || format.bits == 16) &&
              (format.channels == 1 || format.channels == 2) && format.rate_hz >= kMinRate &&
              format.rate_hz <= kMaxRate;
  if (!good) return false;
  format_ = format;
  table_ = table ? *table : BuiltInVolumeTable();
  for (uint16_t& gain : table_) gain = std::min<uint16_t>(gain, 1024);
  channel_count_ = channel_count;
  master_ = kFullMaster;
  ramp_frames_ = std::max<int>(1, int(format.rate_hz / 500));  // 2 ms
  channels_ = {};
  return true;
}

void Mixer::Close() {
  channel_count_ = 0;
  channels_ = {};
}

Mixer::Channel* Mixer::Find(int channel) {
  if (channel < 0 || channel >= channel_count_) return nullptr;
  return &channels_[channel];
}

uint64_t Mixer::StepFor(double rate_hz) const {
  if (!(rate_hz > 0)) return 0;
  // Far above any useful pitch; keeps the 32.32 step from overflowing.
  double step = std::min(rate_hz, 1e8) / format_.rate_hz * 4294967296.0;
  return uint64_t(step);
}

void Mixer::StartRamp(Voice& voice, int32_t target_left, int32_t target_right, bool stop) {
  voice.target_left = target_left;
  voice.target_right = target_right;
  voice.stop_after_ramp = stop;
  voice.ramp_left = ramp_frames_;
  voice.delta_left = (target_left - voice.gain_left) / ramp_frames_;
  voice.delta_right = (target_right - voice.gain_right) / ramp_frames_;
}

void Mixer::Retarget(Channel& channel) {
  Voice& voice = channel.voice;
  if (!voice.active || voice.stop_after_ramp) return;
  // Full gain: 1024 (table) × 256 (master) = 2^18, scaled to 2^20. In stereo the pan
  // shares it out linearly: (64 - pan) / 128 to the left, (64 + pan) / 128 to the right,
  // so a channel in the centre gives each side half and a hard-panned one all to its side.
  int64_t base = int64_t(table_[channel.volume]) * master_;
  int32_t left = int32_t(base << 2), right = left;
  if (format_.channels == 2) {
    left = int32_t(base * (64 - channel.pan) >> 5);
    right = int32_t(base * (64 + channel.pan) >> 5);
  }
  if (left == voice.target_left && right == voice.target_right) return;
  StartRamp(voice, left, right, false);
}

void Mixer::SetMasterVolume(int master) {
  master_ = std::clamp(master, 0, kFullMaster);
  for (int c = 0; c < channel_count_; ++c) Retarget(channels_[c]);
}

void Mixer::SetSample(int channel, const KitSample& sample) {
  if (Channel* c = Find(channel)) c->sample = sample;
}

void Mixer::PlaySample(int channel, double rate_hz, int volume, uint32_t offset) {
  Channel* c = Find(channel);
  if (!c) return;
  Voice& voice = c->voice;
  if (voice.active && (voice.gain_left || voice.gain_right || voice.ramp_left)) {
    c->tail = voice;
    StartRamp(c->tail, 0, 0, true);
  }
  voice = Voice{};
  c->rate_hz = rate_hz;
  c->volume = std::clamp(volume, 0, 64);
  const KitSample& s = c->sample;
  if (!s.data || s.length == 0 || offset >= s.length) return;
  voice.data = s.data;
  voice.loops = (s.flags & kSampleLoops) && s.loop_start < s.length && s.loop_end > s.loop_start;
  voice.end = voice.loops ? std::min(s.loop_end, s.length) : s.length;
  voice.loop_start = voice.loops ? s.loop_start : 0;
  voice.position = uint64_t(offset) << 32;
  voice.step = StepFor(rate_hz);
  voice.active = true;
  Retarget(*c);
}

void Mixer::SetRate(int channel, double rate_hz) {
  if (Channel* c = Find(channel)) {
    c->rate_hz = rate_hz;
    c->voice.step = StepFor(rate_hz);
  }
}

void Mixer::SetVolume(int channel, int volume) {
  if (Channel* c = Find(channel)) {
    c->volume = std::clamp(volume, 0, 64);
    Retarget(*c);
  }
}

void Mixer::SetPanning(int channel, int pan) {
  if (Channel* c = Find(channel)) {
    c->pan = std::clamp(pan, -64, 64);
    Retarget(*c);
  }
}

void Mixer::StopChannel(int channel) {
  Channel* c = Find(channel);
  if (c && c->voice.active && !c->voice.stop_after_ramp) StartRamp(c->voice, 0, 0, true);
}

void Mixer::StopAll() {
  for (int c = 0; c < channel_count_; ++c) StopChannel(c);
}

uint8_t Mixer::ChannelStatus(int channel) const {
  if (channel < 0 || channel >= channel_count_) return 0;
  const Voice& voice = channels_[channel].voice;
  return voice.active && !voice.stop_after_ramp ? 1 : 0;
}

void Mixer::Mix(void* out, size_t frames) {
  const bool stereo = format_.channels == 2;
  const int width = stereo ? 2 : 1;
  uint8_t* bytes = static_cast<uint8_t*>(out);
  if (!is_open()) {
    std::fill_n(bytes, frames * format_.FrameBytes(), format_.bits == 8 ? 0x80 : 0);
    return;
  }
  int64_t acc[kChunkFrames];
  int32_t sums[kChunkFrames * 2];
  while (frames > 0) {
    int n = int(std::min<size_t>(frames, kChunkFrames));
    std::fill_n(acc, n, 0);
    for (int c = 0; c < channel_count_; ++c) {
      Channel& channel = channels_[c];
      if (stereo) {
        MixChannel<true>(channel.tail, acc, n);
        MixChannel<true>(channel.voice, acc, n);
      } else {
        MixChannel<false>(channel.tail, acc, n);
        MixChannel<false>(channel.voice, acc, n);
      }
    }
    int count = n * width;
    for (int i = 0; i < n; ++i) {
      if (stereo) {
        sums[2 * i] = Low(acc[i]);
        sums[2 * i + 1] = High(acc[i]);
      } else {
        sums[i] = int32_t(acc[i]);
      }
    }
    if (format_.bits == 16) {
      for (int i = 0; i < count; ++i) {
        int16_t sample = int16_t(Clip16(sums[i] >> 10));
        std::memcpy(bytes + 2 * i, &sample, 2);
      }
      bytes += count * 2;
    } else {
      for (int i = 0; i < count; ++i) bytes[i] = uint8_t((Clip16(sums[i] >> 10) >> 8) + 128);
      bytes += count;
    }
    frames -= size_t(n);
  }
}

}  // namespace kit
