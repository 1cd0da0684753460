// Function 4B00h and 4Dh: a child program run on the parent's machine, and what of the
// parent survives it.
#include <gtest/gtest.h>

#include "platform/dos/program_files.h"
#include "platform/machine/run.h"
#include "platform/tests/dos_test_fixture.h"

namespace platform {
namespace {

// Runs one program from inside another on the fixture's machine and checks what comes back to the
// caller. A test registers a C++ function as CHILD.EXE, runs its own body as the parent through
// AsParent, and there starts the child with Exec or int 21h 4B00h; the exit code is then collected
// by 4Dh or TakeChildExitCode. A file without a registered function is not enough: OTHER.COM gives
// kInvalidFormat. Parent and child bodies pass their findings through test locals captured by
// reference.
class DosExecTest : public DosTest {
 protected:
  DosExecTest() {
    dir_.WriteFile("CHILD.EXE", "MZ");
    dir_.WriteFile("OTHER.COM", "MZ");
    dir_.WriteFile("DATA.TXT", "abcdef");
  }
  // Children capture locals of a test body by reference, so the registration must not be left for
  // a later test to run.
  ~DosExecTest() override { UnregisterProgramFile("CHILD.EXE"); }

  // Runs body as the parent program.
  RunOutcome AsParent(const std::function<int()>& body) {
    ProgramRun run(machine_, {"C:\\PARENT.EXE"});
    run.CaptureErrors(true);
    RunOutcome outcome = RunProgram(run, body);
    // Copied out because run dies with this call; the next AsParent replaces the text.
    parent_errors_ = run.errors();
    return outcome;
  }
  std::string parent_errors_;
};

TEST_F(DosExecTest, ResultsTable) {
  struct Case {
    const char* what;
    std::string name;
    uint32_t image_bytes;
    std::function<int()> child;
    DosError error;
    uint16_t exit_word;  // 4Dh: AH type, AL code
  };
  const Case cases[] = {
      {"returns its code", "CHILD.EXE", Dos::kDefaultImageBytes, [] { return 7; }, DosError::kNone,
       0x0007},
      {"ends through 4Ch", "c:\\child.exe", Dos::kDefaultImageBytes,
       [] {
         Regs r;
         r.ax = 0x4C2A;
         Pc().Int(0x21, r);
         // Coming here would give the exit word 0001h; the expected 002Ah shows that 4Ch ended the
         // child.
         return 1;
       },
       DosError::kNone, 0x002A},
      {"only the low byte", "CHILD.EXE", Dos::kDefaultImageBytes, [] { return 0x1FF; },
       DosError::kNone, 0x00FF},
      {"missing file", "NONE.EXE", Dos::kDefaultImageBytes, [] { return 0; },
       DosError::kFileNotFound, 0},
      {"missing directory", "C:\\NODIR\\CHILD.EXE", Dos::kDefaultImageBytes, [] { return 0; },
       DosError::kPathNotFound, 0},
      {"file with no program", "OTHER.COM", Dos::kDefaultImageBytes, [] { return 0; },
       DosError::kInvalidFormat, 0},
      {"image larger than free memory", "CHILD.EXE", 600 * 1024, [] { return 0; },
       DosError::kInsufficientMemory, 0},
  };
  for (const Case& c : cases) {
    RegisterProgramFile("CHILD.EXE", c.child, c.image_bytes);
    DosError error = DosError::kNone;
    // No row expects FFFFh, so a parent body that never got as far as 4Dh fails the check below.
    uint16_t exit_word = 0xFFFF;
    AsParent([&] {
      error = dos_.Exec(c.name, "");
      Regs r;
      // Asked after a failed Exec too, where 0 is expected: the 00FFh of the third row must not
      // turn up again in the rows after it.
      r.ax = 0x4D00;
      Pc().Int(0x21, r);
      exit_word = r.ax;
      return 0;
    });
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(exit_word, c.exit_word) << c.what;
  }
}

TEST_F(DosExecTest, ParentMemoryHandlesAndEnvironmentSurvive) {
  uint16_t parent_handle = 0;
  std::string child_view;
  uint16_t child_psp = 0, child_env_seg = 0;
  uint32_t child_heap = 0;
  RegisterProgramFile("CHILD.EXE", [&] {
    const ProgramRun& run = CurrentRun();
    child_view = run.args()[0] + "|" + run.args()[1] + "|" + run.args()[2];
    Regs r;
    r.ax = 0x6200;
    Pc().Int(0x21, r);
    child_psp = r.bx;
    // A segment counts units of 16 bytes, so the prefix starts at BX * 16; its word at 2Ch holds
    // the segment of the environment.
    child_env_seg = Pc().memory().Read16(uint32_t{child_psp} * 16 + 0x2C);
    child_heap = dos_.heap().capacity();
    // The child undoes neither this block nor the variable set next; the parent checks that both
    // are gone.
    dos_.heap().Allocate(30000);
    dos_.SetEnv("FROMCHILD", "1");
    // The inherited handle reads where the parent left it; closing it is the child's own.
    child_view += "|" + ReadAll(parent_handle);
    dos_.Close(parent_handle);
    OpenOk("OTHER.COM");  // left open: closed when the child ends
    return 3;
  });
  dos_.SetEnv("SXMODDIR", "C:\\MODS");
  AsParent([&] {
    auto block = dos_.heap().Allocate(1000);
    // Taken after the 1000-byte block, so an equal figure after Exec means the child's 30000 bytes
    // no longer count and the block still does.
    const uint32_t free_before = dos_.heap().FreeTotal();
    parent_handle = OpenOk("DATA.TXT");
    uint32_t pos = 0;
    // The child inherits the position with the handle: from offset 2 of "abcdef" it reads "cdef".
    dos_.Seek(parent_handle, 2, SeekOrigin::kStart, pos);
    EXPECT_EQ(dos_.Exec("CHILD.EXE", " one  two"), DosError::kNone);
    EXPECT_EQ(dos_.TakeChildExitCode(), 3);
    EXPECT_EQ(child_view, "C:\\CHILD.EXE|one|two|cdef");
    EXPECT_GT(child_psp, Dos::kPspSegment);
    EXPECT_LT(child_env_seg, child_psp);
    EXPECT_LT(child_heap, dos_.heap().capacity());
    // The parent's memory, prefix, environment and handle are as they were.
    EXPECT_EQ(dos_.heap().FreeTotal(), free_before);
    EXPECT_TRUE(dos_.heap().Free(*block));
    EXPECT_EQ(dos_.PspSegment(), Dos::kPspSegment);
    EXPECT_FALSE(dos_.GetEnv("FROMCHILD"));
    EXPECT_EQ(dos_.GetEnv("SXMODDIR"), "C:\\MODS");
    uint32_t size = 0;
    EXPECT_EQ(dos_.FileSize(parent_handle, size), DosError::kNone);
    EXPECT_EQ(dos_.Close(parent_handle), DosError::kNone);
    // Every handle is free again: the child's file was closed.
    for (int i = Dos::kFirstFileHandle; i < Dos::kMaxHandles; ++i) OpenOk("DATA.TXT");
    return 0;
  });
}

TEST_F(DosExecTest, ThroughInt21WithTheParentsRoomAsLimit) {
  std::string seen;
  RegisterProgramFile("CHILD.EXE", [&] {
    seen = CurrentRun().args().size() > 1 ? CurrentRun().args()[1] : "";
    seen += "," + dos_.GetEnv("ONLY").value_or("-") + "," + dos_.GetEnv("PATH").value_or("-");
    return 9;
  });
  AsParent([&] {
    Memory& m = machine_.memory();
    auto put = [&](uint32_t at, std::string_view s) {
      for (size_t i = 0; i < s.size(); ++i) m.Write8(at + static_cast<uint32_t>(i), s[i]);
    };
    // The lengths are given because a view made from the bare literal would stop at the first NUL.
    put(0x30000, std::string_view("CHILD.EXE\0", 10));
    // A count byte, the text, a carriage return: 4 covers " abc" with its space but not the
    // return.
    put(0x30100, std::string_view("\x04 abc\r", 6));
    put(0x30200, std::string_view("ONLY=yes\0\0", 10));
    // Segment 3020h * 16 = 30200h, where ONLY=yes lies. This word and the next two form the
    // parameter block that ES:BX = 3000:0080 points at.
    m.Write16(0x30080, 0x3020);  // the environment block
    m.Write16(0x30082, 0x0100);  // the tail at 3000:0100
    m.Write16(0x30084, 0x3000);
    Regs r;
    r.ax = 0x4B00;
    r.ds = 0x3000;
    r.dx = 0;
    r.es = 0x3000;
    r.bx = 0x80;
    Pc().Int(0x21, r);
    EXPECT_FALSE(r.carry);
    r = Regs{};
    r.ax = 0x4D00;
    Pc().Int(0x21, r);
    EXPECT_EQ(r.ax, 9);

    // A heap filled to its top leaves no room for the child.
    while (dos_.heap().Allocate(DosHeap::kMaxBlockBytes)) {
    }
    r = Regs{};
    r.ax = 0x4B00;
    r.ds = 0x3000;
    r.es = 0x3000;
    r.bx = 0x80;
    Pc().Int(0x21, r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, ErrorNumber(DosError::kInsufficientMemory));
    return 0;
  });
  EXPECT_EQ(seen, "abc,yes,-");
}

TEST_F(DosExecTest, HaltEndsTheChildAbortEndsTheSession) {
  // Without the stated return type the lambda would deduce void and could not stand for a child
  // that yields an int.
  RegisterProgramFile("CHILD.EXE", []() -> int { Halt(4, "child stops"); });
  bool parent_went_on = false;
  RunOutcome outcome = AsParent([&] {
    dos_.Exec("CHILD.EXE", "");
    parent_went_on = dos_.TakeChildExitCode() == 4;
    return 0;
  });
  EXPECT_TRUE(parent_went_on);
  EXPECT_FALSE(outcome.aborted);
  EXPECT_EQ(parent_errors_, "child stops\n");

  RegisterProgramFile("CHILD.EXE", []() -> int { Abort(250, "input script exhausted"); });
  // Still true from the first half; cleared so that the check below can tell whether Exec came
  // back.
  parent_went_on = false;
  outcome = AsParent([&] {
    dos_.Exec("CHILD.EXE", "");
    parent_went_on = true;
    return 0;
  });
  EXPECT_FALSE(parent_went_on);
  EXPECT_TRUE(outcome.aborted);
  EXPECT_EQ(outcome.exit_code, 250);
  EXPECT_EQ(parent_errors_, "input script exhausted\n");
}

}  // namespace
}  // namespace platform
