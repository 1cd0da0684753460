#include "platform/sound/held_signal.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform {

namespace {

// The output frames' start times: frame k begins at ceil(k × 10^9 / rate), the quotient
// and remainder carried from frame to frame instead of divided anew.
class FrameEdges {
 public:
  explicit FrameEdges(int64_t k)
      : q_(k / kRate * kNsPerSecond + k % kRate * kNsPerSecond / kRate),
        r_(k % kRate * kNsPerSecond % kRate) {}
  int64_t start() const { return q_ + (r_ > 0 ? 1 : 0); }
  void Next() {
    q_ += kNsPerSecond / kRate;
    r_ += kNsPerSecond % kRate;
    if (r_ >= kRate) {
      r_ -= kRate;
      ++q_;
    }
  }

 private:
  static constexpr int64_t kRate = kAudioRateHz;
  int64_t q_, r_;
};

// A frame lasts the short span or one nanosecond more: both reciprocals, worked out once.
constexpr int64_t kShortFrameNs = kNsPerSecond / kAudioRateHz;
constexpr double kPerShortNs = 1.0 / static_cast<double>(kShortFrameNs);
constexpr double kPerLongNs = 1.0 / static_cast<double>(kShortFrameNs + 1);
double PerNs(int64_t span_ns) {
  return span_ns == kShortFrameNs ? kPerShortNs : kPerLongNs;
}

}  // namespace

// Walks the block's frames: emit(i, true, 0, 0, 0) for a frame the held level fills, else
// emit(i, false, sum left, sum right, 1 / span): the level-times-nanoseconds sums over
// the frame's interval and what turns them into means.
template <class Emit>
void HeldSignal::Walk(const AudioBlock& block, Emit&& emit) {
  FrameEdges edges(block.first_frame);
  int64_t f1 = edges.start();
  for (size_t i = 0; i < block.frames(); ++i) {
    const int64_t f0 = f1;
    edges.Next();
    f1 = edges.start();
    if (Steady() || changes_[head_].t_ns >= f1) {
      emit(i, true, 0.0, 0.0, 0.0);
      continue;
    }
    int64_t at = f0;
    int64_t sum_l = 0, sum_r = 0;
    while (!Steady() && changes_[head_].t_ns < f1) {
      const Change& c = changes_[head_++];
      const int64_t t = std::max(c.t_ns, f0);
      sum_l += int64_t{left_} * (t - at);
      sum_r += int64_t{right_} * (t - at);
      at = t;
      left_ = c.left;
      right_ = c.right;
      passed_ns_ = c.t_ns;
    }
    sum_l += int64_t{left_} * (f1 - at);
    sum_r += int64_t{right_} * (f1 - at);
    emit(i, false, static_cast<double>(sum_l), static_cast<double>(sum_r), PerNs(f1 - f0));
  }
  Compact();
}

void HeldSignal::RenderMeans(const AudioBlock& block, std::vector<double>& out) {
  out.resize(block.frames() * 2);
  Walk(block, [&](size_t i, bool held, double l, double r, double per_ns) {
    out[2 * i] = held ? left_ : l * per_ns;
    out[2 * i + 1] = held ? right_ : r * per_ns;
  });
}

void HeldSignal::Render(const AudioBlock& block, double left_gain, double right_gain) {
  if (Steady() && left_ == 0 && right_ == 0) return;
  // Rounded half away from zero, as lround does, without a library call or a branch.
  const auto round = [](double x) { return static_cast<int32_t>(x + std::copysign(0.5, x)); };
  // A frame that holds one level adds that level times the gain; a frame with changes
  // adds the mean over its interval. A sample rate below the frame rate puts at most one
  // change into a frame, and such frames alternate with held ones at random: that case
  // is worked out without a branch on it (both sums, one chosen), the rest by the walk.
  FrameEdges edges(block.first_frame);
  int64_t f1 = edges.start();
  // The state in locals: the output is not known to alias the members.
  int32_t level_l = left_, level_r = right_;
  int64_t passed = passed_ns_;
  size_t head = head_;
  const Change* changes = changes_.data();
  const size_t n = changes_.size();
  int32_t held_left = round(level_l * left_gain), held_right = round(level_r * right_gain);
  const Change none{kNever, 0, 0};
  int32_t* out = block.stereo.data();
  for (size_t i = 0; i < block.frames(); ++i, out += 2) {
    const int64_t f0 = f1;
    edges.Next();
    f1 = edges.start();
    const double per_ns = PerNs(f1 - f0);
    const Change& c = head < n ? changes[head] : none;
    const Change& after = head + 1 < n ? changes[head + 1] : none;
    if (after.t_ns < f1 || c.t_ns < f0) {
      // Several changes in the frame, or one before it: the walk over them.
      int64_t at = f0;
      int64_t sum_l = 0, sum_r = 0;
      while (head < n && changes[head].t_ns < f1) {
        const Change& d = changes[head++];
        const int64_t t = std::max(d.t_ns, f0);
        sum_l += int64_t{level_l} * (t - at);
        sum_r += int64_t{level_r} * (t - at);
        at = t;
        level_l = d.left;
        level_r = d.right;
        passed = d.t_ns;
      }
      sum_l += int64_t{level_l} * (f1 - at);
      sum_r += int64_t{level_r} * (f1 - at);
      out[0] += round(static_cast<double>(sum_l) * (per_ns * left_gain));
      out[1] += round(static_cast<double>(sum_r) * (per_ns * right_gain));
      held_left = round(level_l * left_gain);
      held_right = round(level_r * right_gain);
      continue;
    }
    const bool changes_here = c.t_ns < f1;
    const int64_t t = changes_here ? c.t_ns : f1;
    const int32_t next_l = changes_here ? c.left : level_l;
    const int32_t next_r = changes_here ? c.right : level_r;
    const int64_t sum_l = int64_t{level_l} * (t - f0) + int64_t{next_l} * (f1 - t);
    const int64_t sum_r = int64_t{level_r} * (t - f0) + int64_t{next_r} * (f1 - t);
    const int32_t mean_l = round(static_cast<double>(sum_l) * (per_ns * left_gain));
    const int32_t mean_r = round(static_cast<double>(sum_r) * (per_ns * right_gain));
    out[0] += changes_here ? mean_l : held_left;
    out[1] += changes_here ? mean_r : held_right;
    passed = changes_here ? c.t_ns : passed;
    head += changes_here ? 1 : 0;
    level_l = next_l;
    level_r = next_r;
    held_left = round(level_l * left_gain);
    held_right = round(level_r * right_gain);
  }
  left_ = level_l;
  right_ = level_r;
  passed_ns_ = passed;
  head_ = head;
  Compact();
}

void HeldSignal::Skip(int64_t end_ns) {
  while (!Steady() && changes_[head_].t_ns < end_ns) {
    const Change& c = changes_[head_++];
    left_ = c.left;
    right_ = c.right;
    passed_ns_ = c.t_ns;
  }
  Compact();
}

void HeldSignal::Compact() {
  if (head_ == changes_.size()) {
    changes_.clear();
    head_ = 0;
  } else if (head_ > 4096 && head_ > changes_.size() / 2) {
    changes_.erase(changes_.begin(), changes_.begin() + static_cast<ptrdiff_t>(head_));
    head_ = 0;
  }
}

}  // namespace platform
