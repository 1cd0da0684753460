#include "platform/sound/held_signal.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <climits>
#include <numeric>

namespace platform {

namespace {

// The output frames' start times: frame k begins at ceil(k × 10^9 / rate). The pattern
// repeats every period (441 frames, 10 ms), so one period's starts, worked out once, give
// every frame with an add and no carry from frame to frame.
constexpr int64_t kPeriodFrames = kAudioRateHz / std::gcd(kNsPerSecond, kAudioRateHz);
constexpr int64_t kPeriodNs = kNsPerSecond / std::gcd(kNsPerSecond, kAudioRateHz);
constexpr auto kPeriodStarts = [] {
  std::array<int32_t, kPeriodFrames> starts{};
  for (int64_t j = 0; j < kPeriodFrames; ++j) {
    starts[j] = static_cast<int32_t>((j * kNsPerSecond + kAudioRateHz - 1) / kAudioRateHz);
  }
  return starts;
}();

class FrameEdges {
 public:
  explicit FrameEdges(int64_t k)
      : period_ns_(k / kPeriodFrames * kPeriodNs), j_(k % kPeriodFrames) {
    if (j_ < 0) {  // a frame before time 0 still finds its place in the period
      j_ += kPeriodFrames;
      period_ns_ -= kPeriodNs;
    }
  }
  int64_t start() const { return period_ns_ + kPeriodStarts[j_]; }
  void Next() {
    if (++j_ == kPeriodFrames) {
      j_ = 0;
      period_ns_ += kPeriodNs;
    }
  }

 private:
  int64_t period_ns_, j_;
};

// A frame lasts the short span or one nanosecond more: both reciprocals, worked out once.
constexpr int64_t kShortFrameNs = kNsPerSecond / kAudioRateHz;
constexpr double kPerShortNs = 1.0 / static_cast<double>(kShortFrameNs);
constexpr double kPerLongNs = 1.0 / static_cast<double>(kShortFrameNs + 1);
double PerNs(int64_t span_ns) {
  return span_ns == kShortFrameNs ? kPerShortNs : kPerLongNs;
}

// Both sides of a frame as one pair of doubles, on SSE2, which every x86-64 has.
using Pair = __m128d;

Pair LevelsOf(const int32_t* left_right) {
  return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left_right)));
}
Pair Spread(int64_t ns) {
  return _mm_set1_pd(static_cast<double>(ns));
}
// Rounded half away from zero, as lround does: x plus a half of x's sign, truncated.
__m128i Round(Pair x) {
  const Pair half = _mm_or_pd(_mm_and_pd(x, _mm_set1_pd(-0.0)), _mm_set1_pd(0.5));
  return _mm_cvttpd_epi32(_mm_add_pd(x, half));
}
void AddTo(int32_t* out, __m128i values) {
  __m128i* at = reinterpret_cast<__m128i*>(out);
  _mm_storel_epi64(at, _mm_add_epi32(_mm_loadl_epi64(at), values));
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
  // A frame that holds one level adds that level times the gain, worked out once per
  // level; a frame with changes adds the mean over its interval. The level-times-
  // nanoseconds sums are whole numbers below 2^53, so doubles hold them exactly.
  const Pair gain = _mm_set_pd(right_gain, left_gain);
  const Pair per_ns[2] = {_mm_mul_pd(_mm_set1_pd(kPerShortNs), gain),
                          _mm_mul_pd(_mm_set1_pd(kPerLongNs), gain)};
  // The state in locals: the vector stores into the output may alias anything.
  const Change* changes = changes_.data();
  const size_t n = changes_.size();
  size_t head = head_;
  int64_t next_ns = head < n ? changes[head].t_ns : kNever;
  int64_t passed = passed_ns_;
  const int32_t now[2] = {left_, right_};
  Pair level = LevelsOf(now);
  __m128i held = Round(_mm_mul_pd(level, gain));
  FrameEdges edges(block.first_frame);
  int64_t f1 = edges.start();
  int32_t* out = block.stereo.data();
  int32_t* const end = out + 2 * block.frames();
  for (; out != end; out += 2) {
    const int64_t f0 = f1;
    edges.Next();
    f1 = edges.start();
    if (next_ns >= f1) {
      AddTo(out, held);
      continue;
    }
    Pair sum = _mm_setzero_pd();
    int64_t at = f0;
    do {  // a change before the frame counts from its start
      const int64_t t = std::max(next_ns, f0);
      sum = _mm_add_pd(sum, _mm_mul_pd(level, Spread(t - at)));
      at = t;
      level = LevelsOf(&changes[head].left);
      passed = next_ns;
      ++head;
      next_ns = head < n ? changes[head].t_ns : kNever;
    } while (next_ns < f1);
    sum = _mm_add_pd(sum, _mm_mul_pd(level, Spread(f1 - at)));
    AddTo(out, Round(_mm_mul_pd(sum, per_ns[f1 - f0 - kShortFrameNs])));
    held = Round(_mm_mul_pd(level, gain));
  }
  if (head > head_) {
    left_ = changes[head - 1].left;
    right_ = changes[head - 1].right;
  }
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
