#pragma once
// A two-channel level that changes at exact emulated times and holds between changes:
// what a DAC does with each byte written to it, or a DSP with each sample it takes.
//
// Changes are recorded in time order (later changes may lie ahead of the present, as a
// queue of samples does). Rendering gives each output frame the mean level over its
// interval (area sampling of the held steps, so sample rates that do not divide the
// output rate leave no jitter of their own) and forgets the changes it has passed.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sound/audio_mixer.h"

namespace platform {

class HeldSignal {
 public:
  void Set(int64_t t_ns, int32_t left, int32_t right) {
    if (!Steady() && changes_.back().t_ns >= t_ns) {
      changes_.back() = {changes_.back().t_ns, left, right};  // no earlier than the last
      return;
    }
    changes_.push_back({t_ns, left, right});
  }
  // Records `count` changes at rising times, next(t_ns, left, right) giving each in turn;
  // the first may fall on the time of the last one recorded, as with Set.
  template <class Next>
  void SetRun(size_t count, Next&& next) {
    if (count == 0) return;
    Change first;
    next(first.t_ns, first.left, first.right);
    Set(first.t_ns, first.left, first.right);
    // The rest written in place: a store per field, no test for room on the way.
    const size_t from = changes_.size();
    Reserve(count - 1);
    changes_.resize(from + count - 1);
    for (Change *c = changes_.data() + from, *end = c + count - 1; c != end; ++c) {
      next(c->t_ns, c->left, c->right);
    }
  }
  // Room for `more` changes without growing on the way.
  void Reserve(size_t more) {
    const size_t want = changes_.size() + more;
    if (want > changes_.capacity()) changes_.reserve(std::max(want, 2 * changes_.capacity()));
  }
  // Adds the mean levels of the block's frames, times the gains, into block.stereo.
  void Render(const AudioBlock& block, double left_gain, double right_gain);
  // Renders into a buffer of frames the caller filters itself (two per frame).
  void RenderMeans(const AudioBlock& block, std::vector<double>& out);
  // Forgets the changes before end_ns, keeping the level they leave.
  void Skip(int64_t end_ns);

  // No change is waiting: the level holds until the next Set.
  bool Steady() const { return head_ == changes_.size(); }
  int32_t left() const { return left_; }
  int32_t right() const { return right_; }
  // The level after every recorded change.
  int32_t last_left() const { return Steady() ? left_ : changes_.back().left; }
  int32_t last_right() const { return Steady() ? right_ : changes_.back().right; }
  // The time of the last recorded change (or of the last one passed).
  int64_t last_ns() const { return Steady() ? passed_ns_ : changes_.back().t_ns; }

 private:
  struct Change {
    Change() {}  // unset: SetRun writes every field in place
    Change(int64_t t, int32_t l, int32_t r) : t_ns(t), left(l), right(r) {}
    int64_t t_ns;
    int32_t left, right;
  };
  void Compact();
  template <class Emit>
  void Walk(const AudioBlock& block, Emit&& emit);

  std::vector<Change> changes_;
  size_t head_ = 0;  // changes_[head_..] are still to come
  int32_t left_ = 0, right_ = 0;
  int64_t passed_ns_ = 0;
};

}  // namespace platform
