#pragma once
// Shared by the picture fuzz harnesses: a RowSink that holds decoders to the RowSink
// contract, and a check that the record form agrees with the row-sink form. A breach
// traps, so libFuzzer (and the replayer) report it as a crash.

#include <cstdint>
#include <span>

#include "viewers/decode/image_record.h"

namespace viewers::fuzz {

inline void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// Small enough that a fuzzer does not spend its time clearing big stores.
inline constexpr DecodeLimits kFuzzLimits{uint64_t{1} << 20};
// The row-sink form takes pictures up to this size, past what the record form stores.
inline constexpr uint64_t kSinkMaxPixels = uint64_t{1} << 24;

class CheckingSink final : public RowSink {
 public:
  bool Start(uint16_t width, uint16_t height) override {
    Require(!started_);
    started_ = true;
    width_ = width;
    height_ = height;
    return uint64_t{width} * height <= kSinkMaxPixels;
  }

  void PutRow(uint16_t y, uint16_t x, std::span<const uint8_t> pixels) override {
    Require(started_);
    Require(y < height_);
    Require(size_t{x} + pixels.size() <= width_);
    // Touch both ends so the sanitizer sees a span that points outside its buffer.
    if (!pixels.empty()) checksum_ += pixels.front() + pixels.back();
  }

  bool started() const { return started_; }

 private:
  bool started_ = false;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  uint32_t checksum_ = 0;
};

// `streamed` came from the row-sink form with a CheckingSink, `stored` from the record
// form under kFuzzLimits.
inline void CheckAgreement(const ImageRecord& streamed, const ImageRecord& stored) {
  Require(streamed.pixels.empty());
  if (streamed.error == ImageError::kNoMemory) {
    Require(stored.error == ImageError::kNoMemory);
    return;
  }
  if (stored.error == ImageError::kNoMemory) {
    Require(uint64_t{stored.width} * stored.height > kFuzzLimits.max_pixels);
    return;
  }
  Require(stored.error == streamed.error);
  if (stored.error != ImageError::kNone) {
    Require(stored.pixels.empty());
    return;
  }
  Require(stored.width == streamed.width && stored.height == streamed.height);
  Require(stored.palette == streamed.palette && stored.complete == streamed.complete);
  Require(stored.pixels.size() == size_t{stored.width} * stored.height);
}

}  // namespace viewers::fuzz
