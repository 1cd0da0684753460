/*
 * Emulates an expanded memory manager behind int 67h. The constructor writes a driver header into
 * memory, hooks the interrupt and maps one FramePage object over each page of the frame. Call
 * dispatches on AH: Allocate gives a handle its own zeroed bytes, and MapPage points a frame page
 * into them, so later memory accesses in the frame reach that storage directly with nothing
 * copied. While a trace runs, each mapping adds a record, and the frame page counts the bytes read
 * and written through it there.
 */
#include "platform/dos/ems.h"

#include <algorithm>
#include <string_view>

namespace platform {

namespace {

// Handles the manager can hand out, the system handle 0 included.
constexpr size_t kHandleCount = 64;

// Where the pieces sit in the driver segment: the device header (next-driver pointer,
// attribute word, strategy and interrupt offsets, the name), then the int 67h entry and
// the vendor API entry.
constexpr uint16_t kNameOffset = 0x0A;
// The eight characters of the driver name fill 0x0A to 0x11, so the entry can start right after
// them.
constexpr uint16_t kInt67Offset = 0x12;
constexpr uint16_t kVendorEntryOffset = 0x18;
constexpr std::string_view kDriverName = "EMMXXXX0";

// The vendor check's signature in CX and DX.
constexpr uint16_t kVendorCheckCx = 0x5145;
constexpr uint16_t kVendorCheckDx = 0x4D4D;

enum : uint8_t {
  kOk = 0x00,
  kBadHandle = 0x83,
  kUndefined = 0x84,
  kNoHandle = 0x85,
  kMoreThanTotal = 0x87,
  kMoreThanFree = 0x88,
  kZeroPages = 0x89,
  kBadLogical = 0x8A,
  kBadPhysical = 0x8B,
};

void WriteDriverHeader(Memory& memory) {
  uint32_t at = FarPtr{kEmsDriverSegment, 0}.Linear();
  memory.Write32(at, 0xFFFFFFFF);  // last driver of the chain
  memory.Write16(at + 4, 0xC000);  // character device, supports IOCTL
  memory.Write16(at + 6, kInt67Offset);
  memory.Write16(at + 8, kInt67Offset);
  // Programs commonly detect the manager by looking for this name at offset 0Ah of the segment in
  // the int 67h vector.
  for (size_t i = 0; i < kDriverName.size(); ++i) {
    memory.Write8(at + kNameOffset + static_cast<uint32_t>(i),
                  static_cast<uint8_t>(kDriverName[i]));
  }
}

}  // namespace

uint8_t Ems::FramePage::Read8(uint32_t linear) {
  if (trace_index >= 0) ++owner->trace_[trace_index].bytes_read;
  // An unmapped frame page reads as 0xFF and drops writes.
  return data ? data[linear - base] : 0xFF;
}

void Ems::FramePage::Write8(uint32_t linear, uint8_t value) {
  if (trace_index >= 0) ++owner->trace_[trace_index].bytes_written;
  if (data) data[linear - base] = value;
}

// The range must lie within this one page, as only its start is turned into an offset.
void Ems::FramePage::ReadBlock(uint32_t linear, std::span<uint8_t> out) {
  if (trace_index >= 0) owner->trace_[trace_index].bytes_read += static_cast<uint32_t>(out.size());
  if (data) {
    std::copy_n(data + (linear - base), out.size(), out.begin());
  } else {
    std::fill(out.begin(), out.end(), 0xFF);
  }
}

void Ems::FramePage::WriteBlock(uint32_t linear, std::span<const uint8_t> in) {
  if (trace_index >= 0)
    owner->trace_[trace_index].bytes_written += static_cast<uint32_t>(in.size());
  if (data) std::copy(in.begin(), in.end(), data + (linear - base));
}

Ems::Ems(Machine& machine, uint16_t total_pages)
    : machine_(machine), total_pages_(total_pages), free_pages_(total_pages) {
  handles_.resize(kHandleCount);
  handles_[0].used = true;  // the system handle, with no pages

  WriteDriverHeader(machine_.memory());
  FarPtr entry = machine_.InstallHandlerAt({kEmsDriverSegment, kInt67Offset},
                                           [this](Regs& regs) { Call(regs); });
  machine_.SetVector(0x67, entry);

  for (int i = 0; i < kEmsPhysicalPages; ++i) {
    FramePage& page = frame_[i];
    page.owner = this;
    page.physical = i;
    page.base = FarPtr{kEmsFrameSegment, 0}.Linear() + static_cast<uint32_t>(i) * kEmsPageBytes;
    // Memory keeps the address of the frame page object, which is why the destructor maps these
    // ranges back to nullptr.
    machine_.memory().Map(page.base, page.base + kEmsPageBytes - 1, &page);
  }

  // Without this profile flag qemm_entry_ stays null, and Call then answers function 3Fh as
  // undefined.
  if (machine_.profile().qemm) {
    qemm_entry_ = machine_.InstallHandlerAt({kEmsDriverSegment, kVendorEntryOffset},
                                            [this](Regs& regs) { VendorCall(regs); });
  }
}

// The vendor manager's own API; only its version call (AH = 03h) is there.
void Ems::VendorCall(Regs& regs) {
  if (Hi(regs.ax) != 0x03) {
    SetHi(regs.ax, kUndefined);
    regs.carry = true;
    return;
  }
  SetHi(regs.ax, kOk);
  regs.bx = Word(machine_.profile().qemm_major, machine_.profile().qemm_minor);
  regs.carry = false;
}

Ems::~Ems() {
  for (FramePage& page : frame_) {
    machine_.memory().Map(page.base, page.base + kEmsPageBytes - 1, nullptr);
  }
}

Ems::Handle* Ems::Find(uint16_t handle) {
  if (handle >= handles_.size() || !handles_[handle].used) return nullptr;
  return &handles_[handle];
}

void Ems::Call(Regs& regs) {
  uint8_t status = kOk;
  switch (Hi(regs.ax)) {
    case 0x40:
      break;
    case 0x41:
      regs.bx = kEmsFrameSegment;
      break;
    case 0x42:
      regs.bx = free_pages_;
      regs.dx = total_pages_;
      break;
    case 0x43:
      // DX is passed by reference and written only on success, so a failed call leaves the
      // program's value in place.
      status = Allocate(regs.bx, regs.dx);
      break;
    case 0x44:
      status = MapPage(Lo(regs.ax), regs.bx, regs.dx);
      break;
    case 0x45:
      status = Release(regs.dx);
      break;
    case 0x46:
      // The version in BCD, 4.0. It goes in AL, which the status written to AH below does not
      // disturb.
      SetLo(regs.ax, 0x40);
      break;
    case 0x3F:
      if (qemm_entry_.IsNull() || regs.cx != kVendorCheckCx || regs.dx != kVendorCheckDx) {
        status = kUndefined;
        break;
      }
      regs.es = qemm_entry_.segment;
      regs.di = qemm_entry_.offset;
      break;
    default:
      status = kUndefined;
  }
  SetHi(regs.ax, status);
}

uint8_t Ems::Allocate(uint16_t pages, uint16_t& handle) {
  if (pages == 0) return kZeroPages;
  // Tested before the free count, since a request above the total is also above what is free. With
  // 128 pages in all and 10 free, 200 gives 87h and 50 gives 88h.
  if (pages > total_pages_) return kMoreThanTotal;
  if (pages > free_pages_) return kMoreThanFree;
  // The lowest unused handle is taken, so released numbers come back into use; the search skips
  // system handle 0.
  auto it =
      std::find_if(handles_.begin() + 1, handles_.end(), [](const Handle& h) { return !h.used; });
  if (it == handles_.end()) return kNoHandle;
  it->used = true;
  it->bytes.assign(size_t{pages} * kEmsPageBytes, 0);
  free_pages_ = static_cast<uint16_t>(free_pages_ - pages);
  handle = static_cast<uint16_t>(it - handles_.begin());
  return kOk;
}

uint8_t Ems::MapPage(uint8_t physical, uint16_t logical, uint16_t handle) {
  Handle* h = Find(handle);
  if (!h) return kBadHandle;
  if (physical >= kEmsPhysicalPages) return kBadPhysical;
  FramePage& page = frame_[physical];
  // Logical page FFFFh unmaps the frame page, so it must be caught before the range test; the
  // handle still has to be valid.
  if (logical == 0xFFFF) {
    page.data = nullptr;
    page.trace_index = -1;
    return kOk;
  }
  if (logical >= h->pages()) return kBadLogical;
  // The pointer stays good because a handle's bytes are not resized until Release, which first
  // detaches the frame pages showing them. Two frame pages may show the same logical page and then
  // share its bytes.
  page.data = h->bytes.data() + size_t{logical} * kEmsPageBytes;
  page.handle = handle;
  page.trace_index = -1;
  if (tracing_) {
    trace_.push_back({handle, logical, physical, 0, 0});
    // An index rather than a pointer, because trace_ may reallocate as it grows. Remapping moves
    // the page on to a new record, and the old one stops counting.
    page.trace_index = static_cast<int>(trace_.size() - 1);
  }
  return kOk;
}

uint8_t Ems::Release(uint16_t handle) {
  Handle* h = Find(handle);
  if (!h) return kBadHandle;
  // A frame page that still shows one of the handle's pages shows nothing afterwards.
  for (FramePage& page : frame_) {
    // Unmapping leaves page.handle as it was, so it means something only while data is set.
    if (page.data && page.handle == handle) page.data = nullptr;
  }
  // The pages are counted before the bytes that hold them are dropped.
  free_pages_ = static_cast<uint16_t>(free_pages_ + h->pages());
  h->bytes = {};
  // The system handle stays in use even after a release.
  h->used = handle == 0;
  return kOk;
}

void Ems::StartTrace() {
  tracing_ = true;
  trace_.clear();
  // Old indexes would point into the cleared list. Pages mapped before the trace began are not
  // counted until they are mapped again.
  for (FramePage& page : frame_) page.trace_index = -1;
}

std::vector<Ems::MapRecord> Ems::TakeTrace() {
  tracing_ = false;
  // Detached before the records are moved out, or the next access in the frame would index a list
  // that is gone.
  for (FramePage& page : frame_) page.trace_index = -1;
  return std::move(trace_);
}

void InstallEms(Machine& machine) {
  uint32_t pages = machine.profile().ems_kb / (kEmsPageBytes / 1024);
  // A profile with less than one page of memory gets no manager at all.
  if (pages == 0) return;
  // The page count is capped because the manager keeps it in 16 bits.
  machine.Add(
      std::make_unique<Ems>(machine, static_cast<uint16_t>(std::min<uint32_t>(pages, 0xFFFF))));
}

}  // namespace platform
