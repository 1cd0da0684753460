/*
 * Tracks which byte ranges of a heap are in use, in one map ordered by offset. There is no free
 * list: the gaps between entries are the free space, so freed neighbours merge without any work.
 * Allocate, LargestBlock and Mark depend on the ranges not overlapping and on the map's order.
 */
#include "platform/dos/dos_heap.h"

#include <algorithm>

namespace platform {

void DosHeap::Reset(uint32_t capacity_bytes) {
  // Rounded down to whole granules, so 1003 becomes 1000 and gaps stay multiples of 8.
  capacity_ = capacity_bytes / kGranuleBytes * kGranuleBytes;
  // next_id_ runs on, so a block from before the reset cannot match a later one at the same
  // offset.
  blocks_.clear();
}

std::optional<HeapBlock> DosHeap::Allocate(uint32_t size) {
  if (size > kMaxBlockBytes) return std::nullopt;
  uint32_t granted = RoundUp(std::max<uint32_t>(size, 1));
  // First fit: the lowest gap between blocks (or above the last one) that is big enough.
  uint32_t at = 0;
  for (const auto& [offset, range] : blocks_) {
    if (offset - at >= granted) break;
    at = offset + range.size;
  }
  if (at > capacity_ || capacity_ - at < granted) return std::nullopt;  // the top is too small
  HeapBlock block{next_id_++, at, granted};
  blocks_.emplace(at, Range{block.id, granted});
  return block;
}

bool DosHeap::Free(const HeapBlock& block) {
  auto it = blocks_.find(block.offset);
  if (!block.valid() || it == blocks_.end() || it->second.id != block.id) return false;
  blocks_.erase(it);
  return true;
}

uint32_t DosHeap::FreeTotal() const {
  uint32_t used = 0;
  for (const auto& [offset, range] : blocks_) used += range.size;
  return capacity_ - used;
}

uint32_t DosHeap::LargestBlock() const {
  uint32_t largest = 0, at = 0;
  for (const auto& [offset, range] : blocks_) {
    largest = std::max(largest, offset - at);
    at = offset + range.size;
  }
  return std::max(largest, capacity_ - at);
}

uint32_t DosHeap::Mark() const {
  if (blocks_.empty()) return 0;
  const auto& [offset, range] = *blocks_.rbegin();
  return offset + range.size;
}

void DosHeap::Release(uint32_t mark) {
  blocks_.erase(blocks_.lower_bound(mark), blocks_.end());
}

}  // namespace platform
