/*
 * Serves extended memory to DOS programs out of host vectors, one per handle. Multiplex tells a
 * program where the entry point is; Call then dispatches on AH and turns the error code of
 * Allocate, Free or Move into AX and BL. Allocate and Free change free_kb_ together with the
 * handle table, so free_kb_ plus the used blocks stays equal to total_kb_.
 */
#include "platform/dos/xms.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace platform {

namespace {

constexpr size_t kHandleCount = 32;
constexpr uint16_t kVersion = 0x0300;
constexpr uint16_t kRevision = 0x0350;

enum : uint8_t {
  kNotImplemented = 0x80,
  kNoMemory = 0xA0,
  kNoHandle = 0xA1,
  kBadHandle = 0xA2,
  kBadSourceHandle = 0xA3,
  kBadSourceOffset = 0xA4,
  kBadDestHandle = 0xA5,
  kBadDestOffset = 0xA6,
  kBadLength = 0xA7,
  kOk = 0,
};

}  // namespace

Xms::Xms(Machine& machine, uint16_t total_kb)
    : machine_(machine), total_kb_(total_kb), free_kb_(total_kb) {
  handles_.resize(kHandleCount);
  entry_ = machine_.InstallHandler([this](Regs& regs) { Call(regs); });
  // Read before the vector is replaced; otherwise Multiplex would pass unknown calls on to itself
  // without end.
  previous_2f_ = machine_.GetVector(0x2F);
  machine_.SetVector(0x2F, machine_.InstallHandler([this](Regs& regs) { Multiplex(regs); }));
}

void Xms::Multiplex(Regs& regs) {
  if (regs.ax == 0x4300) {
    SetLo(regs.ax, 0x80);
  } else if (regs.ax == 0x4310) {
    regs.es = entry_.segment;
    regs.bx = entry_.offset;
  } else {
    machine_.CallFar(previous_2f_, regs);
  }
}

Xms::Handle* Xms::Find(uint16_t handle) {
  // Handle 0 is refused because Move gives it a meaning of its own; valid numbers run from 1 to
  // 32.
  if (handle == 0 || handle > handles_.size() || !handles_[handle - 1].used) return nullptr;
  return &handles_[handle - 1];
}

void Xms::Call(Regs& regs) {
  uint8_t error = kOk;
  switch (Hi(regs.ax)) {
    case 0x00:
      regs.ax = kVersion;
      regs.bx = kRevision;
      regs.dx = 1;
      return;
    case 0x08:
      regs.ax = free_kb_;
      regs.dx = free_kb_;
      if (free_kb_ == 0) SetLo(regs.bx, kNoMemory);
      return;
    case 0x09:
      // DX goes in by value as the size and by reference as the result, so a failed call leaves
      // the requested size in DX.
      error = Allocate(regs.dx, regs.dx);
      break;
    case 0x0A:
      error = Free(regs.dx);
      break;
    case 0x0B:
      error = Move({regs.ds, regs.si});
      break;
    default:
      error = kNotImplemented;
  }
  regs.ax = error == kOk ? 1 : 0;
  if (error != kOk) SetLo(regs.bx, error);
}

// A request for 0 KB succeeds and uses up a handle.
uint8_t Xms::Allocate(uint16_t kb, uint16_t& handle) {
  if (kb > free_kb_) return kNoMemory;
  auto it = std::find_if(handles_.begin(), handles_.end(), [](const Handle& h) { return !h.used; });
  if (it == handles_.end()) return kNoHandle;
  it->used = true;
  it->bytes.assign(size_t{kb} * 1024, 0);
  free_kb_ = static_cast<uint16_t>(free_kb_ - kb);
  handle = static_cast<uint16_t>(it - handles_.begin() + 1);
  return kOk;
}

uint8_t Xms::Free(uint16_t handle) {
  Handle* h = Find(handle);
  if (!h) return kBadHandle;
  // The size is taken from the vector, so this must come before the vector is emptied.
  free_kb_ = static_cast<uint16_t>(free_kb_ + h->bytes.size() / 1024);
  h->used = false;
  h->bytes = {};
  return kOk;
}

uint8_t Xms::Move(FarPtr structure) {
  const Memory& memory = machine_.memory();
  uint32_t at = structure.Linear();
  uint32_t length = memory.Read32(at);
  struct Side {
    uint16_t handle;
    uint32_t offset;
    uint8_t bad_handle, bad_offset;
    std::span<uint8_t> block;  // the handle's bytes from offset on; empty for handle 0
    uint32_t linear = 0;       // for handle 0
  };
  Side sides[2] = {
      {memory.Read16(at + 4), memory.Read32(at + 6), kBadSourceHandle, kBadSourceOffset},
      {memory.Read16(at + 0x0A), memory.Read32(at + 0x0C), kBadDestHandle, kBadDestOffset},
  };
  // This and the loop below check everything before a byte is copied, so a failed move changes
  // nothing.
  if (length % 2 != 0) return kBadLength;
  for (Side& side : sides) {
    if (side.handle == 0) {
      // Offset B8000010h, for example, means segment B800h, offset 0010h.
      FarPtr p{static_cast<uint16_t>(side.offset >> 16), static_cast<uint16_t>(side.offset)};
      side.linear = p.Linear();
      // Added in 64 bits, since a huge length would wrap a 32-bit sum and pass.
      if (uint64_t{side.linear} + length > Memory::kSize) return side.bad_offset;
      continue;
    }
    Handle* h = Find(side.handle);
    if (!h) return side.bad_handle;
    // Tested first so that the subtraction below cannot wrap.
    if (side.offset > h->bytes.size()) return side.bad_offset;
    if (length > h->bytes.size() - side.offset) return kBadLength;
    side.block = std::span(h->bytes).subspan(side.offset, length);
  }
  if (length == 0) return kOk;

  Side& src = sides[0];
  Side& dst = sides[1];
  if (src.handle != 0 && dst.handle != 0) {
    // Both handles may be the same block with overlapping ranges, which memcpy would not allow.
    std::memmove(dst.block.data(), src.block.data(), length);
  } else if (src.handle != 0) {
    machine_.memory().WriteBlock(dst.linear, src.block);
  } else if (dst.handle != 0) {
    memory.ReadBlock(src.linear, dst.block);
  } else {
    std::vector<uint8_t> bounce(length);
    memory.ReadBlock(src.linear, bounce);
    machine_.memory().WriteBlock(dst.linear, bounce);
  }
  return kOk;
}

void InstallXms(Machine& machine) {
  uint32_t kb = machine.profile().xms_kb;
  if (kb == 0) return;
  // Sizes are 16-bit KB counts, so a profile with 70000 KB gets 65535.
  machine.Add(
      std::make_unique<Xms>(machine, static_cast<uint16_t>(std::min<uint32_t>(kb, 0xFFFF))));
}

}  // namespace platform
