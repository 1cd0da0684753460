#include "platform/sound/held_signal.h"

#include <algorithm>
#include <cmath>

namespace platform {

void HeldSignal::Set(int64_t t_ns, int32_t left, int32_t right) {
  if (!Steady() && changes_.back().t_ns >= t_ns) {
    changes_.back() = {changes_.back().t_ns, left, right};  // no earlier than the last
    return;
  }
  changes_.push_back({t_ns, left, right});
}

void HeldSignal::RenderMeans(const AudioBlock& block, std::vector<double>& out) {
  out.resize(block.frames() * 2);
  for (size_t i = 0; i < block.frames(); ++i) {
    const int64_t f0 = block.FrameNs(i), f1 = block.FrameNs(i + 1);
    if (Steady() || changes_[head_].t_ns >= f1) {
      out[2 * i] = left_;
      out[2 * i + 1] = right_;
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
    const auto span = static_cast<double>(f1 - f0);
    out[2 * i] = static_cast<double>(sum_l) / span;
    out[2 * i + 1] = static_cast<double>(sum_r) / span;
  }
  Compact();
}

void HeldSignal::Render(const AudioBlock& block, double left_gain, double right_gain) {
  if (Steady() && left_ == 0 && right_ == 0) return;
  std::vector<double> means;
  RenderMeans(block, means);
  for (size_t i = 0; i < means.size(); i += 2) {
    block.stereo[i] += static_cast<int32_t>(std::lround(means[i] * left_gain));
    block.stereo[i + 1] += static_cast<int32_t>(std::lround(means[i + 1] * right_gain));
  }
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
