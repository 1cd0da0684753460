// DOS services reached through int 21h, the environment, the country information and the
// conventional-memory heap ledger.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/machine/run.h"
#include "platform/tests/dos_test_fixture.h"

namespace platform {
namespace {

Regs Call(Machine& m, uint16_t ax, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.dx = dx;
  m.Int(0x21, r);
  return r;
}

TEST_F(DosTest, Int21SystemServices) {
  Regs r = Call(machine_, 0x3000);
  EXPECT_EQ(Lo(r.ax), 6);
  EXPECT_EQ(Hi(r.ax), 22);
  EXPECT_EQ(Call(machine_, 0x6200).bx, Dos::kPspSegment);

  // Vectors: set, read back, and set back as a program does on exit.
  FarPtr old = machine_.GetVector(0x1C);
  r = Regs{};
  r.ax = 0x251C;
  r.ds = 0x1234;
  r.dx = 0x5678;
  machine_.Int(0x21, r);
  r = Call(machine_, 0x351C);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx, 0x5678);
  machine_.SetVector(0x1C, old);

  // Free space: a geometry whose product stays below 2 GB; FFFFh for a missing drive.
  r = Call(machine_, 0x3600, 3);
  ASSERT_NE(r.ax, 0xFFFF);
  int64_t free_bytes = int64_t{r.ax} * r.cx * r.bx;
  EXPECT_LT(free_bytes, int64_t{1} << 31);
  EXPECT_LE(r.bx, r.dx);
  EXPECT_EQ(free_bytes, dos_.DiskFree(3));
  EXPECT_EQ(Call(machine_, 0x3600, 17).ax, 0xFFFF);

  // Country information: date order word, separators, clock flag.
  dos_.SetCountry({DateOrder::kDayMonthYear, '.', ':', true});
  r = Regs{};
  r.ax = 0x3800;
  r.ds = 0x2000;
  machine_.Int(0x21, r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(machine_.memory().Read16(0x20000), 1);
  EXPECT_EQ(machine_.memory().Read8(0x20000 + 11), '.');
  EXPECT_EQ(machine_.memory().Read8(0x20000 + 13), ':');
  EXPECT_EQ(machine_.memory().Read8(0x20000 + 17) & 1, 1);

  r = Call(machine_, 0xAB00);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 1);
}

TEST_F(DosTest, Int21TerminateEndsTheRunInOrder) {
  ProgramRun run(machine_, {"C:\\PROG.EXE"});
  bool exit_proc_ran = false;
  RunOutcome out = RunProgram(run, [&] {
    CurrentRun().AddExitProc([&] { exit_proc_ran = true; });
    Call(machine_, 0x4C07);
    return 0;
  });
  EXPECT_EQ(out.exit_code, 7);
  EXPECT_TRUE(exit_proc_ran);
}

TEST_F(DosTest, EnvironmentIgnoresLetterCase) {
  dos_.ClearEnvironment();
  dos_.SetEnv("TMP", "C:\\TEMP");
  dos_.SetEnv("BLASTER", "A220 I5 D1");
  EXPECT_EQ(dos_.GetEnv("tmp"), "C:\\TEMP");
  dos_.SetEnv("Tmp", "D:\\");
  EXPECT_EQ(dos_.environment().size(), 2u);
  EXPECT_EQ(dos_.GetEnv("TMP"), "D:\\");
  dos_.SetEnv("TMP", "");
  EXPECT_FALSE(dos_.GetEnv("TMP").has_value());
  EXPECT_EQ(dos_.environment().front().first, "BLASTER");
}

TEST(DosCountry, HostLocaleOrUsDefaults) {
  // The POSIX locale writes dates month first with slashes and a 24-hour clock.
  const char* saved = std::getenv("LC_ALL");
  std::string keep = saved ? saved : "";
  ::setenv("LC_ALL", "C", 1);
  CountryInfo c = HostCountryInfo();
  if (saved) {
    ::setenv("LC_ALL", keep.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  EXPECT_EQ(c.date_order, DateOrder::kMonthDayYear);
  EXPECT_EQ(c.date_separator, '/');
  EXPECT_EQ(c.time_separator, ':');
  EXPECT_TRUE(c.clock_24h);
}

TEST(DosHeapLedger, CapacityFollowsTheProfile) {
  MachineProfile profile;
  profile.conv_kb = 512;
  Machine m(profile, ClockMode::kVirtual);
  Dos& dos = m.Get<Dos>();
  EXPECT_EQ(dos.heap().capacity(), 512u * 1024 - Dos::kPspSegment * 16u - Dos::kDefaultImageBytes);
  dos.SetProgramImageSize(480 * 1024);
  EXPECT_EQ(dos.heap().capacity(), 0u);  // a program bigger than memory has no heap
}

TEST(DosHeapLedger, FirstFitMarkAndRelease) {
  DosHeap heap(100000);
  auto a = heap.Allocate(10000), b = heap.Allocate(20000), c = heap.Allocate(30001);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(c->size, 30008u);  // rounded up to 8 bytes
  EXPECT_EQ(heap.FreeTotal(), 100000u - 60008u);
  heap.Free(*b);
  // 20000 free in the hole, 39992 at the top: the total and the largest block differ.
  EXPECT_EQ(heap.FreeTotal(), 100000u - 40008u);
  EXPECT_EQ(heap.LargestBlock(), 39992u);
  auto d = heap.Allocate(5000);  // first fit: into the hole
  EXPECT_EQ(d->offset, b->offset);
  EXPECT_FALSE(heap.Allocate(65521));
  EXPECT_FALSE(heap.Allocate(40000));

  // Release drops what lies at or above the mark, not what went into a hole below it.
  uint32_t mark = heap.Mark();
  auto e = heap.Allocate(30000), f = heap.Allocate(9000);
  ASSERT_TRUE(e && f);
  EXPECT_EQ(e->offset, mark);
  EXPECT_LT(f->offset, mark);
  heap.Release(mark);
  EXPECT_EQ(heap.Mark(), mark);
  EXPECT_FALSE(heap.Free(*e));  // dropped by the release: freeing it is harmless
  EXPECT_TRUE(heap.Free(*f));
  EXPECT_TRUE(heap.Free(*a));
  EXPECT_FALSE(heap.Free(*a));
  auto g = heap.Allocate(8);
  EXPECT_EQ(g->offset, 0u);
  EXPECT_FALSE(heap.Free(*a));  // a's old place is g's now; a stale name frees nothing
  EXPECT_EQ(heap.block_count(), 3u);
}

}  // namespace
}  // namespace platform
