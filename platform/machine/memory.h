#pragma once
// The virtual PC's address space: 1 MB of real-mode memory plus the 64 KB above it that a
// segment of FFFFh reaches. Plain RAM except where a device maps a range (the VGA maps
// A0000h-AFFFFh for its planes); every access is bounds-checked, so a stray far pointer
// reads FFh and writes go nowhere instead of corrupting the host.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/regs.h"
#include "platform/machine/zeroed_vector.h"

namespace platform {

// A device that answers for a range of linear addresses.
class MemoryHandler {
 public:
  virtual ~MemoryHandler() = default;
  virtual uint8_t Read8(uint32_t linear) = 0;
  virtual void Write8(uint32_t linear, uint8_t value) = 0;
  // Blocks inside the handler's range; a device backed by plain bytes copies them at once.
  virtual void ReadBlock(uint32_t linear, std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = Read8(linear + static_cast<uint32_t>(i));
  }
  virtual void WriteBlock(uint32_t linear, std::span<const uint8_t> in) {
    for (size_t i = 0; i < in.size(); ++i) Write8(linear + static_cast<uint32_t>(i), in[i]);
  }
};

class Memory {
 public:
  static constexpr uint32_t kSize = 0x110000;

  Memory();

  uint8_t Read8(uint32_t linear) const;
  void Write8(uint32_t linear, uint8_t value);
  uint16_t Read16(uint32_t linear) const;
  void Write16(uint32_t linear, uint16_t value);
  uint32_t Read32(uint32_t linear) const;
  void Write32(uint32_t linear, uint32_t value);

  uint8_t Read8(FarPtr p) const { return Read8(p.Linear()); }
  void Write8(FarPtr p, uint8_t v) { Write8(p.Linear(), v); }
  uint16_t Read16(FarPtr p) const { return Read16(p.Linear()); }
  void Write16(FarPtr p, uint16_t v) { Write16(p.Linear(), v); }

  // Block moves between the address space and host buffers; the part of a block that
  // falls outside the address space reads as FFh and is not written.
  void ReadBlock(uint32_t linear, std::span<uint8_t> out) const;
  void WriteBlock(uint32_t linear, std::span<const uint8_t> in);
  void Fill(uint32_t linear, uint8_t value, size_t count);

  // Direct access to plain RAM for devices that own a range (the text screen at B8000h is
  // plain RAM). Returns an empty span when the range is mapped or out of bounds.
  std::span<uint8_t> Ram(uint32_t linear, size_t count);
  std::span<const uint8_t> Ram(uint32_t linear, size_t count) const;

  // Routes [first, last] to a handler; a handler of nullptr removes the mapping.
  void Map(uint32_t first, uint32_t last, MemoryHandler* handler);

  // Change marks of the video window A0000h-BFFFFh, so that a display presents only what
  // changed. video_changes() advances with every write into the window (by any call, into
  // RAM or a device's mapping; a writable Ram() span counts as written) and with every
  // MarkVideoChange() (the adapter's registers and fonts); VideoChangeIn gives the count
  // at the latest write into a range, to kVideoBlockBytes.
  static constexpr uint32_t kVideoFirst = 0xA0000;
  static constexpr uint32_t kVideoBytes = 0x20000;
  static constexpr uint32_t kVideoBlockBytes = 128;
  uint64_t video_changes() const { return video_changes_; }
  void MarkVideoChange() { ++video_changes_; }
  uint64_t VideoChangeIn(uint32_t linear, size_t count) const;

 private:
  void MarkVideoWrite(uint32_t linear, size_t count);
  struct Mapping {
    uint32_t first, last;
    MemoryHandler* handler;
  };
  MemoryHandler* HandlerFor(uint32_t linear) const;
  // The piece of [linear, end) that starts at linear and lies wholly in one mapping (its
  // handler) or wholly in plain RAM (handler nullptr); its length goes to `count`.
  MemoryHandler* PieceAt(uint32_t linear, uint32_t end, uint32_t& count) const;

  ZeroedVector<uint8_t> ram_;  // zero pages until used
  std::vector<Mapping> mappings_;
  uint32_t mapped_low_ = kSize;  // lowest mapped address, a fast path for plain RAM
  uint32_t mapped_high_ = 0;
  uint64_t video_changes_ = 1;
  std::vector<uint64_t> video_marks_;  // per block of the video window
};

}  // namespace platform
