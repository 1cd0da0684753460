// Memory services on the virtual PC: detection, LargeBuffer placement and copies in each
// kind of memory, the range rule, the large heap areas and the address helpers.
#include "common/large_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/ems.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "rtl/system_files.h"

namespace common {
namespace {

using platform::FarPtr;

platform::MachineProfile Profile(uint32_t ems_kb, uint32_t xms_kb) {
  platform::MachineProfile p;
  p.ems_kb = ems_kb;
  p.xms_kb = xms_kb;
  return p;
}

// Runs body as a program on a fresh machine.
void RunOn(const platform::MachineProfile& profile, const std::function<void()>& body) {
  platform::Machine machine(profile, platform::ClockMode::kVirtual);
  platform::ProgramRun run(machine, {"C:\\TEST.EXE"});
  platform::RunProgram(run, [&] {
    body();
    return 0;
  });
}

platform::DosHeap& Heap() {
  return platform::Pc().Get<platform::Dos>().heap();
}

// A byte of the store as test data: varies with position and a seed.
uint8_t Pattern(uint32_t position, uint8_t seed) {
  return static_cast<uint8_t>(position * 31 + (position >> 8) + seed);
}

std::vector<uint8_t> Bytes(uint32_t first, uint32_t count, uint8_t seed) {
  std::vector<uint8_t> v(count);
  for (uint32_t i = 0; i < count; ++i) v[i] = Pattern(first + i, seed);
  return v;
}

struct KindCase {
  const char* name;
  uint32_t ems_kb, xms_kb;
  BufferKind kind;
};
const KindCase kKinds[] = {
    {"heap", 0, 0, BufferKind::kHeap},
    {"ems", 4096, 0, BufferKind::kEms},
    {"xms", 0, 4096, BufferKind::kXms},
};

TEST(MemoryServices, DetectionAndFigures) {
  platform::MachineProfile p = Profile(2048, 8000);
  p.qemm = true;
  p.qemm_major = 8;
  p.qemm_minor = 1;
  RunOn(p, [] {
    InitMemoryServices();
    const MemoryDetection& d = MemoryServicesState();
    EXPECT_TRUE(d.xms_present);
    EXPECT_EQ(d.xms_version, 0x0300);
    EXPECT_TRUE(EmsPresent());
    EXPECT_TRUE(d.qemm_present);
    uint8_t major = 0, minor = 0;
    ASSERT_TRUE(QemmVersion(major, minor));
    EXPECT_EQ(major, 8);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(ExpandedMemory().total_bytes, 2048u * 1024);
    EXPECT_EQ(ExpandedMemory().free_bytes, 2048u * 1024);
    EXPECT_EQ(ExtendedMemoryFree(), 8000u * 1024);

    // An EMS store shows in the figures, and its release gives the pages back.
    LargeBuffer b = NewLargeBuffer(40000, BufferKind::kEms);
    ASSERT_FALSE(b.failed);
    EXPECT_EQ(ExpandedMemory().free_bytes, (2048u - 48) * 1024);
    EXPECT_TRUE(ReleaseEmsHandle(b.handle));
    EXPECT_EQ(ExpandedMemory().free_bytes, 2048u * 1024);
    EXPECT_FALSE(ReleaseEmsHandle(b.handle));
  });
  RunOn(Profile(0, 0), [] {
    EXPECT_FALSE(XmsPresent());
    EXPECT_FALSE(EmsPresent());
    EXPECT_FALSE(QemmPresent());
    EXPECT_EQ(ExpandedMemory().total_bytes, 0u);
    EXPECT_EQ(ExtendedMemoryFree(), 0u);
    uint8_t major = 0, minor = 0;
    EXPECT_FALSE(QemmVersion(major, minor));
  });
}

TEST(LargeBuffer, AutomaticPlacementFollowsTheDrivers) {
  struct Case {
    uint32_t ems_kb, xms_kb;
    BufferKind expected;
  };
  const Case cases[] = {
      {4096, 4096, BufferKind::kXms},
      {4096, 0, BufferKind::kEms},
      {0, 0, BufferKind::kHeap},
  };
  for (const Case& c : cases) {
    RunOn(Profile(c.ems_kb, c.xms_kb), [&] {
      LargeBuffer b = NewLargeBuffer(50000, BufferKind::kAutomatic);
      EXPECT_EQ(b.kind, c.expected) << c.ems_kb << " " << c.xms_kb;
      EXPECT_FALSE(b.failed);
      DisposeLargeBuffer(b);
    });
  }
}

TEST(LargeBuffer, OddXmsSizeIsRoundedAndTakesWholePages) {
  RunOn(Profile(0, 4096), [] {
    uint32_t before = ExtendedMemoryFree();
    LargeBuffer b = NewLargeBuffer(100001, BufferKind::kAutomatic);
    EXPECT_EQ(b.kind, BufferKind::kXms);
    EXPECT_FALSE(b.failed);
    EXPECT_EQ(b.size, 100002);
    EXPECT_EQ(b.pages, 7);
    EXPECT_EQ(before - ExtendedMemoryFree(), 112u * 1024);
    DisposeLargeBuffer(b);
    EXPECT_EQ(ExtendedMemoryFree(), before);
    DisposeLargeBuffer(b);  // a second dispose gives nothing back twice
    EXPECT_EQ(ExtendedMemoryFree(), before);
  });
}

// The heap is split into 65520-byte blocks: 200000 bytes are three of them and one of
// 3440, end to end, and the store uses them as one area.
TEST(LargeBuffer, HeapStoreIsOneAreaOfFourBlocks) {
  RunOn(Profile(0, 0), [] {
    size_t blocks_before = Heap().block_count();
    uint32_t free_before = Heap().FreeTotal();
    LargeBuffer b = NewLargeBuffer(200000, BufferKind::kAutomatic);
    ASSERT_EQ(b.kind, BufferKind::kHeap);
    ASSERT_FALSE(b.failed);
    EXPECT_EQ(Heap().block_count() - blocks_before, 4u);
    EXPECT_EQ(free_before - Heap().FreeTotal(), 3u * 65520 + 3440);
    EXPECT_EQ(b.heap_block.offset, b.heap_block.Linear() % 16);  // normalised

    // Written across the block joins, the bytes sit end to end in conventional memory.
    WriteLargeBuffer(b, Bytes(0, 200000, 5), 0);
    std::vector<uint8_t> area(200000);
    platform::Pc().memory().ReadBlock(b.heap_block.Linear(), area);
    EXPECT_EQ(area, Bytes(0, 200000, 5));
    EXPECT_EQ(LargeBufferByte(b, 65520), Pattern(65520, 5));
    EXPECT_EQ(LargeBufferByte(b, 199999), Pattern(199999, 5));
    EXPECT_FALSE(b.failed);

    DisposeLargeBuffer(b);
    EXPECT_EQ(Heap().block_count(), blocks_before);
    EXPECT_EQ(Heap().FreeTotal(), free_before);
  });
}

TEST(LargeBuffer, HeapInPiecesThatWouldNotJoinIsRefused) {
  RunOn(Profile(0, 0), [] {
    // A 65520-byte hole at the bottom, the rest of the heap above a small block.
    platform::HeapBlock hole = *Heap().Allocate(65520);
    platform::HeapBlock pin = *Heap().Allocate(8);
    Heap().Free(hole);
    ASSERT_GE(Heap().LargestBlock(), 200000u);
    size_t blocks_before = Heap().block_count();
    LargeBuffer b = NewLargeBuffer(200000, BufferKind::kHeap);
    EXPECT_TRUE(b.failed);
    EXPECT_TRUE(b.heap_block.IsNull());
    EXPECT_EQ(Heap().block_count(), blocks_before);
    Heap().Free(pin);
  });
}

TEST(LargeBuffer, RefusedWhenItDoesNotFitOrTheDriverRefuses) {
  for (const KindCase& k : kKinds) {
    RunOn(Profile(k.ems_kb, k.xms_kb), [&] {
      uint32_t room = LargeBufferRoom(LargeBuffer{.kind = k.kind});
      LargeBuffer b = NewLargeBuffer(static_cast<int32_t>(room) + 1, k.kind);
      EXPECT_TRUE(b.failed) << k.name;
      EXPECT_EQ(b.handle, 0) << k.name;
      EXPECT_EQ(LargeBufferRoom(b), room) << k.name;
      EXPECT_TRUE(NewLargeBuffer(-1, k.kind).failed) << k.name;
    });
  }
  // Room enough, but no handle left: the failed allocation sets failed.
  RunOn(Profile(4096, 4096), [] {
    std::vector<LargeBuffer> taken;
    for (BufferKind kind : {BufferKind::kXms, BufferKind::kEms}) {
      LargeBuffer b;
      while (!(b = NewLargeBuffer(10, kind)).failed) taken.push_back(b);
      EXPECT_GT(LargeBufferRoom(b), 10u);
      EXPECT_EQ(b.handle, 0);
    }
    EXPECT_EQ(taken.size(), 32u + 63u);
    for (LargeBuffer& b : taken) DisposeLargeBuffer(b);
  });
}

// Reading 10 bytes at size - 5 is refused: failed, and the destination keeps its bytes.
TEST(LargeBuffer, AccessPastTheEndCopiesNothing) {
  for (const KindCase& k : kKinds) {
    RunOn(Profile(k.ems_kb, k.xms_kb), [&] {
      LargeBuffer b = NewLargeBuffer(30000, k.kind);
      ASSERT_FALSE(b.failed) << k.name;
      WriteLargeBuffer(b, Bytes(0, 30000, 1), 0);
      platform::Memory& mem = platform::Pc().memory();
      FarPtr dest{0x9000, 0};
      mem.Fill(dest.Linear(), 0xEE, 10);
      ReadLargeBuffer(b, dest, b.size - 5, 10);
      EXPECT_TRUE(b.failed) << k.name;
      std::vector<uint8_t> after(10);
      mem.ReadBlock(dest.Linear(), after);
      EXPECT_EQ(after, std::vector<uint8_t>(10, 0xEE)) << k.name;

      LargeBuffer c = NewLargeBuffer(100, k.kind);
      EXPECT_EQ(LargeBufferByte(c, 100), 0) << k.name;
      EXPECT_TRUE(c.failed) << k.name;
      LargeBuffer d = NewLargeBuffer(100, k.kind);
      ReadLargeBuffer(d, dest, 100, 0);  // nothing at the very end is in range
      EXPECT_FALSE(d.failed) << k.name;
      WriteLargeBuffer(d, std::vector<uint8_t>(2), -1);
      EXPECT_TRUE(d.failed) << k.name;
      for (LargeBuffer* x : {&b, &c, &d}) DisposeLargeBuffer(*x);
    });
  }
}

// Writes and reads of every kind move exactly the bytes asked for, odd counts and
// positions included (XMS moves only even lengths), on both sides of the copy.
TEST(LargeBuffer, CopiesMoveExactlyTheBytesAskedFor) {
  struct Range {
    int32_t position, count;
  };
  const Range ranges[] = {
      {0, 1},         {1, 1},     {29999, 1}, {29998, 1},  {7, 300},       {16383, 2},
      {16000, 13999}, {3, 29997}, {0, 30000}, {29990, 10}, {12345, 12345},
  };
  for (const KindCase& k : kKinds) {
    for (const Range& r : ranges) {
      RunOn(Profile(k.ems_kb, k.xms_kb), [&] {
        LargeBuffer b = NewLargeBuffer(30000, k.kind);
        ASSERT_FALSE(b.failed);
        WriteLargeBuffer(b, Bytes(0, 30000, 1), 0);

        // Into the store from conventional memory at an odd address.
        platform::Memory& mem = platform::Pc().memory();
        FarPtr src{0x8000, 0x0003};
        std::vector<uint8_t> fresh =
            Bytes(static_cast<uint32_t>(r.position), static_cast<uint32_t>(r.count), 99);
        mem.WriteBlock(src.Linear(), fresh);
        WriteLargeBuffer(b, src, r.position, r.count);

        std::vector<uint8_t> expected = Bytes(0, 30000, 1);
        std::copy(fresh.begin(), fresh.end(), expected.begin() + r.position);
        std::vector<uint8_t> whole(30000);
        ReadLargeBuffer(b, whole, 0);
        EXPECT_EQ(whole, expected) << k.name << " write " << r.position << "+" << r.count;

        // Out of the store to an address, between two guard bytes.
        FarPtr dest{0x9000, 0x0001};
        mem.Fill(dest.Linear() - 1, 0xEE, static_cast<size_t>(r.count) + 2);
        ReadLargeBuffer(b, dest, r.position, r.count);
        std::vector<uint8_t> got(static_cast<size_t>(r.count) + 2);
        mem.ReadBlock(dest.Linear() - 1, got);
        EXPECT_EQ(got.front(), 0xEE);
        EXPECT_EQ(got.back(), 0xEE) << k.name << " read " << r.position << "+" << r.count;
        EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), got.begin() + 1))
            << k.name << " read " << r.position << "+" << r.count;
        EXPECT_EQ(LargeBufferByte(b, r.position), fresh.front());
        EXPECT_FALSE(b.failed);
        DisposeLargeBuffer(b);
      });
    }
  }
}

// An EMS read of 20000 bytes at 16000 maps logical pages 0, 1 and 2 in turn into
// physical page 0 and copies 384, 16384 and 3232 bytes out of them.
TEST(LargeBuffer, EmsCopyWalksTheLogicalPages) {
  RunOn(Profile(4096, 0), [] {
    LargeBuffer b = NewLargeBuffer(50000, BufferKind::kEms);
    ASSERT_FALSE(b.failed);
    WriteLargeBuffer(b, Bytes(0, 50000, 3), 0);
    auto& ems = platform::Pc().Get<platform::Ems>();
    ems.StartTrace();
    FarPtr dest{0x2000, 0};
    ReadLargeBuffer(b, dest, 16000, 20000);
    std::vector<platform::Ems::MapRecord> trace = ems.TakeTrace();
    ASSERT_EQ(trace.size(), 3u);
    const uint32_t expected_bytes[] = {384, 16384, 3232};
    for (uint16_t i = 0; i < 3; ++i) {
      EXPECT_EQ(trace[i].handle, b.handle);
      EXPECT_EQ(trace[i].logical_page, i);
      EXPECT_EQ(trace[i].physical_page, 0);
      EXPECT_EQ(trace[i].bytes_read, expected_bytes[i]);
      EXPECT_EQ(trace[i].bytes_written, 0u);
    }
    std::vector<uint8_t> got(20000);
    platform::Pc().memory().ReadBlock(dest.Linear(), got);
    EXPECT_EQ(got, Bytes(16000, 20000, 3));
    DisposeLargeBuffer(b);
  });
}

TEST(LargeBuffer, LoadsAFileInPieces) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("snx_large_buffer_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> content = Bytes(0, 140000, 7);
  std::ofstream(dir / "DATA.BIN", std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
  for (const KindCase& k : kKinds) {
    RunOn(Profile(k.ems_kb, k.xms_kb), [&] {
      platform::Pc().Get<platform::Dos>().MapDrive('C', dir);
      uint32_t heap_free = Heap().FreeTotal();
      LargeBuffer b = NewLargeBuffer(140010, k.kind);
      ASSERT_FALSE(b.failed);
      uint32_t heap_after_new = Heap().FreeTotal();
      rtl::File file("C:\\DATA.BIN");
      file.Reset();
      LoadLargeBuffer(b, file, 10, 140000);
      EXPECT_FALSE(b.failed) << k.name;
      EXPECT_EQ(Heap().FreeTotal(), heap_after_new) << k.name;  // the staging block is back
      std::vector<uint8_t> got(140000);
      ReadLargeBuffer(b, got, 10);
      EXPECT_EQ(got, content) << k.name;
      DisposeLargeBuffer(b);
      EXPECT_EQ(Heap().FreeTotal() + (k.kind == BufferKind::kXms ? 24 : 0), heap_free)
          << k.name;  // what stays is the XMS move structure
    });
  }
  std::filesystem::remove_all(dir);
}

// --- heap areas and addresses -----------------------------------------------------------

TEST(MemoryServices, AdvancePointerNormalisesAndWraps) {
  struct Case {
    FarPtr p;
    int32_t count;
    FarPtr expected;
  };
  const Case cases[] = {
      {{0x1234, 0x0010}, 0, {0x1235, 0x0000}},
      {{0x1234, 0x0017}, 0x10000, {0x2235, 0x0007}},
      {{0x0000, 0xFFFF}, 1, {0x1000, 0x0000}},
      {{0xFFFF, 0x000F}, 1, {0x0000, 0x0000}},  // 20 bits: past 1 MB wraps to 0
      {{0x2000, 0x0000}, -16, {0x1FFF, 0x0000}},
  };
  for (const Case& c : cases) {
    FarPtr got = AdvancePointer(c.p, c.count);
    EXPECT_EQ(got, c.expected) << std::hex << c.p.segment << ":" << c.p.offset << "+" << c.count;
  }
}

TEST(MemoryServices, HugeFillMoveAndWordFill) {
  RunOn(Profile(0, 0), [] {
    platform::Memory& mem = platform::Pc().memory();
    FarPtr area;
    ASSERT_TRUE(HugeGetMem(area, 140000));
    HugeFill(area, 140000, 0x5A);
    EXPECT_EQ(mem.Read8(area.Linear()), 0x5A);
    EXPECT_EQ(mem.Read8(area.Linear() + 139999), 0x5A);

    // Across the piece boundary, and within one piece to an overlapping higher address.
    std::vector<uint8_t> data = Bytes(0, 70000, 4);
    mem.WriteBlock(area.Linear(), data);
    HugeMove(area, AdvancePointer(area, 70000), 70000);
    HugeMove(area, AdvancePointer(area, 1), 1000);
    std::vector<uint8_t> got(70000);
    mem.ReadBlock(area.Linear() + 70000, got);
    EXPECT_EQ(got, data);
    mem.ReadBlock(area.Linear() + 1, std::span(got).first(1000));
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1000, data.begin()));
    HugeFreeMem(area, 140000);
    EXPECT_TRUE(area.IsNull());

    FarPtr words{0x9000, 1};
    mem.Fill(words.Linear(), 0, 8);
    FillWord(words, 3, 0x0720);
    std::vector<uint8_t> cells(8);
    mem.ReadBlock(words.Linear() - 1, cells);
    EXPECT_EQ(cells, (std::vector<uint8_t>{0, 0x20, 0x07, 0x20, 0x07, 0x20, 0x07, 0}));
  });
}

TEST(MemoryServices, SafeGetMemKeepsTheSizeAndReportsShortage) {
  RunOn(Profile(0, 0), [] {
    uint32_t free_before = Heap().FreeTotal();
    FarPtr p = SafeGetMem(1000);
    ASSERT_FALSE(p.IsNull());
    EXPECT_EQ(platform::Pc().memory().Read16(p.Linear() - 2), 1000);
    EXPECT_EQ(free_before - Heap().FreeTotal(), 1008u);
    SafeFreeMem(p);
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(Heap().FreeTotal(), free_before);
    // One block holds at most 65520 bytes, word included.
    EXPECT_TRUE(SafeGetMem(65519).IsNull());
    EXPECT_FALSE(SafeGetMem(65518).IsNull());
    // A heap with less room than asked gives nothing and stops nothing.
    while (Heap().Allocate(65520)) {
    }
    EXPECT_TRUE(SafeGetMem(static_cast<uint16_t>(Heap().LargestBlock())).IsNull());
  });
}

}  // namespace
}  // namespace common
