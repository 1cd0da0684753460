#pragma once
// A bounded reader over a file held in memory. A read that would pass the end reads
// nothing, yields zeros and sets a sticky failure flag, so a parser can read a whole
// header and test once. Nothing here can touch a byte outside the span it was given.

#include <cstddef>
#include <cstdint>
#include <span>

namespace common {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }
  bool at_end() const { return position_ == bytes_.size(); }
  size_t position() const { return position_; }
  size_t size() const { return bytes_.size(); }
  size_t remaining() const { return bytes_.size() - position_; }

  uint8_t U8() {
    if (position_ >= bytes_.size()) return Fail();
    return bytes_[position_++];
  }

  // Little-endian, as every format read here stores its numbers.
  uint16_t U16() {
    if (remaining() < 2) return Fail();
    uint16_t value = uint16_t(bytes_[position_] | bytes_[position_ + 1] << 8);
    position_ += 2;
    return value;
  }

  uint32_t U32() {
    if (remaining() < 4) return Fail();
    uint32_t value = uint32_t(bytes_[position_]) | uint32_t(bytes_[position_ + 1]) << 8 |
                     uint32_t(bytes_[position_ + 2]) << 16 | uint32_t(bytes_[position_ + 3]) << 24;
    position_ += 4;
    return value;
  }

  // Exactly `count` bytes, or an empty span and the failure flag when fewer are left.
  std::span<const uint8_t> Bytes(size_t count) {
    if (remaining() < count) {
      Fail();
      return {};
    }
    std::span<const uint8_t> out = bytes_.subspan(position_, count);
    position_ += count;
    return out;
  }

  // At most `count` bytes: what is left when fewer are. Never fails; the caller compares
  // the size it got.
  std::span<const uint8_t> UpTo(size_t count) {
    size_t n = count < remaining() ? count : remaining();
    std::span<const uint8_t> out = bytes_.subspan(position_, n);
    position_ += n;
    return out;
  }

  void Skip(size_t count) { Bytes(count); }

  void Seek(size_t position) {
    if (position > bytes_.size()) {
      Fail();
      return;
    }
    position_ = position;
  }

 private:
  uint8_t Fail() {
    failed_ = true;
    position_ = bytes_.size();
    return 0;
  }

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace common
