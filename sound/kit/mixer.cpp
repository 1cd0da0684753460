#include "sound/kit/mixer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace kit {

namespace {

// Frames summed per pass: the accumulator lives on the stack.
constexpr int kChunkFrames = 512;

// Gains are kept in 1/2^20 of full scale so that ramps move smoothly; the mixing loops
// use them with 10 bits (kGainUse), 0..1024. A channel's sample is scaled to 16 bits (a
// value × 256 plus the interpolated part, -32768..32512), so a voice adds at most 2^25 to
// a side; a channel sounds through at most two voices (the tail fades as the new sound
// rises), and 32 channels stay inside the 32-bit sums.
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
inline int32_t Interpolate(int32_t a, int32_t b, uint64_t position) {
  int32_t fraction = int32_t(uint32_t(position) >> 24);
  return a * 256 + (b - a) * fraction;
}

// The same between data[index] and data[index + 1].
inline int32_t InterpolateAt(const int8_t* data, uint64_t position) {
  const int8_t* at = data + (position >> 32);
  return Interpolate(at[0], at[1], position);
}

// The accumulator holds the sums in the order of the output: one per frame in mono, left
// and right in stereo.
template <bool kStereo>
inline void Add(int32_t* acc, int32_t s, int32_t gain_left, int32_t gain_right) {
  if constexpr (kStereo) {
    acc[0] += s * (gain_left >> kGainUse);
    acc[1] += s * (gain_right >> kGainUse);
  } else {
    acc[0] += s * (gain_left >> kGainUse);
  }
}

#if defined(__SSE2__) && defined(__x86_64__)
// Mixes whole blocks of four frames of a run (every position in it has its next sample in
// the data) and returns the frames done. The arithmetic is the scalar loop's, lane by lane:
// the two samples and the weights (256 - fraction, fraction) meet in one multiply-add, and
// so do the sample (which fits 16 bits) and each gain (0..1024), so every sum is exact.
template <bool kStereo, bool kRamp>
int MixBlocks(const int8_t* data, uint64_t& position, uint64_t step, int32_t* acc, int run,
              int32_t& gain_left, int32_t& gain_right, int32_t delta_left, int32_t delta_right) {
  const int blocks = run / 4;
  if (blocks == 0) return 0;
  // The fractions of the four frames' positions, moved on by four steps each block.
  __m128i fractions = _mm_setr_epi32(
      int32_t(uint32_t(position)), int32_t(uint32_t(position + step)),
      int32_t(uint32_t(position + 2 * step)), int32_t(uint32_t(position + 3 * step)));
  const __m128i fraction_step = _mm_set1_epi32(int32_t(uint32_t(4 * step)));
  const __m128i full = _mm_set1_epi32(256);
  // Gains in the lanes of the products: left, right per frame in stereo (two frames a
  // vector), one per frame in mono. With kRamp each lane holds its frame's gain.
  __m128i gains_a, gains_b, gain_step;
  if constexpr (kStereo) {
    gains_a =
        _mm_setr_epi32(gain_left, gain_right, gain_left + delta_left, gain_right + delta_right);
    gains_b = _mm_add_epi32(
        gains_a, _mm_setr_epi32(2 * delta_left, 2 * delta_right, 2 * delta_left, 2 * delta_right));
    gain_step = _mm_setr_epi32(4 * delta_left, 4 * delta_right, 4 * delta_left, 4 * delta_right);
  } else {
    gains_a = _mm_setr_epi32(gain_left, gain_left + delta_left, gain_left + 2 * delta_left,
                             gain_left + 3 * delta_left);
    gains_b = gains_a;
    gain_step = _mm_set1_epi32(4 * delta_left);
  }
  __m128i used_a = _mm_srai_epi32(gains_a, kGainUse);
  __m128i used_b = _mm_srai_epi32(gains_b, kGainUse);
  uint64_t p = position;
  for (int k = 0; k < blocks; ++k) {
    // The sample pairs (data[index], data[index + 1]) of the four frames, as bytes.
    uint16_t pair[4];
    for (int j = 0; j < 4; ++j) {
      std::memcpy(&pair[j], data + (p >> 32), 2);
      p += step;
    }
    __m128i bytes = _mm_cvtsi32_si128(pair[0]);
    bytes = _mm_insert_epi16(bytes, pair[1], 1);
    bytes = _mm_insert_epi16(bytes, pair[2], 2);
    bytes = _mm_insert_epi16(bytes, pair[3], 3);
    __m128i samples = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
    __m128i fraction = _mm_srli_epi32(fractions, 24);
    __m128i weights = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(fraction, 16), fraction), full);
    __m128i s = _mm_madd_epi16(samples, weights);  // a × (256 - f) + b × f
    fractions = _mm_add_epi32(fractions, fraction_step);
    if constexpr (kRamp) {
      used_a = _mm_srai_epi32(gains_a, kGainUse);
      used_b = _mm_srai_epi32(gains_b, kGainUse);
      gains_a = _mm_add_epi32(gains_a, gain_step);
      gains_b = _mm_add_epi32(gains_b, gain_step);
    }
    __m128i* out = reinterpret_cast<__m128i*>(acc);
    if constexpr (kStereo) {
      __m128i first = _mm_madd_epi16(_mm_unpacklo_epi32(s, s), used_a);
      __m128i second = _mm_madd_epi16(_mm_unpackhi_epi32(s, s), used_b);
      _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), first));
      _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), second));
      acc += 8;
    } else {
      _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), _mm_madd_epi16(s, used_a)));
      acc += 4;
    }
  }
  position = p;
  if constexpr (kRamp) {
    gain_left += 4 * blocks * delta_left;
    gain_right += 4 * blocks * delta_right;
  }
  return 4 * blocks;
}
#endif

// Mixes up to `frames` frames of `v` into `acc`; with kRamp the gains move by the deltas
// every frame. Stops early when a sample without loop runs out (the voice goes inactive).
// The next sample for interpolation is read from the data only while it is inside the
// sounding part; the last sample of a loop interpolates towards the loop start, the last
// of a plain sample towards silence.
template <bool kStereo, bool kRamp>
void MixVoice(Mixer::Voice& v, int32_t* acc, int frames) {
  constexpr int kWidth = kStereo ? 2 : 1;
  const int8_t* data = v.data;
  const uint64_t step = v.step;
  const uint64_t end = uint64_t(v.end) << 32;
  const uint64_t last = end - (uint64_t(1) << 32);  // positions below have a next sample
  const int32_t delta_left = kRamp ? v.delta_left : 0;
  const int32_t delta_right = kRamp ? v.delta_right : 0;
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
    int32_t* out = acc + done * kWidth;
    int i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    i = MixBlocks<kStereo, kRamp>(data, position, step, out, run, gain_left, gain_right, delta_left,
                                  delta_right);
#endif
    for (; i < run; ++i) {
      Add<kStereo>(out + i * kWidth, InterpolateAt(data, position), gain_left, gain_right);
      gain_left += delta_left;
      gain_right += delta_right;
      position += step;
    }
    done += run;
    if (done < frames && position >= last && position < end) {
      int32_t next = v.loops ? data[v.loop_start] : 0;
      int32_t s = Interpolate(data[v.end - 1], next, position);
      Add<kStereo>(acc + done * kWidth, s, gain_left, gain_right);
      gain_left += delta_left;
      gain_right += delta_right;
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
void MixChannel(Mixer::Voice& v, int32_t* acc, int frames) {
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
    acc += n * (kStereo ? 2 : 1);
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

// The sums to output samples: 16-bit signed, or 8-bit unsigned (the top byte, 80h
// silence), clipped. The saturating packs clip exactly as Clip16 does.
void Write16(const int32_t* sums, int count, uint8_t* bytes) {
  int i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  for (; i + 8 <= count; i += 8) {
    __m128i a = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i)), 10);
    __m128i b = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 4)), 10);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 2 * i), _mm_packs_epi32(a, b));
  }
#endif
  for (; i < count; ++i) {
    int16_t sample = int16_t(Clip16(sums[i] >> 10));
    std::memcpy(bytes + 2 * i, &sample, 2);
  }
}

void Write8(const int32_t* sums, int count, uint8_t* bytes) {
  int i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i* in = reinterpret_cast<const __m128i*>(sums);
  for (; i + 16 <= count; i += 16, in += 4) {
    __m128i low = _mm_packs_epi32(_mm_srai_epi32(_mm_loadu_si128(in), 10),
                                  _mm_srai_epi32(_mm_loadu_si128(in + 1), 10));
    __m128i high = _mm_packs_epi32(_mm_srai_epi32(_mm_loadu_si128(in + 2), 10),
                                   _mm_srai_epi32(_mm_loadu_si128(in + 3), 10));
    __m128i top = _mm_packs_epi16(_mm_srai_epi16(low, 8), _mm_srai_epi16(high, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i),
                     _mm_xor_si128(top, _mm_set1_epi8(int8_t(0x80))));
  }
#endif
  for (; i < count; ++i) bytes[i] = uint8_t((Clip16(sums[i] >> 10) >> 8) + 128);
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
  int32_t acc[kChunkFrames * 2];
  while (frames > 0) {
    int n = int(std::min<size_t>(frames, kChunkFrames));
    int count = n * width;
    std::fill_n(acc, count, 0);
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
    if (format_.bits == 16) {
      Write16(acc, count, bytes);
      bytes += count * 2;
    } else {
      Write8(acc, count, bytes);
      bytes += count;
    }
    frames -= size_t(n);
  }
}

}  // namespace kit
