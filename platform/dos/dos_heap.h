#pragma once
// The conventional-memory heap of the running program, as accounting only: the objects a
// program keeps are ordinary C++ allocations, and this ledger says how much of the DOS
// heap they would occupy. The programs' memory figures (free heap, largest free block),
// their "is there room" tests and the run time's heap error all read this ledger.
//
// It behaves like the heap of a real-mode Pascal run time: a range of bytes above the
// program, blocks rounded up to 8 bytes, at most 65520 bytes a block, first fit from the
// lowest address, and a mark/release pair that drops every block at or above a mark
// (the top of the heap when the mark was taken).
//
// Blocks are named by an id that is never reused, so freeing a block twice, or freeing a
// block that a release already dropped, is harmless.

#include <cstdint>
#include <map>
#include <optional>

namespace platform {

struct HeapBlock {
  uint32_t id = 0;      // 0: no block
  uint32_t offset = 0;  // from the start of the heap
  uint32_t size = 0;    // as granted (rounded up to the granule)
  bool valid() const { return id != 0; }
};

class DosHeap {
 public:
  static constexpr uint32_t kGranuleBytes = 8;
  static constexpr uint32_t kMaxBlockBytes = 65520;

  explicit DosHeap(uint32_t capacity_bytes = 0) { Reset(capacity_bytes); }

  // Empties the heap and gives it a new size.
  void Reset(uint32_t capacity_bytes);
  uint32_t capacity() const { return capacity_; }

  // A block of at least size bytes (at least one granule, also for size 0); nothing when
  // no free range is large enough or size exceeds kMaxBlockBytes.
  std::optional<HeapBlock> Allocate(uint32_t size);
  // Returns a block; false when it is not allocated (already freed or released).
  bool Free(const HeapBlock& block);

  // Sum of all free bytes, and the largest free range.
  uint32_t FreeTotal() const;
  uint32_t LargestBlock() const;

  // The heap top: the end of the highest block in use.
  uint32_t Mark() const;
  // Drops every block that starts at or above mark.
  void Release(uint32_t mark);

  size_t block_count() const { return blocks_.size(); }

 private:
  struct Range {
    uint32_t id;
    uint32_t size;
  };
  static uint32_t RoundUp(uint32_t size) {
    return (size + kGranuleBytes - 1) / kGranuleBytes * kGranuleBytes;
  }

  uint32_t capacity_ = 0;
  uint32_t next_id_ = 1;
  std::map<uint32_t, Range> blocks_;  // by offset
};

}  // namespace platform
