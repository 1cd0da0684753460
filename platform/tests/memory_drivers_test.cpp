// The expanded-memory manager (int 67h) and the extended-memory driver (int 2Fh and its
// entry point), driven through the calls a DOS program makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/ems.h"
#include "platform/dos/xms.h"
#include "platform/machine/machine.h"

namespace platform {
namespace {

// Drives the expanded- and extended-memory drivers as a DOS program would: registers are loaded,
// the interrupt or far entry is called, and the registers that come back are compared. The
// expanded-memory fixture runs a machine with 2048 KB of that memory and no extended memory. The
// extended-memory fixture has 1024 KB the other way round and fetches the driver's entry point in
// its constructor, which its helpers then call. Handles from one call feed later ones, so expected
// counts depend on what earlier lines of the same test took.
MachineProfile Profile(uint32_t ems_kb, uint32_t xms_kb) {
  MachineProfile p;
  p.ems_kb = ems_kb;
  p.xms_kb = xms_kb;
  return p;
}

// Reads 0Ah bytes into the vector's segment and ignores the vector's offset, because a DOS device
// driver header keeps its name there and programs detect the manager that way.
std::string NameAtVector67(const Machine& m) {
  std::string name;
  uint32_t at = FarPtr{m.GetVector(0x67).segment, 0x0A}.Linear();
  for (uint32_t i = 0; i < 8; ++i) name += static_cast<char>(m.memory().Read8(at + i));
  return name;
}

// --- expanded memory ----------------------------------------------------------------------

class EmsTest : public ::testing::Test {
 protected:
  // AL comes last because it matters mainly to function 44h, where AL is the physical page, BX the
  // logical page and DX the handle.
  Regs Ems(uint8_t ah, uint16_t bx = 0, uint16_t dx = 0, uint8_t al = 0) {
    Regs r;
    r.ax = Word(ah, al);
    r.bx = bx;
    r.dx = dx;
    m.Int(0x67, r);
    return r;
  }
  // Uses EXPECT because the fatal ASSERT macros need a function that returns void; a failed
  // allocation is reported and DX is still returned.
  uint16_t Allocate(uint16_t pages) {
    Regs r = Ems(0x43, pages);
    EXPECT_EQ(Hi(r.ax), 0);
    return r.dx;
  }
  Machine m{Profile(2048, 0), ClockMode::kVirtual};
};

TEST_F(EmsTest, DriverNameAndStatusAnswers) {
  EXPECT_EQ(NameAtVector67(m), "EMMXXXX0");
  EXPECT_NE(m.GetVector(0x67), kIretStub);
  EXPECT_EQ(Hi(Ems(0x40).ax), 0);
  Regs frame = Ems(0x41);
  EXPECT_EQ(Hi(frame.ax), 0);
  EXPECT_EQ(frame.bx, kEmsFrameSegment);
  Regs pages = Ems(0x42);
  EXPECT_EQ(pages.bx, 128);  // 2048 KB in 16 KB pages, none allocated yet
  // BX is the free count and DX the total, so the two agree only while nothing is allocated.
  EXPECT_EQ(pages.dx, 128);
  Regs version = Ems(0x46);
  // AH 0 is success and AL 40h is version 4.0, one digit in each half of the byte.
  EXPECT_EQ(version.ax, 0x0040);
}

TEST_F(EmsTest, FrameShowsTheMappedLogicalPages) {
  uint16_t a = Allocate(3);
  uint16_t b = Allocate(1);
  EXPECT_NE(a, b);
  EXPECT_EQ(Ems(0x42).bx, 124);

  uint32_t frame = FarPtr{kEmsFrameSegment, 0}.Linear();
  // Logical page 2 of a in physical page 1, b's page in physical page 3.
  ASSERT_EQ(Hi(Ems(0x44, 2, a, 1).ax), 0);
  ASSERT_EQ(Hi(Ems(0x44, 0, b, 3).ax), 0);
  // Physical page 1 starts 4000h into the frame and page 3 at C000h; 16383 is the last byte of a
  // 16 KB page.
  m.memory().Write8(frame + 0x4000 + 5, 0xA2);
  m.memory().Write8(frame + 0xC000 + 16383, 0xB0);
  // The same logical page in two physical pages is one page.
  ASSERT_EQ(Hi(Ems(0x44, 2, a, 0).ax), 0);
  EXPECT_EQ(m.memory().Read8(frame + 5), 0xA2);
  // Mapping another page over it and back keeps the contents in the logical page.
  ASSERT_EQ(Hi(Ems(0x44, 0, a, 1).ax), 0);
  // Page 0 of a has not been written, so it must read zero and not show what page 2 left in the
  // frame.
  EXPECT_EQ(m.memory().Read8(frame + 0x4000 + 5), 0x00);
  ASSERT_EQ(Hi(Ems(0x44, 2, a, 1).ax), 0);
  EXPECT_EQ(m.memory().Read8(frame + 0x4000 + 5), 0xA2);
  EXPECT_EQ(m.memory().Read8(frame + 0xC000 + 16383), 0xB0);

  // Releasing a handle takes its pages out of the frame and gives them back.
  ASSERT_EQ(Hi(Ems(0x45, 0, a).ax), 0);
  // A frame page with nothing mapped reads FFh, which differs from the 00h of a fresh page.
  EXPECT_EQ(m.memory().Read8(frame + 0x4000 + 5), 0xFF);
  EXPECT_EQ(m.memory().Read8(frame + 0xC000 + 16383), 0xB0);
  // Only b's single page is still out: 128 - 1 = 127.
  EXPECT_EQ(Ems(0x42).bx, 127);
  // LIM 4.0 unmapping.
  ASSERT_EQ(Hi(Ems(0x44, 0xFFFF, b, 3).ax), 0);
  EXPECT_EQ(m.memory().Read8(frame + 0xC000 + 16383), 0xFF);
}

TEST_F(EmsTest, ErrorCodes) {
  uint16_t h = Allocate(2);
  struct Case {
    const char* what;
    uint8_t ah, al;
    uint16_t bx, dx;
    uint8_t expected;
  };
  // h owns 2 of the 128 pages, so 126 are free. A request for 129 exceeds the total and gives 87h,
  // while 127 exceeds only the free count and gives 88h. Logical page 2 is the first one past h's
  // pages 0 and 1.
  const Case cases[] = {
      {"map with a handle never given", 0x44, 0, 0, 40, 0x83},
      {"release of a handle never given", 0x45, 0, 0, 40, 0x83},
      {"undefined function", 0x50, 0, 0, 0, 0x84},
      {"vendor check without that manager", 0x3F, 0, 0, 0x4D4D, 0x84},
      {"more pages than exist", 0x43, 0, 129, 0, 0x87},
      {"more pages than are free", 0x43, 0, 127, 0, 0x88},
      {"zero pages", 0x43, 0, 0, 0, 0x89},
      {"logical page past the handle's end", 0x44, 0, 2, h, 0x8A},
      {"physical page 4", 0x44, 4, 0, h, 0x8B},
  };
  for (const Case& c : cases) {
    Regs r = Ems(c.ah, c.bx, c.dx, c.al);
    EXPECT_EQ(Hi(r.ax), c.expected) << c.what;
  }
  // Handles run out before pages do: 64 handles, the system handle among them.
  int given = 1;
  while (Hi(Ems(0x43, 1).ax) == 0) ++given;
  EXPECT_EQ(Hi(Ems(0x43, 1).ax), 0x85);
  // The count starts at 1 for h, and 62 one-page requests follow. They use 2 + 62 = 64 of 128
  // pages, so the refusal comes from the handle table and not from a lack of memory.
  EXPECT_EQ(given, 63);
  // A released handle is gone.
  ASSERT_EQ(Hi(Ems(0x45, 0, h).ax), 0);
  EXPECT_EQ(Hi(Ems(0x45, 0, h).ax), 0x83);
}

TEST(Ems, VendorCheckAnswersWithItsVersionWhenTheProfileHasIt) {
  MachineProfile p = Profile(2048, 0);
  p.qemm = true;
  p.qemm_major = 7;
  p.qemm_minor = 3;
  Machine m(p, ClockMode::kVirtual);
  Regs r;
  r.ax = 0x3F00;
  r.cx = 0x5145;
  r.dx = 0x4D4D;
  m.Int(0x67, r);
  ASSERT_EQ(Hi(r.ax), 0);
  Regs v;
  v.ax = 0x0300;
  // The check returns a far entry point in ES:DI. Calling it with AH = 3 gives the major version
  // in BH and the minor in BL, so 7 and 3 read as 0703h.
  m.CallFar({r.es, r.di}, v);
  EXPECT_EQ(v.bx, 0x0703);
}

TEST(Ems, AbsentWithoutExpandedMemory) {
  Machine m(Profile(0, 0), ClockMode::kVirtual);
  // Without the driver the vector stays on the plain return stub, so the call below comes back
  // with AX unchanged.
  EXPECT_EQ(m.GetVector(0x67), kIretStub);
  EXPECT_NE(NameAtVector67(m), "EMMXXXX0");
  EXPECT_EQ(m.Find<platform::Ems>(), nullptr);
  Regs r;
  r.ax = 0x4000;
  m.Int(0x67, r);
  EXPECT_EQ(r.ax, 0x4000);  // nobody answered
}

// --- extended memory ----------------------------------------------------------------------

class XmsTest : public ::testing::Test {
 protected:
  // Function 4310h returns the driver's entry in ES:BX. The machine is a member and is built
  // before this body runs.
  XmsTest() {
    Regs r;
    r.ax = 0x4310;
    m.Int(0x2F, r);
    entry = {r.es, r.bx};
  }
  Regs Xms(uint8_t ah, uint16_t dx = 0) {
    Regs r;
    r.ax = Word(ah, 0);
    r.dx = dx;
    // BX starts as 5555h so that an error code expected in BL must really have been written by the
    // driver.
    r.bx = 0x5555;
    m.CallFar(entry, r);
    return r;
  }
  // A move structure at 1000:0000, moved.
  Regs Move(uint32_t length, uint16_t src_handle, uint32_t src_offset, uint16_t dst_handle,
            uint32_t dst_offset) {
    // Linear 10000h is the 1000:0000 passed in DS:SI below. The fields are packed without padding:
    // length at 0, source handle at 4, its offset at 6, destination handle at 0Ah, its offset at
    // 0Ch.
    uint32_t at = 0x10000;
    m.memory().Write32(at, length);
    m.memory().Write16(at + 4, src_handle);
    m.memory().Write32(at + 6, src_offset);
    m.memory().Write16(at + 0x0A, dst_handle);
    m.memory().Write32(at + 0x0C, dst_offset);
    Regs r;
    r.ax = 0x0B00;
    r.ds = 0x1000;
    r.si = 0;
    m.CallFar(entry, r);
    return r;
  }
  // With handle 0 the offset field holds a real-mode pointer, segment in the high word: 2000:0000
  // becomes 20000000h.
  static uint32_t Far(uint16_t seg, uint16_t off) { return (uint32_t{seg} << 16) | off; }

  Machine m{Profile(0, 1024), ClockMode::kVirtual};
  FarPtr entry;
};

TEST_F(XmsTest, DetectionVersionAndFreeMemory) {
  Regs r;
  r.ax = 0x4300;
  m.Int(0x2F, r);
  EXPECT_EQ(r.ax, 0x4380);
  EXPECT_FALSE(entry.IsNull());
  Regs v = Xms(0x00);
  EXPECT_EQ(v.ax, 0x0300);
  EXPECT_EQ(v.dx, 1);
  Regs f = Xms(0x08);
  // AX is the largest free block and DX the total free, both in KB.
  EXPECT_EQ(f.ax, 1024);
  EXPECT_EQ(f.dx, 1024);

  Regs a = Xms(0x09, 112);
  EXPECT_EQ(a.ax, 1);
  EXPECT_EQ(Xms(0x08).dx, 1024 - 112);
  EXPECT_EQ(Xms(0x0A, a.dx).ax, 1);
  EXPECT_EQ(Xms(0x08).dx, 1024);
}

TEST_F(XmsTest, MovesBetweenConventionalAndExtendedMemory) {
  uint16_t h = Xms(0x09, 4).dx;
  // The product wraps to a byte, and since 7 is odd the pattern repeats only after 256 bytes.
  for (uint32_t i = 0; i < 300; ++i) m.memory().Write8(0x20000 + i, static_cast<uint8_t>(i * 7));
  // Conventional 2000:0000 to extended offset 1000, back to 3000:0010.
  ASSERT_EQ(Move(300, 0, Far(0x2000, 0), h, 1000).ax, 1);
  ASSERT_EQ(Move(300, h, 1000, 0, Far(0x3000, 0x10)).ax, 1);
  for (uint32_t i = 0; i < 300; ++i) {
    ASSERT_EQ(m.memory().Read8(0x30010 + i), static_cast<uint8_t>(i * 7)) << i;
  }
  // Extended to extended, overlapping forward: as if through a buffer.
  ASSERT_EQ(Move(300, h, 1000, h, 1002).ax, 1);
  ASSERT_EQ(Move(2, h, 1002, 0, Far(0x3000, 0)).ax, 1);
  EXPECT_EQ(m.memory().Read8(0x30000), 0);
  EXPECT_EQ(m.memory().Read8(0x30001), 7);
  // A move that ends exactly at the handle's end is fine.
  EXPECT_EQ(Move(4, 0, Far(0x2000, 0), h, 4096 - 4).ax, 1);
}

TEST_F(XmsTest, ErrorCodes) {
  uint16_t h = Xms(0x09, 1).dx;
  struct Case {
    const char* what;
    Regs result;
    uint8_t expected;
  };
  // The calls run in list order while the table is being built, before the loop checks anything. h
  // is 1 KB, so offset 1026 is past its end, and 4 bytes at 1022 would reach 1026.
  const Case cases[] = {
      {"function 01h is not implemented", Xms(0x01), 0x80},
      {"more than is free", Xms(0x09, 1024), 0xA0},
      {"free of a handle never given", Xms(0x0A, 0x77), 0xA2},
      {"odd length", Move(3, 0, Far(0x2000, 0), h, 0), 0xA7},
      {"bad source handle", Move(2, 0x77, 0, 0, Far(0x2000, 0)), 0xA3},
      {"source offset past the end", Move(2, h, 1026, 0, Far(0x2000, 0)), 0xA4},
      {"bad destination handle", Move(2, 0, Far(0x2000, 0), 0x77, 0), 0xA5},
      {"destination offset past the end", Move(2, 0, Far(0x2000, 0), h, 1026), 0xA6},
      {"block running past the end", Move(4, 0, Far(0x2000, 0), h, 1022), 0xA7},
      {"conventional block past the address space", Move(32, 0, Far(0xFFFF, 0xFFFF), h, 0), 0xA4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.ax, 0) << c.what;
    EXPECT_EQ(Lo(c.result.bx), c.expected) << c.what;
  }
  // Handles run out: 32 in all.
  int given = 1;
  while (Xms(0x09, 0).ax == 1) ++given;
  // Requests for 0 KB succeed and still use up a handle, so h and 31 of them reach the limit
  // without memory running out.
  EXPECT_EQ(given, 32);
  EXPECT_EQ(Lo(Xms(0x09, 0).bx), 0xA1);
}

TEST(Xms, ChainsOtherMultiplexCallsAndIsAbsentWithoutExtendedMemory) {
  Machine m(Profile(0, 0), ClockMode::kVirtual);
  Regs r;
  r.ax = 0x4300;
  m.Int(0x2F, r);
  EXPECT_EQ(r.ax, 0x4300);  // nobody answered

  std::vector<uint16_t> seen;
  // This handler must be in the vector before the driver is added, so that the driver has it to
  // pass calls on to. Function 1600h reaches it; 4300h is answered by the driver and stays out of
  // the list.
  m.SetVector(0x2F, m.InstallHandler([&](Regs& regs) { seen.push_back(regs.ax); }));
  m.Add(std::make_unique<platform::Xms>(m, 64));
  Regs other;
  other.ax = 0x1600;
  m.Int(0x2F, other);
  Regs mine;
  mine.ax = 0x4300;
  m.Int(0x2F, mine);
  EXPECT_EQ(mine.ax, 0x4380);
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x1600}));
}

}  // namespace
}  // namespace platform
