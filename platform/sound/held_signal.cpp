#include "platform/sound/held_signal.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform {

// Walks the block's frames: emit(i, true, 0, 0, 0) for a frame the held level fills, else
// emit(i, false, sum left, sum right, 1 / span): the level-times-nanoseconds sums over
// the frame's interval and what turns them into means.
template <class Emit>
void HeldSignal::Walk(const AudioBlock& block, Emit&& emit) {
  // Frame k begins at ceil(k × 10^9 / rate): quotient and remainder carried from frame to
  // frame instead of divided anew.
  constexpr int64_t kRate = kAudioRateHz;
  const int64_t k = block.first_frame;
  int64_t q = k / kRate * kNsPerSecond + k % kRate * kNsPerSecond / kRate;
  int64_t r = k % kRate * kNsPerSecond % kRate;
  int64_t f1 = q + (r > 0 ? 1 : 0);
  // A frame lasts the quotient or one nanosecond more: both reciprocals, worked out once.
  constexpr int64_t kShort = kNsPerSecond / kRate;
  const double per_short = 1.0 / static_cast<double>(kShort);
  const double per_long = 1.0 / static_cast<double>(kShort + 1);
  for (size_t i = 0; i < block.frames(); ++i) {
    const int64_t f0 = f1;
    q += kNsPerSecond / kRate;
    r += kNsPerSecond % kRate;
    if (r >= kRate) {
      r -= kRate;
      ++q;
    }
    f1 = q + (r > 0 ? 1 : 0);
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
    emit(i, false, static_cast<double>(sum_l), static_cast<double>(sum_r),
         f1 - f0 == kShort ? per_short : per_long);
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
  // Rounded half away from zero, as lround does, without a library call per value.
  const auto round = [](double x) { return static_cast<int32_t>(x < 0 ? x - 0.5 : x + 0.5); };
  // The held level's contribution, worked out again only when the level changed.
  int32_t held_left = 0, held_right = 0, held_for_l = INT32_MIN, held_for_r = INT32_MIN;
  Walk(block, [&](size_t i, bool held, double l, double r, double per_ns) {
    if (held) {
      if (left_ != held_for_l || right_ != held_for_r) {
        held_for_l = left_;
        held_for_r = right_;
        held_left = round(left_ * left_gain);
        held_right = round(right_ * right_gain);
      }
      block.stereo[2 * i] += held_left;
      block.stereo[2 * i + 1] += held_right;
    } else {
      block.stereo[2 * i] += round(l * (per_ns * left_gain));
      block.stereo[2 * i + 1] += round(r * (per_ns * right_gain));
    }
  });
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
