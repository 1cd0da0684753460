#pragma once
// Memory services: detection of the extended-memory driver, the expanded-memory manager
// and the vendor memory manager at start-up, the memory figures of the system
// information screen, LargeBuffer (a byte store of any 32-bit size in extended memory,
// expanded memory or the heap), heap areas larger than one 65520-byte block, far-pointer
// arithmetic, the non-stopping heap allocation and the word fill.
//
// Everything talks to the virtual PC as a real-mode program does: int 2Fh and far calls
// to the XMS entry, int 67h and the page frame, int 21h for the vector, and the DOS heap.
// Heap blocks are areas of conventional memory: a block's address is the heap's start
// plus the block's offset, and the bytes there belong to whoever holds the block.
//
// Copies between a LargeBuffer and the caller go through the address space of the
// virtual PC: an EMS buffer is copied through physical page 0 of the frame (so nothing
// may rely on the frame between two accesses), an XMS buffer through the driver's move
// function, with a move structure in conventional memory. The forms that take host bytes
// instead of an address stage XMS copies through a transfer block on the heap.
//
// XMS moves need even lengths. Copies here move exactly the bytes asked for: the even
// part in one move, a last odd byte through a two-byte bounce word (read, change one
// byte, write back), so the byte after the caller's area is never touched. For the same
// reason the range rule uses the count as given, also for XMS.

#include <cstdint>
#include <span>

#include "platform/machine/regs.h"
#include "rtl/system_files.h"

namespace common {

// --- detection and figures ------------------------------------------------------------

struct MemoryDetection {
  bool xms_present = false;  // int 2Fh 4300h answered 80h
  platform::FarPtr xms_entry;
  uint16_t xms_version = 0;  // XMS function 00h: AX, BX, DL, kept for reference
  uint16_t xms_revision = 0;
  uint8_t xms_hma = 0;
  bool qemm_present = false;  // the vendor check through int 67h answered
  platform::FarPtr qemm_entry;
};

// The start-up detection: XMS (entry point and version), then, when an expanded-memory
// manager is present, the vendor check. Runs once per program run; every service below
// runs it first when the program did not.
void InitMemoryServices();
const MemoryDetection& MemoryServicesState();

// The driver header that vector 67h points at carries "EMMXXXX0" at offset 10. Tested
// afresh on every call.
bool EmsPresent();
bool XmsPresent();
bool QemmPresent();

// 16384 x the total and the unallocated pages of EMS function 42h; 0 and 0 when the
// manager is absent or the function fails.
struct EmsFigures {
  uint32_t total_bytes = 0;
  uint32_t free_bytes = 0;
};
EmsFigures ExpandedMemory();
// 1024 x the total free kilobytes of XMS function 08h; 0 without a driver.
uint32_t ExtendedMemoryFree();
// The vendor manager's version (its function 03h); false when it is not installed.
bool QemmVersion(uint8_t& major, uint8_t& minor);
// EMS function 45h: gives a handle's pages back. False when the manager refuses or is
// absent.
bool ReleaseEmsHandle(uint16_t handle);

// --- LargeBuffer ------------------------------------------------------------------------

enum class BufferKind : uint8_t { kHeap = 0, kEms = 1, kXms = 2, kAutomatic = 255 };

struct LargeBuffer {
  BufferKind kind = BufferKind::kHeap;
  uint16_t handle = 0;          // the EMS or XMS handle
  platform::FarPtr heap_block;  // start of the conventional-memory area
  int32_t size = 0;             // bytes; for XMS rounded up to an even number
  uint16_t pages = 0;           // size in 16384-byte pages, rounded up
  bool failed = false;          // not created, an access out of range, or a driver error;
                                // never cleared
};

constexpr uint32_t kLargeBufferPageBytes = 16384;

// kind kAutomatic picks XMS when present, else EMS when present, else the heap. A store
// that does not fit (or a driver that refuses it) comes back with failed set and nothing
// allocated. A negative size is refused the same way.
LargeBuffer NewLargeBuffer(int32_t size, BufferKind kind);
// Gives the store back; the record is left with nothing allocated, so a second call and
// a call on a store that was never created do nothing.
void DisposeLargeBuffer(LargeBuffer& buffer);

// The byte at position; 0 (and failed set) when position is not below size.
uint8_t LargeBufferByte(LargeBuffer& buffer, int32_t position);
// count bytes between the store at position and an address of the virtual PC. An access
// with position + count > size (or a negative position or count) sets failed and copies
// nothing.
void WriteLargeBuffer(LargeBuffer& buffer, platform::FarPtr source, int32_t position,
                      int32_t count);
void ReadLargeBuffer(LargeBuffer& buffer, platform::FarPtr destination, int32_t position,
                     int32_t count);
// The same with host bytes (decoders' rows, players' sample blocks): count is the span's
// size.
void WriteLargeBuffer(LargeBuffer& buffer, std::span<const uint8_t> source, int32_t position);
void ReadLargeBuffer(LargeBuffer& buffer, std::span<uint8_t> destination, int32_t position);

// Reads count bytes of an open file into the store at position, in pieces of at most
// 65000 bytes staged in a heap block. A short read is no error: the missing bytes are
// whatever the block held. A piece whose block cannot be had sets failed and ends the
// load.
void LoadLargeBuffer(LargeBuffer& buffer, rtl::File& file, int32_t position, int32_t count);

// Free bytes of the store's kind: XMS 1024 x function 08h's total free KB, EMS 16384 x
// the free pages, the heap its largest free block.
uint32_t LargeBufferRoom(const LargeBuffer& buffer);

// --- heap areas and addresses -----------------------------------------------------------

// p advanced by count bytes in the 20-bit address space, normalised (offset 0 to 15).
platform::FarPtr AdvancePointer(platform::FarPtr p, int32_t count);

constexpr uint32_t kHugePieceBytes = 65520;

// An area of size bytes made of size div 65520 blocks of 65520 bytes and one of the rest,
// taken one after the other; p is the first. The blocks must lie end to end: when the
// heap cannot give them so (not enough room, or its free space is in pieces), nothing is
// allocated, p is null and the result is false.
bool HugeGetMem(platform::FarPtr& p, int32_t size);
// Frees the pieces of such an area in the same order; p becomes null.
void HugeFreeMem(platform::FarPtr& p, int32_t size);
// Fill and move in pieces: first size mod 65520 bytes, then 65520-byte pieces, each piece
// as one move (so overlapping areas larger than a piece are safe only towards lower
// addresses).
void HugeFill(platform::FarPtr p, int32_t count, uint8_t value);
void HugeMove(platform::FarPtr source, platform::FarPtr destination, int32_t count);

// size + 2 bytes from the heap with size in the first word, or null when the largest free
// block is smaller than that; the result is the address after the word.
platform::FarPtr SafeGetMem(uint16_t size);
// Gives back a block of SafeGetMem (the size is read from the word in front of it).
void SafeFreeMem(platform::FarPtr& p);

// count words of value from address on.
void FillWord(platform::FarPtr address, uint16_t count, uint16_t value);

}  // namespace common
