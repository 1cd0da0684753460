#pragma once
// The tests' client of the sample output layer: a 440 Hz sine handed out in blocks, each
// block filled when the layer takes it, so that the tone stays continuous at whatever rate
// the device really plays (the layer's ActualRate). It gives frames_to_give frames in all
// and then none, so a test can starve the layer.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "sound/sample_output.h"

namespace sound::testing {

class SineSource {
 public:
  static constexpr int kBlocks = 4;

  // amplitude: of each side's channel (the mono sum is twice it).
  SineSource(uint16_t frames_per_block, uint16_t rate_hz, double hz = 440,
             int64_t frames_to_give = std::numeric_limits<int64_t>::max(), double amplitude = 6000)
      : frames_per_block_(frames_per_block),
        rate_hz_(rate_hz),
        hz_(hz),
        amplitude_(amplitude),
        left_(frames_to_give) {
    for (auto& frames : frames_) frames.resize(frames_per_block);
  }

  // The next free block, filled; nullptr when every block is busy or the source is dry.
  SampleBlock* Next() {
    if (left_ <= 0) return nullptr;
    for (int i = 0; i < kBlocks; ++i) {
      SampleBlock& block = blocks_[i];
      if (block.busy != 0) continue;
      const double rate = Output().actual_rate != 0 ? Output().actual_rate : rate_hz_;
      for (ChannelFrame& frame : frames_[i]) {
        const auto v = static_cast<int16_t>(amplitude_ * std::sin(phase_));
        frame.channels = {};
        frame.channels[0] = v;  // left
        frame.channels[1] = v;  // right
        phase_ += 2 * std::numbers::pi * hz_ / rate;
        if (phase_ > 2 * std::numbers::pi) phase_ -= 2 * std::numbers::pi;
      }
      block.frames = frames_per_block_;
      block.rate_hz = rate_hz_;
      block.first = frames_[i].data();
      left_ -= frames_per_block_;
      ++handed_out_;
      return &block;
    }
    return nullptr;
  }

  // Sets the client variables for this source.
  void Attach(uint8_t tick_rate) {
    OutputClient& c = Client();
    c.output_rate = rate_hz_;
    c.tick_rate = tick_rate;
    c.block_source = [this] { return Next(); };
  }

  int handed_out() const { return handed_out_; }

 private:
  uint16_t frames_per_block_;
  uint16_t rate_hz_;
  double hz_;
  double amplitude_;
  int64_t left_;
  double phase_ = 0;
  int handed_out_ = 0;
  std::array<SampleBlock, kBlocks> blocks_{};
  std::array<std::vector<ChannelFrame>, kBlocks> frames_;
};

}  // namespace sound::testing
