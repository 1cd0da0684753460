/*
 * Pulls the attached sources through emulated time in blocks of at most 2048 frames and hands the
 * clipped sum to the machine's sink. The time listener, an explicit flush, the removal of a source
 * and the mixer's own end all lead to one render loop, which moves a single frame counter forward.
 * Handles reach the mixer through a shared link that is nulled when the mixer dies, so either may
 * go first.
 */
#include "platform/sound/audio_mixer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/machine/host.h"

namespace platform {

// Works in pieces of 2048 frames so the scratch buffer stays small however long the gap; it is
// zeroed for each piece because Render adds to what is there.
void AudioSource::Skip(int64_t first_frame, int64_t end_frame) {
  std::vector<int32_t> scratch;
  while (first_frame < end_frame) {
    int64_t frames = std::min<int64_t>(end_frame - first_frame, 2048);
    scratch.assign(static_cast<size_t>(frames) * 2, 0);
    Render(AudioBlock{first_frame, scratch});
    first_frame += frames;
  }
}

// --- handles ----------------------------------------------------------------------------

// Shared between a mixer and its handles; the mixer clears it when it goes.
struct AudioSourceHandle::Link {
  AudioMixer* mixer = nullptr;
};

AudioSourceHandle::AudioSourceHandle(AudioSourceHandle&& other) noexcept
    : link_(std::move(other.link_)), source_(other.source_) {
  other.source_ = nullptr;
}

AudioSourceHandle& AudioSourceHandle::operator=(AudioSourceHandle&& other) noexcept {
  if (this != &other) {
    // Detaches the source held so far, which flushes its mixer, before the link is overwritten;
    // without the self-assignment test this would drop the handle's own source.
    Reset();
    link_ = std::move(other.link_);
    source_ = other.source_;
    other.source_ = nullptr;
  }
  return *this;
}

AudioSourceHandle::~AudioSourceHandle() {
  Reset();
}

void AudioSourceHandle::Reset() {
  if (link_ && link_->mixer && source_) link_->mixer->Remove(source_);
  link_.reset();
  source_ = nullptr;
}

// --- mixer ------------------------------------------------------------------------------

AudioMixer::AudioMixer(Machine& machine)
    : machine_(machine),
      link_(std::make_shared<AudioSourceHandle::Link>()),
      rendered_frames_(AudioFramesAt(machine.now_ns())) {
  link_->mixer = this;
  // Captures the link and not the mixer, so a call that comes after the mixer's end finds null and
  // does nothing.
  machine.AddTimeListener([link = link_](int64_t now_ns) {
    AudioMixer* mixer = link->mixer;
    if (!mixer) return;
    int64_t due = AudioFramesAt(now_ns);
    if (due - mixer->rendered_frames_ >= mixer->chunk_frames_) mixer->RenderTo(due);
  });
}

namespace {

// The mix clipped to 16 bits; eight values at a time where the processor packs with
// saturation (what the clamp is), the rest one by one.
void Saturate(const int32_t* mix, int16_t* out, size_t count) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
  }
#endif
  for (; i < count; ++i)
    out[i] = static_cast<int16_t>(std::clamp<int32_t>(mix[i], INT16_MIN, INT16_MAX));
}

}  // namespace

AudioMixer::~AudioMixer() {
  Flush();
  link_->mixer = nullptr;
}

AudioSourceHandle AudioMixer::AddSource(AudioSource* source) {
  sources_.push_back(source);
  return AudioSourceHandle(link_, source);
}

// Flushes while the source is still listed, so that it is rendered up to the present before its
// pointer is dropped.
void AudioMixer::Remove(AudioSource* source) {
  Flush();
  std::erase(sources_, source);
}

void AudioMixer::Flush() {
  RenderTo(AudioFramesAt(machine_.now_ns()));
}

void AudioMixer::RenderTo(int64_t end_frame) {
  while (rendered_frames_ < end_frame) {
    const int64_t first = rendered_frames_;
    const int64_t frames = std::min<int64_t>(end_frame - first, kBlockFrames);
    // Counted before any source or sink runs, so a flush they set off does not render the same
    // frames again.
    rendered_frames_ += frames;
    AudioSink* sink = machine_.audio();
    const bool discard = !sink || sink->Discards();
    if (discard) {
      for (AudioSource* source : sources_) source->Skip(first, first + frames);
      continue;
    }
    const size_t values = static_cast<size_t>(frames) * 2;
    mix_.assign(values, 0);
    const AudioBlock block{first, mix_};
    bool heard = false;
    for (AudioSource* source : sources_) {
      if (source->Silent()) {
        source->Skip(first, first + frames);
      } else {
        source->Render(block);
        heard = true;
      }
    }
    if (!heard) {
      // Nothing writes to this buffer but resize, which fills with zeros, so it needs no clearing
      // between blocks.
      zeros_.resize(values, 0);
      sink->Write(std::span<const int16_t>(zeros_).first(values));
      continue;
    }
    out_.resize(values);
    Saturate(mix_.data(), out_.data(), values);
    sink->Write(out_);
  }
}

}  // namespace platform
