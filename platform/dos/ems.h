#pragma once
// The expanded-memory manager of the virtual PC: int 67h with the LIM functions programs
// use (40h-46h), a 64 KB page frame of four 16 KB physical pages, and the optional answer
// of one vendor's memory manager to its check call (3Fh).
//
// Programs find the manager the way a DOS program does: the segment that vector 67h points
// at starts with a character-device header whose name field (offset 0Ah) reads "EMMXXXX0".
// The header and the int 67h entry sit in upper memory at kEmsDriverSegment, out of the
// way of conventional memory and its heap.
//
// The frame really maps: each physical page is a MemoryHandler over its 16 KB of the
// frame that reads and writes the logical page mapped there (an unmapped physical page
// reads FFh and drops writes). Logical pages live in host memory per handle and are made
// when a handle is allocated.
//
// Function results (AH; 0 = success):
//   40h             -> status
//   41h             -> BX page-frame segment
//   42h             -> BX unallocated pages, DX total pages
//   43h BX pages    -> DX handle              (85h no handle, 87h > total, 88h > free,
//                                              89h zero pages)
//   44h AL phys, BX logical (FFFFh unmaps), DX handle -> mapped
//                                             (83h bad handle, 8Ah logical, 8Bh physical)
//   45h DX handle   -> released               (83h bad handle; the system handle 0 keeps
//                                              existing, as in LIM 4.0)
//   46h             -> AL version 40h (BCD 4.0)
//   3Fh CX 5145h, DX 4D4Dh -> AH 0, ES:DI entry of the memory manager's own API when the
//                             profile has one (its AH 03h: BH major, BL minor, both
//                             binary), else 84h
//   anything else   -> 84h

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace platform {

constexpr uint16_t kEmsDriverSegment = 0xD000;
constexpr uint16_t kEmsFrameSegment = 0xE000;
constexpr uint32_t kEmsPageBytes = 16384;
constexpr int kEmsPhysicalPages = 4;

class Ems : public Component {
 public:
  // Installs the driver header, int 67h and the frame for total_pages logical pages.
  Ems(Machine& machine, uint16_t total_pages);
  ~Ems() override;

  uint16_t total_pages() const { return total_pages_; }
  uint16_t free_pages() const { return free_pages_; }

  // A record of map calls and of the frame traffic each mapping saw: one entry per
  // successful function 44h, counting the bytes read and written through that physical
  // page until it is mapped again. For tests and tools that look at how a program uses
  // the frame; nothing is recorded until StartTrace.
  struct MapRecord {
    uint16_t handle = 0;
    uint16_t logical_page = 0;
    uint8_t physical_page = 0;
    uint32_t bytes_read = 0;
    uint32_t bytes_written = 0;
  };
  void StartTrace();
  std::vector<MapRecord> TakeTrace();

 private:
  class FramePage : public MemoryHandler {
   public:
    uint8_t Read8(uint32_t linear) override;
    void Write8(uint32_t linear, uint8_t value) override;
    void ReadBlock(uint32_t linear, std::span<uint8_t> out) override;
    void WriteBlock(uint32_t linear, std::span<const uint8_t> in) override;

    Ems* owner = nullptr;
    int physical = 0;
    uint32_t base = 0;
    uint8_t* data = nullptr;  // the mapped logical page, or nullptr
    uint16_t handle = 0;      // whose page data is
    int trace_index = -1;     // entry of trace_ that counts this page's traffic
  };
  struct Handle {
    bool used = false;
    std::vector<uint8_t> bytes;  // pages x 16 KB; never resized while the handle lives
    uint16_t pages() const { return static_cast<uint16_t>(bytes.size() / kEmsPageBytes); }
  };

  void Call(Regs& regs);
  void VendorCall(Regs& regs);
  uint8_t Allocate(uint16_t pages, uint16_t& handle);
  uint8_t MapPage(uint8_t physical, uint16_t logical, uint16_t handle);
  uint8_t Release(uint16_t handle);
  Handle* Find(uint16_t handle);

  Machine& machine_;
  uint16_t total_pages_;
  uint16_t free_pages_;
  std::vector<Handle> handles_;
  std::array<FramePage, kEmsPhysicalPages> frame_;
  FarPtr qemm_entry_{};
  bool tracing_ = false;
  std::vector<MapRecord> trace_;
};

// Adds the manager when the profile has expanded memory (ems_kb / 16 pages); without it
// vector 67h stays at the IRET stub and no driver name exists.
void InstallEms(Machine& machine);

}  // namespace platform
