/*
 * Keeps large byte areas in the extended, expanded or heap memory of the virtual PC and moves
 * bytes between them and either an address of that PC or host bytes. Each read and write of a
 * buffer goes through Access, which checks the range, and then Copy, which picks the store by the
 * buffer's kind. Errors are not returned but set the buffer's failed flag, which nothing here
 * clears. Heap blocks are recorded per program run by their linear start address, and they can
 * only be given back by that same address.
 */
#include "common/large_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/run.h"
#include "rtl/system.h"

namespace common {

namespace {

using platform::FarPtr;
using platform::Hi;
using platform::Lo;
using platform::Pc;
using platform::Regs;
using platform::Word;

// Must stay even, as XmsCopy counts on an odd byte turning up in the last piece only.
constexpr uint32_t kXmsPieceBytes = 64000;  // XMS moves, at most per call
constexpr uint32_t kLoadPieceBytes = 65000;
// Even as well, so that a long host copy needs the slow single-byte path at most once, at its end.
constexpr uint32_t kTransferBytes = 4096;           // host-byte copies to and from XMS, per move
constexpr uint32_t kMoveBytes = 16;                 // the XMS move structure
constexpr uint32_t kScratchBytes = kMoveBytes + 2;  // ... and the bounce word after it

// What the memory services keep for one program run.
struct MemoryServicesRun {
  bool detected = false;
  MemoryDetection detection;
  // The move structure and bounce word in conventional memory (a heap block, taken when
  // the first XMS copy needs it); 0 while there is none.
  uint32_t scratch_linear = 0;
  // Heap blocks this layer took, by the linear address they start at.
  std::map<uint32_t, platform::HeapBlock> blocks;
};

MemoryServicesRun& Run() {
  return platform::RunState<MemoryServicesRun>();
}

// The way to the detection results for code that needs them filled in. Run alone does not probe,
// which is why the helpers used during the probing call that instead.
MemoryServicesRun& Detected() {
  InitMemoryServices();
  return Run();
}

platform::Memory& Mem() {
  return Pc().memory();
}

// Gives the form with the smallest offset: 0x12345 becomes 1234:0005. With an offset of at most
// 15, nearly 64 KB can be reached before it would wrap. The address must lie below 1 MB, since
// higher bits are lost in the segment.
FarPtr Normalised(uint32_t linear) {
  return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0xF)};
}

// --- the heap ---------------------------------------------------------------------------

// The heap reaches from above the program image to the top of conventional memory.
uint32_t HeapBase() {
  // With 640 KB of conventional memory and a heap of 500000 bytes the base is 655360 - 500000 =
  // 155360.
  return Pc().profile().conv_kb * 1024 - Pc().Get<platform::Dos>().heap().capacity();
}

uint32_t LargestHeapBlock() {
  return rtl::MaxAvail();
}

// The heap hands out offsets from its base, while the rest of this code works with linear
// addresses, so the block is filed under its linear start for GiveBlock to find.
std::optional<uint32_t> TakeBlock(uint32_t size) {
  std::optional<platform::HeapBlock> block = rtl::TryGetMem(size);
  if (!block) return std::nullopt;
  uint32_t linear = HeapBase() + block->offset;
  Run().blocks[linear] = *block;
  return linear;
}

void GiveBlock(uint32_t linear) {
  auto& blocks = Run().blocks;
  auto it = blocks.find(linear);
  // An address that starts no recorded block is ignored, so giving back the same area twice in a
  // row does nothing the second time.
  if (it == blocks.end()) return;
  rtl::FreeMem(it->second);
  blocks.erase(it);
}

// --- copies inside the address space ----------------------------------------------------

// Overlapping areas copy as if through a buffer.
void CopyLinear(uint32_t from, uint32_t to, uint32_t count) {
  if (count == 0) return;
  platform::Memory& mem = Mem();
  auto src = mem.Ram(from, count);
  auto dst = mem.Ram(to, count);
  if (!src.empty() && !dst.empty()) {
    std::memmove(dst.data(), src.data(), count);
    return;
  }
  // At least one side is not available as plain memory. The whole source is read before anything
  // is written, so an overlap cannot spoil it.
  std::vector<uint8_t> bounce(count);
  mem.ReadBlock(from, bounce);
  mem.WriteBlock(to, bounce);
}

enum class Direction { kIntoBuffer, kOutOfBuffer };

// The caller's side of a copy: an address of the virtual PC, or host bytes.
struct Caller {
  FarPtr address;
  const uint8_t* host_in = nullptr;  // host source of a write
  uint8_t* host_out = nullptr;       // host destination of a read
  bool host() const { return host_in || host_out; }
};

// Moves count bytes between the caller's bytes from `at` on and the linear address.
void Transfer(Direction dir, uint32_t linear, const Caller& caller, uint32_t at, uint32_t count) {
  if (count == 0) return;
  if (caller.host()) {
    if (dir == Direction::kIntoBuffer) {
      Mem().WriteBlock(linear, {caller.host_in + at, count});
    } else {
      Mem().ReadBlock(linear, {caller.host_out + at, count});
    }
    return;
  }
  uint32_t mine = AdvancePointer(caller.address, static_cast<int32_t>(at)).Linear();
  if (dir == Direction::kIntoBuffer) {
    CopyLinear(mine, linear, count);
  } else {
    CopyLinear(linear, mine, count);
  }
}

// --- the drivers ------------------------------------------------------------------------

bool XmsCall(Regs& regs, uint8_t function) {
  platform::SetHi(regs.ax, function);
  // AX carries the function number in and the result out, where 1 means success. The other
  // registers stay in regs for the caller, such as the new handle in DX.
  Pc().CallFar(Detected().detection.xms_entry, regs);
  return regs.ax == 1;
}

// A conventional-memory address as the move structure takes it for handle 0.
uint32_t XmsAddress(FarPtr p) {
  // Segment and offset side by side, not a linear address: 1234:0005 becomes 0x12340005.
  return (uint32_t{p.segment} << 16) | p.offset;
}

// Returns 0 when the heap has no room, and the next call then tries again. Once taken, the block
// is kept for later moves, so only one move can be prepared at a time.
uint32_t Scratch() {
  MemoryServicesRun& run = Run();
  if (run.scratch_linear == 0) run.scratch_linear = TakeBlock(kScratchBytes).value_or(0);
  return run.scratch_linear;
}

bool XmsMove(uint32_t length, uint16_t src_handle, uint32_t src_offset, uint16_t dst_handle,
             uint32_t dst_offset) {
  uint32_t at = Scratch();
  if (at == 0) return false;
  platform::Memory& mem = Mem();
  // The driver reads the structure from DS:SI: length at 0, source handle at 4 and offset at 6,
  // destination handle at 0x0A and offset at 0x0C. A handle of 0 makes the offset beside it a
  // segment:offset address. The length must be even, which is why single bytes go through XmsByte.
  mem.Write32(at, length);
  mem.Write16(at + 4, src_handle);
  mem.Write32(at + 6, src_offset);
  mem.Write16(at + 0x0A, dst_handle);
  mem.Write32(at + 0x0C, dst_offset);
  Regs regs;
  FarPtr structure = Normalised(at);
  regs.ds = structure.segment;
  regs.si = structure.offset;
  return XmsCall(regs, 0x0B);
}

// One byte at offset t of an XMS block, through the bounce word: the pair of bytes that
// holds it and lies inside the block is read and, for a write, written back changed.
bool XmsByte(Direction dir, uint16_t handle, uint32_t t, uint32_t caller_linear) {
  // Takes the byte before t as partner, so the pair stays inside the block even when t is its last
  // byte: t = 5 uses bytes 4 and 5. At t = 0 the partner is byte 1, which exists because buffer
  // sizes are rounded up to even.
  uint32_t pair = t > 0 ? t - 1 : t;
  uint32_t scratch = Scratch();
  if (scratch == 0) return false;
  uint32_t bounce = scratch + kMoveBytes;
  uint32_t bounce_far = XmsAddress(Normalised(bounce));
  // Needed for a write too, since the partner byte goes back with the pair and must keep its
  // value.
  if (!XmsMove(2, handle, pair, 0, bounce_far)) return false;
  platform::Memory& mem = Mem();
  uint32_t in_pair = bounce + (t - pair);
  if (dir == Direction::kOutOfBuffer) {
    mem.Write8(caller_linear, mem.Read8(in_pair));
    return true;
  }
  mem.Write8(in_pair, mem.Read8(caller_linear));
  return XmsMove(2, 0, bounce_far, handle, pair);
}

// count bytes between an XMS block at position and a conventional-memory address, in
// pieces of at most 64000 bytes; only the last piece can be odd.
bool XmsCopy(Direction dir, uint16_t handle, uint32_t position, FarPtr address, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    uint32_t piece = std::min(count - done, kXmsPieceBytes);
    // A piece of 4097 bytes moves 4096 in one call and leaves the last byte to XmsByte.
    uint32_t even = piece & ~uint32_t{1};
    FarPtr mine = AdvancePointer(address, static_cast<int32_t>(done));
    if (even > 0) {
      bool ok = dir == Direction::kIntoBuffer
                    ? XmsMove(even, 0, XmsAddress(mine), handle, position + done)
                    : XmsMove(even, handle, position + done, 0, XmsAddress(mine));
      if (!ok) return false;
    }
    if (piece != even) {
      uint32_t last = AdvancePointer(mine, static_cast<int32_t>(even)).Linear();
      if (!XmsByte(dir, handle, position + done + even, last)) return false;
    }
    done += piece;
  }
  return true;
}

// The function goes in AH and the status comes back there, 0 for success, so callers test Hi(ax)
// before they use the other registers.
Regs EmsCall(uint8_t function, uint16_t bx = 0, uint16_t dx = 0, uint8_t al = 0) {
  Regs regs;
  regs.ax = Word(function, al);
  regs.bx = bx;
  regs.dx = dx;
  Pc().Int(0x67, regs);
  return regs;
}

// --- copies of a LargeBuffer -------------------------------------------------------------

bool InRange(const LargeBuffer& buffer, int64_t position, int64_t count) {
  // The 64-bit sum cannot overflow for the 32-bit positions callers pass. A count of 0 right at
  // the end of the buffer is in range.
  return position >= 0 && count >= 0 && position + count <= buffer.size;
}

// Moves count bytes (already range-checked) between the store and the caller.
bool Copy(Direction dir, LargeBuffer& buffer, const Caller& caller, uint32_t position,
          uint32_t count) {
  switch (buffer.kind) {
    case BufferKind::kXms: {
      if (!caller.host()) return XmsCopy(dir, buffer.handle, position, caller.address, count);
      // Host bytes go through a transfer block in conventional memory.
      std::optional<uint32_t> transfer = TakeBlock(std::min(count, kTransferBytes));
      if (!transfer) return false;
      bool ok = true;
      for (uint32_t done = 0; ok && done < count;) {
        uint32_t piece = std::min(count - done, kTransferBytes);
        // The transfer block is filled before the move into the store, and emptied after the move
        // out of it and only if that worked.
        if (dir == Direction::kIntoBuffer) Transfer(dir, *transfer, caller, done, piece);
        ok = XmsCopy(dir, buffer.handle, position + done, Normalised(*transfer), piece);
        if (ok && dir == Direction::kOutOfBuffer) Transfer(dir, *transfer, caller, done, piece);
        done += piece;
      }
      // Reached after a failed move as well, so the block is not lost to the heap.
      GiveBlock(*transfer);
      return ok;
    }
    case BufferKind::kEms: {
      // Each logical page the range touches, in turn, through physical page 0.
      for (uint32_t done = 0; done < count;) {
        uint32_t at = position + done;
        // With pages of 16384 bytes, position 20000 is byte 3616 of page 1, so the first piece
        // ends after at most 12768 bytes and the next one starts on a page boundary.
        uint32_t in_page = at % kLargeBufferPageBytes;
        uint32_t piece = std::min(count - done, kLargeBufferPageBytes - in_page);
        auto page = static_cast<uint16_t>(at / kLargeBufferPageBytes);
        // Function 44h maps the logical page in BX to physical page 0, and 41h then tells the
        // segment of the page frame. Page 0 keeps the last mapping after the copy, so callers must
        // not count on what they had mapped there.
        if (Hi(EmsCall(0x44, page, buffer.handle, 0).ax) != 0) return false;
        Regs frame = EmsCall(0x41);
        if (Hi(frame.ax) != 0) return false;
        Transfer(dir, FarPtr{frame.bx, 0}.Linear() + in_page, caller, done, piece);
        done += piece;
      }
      return true;
    }
    default:
      Transfer(dir, AdvancePointer(buffer.heap_block, static_cast<int32_t>(position)).Linear(),
               caller, 0, count);
      return true;
  }
}

void Access(Direction dir, LargeBuffer& buffer, const Caller& caller, int64_t position,
            int64_t count) {
  // A range that does not fit copies nothing at all, whereas a store that fails in the middle may
  // already have moved earlier pieces.
  if (!InRange(buffer, position, count)) {
    buffer.failed = true;
    return;
  }
  if (!Copy(dir, buffer, caller, static_cast<uint32_t>(position), static_cast<uint32_t>(count))) {
    buffer.failed = true;
  }
}

}  // namespace

// --- detection and figures ------------------------------------------------------------

void InitMemoryServices() {
  MemoryServicesRun& run = Run();
  if (run.detected) return;
  // Set before the probing, so a helper that asks for the detection meanwhile returns at once
  // instead of starting it again.
  run.detected = true;
  MemoryDetection& d = run.detection;

  Regs probe;
  probe.ax = 0x4300;
  Pc().Int(0x2F, probe);
  // The multiplex interrupt answers 80h in AL when an XMS driver is installed; function 4310h then
  // gives its entry point in ES:BX.
  if (Lo(probe.ax) == 0x80) {
    d.xms_present = true;
    Regs entry;
    entry.ax = 0x4310;
    Pc().Int(0x2F, entry);
    d.xms_entry = {entry.es, entry.bx};
    Regs version;
    platform::SetHi(version.ax, 0x00);
    // Called directly and not through XmsCall, because AX returns the version here and not a
    // success flag.
    Pc().CallFar(d.xms_entry, version);
    d.xms_version = version.ax;
    d.xms_revision = version.bx;
    d.xms_hma = Lo(version.dx);
    // The move structure's block is taken now, at the bottom of the heap, where it splits
    // no later area.
    Scratch();
  }

  // Interrupt 67h is called only once the driver's name has been found behind its vector. An
  // answer of 0 in AH means the entry point is in ES:DI.
  if (EmsPresent()) {
    Regs check;
    check.ax = 0x3F00;
    check.cx = 0x5145;
    check.dx = 0x4D4D;
    Pc().Int(0x67, check);
    if (Hi(check.ax) == 0) {
      d.qemm_present = true;
      d.qemm_entry = {check.es, check.di};
    }
  }
}

const MemoryDetection& MemoryServicesState() {
  return Detected().detection;
}

bool EmsPresent() {
  constexpr std::string_view kName = "EMMXXXX0";
  Regs regs;
  regs.ax = 0x3567;  // get vector 67h
  Pc().Int(0x21, regs);
  // A device driver carries its name at offset 0Ah of its segment, so only the segment of the
  // interrupt vector is used. The memory is looked at on each call and nothing is remembered.
  uint32_t at = FarPtr{regs.es, 0x0A}.Linear();
  for (size_t i = 0; i < kName.size(); ++i) {
    if (Mem().Read8(at + static_cast<uint32_t>(i)) != static_cast<uint8_t>(kName[i])) return false;
  }
  return true;
}

bool XmsPresent() {
  return MemoryServicesState().xms_present;
}
bool QemmPresent() {
  return MemoryServicesState().qemm_present;
}

EmsFigures ExpandedMemory() {
  if (!EmsPresent()) return {};
  Regs pages = EmsCall(0x42);
  if (Hi(pages.ax) != 0) return {};
  // Function 42h counts all pages in DX and the free ones in BX; 256 pages of 16 KB are 4 MB.
  return {uint32_t{pages.dx} * kLargeBufferPageBytes, uint32_t{pages.bx} * kLargeBufferPageBytes};
}

uint32_t ExtendedMemoryFree() {
  if (!XmsPresent()) return 0;
  Regs regs;
  // The return value means nothing here, since function 08h puts the largest free block in AX. DX
  // holds the total free memory in KB.
  XmsCall(regs, 0x08);
  return uint32_t{regs.dx} * 1024;
}

bool QemmVersion(uint8_t& major, uint8_t& minor) {
  // On false, major and minor are left as the caller had them.
  if (!QemmPresent()) return false;
  Regs regs;
  regs.ax = 0x0300;
  Pc().CallFar(MemoryServicesState().qemm_entry, regs);
  major = Hi(regs.bx);
  minor = Lo(regs.bx);
  return true;
}

bool ReleaseEmsHandle(uint16_t handle) {
  if (!EmsPresent()) return false;
  return Hi(EmsCall(0x45, 0, handle).ax) == 0;
}

// --- LargeBuffer ------------------------------------------------------------------------

LargeBuffer NewLargeBuffer(int32_t size, BufferKind kind) {
  LargeBuffer buffer;
  if (kind == BufferKind::kAutomatic) {
    // The choice goes by which driver is present and not by how much room it has, so a full store
    // makes the buffer fail instead of moving on to the next kind.
    kind = XmsPresent() ? BufferKind::kXms : EmsPresent() ? BufferKind::kEms : BufferKind::kHeap;
  }
  buffer.kind = kind;
  int64_t bytes = size;
  // An odd size is raised by one, 1001 to 1002, so each byte of the block has a partner for
  // XmsByte. The sum is kept in 64 bits because the largest 32-bit size is odd and would overflow;
  // it is refused below.
  if (kind == BufferKind::kXms && bytes % 2 != 0) ++bytes;
  int64_t pages = (bytes + kLargeBufferPageBytes - 1) / kLargeBufferPageBytes;
  if (size < 0 || bytes > std::numeric_limits<int32_t>::max() || pages > 0xFFFF) {
    buffer.failed = true;
    return buffer;
  }
  buffer.size = static_cast<int32_t>(bytes);
  buffer.pages = static_cast<uint16_t>(pages);

  // Saves a pointless request but promises nothing: for XMS the figure is the total free memory,
  // which may lie in several pieces, so each allocation below checks its own result.
  if (LargeBufferRoom(buffer) < static_cast<uint32_t>(buffer.size)) {
    buffer.failed = true;
    return buffer;
  }
  switch (kind) {
    case BufferKind::kXms: {
      Regs regs;
      // Whole pages are asked for: 20000 bytes take 2 pages, which is 32 KB. The driver takes the
      // size in 16 bits, so a larger number fails before the call is made.
      uint32_t kb = uint32_t{buffer.pages} * (kLargeBufferPageBytes / 1024);
      regs.dx = static_cast<uint16_t>(kb);
      if (kb > 0xFFFF || !XmsCall(regs, 0x09)) {
        buffer.failed = true;
      } else {
        buffer.handle = regs.dx;
      }
      break;
    }
    case BufferKind::kEms: {
      if (buffer.pages == 0) break;  // nothing to hold; the manager refuses zero pages
      Regs regs = EmsCall(0x43, buffer.pages);
      if (Hi(regs.ax) != 0) {
        buffer.failed = true;
      } else {
        buffer.handle = regs.dx;
      }
      break;
    }
    default:
      if (!HugeGetMem(buffer.heap_block, buffer.size)) buffer.failed = true;
  }
  return buffer;
}

void DisposeLargeBuffer(LargeBuffer& buffer) {
  switch (buffer.kind) {
    case BufferKind::kXms:
      if (buffer.handle != 0) {
        Regs regs;
        regs.dx = buffer.handle;
        XmsCall(regs, 0x0A);
      }
      break;
    case BufferKind::kEms:
      if (buffer.handle != 0) EmsCall(0x45, 0, buffer.handle);
      break;
    default:
      if (!buffer.heap_block.IsNull()) HugeFreeMem(buffer.heap_block, buffer.size);
  }
  // With handle and pointer cleared, a second call finds nothing to free. The size and the failed
  // flag stay as they were.
  buffer.handle = 0;
  buffer.heap_block = {};
}

// Returns 0 when the position is out of range or the store fails; only the failed flag tells that
// from a stored 0.
uint8_t LargeBufferByte(LargeBuffer& buffer, int32_t position) {
  uint8_t byte = 0;
  Access(Direction::kOutOfBuffer, buffer, Caller{.host_out = &byte}, position, 1);
  return byte;
}

void WriteLargeBuffer(LargeBuffer& buffer, FarPtr source, int32_t position, int32_t count) {
  Access(Direction::kIntoBuffer, buffer, Caller{.address = source}, position, count);
}

void ReadLargeBuffer(LargeBuffer& buffer, FarPtr destination, int32_t position, int32_t count) {
  Access(Direction::kOutOfBuffer, buffer, Caller{.address = destination}, position, count);
}

void WriteLargeBuffer(LargeBuffer& buffer, std::span<const uint8_t> source, int32_t position) {
  Access(Direction::kIntoBuffer, buffer, Caller{.host_in = source.data()}, position,
         static_cast<int64_t>(source.size()));
}

void ReadLargeBuffer(LargeBuffer& buffer, std::span<uint8_t> destination, int32_t position) {
  Access(Direction::kOutOfBuffer, buffer, Caller{.host_out = destination.data()}, position,
         static_cast<int64_t>(destination.size()));
}

void LoadLargeBuffer(LargeBuffer& buffer, rtl::File& file, int32_t position, int32_t count) {
  std::vector<uint8_t> bytes;
  while (count > 0) {
    // 150000 bytes are loaded as 65000, 65000 and 20000. Each piece takes its own heap block and
    // gives it back before the next, so the heap needs room for one piece only.
    uint32_t piece = std::min(static_cast<uint32_t>(count), kLoadPieceBytes);
    std::optional<uint32_t> block = TakeBlock(piece);
    if (!block) {
      buffer.failed = true;
      return;
    }
    bytes.resize(piece);
    uint32_t got = std::min(file.BlockRead(bytes), piece);
    Mem().WriteBlock(*block, std::span(bytes).first(got));
    WriteLargeBuffer(buffer, Normalised(*block), position, static_cast<int32_t>(piece));
    GiveBlock(*block);
    position += static_cast<int32_t>(piece);
    count -= static_cast<int32_t>(piece);
  }
}

uint32_t LargeBufferRoom(const LargeBuffer& buffer) {
  switch (buffer.kind) {
    case BufferKind::kXms:
      return ExtendedMemoryFree();
    case BufferKind::kEms:
      return ExpandedMemory().free_bytes;
    default:
      return LargestHeapBlock();
  }
}

// --- heap areas and addresses -----------------------------------------------------------

FarPtr AdvancePointer(FarPtr p, int32_t count) {
  // The unsigned sum also works for a negative count: one byte back from linear 0x10000 gives
  // 0FFF:000F. The mask wraps at 1 MB, so one byte past 0xFFFFF is address 0.
  uint32_t linear = (p.Linear() + static_cast<uint32_t>(count)) & 0xFFFFF;
  return Normalised(linear);
}

// Builds one continuous area from several heap blocks, all of full piece size except perhaps the
// last. A size of 0 succeeds with a null pointer, so success has to be read from the return value
// and not from p.
bool HugeGetMem(FarPtr& p, int32_t size) {
  p = {};
  if (size < 0) return false;
  std::vector<uint32_t> pieces;
  for (int32_t left = size; left > 0;) {
    auto piece = static_cast<uint32_t>(std::min<int32_t>(left, kHugePieceBytes));
    std::optional<uint32_t> at = TakeBlock(piece);
    // Each piece must start where the one before ended, or the area is not one area.
    bool joined = at && (pieces.empty() || *at == pieces.back() + kHugePieceBytes);
    // Recorded before the test for a gap, so that a block in the wrong place is given back along
    // with the others.
    if (at) pieces.push_back(*at);
    if (!joined) {
      for (uint32_t linear : pieces) GiveBlock(linear);
      return false;
    }
    left -= static_cast<int32_t>(piece);
  }
  if (!pieces.empty()) p = Normalised(pieces.front());
  return true;
}

// Finds the pieces again by stepping through the area, so size must be the one given to
// HugeGetMem: a smaller one can leave pieces allocated.
void HugeFreeMem(FarPtr& p, int32_t size) {
  uint32_t linear = p.Linear();
  for (int32_t left = size; left > 0; left -= static_cast<int32_t>(kHugePieceBytes)) {
    GiveBlock(linear);
    linear += kHugePieceBytes;
  }
  p = {};
}

void HugeFill(FarPtr p, int32_t count, uint8_t value) {
  if (count <= 0) return;
  // The remainder goes first and full pieces follow: for two pieces and 100 bytes the steps are
  // 100, one piece, one piece. An exact multiple starts with a full piece, as a step of 0 would
  // never end the loop.
  int32_t piece = count % static_cast<int32_t>(kHugePieceBytes);
  if (piece == 0) piece = static_cast<int32_t>(kHugePieceBytes);
  for (int32_t done = 0; done < count;) {
    Mem().Fill(p.Linear(), value, static_cast<size_t>(piece));
    p = AdvancePointer(p, piece);
    done += piece;
    piece = static_cast<int32_t>(kHugePieceBytes);
  }
}

// Pieces are copied from low to high addresses and an overlap is handled within each piece, so an
// area longer than one piece may overlap only with the destination below the source.
void HugeMove(FarPtr source, FarPtr destination, int32_t count) {
  if (count <= 0) return;
  int32_t piece = count % static_cast<int32_t>(kHugePieceBytes);
  if (piece == 0) piece = static_cast<int32_t>(kHugePieceBytes);
  for (int32_t done = 0; done < count;) {
    CopyLinear(source.Linear(), destination.Linear(), static_cast<uint32_t>(piece));
    source = AdvancePointer(source, piece);
    destination = AdvancePointer(destination, piece);
    done += piece;
    piece = static_cast<int32_t>(kHugePieceBytes);
  }
}

FarPtr SafeGetMem(uint16_t size) {
  // Two bytes in front of the area hold its size. The sum needs 32 bits, since 65535 + 2 does not
  // fit in 16.
  uint32_t bytes = uint32_t{size} + 2;
  if (LargestHeapBlock() < bytes) return {};
  std::optional<uint32_t> at = TakeBlock(bytes);
  if (!at) return {};
  Mem().Write16(*at, size);
  return Normalised(*at + 2);
}

void SafeFreeMem(FarPtr& p) {
  if (p.IsNull()) return;
  // Steps back over the size word to the start under which the block is recorded, so p must be
  // exactly what SafeGetMem returned.
  GiveBlock(p.Linear() - 2);
  p = {};
}

// count is in words: 3 fills 6 bytes. The linear address keeps the fill from wrapping at the end
// of a segment.
void FillWord(FarPtr address, uint16_t count, uint16_t value) {
  uint32_t at = address.Linear();
  for (uint32_t i = 0; i < count; ++i) Mem().Write16(at + 2 * i, value);
}

}  // namespace common
