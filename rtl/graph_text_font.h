#pragma once
// Stroked-font files (NAME.CHR), as the graph library and the programs' own renderers read
// them: a 128-byte header that nothing reads, then one block of at most 65535 bytes:
//
//   offset  size   field
//   1       1      n, the number of characters
//   4       1      code of the first character
//   5       2      offset of the stroke area from the start of the block
//   8       1      capital height: from the baseline to the top of the capitals
//   10      1      descender (signed, below the baseline)
//   16      2 x n  each character's offset of its strokes within the stroke area
//   16 + 2n n      each character's advance width
//
// Strokes are 2-byte commands: x in the low 7 bits of byte 0 (two's complement, -64..63)
// with flag A in bit 7, y (up from the baseline) likewise in byte 1 with flag B. A and B
// clear: the character ends; A alone: move; both: a line; B alone: ignored.
//
// Nothing in the block is trusted: a byte outside it reads as 0, and a walk through a
// character's strokes also ends at the end of the block, so a font whose offsets point
// anywhere draws only what lies inside it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rtl {

constexpr size_t kFontHeaderBytes = 128;
constexpr size_t kMaxFontBlockBytes = 0xFFFF;

enum class StrokeKind { kMove, kLine };

class StrokedFont {
 public:
  StrokedFont() = default;

  // Takes the block of a whole file. A file longer than its header and one block is
  // refused (false, the font left empty); a file no longer than its header gives an empty
  // block, which holds no character.
  bool Assign(std::span<const uint8_t> file);
  const std::vector<uint8_t>& block() const { return block_; }

  int Count() const { return Byte(1); }
  uint8_t FirstChar() const { return Byte(4); }
  uint16_t StrokeArea() const { return Word(5); }
  int CapitalHeight() const { return Byte(8); }
  int Descender() const { return static_cast<int8_t>(Byte(10)); }
  // The character's index in the font, or -1 when it lies outside the font's range.
  int IndexOf(uint8_t ch) const;
  int Advance(int index) const;

  // Calls visit(kind, x, y) for each move and line of character `index`, from its offset
  // to its end command or the end of the block.
  template <typename Visit>
  void WalkStrokes(int index, Visit&& visit) const {
    size_t at = size_t{StrokeArea()} + Word(16 + 2 * static_cast<size_t>(index));
    for (; at + 1 < block_.size(); at += 2) {
      uint8_t bx = block_[at], by = block_[at + 1];
      bool a = bx & 0x80, b = by & 0x80;
      if (!a && !b) return;
      if (a) visit(b ? StrokeKind::kLine : StrokeKind::kMove, Signed7(bx), Signed7(by));
    }
  }

  static int Signed7(uint8_t v) { return (v & 0x40) ? (v & 0x7F) - 128 : v & 0x7F; }

 private:
  uint8_t Byte(size_t at) const { return at < block_.size() ? block_[at] : 0; }
  uint16_t Word(size_t at) const { return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8); }

  std::vector<uint8_t> block_;
};

}  // namespace rtl
