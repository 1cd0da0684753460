/*
 * Backs the emulated address space with one RAM array and sends accesses that fall in a mapped
 * range to that range's handler. Single-byte calls look the handler up per address, wider ones are
 * built from bytes, and block moves are cut into pieces that each have one destination. Writes
 * that touch the video window also stamp its blocks from a running change counter, which readers
 * compare later to find what changed. Map keeps the low and high bounds that let plain RAM
 * accesses skip the mapping search.
 */
#include "platform/machine/memory.h"

#include <algorithm>

namespace platform {

// 20000h window bytes at 128 per block give 1024 marks. They start at 0 while the counter starts
// at 1, so an unwritten block reports 0.
Memory::Memory() : ram_(kSize), video_marks_(kVideoBytes / kVideoBlockBytes, 0) {}

// Clips the range to the window, then gives every block it touches the same new count. A write of
// 20h bytes at A0070h covers offsets 70h to 8Fh and so marks blocks 0 and 1.
void Memory::MarkVideoWrite(uint32_t linear, size_t count) {
  uint64_t first = std::max<uint64_t>(linear, kVideoFirst);
  uint64_t end = std::min<uint64_t>(uint64_t{linear} + count, kVideoFirst + kVideoBytes);
  if (first >= end) return;
  ++video_changes_;
  for (uint64_t b = (first - kVideoFirst) / kVideoBlockBytes;
       b <= (end - 1 - kVideoFirst) / kVideoBlockBytes; ++b) {
    video_marks_[b] = video_changes_;
  }
}

uint64_t Memory::VideoChangeIn(uint32_t linear, size_t count) const {
  uint64_t first = std::max<uint64_t>(linear, kVideoFirst);
  uint64_t end = std::min<uint64_t>(uint64_t{linear} + count, kVideoFirst + kVideoBytes);
  uint64_t latest = 0;
  if (first >= end) return latest;
  for (uint64_t b = (first - kVideoFirst) / kVideoBlockBytes;
       b <= (end - 1 - kVideoFirst) / kVideoBlockBytes; ++b) {
    latest = std::max(latest, video_marks_[b]);
  }
  return latest;
}

MemoryHandler* Memory::HandlerFor(uint32_t linear) const {
  // With nothing mapped the bounds are kSize and 0, so every valid address leaves here. Between
  // the bounds there may be unmapped gaps, hence the search below.
  if (linear < mapped_low_ || linear > mapped_high_) return nullptr;
  for (const Mapping& m : mappings_) {
    if (linear >= m.first && linear <= m.last) return m.handler;
  }
  return nullptr;
}

uint8_t Memory::Read8(uint32_t linear) const {
  if (linear >= kSize) return 0xFF;
  if (MemoryHandler* h = HandlerFor(linear)) return h->Read8(linear);
  return ram_[linear];
}

void Memory::Write8(uint32_t linear, uint8_t value) {
  if (linear >= kSize) return;
  // The unsigned subtraction wraps for addresses below the window, so one comparison checks both
  // ends.
  if (linear - kVideoFirst < kVideoBytes) {
    video_marks_[(linear - kVideoFirst) / kVideoBlockBytes] = ++video_changes_;
  }
  if (MemoryHandler* h = HandlerFor(linear)) {
    h->Write8(linear, value);
    return;
  }
  ram_[linear] = value;
}

uint16_t Memory::Read16(uint32_t linear) const {
  return static_cast<uint16_t>(Read8(linear) | (Read8(linear + 1) << 8));
}

void Memory::Write16(uint32_t linear, uint16_t value) {
  Write8(linear, static_cast<uint8_t>(value));
  Write8(linear + 1, static_cast<uint8_t>(value >> 8));
}

uint32_t Memory::Read32(uint32_t linear) const {
  return Read16(linear) | (uint32_t{Read16(linear + 2)} << 16);
}

void Memory::Write32(uint32_t linear, uint32_t value) {
  Write16(linear, static_cast<uint16_t>(value));
  Write16(linear + 2, static_cast<uint16_t>(value >> 16));
}

// Callers must pass linear < end; the count is then at least 1 and their loops advance. With
// A0000h-AFFFFh mapped, 9FFF0h to A0010h yields 10h bytes of RAM, then 10h bytes for the handler.
MemoryHandler* Memory::PieceAt(uint32_t linear, uint32_t end, uint32_t& count) const {
  uint32_t piece_end = end;
  for (const Mapping& m : mappings_) {
    if (linear >= m.first && linear <= m.last) {
      count = std::min(end, m.last + 1) - linear;
      return m.handler;
    }
    if (m.first > linear) piece_end = std::min(piece_end, m.first);
  }
  count = piece_end - linear;
  return nullptr;
}

// Block moves go a piece at a time: plain RAM copied directly, a mapped piece handed to
// its device whole, so that filling a mapped page is not a lookup per byte.
void Memory::ReadBlock(uint32_t linear, std::span<uint8_t> out) const {
  const uint32_t end =
      static_cast<uint32_t>(std::min<uint64_t>(uint64_t{linear} + out.size(), kSize));
  if (linear >= end) {
    std::fill(out.begin(), out.end(), 0xFF);
    return;
  }
  std::fill(out.begin() + (end - linear), out.end(), 0xFF);
  for (uint32_t at = linear, count = 0; at < end; at += count) {
    MemoryHandler* h = PieceAt(at, end, count);
    std::span<uint8_t> piece = out.subspan(at - linear, count);
    if (h) {
      h->ReadBlock(at, piece);
    } else {
      std::copy_n(ram_.begin() + at, count, piece.begin());
    }
  }
}

void Memory::WriteBlock(uint32_t linear, std::span<const uint8_t> in) {
  const uint32_t end =
      static_cast<uint32_t>(std::min<uint64_t>(uint64_t{linear} + in.size(), kSize));
  if (linear >= end) return;
  // Marked here because handlers receive the block directly, bypassing Write8 and its marking.
  MarkVideoWrite(linear, end - linear);
  for (uint32_t at = linear, count = 0; at < end; at += count) {
    MemoryHandler* h = PieceAt(at, end, count);
    std::span<const uint8_t> piece = in.subspan(at - linear, count);
    if (h) {
      h->WriteBlock(at, piece);
    } else {
      std::copy(piece.begin(), piece.end(), ram_.begin() + at);
    }
  }
}

void Memory::Fill(uint32_t linear, uint8_t value, size_t count) {
  auto direct = Ram(linear, count);  // marks the video window
  if (!direct.empty()) {
    std::fill(direct.begin(), direct.end(), value);
    return;
  }
  // Reached when the range touches a mapping or runs out of bounds; Write8 then decides for each
  // byte.
  for (size_t i = 0; i < count; ++i) Write8(linear + static_cast<uint32_t>(i), value);
}

std::span<uint8_t> Memory::Ram(uint32_t linear, size_t count) {
  if (count == 0 || linear >= kSize || count > kSize - linear) return {};
  uint32_t last = linear + static_cast<uint32_t>(count) - 1;
  if (!(last < mapped_low_ || linear > mapped_high_)) {
    for (const Mapping& m : mappings_) {
      if (linear <= m.last && last >= m.first) return {};
    }
  }
  // The mark is made when the span is handed out; later writes through it are not seen here.
  MarkVideoWrite(linear, count);
  return {ram_.data() + linear, count};
}

std::span<const uint8_t> Memory::Ram(uint32_t linear, size_t count) const {
  if (count == 0 || linear >= kSize || count > kSize - linear) return {};
  uint32_t last = linear + static_cast<uint32_t>(count) - 1;
  if (!(last < mapped_low_ || linear > mapped_high_)) {
    for (const Mapping& m : mappings_) {
      if (linear <= m.last && last >= m.first) return {};
    }
  }
  return {ram_.data() + linear, count};
}

void Memory::Map(uint32_t first, uint32_t last, MemoryHandler* handler) {
  // Only an exact match of both ends is replaced or removed.
  std::erase_if(mappings_, [&](const Mapping& m) { return m.first == first && m.last == last; });
  if (handler) mappings_.push_back({first, last, handler});
  mapped_low_ = kSize;
  mapped_high_ = 0;
  for (const Mapping& m : mappings_) {
    mapped_low_ = std::min(mapped_low_, m.first);
    mapped_high_ = std::max(mapped_high_, m.last);
  }
}

}  // namespace platform
