#pragma once
// The machine's audio mixer: renders everything the virtual PC sounds into 44100 Hz 16-bit
// stereo frames as emulated time advances and hands them to the machine's audio sink.
//
// Frame k covers emulated time [AudioFrameNs(k), AudioFrameNs(k + 1)). The mixer renders
// only frames that lie wholly in the past, in order and without gaps, so every source
// knows its state for a frame when asked: a device records a change at the moment it
// happens (a port write inside an interrupt handler belongs to that moment) and renders
// from its record later. Nothing is batched by the buffer.
//
// How a sound device joins (the speaker does it this way):
//
//   class MyDevice : public Component, public AudioSource {
//     void Render(const AudioBlock& block) override;   // add into block.stereo
//     AudioSourceHandle source_;  // declared last: the final flush happens first
//   };
//   source_ = machine.Get<AudioMixer>().AddSource(this);
//
// Render adds the device's output for block.frames() frames, starting at frame
// block.first_frame, into block.stereo (left, right, left, ... on the 16-bit scale; the
// mixer clamps the sum). Calls come in frame order, each starting where the last ended,
// beginning with the frame that was due when the source was added; a source may drop
// whatever it recorded before block.to_ns(). Skip is the same without output (no sink);
// by default it renders into a scratch buffer, and a source with cheap bookkeeping skips.
// A source that has nothing to say says so (Silent): until its next change it adds only
// zeros, and the mixer skips it instead; when every source is silent the sink gets
// zeros without any rendering, and a sink that discards its input (Discards) gets
// nothing at all, so a long quiet wait costs almost nothing.
// Destroying the handle renders everything up to now first, so a device is heard to the
// moment it goes away.
//
// The mixer renders whenever at least chunk_frames() frames are due at a Poll of the
// machine, and on Flush(), which a run's end calls (the WAVE file then holds the whole
// run). The sink must outlive the mixer or be detached (SetAudio(nullptr)) before it goes.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/machine/machine.h"

namespace platform {

// Frames completed by t_ns, and the emulated time at which frame `frame` begins.
inline int64_t AudioFramesAt(int64_t t_ns) {
  return TicksAt(t_ns, kAudioRateHz);
}
inline int64_t AudioFrameNs(int64_t frame) {
  return TickNs(frame, kAudioRateHz);
}

struct AudioBlock {
  int64_t first_frame = 0;
  std::span<int32_t> stereo;  // two accumulators per frame

  size_t frames() const { return stereo.size() / 2; }
  int64_t FrameNs(size_t i) const { return AudioFrameNs(first_frame + static_cast<int64_t>(i)); }
  int64_t from_ns() const { return FrameNs(0); }
  int64_t to_ns() const { return FrameNs(frames()); }
};

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void Render(const AudioBlock& block) = 0;
  // Frames [first_frame, end_frame) pass unheard.
  virtual void Skip(int64_t first_frame, int64_t end_frame);
  // True when every frame from the next one on is zero until the source changes again.
  virtual bool Silent() const { return false; }
};

class AudioMixer;

// Keeps a source attached to a mixer; destroying it detaches the source. Safe to outlive
// the mixer.
class AudioSourceHandle {
 public:
  AudioSourceHandle() = default;
  AudioSourceHandle(AudioSourceHandle&& other) noexcept;
  AudioSourceHandle& operator=(AudioSourceHandle&& other) noexcept;
  AudioSourceHandle(const AudioSourceHandle&) = delete;
  AudioSourceHandle& operator=(const AudioSourceHandle&) = delete;
  ~AudioSourceHandle();
  void Reset();

 private:
  friend class AudioMixer;
  struct Link;
  AudioSourceHandle(std::shared_ptr<Link> link, AudioSource* source)
      : link_(std::move(link)), source_(source) {}
  std::shared_ptr<Link> link_;
  AudioSource* source_ = nullptr;
};

class AudioMixer : public Component {
 public:
  explicit AudioMixer(Machine& machine);
  ~AudioMixer() override;  // flushes

  [[nodiscard]] AudioSourceHandle AddSource(AudioSource* source);

  // Renders every frame completed by now and hands it to the sink.
  void Flush();
  int chunk_frames() const { return chunk_frames_; }
  void set_chunk_frames(int frames) { chunk_frames_ = frames < 1 ? 1 : frames; }
  int64_t rendered_frames() const { return rendered_frames_; }

 private:
  friend class AudioSourceHandle;
  void RenderTo(int64_t end_frame);
  void Remove(AudioSource* source);

  static constexpr int kBlockFrames = 2048;

  Machine& machine_;
  std::shared_ptr<AudioSourceHandle::Link> link_;
  std::vector<AudioSource*> sources_;
  int64_t rendered_frames_ = 0;
  int chunk_frames_ = 1024;
  std::vector<int32_t> mix_;
  std::vector<int16_t> out_;
  std::vector<int16_t> zeros_;
};

}  // namespace platform
