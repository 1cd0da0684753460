// The run time's system unit: I/O checking and the I/O result, the command line and the
// environment, exit procedures, and the heap figures with the heap error.
#include "rtl/system.h"

#include <gtest/gtest.h>

#include "rtl/system_files.h"
#include "rtl/tests/system_test_fixture.h"

namespace rtl {
namespace {

TEST_F(SystemTest, AMissingFileStopsTheProgramInOrder) {
  std::vector<int> exits;
  bool went_on = false;
  platform::RunOutcome out = Run([&] {
    AddExitProc([&] { exits.push_back(1); });
    AddExitProc([&] { exits.push_back(2); });
    // The file is absent from the test's directory while the directory itself exists, so Reset()
    // fails with 2 and not 3. I/O checking has not been turned off here, so the failure ends the
    // run inside Reset().
    TextFile messages("C:\\SNXMESG.OVL");
    messages.Reset();
    went_on = true;
  });
  EXPECT_EQ(out.exit_code, 2);
  EXPECT_FALSE(went_on);
  // Exit procedures run even after a run-time error, last added first.
  EXPECT_EQ(exits, (std::vector<int>{2, 1}));
  // The message gives the name as the program wrote it, then the host path it was mapped to.
  EXPECT_EQ(errors(), "Runtime error 2: file not found: C:\\SNXMESG.OVL (" +
                          (dir_ / "SNXMESG.OVL").string() + ")\n");
}

TEST_F(SystemTest, WithCheckingOffTheResultWaitsAndBlocksLaterOperations) {
  platform::RunOutcome out = Run([&] {
    SetIoChecking(false);
    TextFile missing("C:\\NOWHERE\\SNXMESG.OVL");
    missing.Reset();
    TextFile next("C:\\NEW.TXT");
    next.Rewrite();  // does nothing while the result waits
    EXPECT_FALSE(next.is_open());
    EXPECT_EQ(IoResult(), 3);
    EXPECT_EQ(IoResult(), 0);  // reading it cleared it
    next.Rewrite();
    EXPECT_TRUE(next.is_open());
    next.Close();

    // A result left waiting stops the next checked operation.
    missing.Reset();
    SetIoChecking(true);
    // NEW.TXT exists by now, so this Reset() has no error of its own: exit code 3 is the one
    // missing.Reset() left.
    next.Reset();
    ADD_FAILURE() << "not stopped";
  });
  EXPECT_EQ(out.exit_code, 3);
  EXPECT_TRUE(dir_.Exists("NEW.TXT"));
}

TEST_F(SystemTest, ResultNumbersOfFailedOperations) {
  dir_.WriteFile("RO.CFG", "x");
  dos().SetAttributes("RO.CFG", platform::kAttrReadOnly);
  platform::testing::TempDir disk;
  // The mapping is made before the run, and disk is declared at test scope so that its directory
  // outlives every case.
  dos().MapDrive('A', disk.path(), {.read_only = true});
  struct Case {
    const char* what;
    std::function<void()> operation;
    uint16_t result;
  } cases[] = {
      {"missing file", [] { File("GONE.DAT").Reset(); }, 2},
      {"missing directory", [] { File("GONE\\X.DAT").Reset(); }, 3},
      {"read-only file", [] { TextFile("RO.CFG").Rewrite(); }, 5},
      {"write-protected disk", [] { TextFile("A:\\SONAXS.CFG").Rewrite(); }, 150},
      {"close of a closed file", [] { File("RO.CFG").Close(); }, 103},
      {"read of an output file",
       [] {
         TextFile t("OUT.TXT");
         t.Rewrite();
         std::string s;
         t.ReadLine(s);
       },
       104},
      {"write of an input file",
       [] {
         TextFile t("RO.CFG");
         t.Reset();
         t.WriteLine("x");
       },
       105},
      {"erase of a missing file", [] { Erase("GONE.DAT"); }, 2},
      {"directory that exists", [] { MkDir("C:\\"); }, 5},
      {"removal of the current directory", [] { RmDir("C:\\"); }, 16},
      {"rename across drives", [] { RenameFile("RO.CFG", "A:\\RO.CFG"); }, 17},
      {"change to a missing drive", [] { ChDir("Q:\\"); }, 15},
  };
  Run([&] {
    SetIoChecking(false);
    for (const Case& c : cases) {
      // Steps that prepare a case must succeed. If Rewrite() in the output-file case failed with
      // 5, the waiting result would block ReadLine() and 5 would be reported in place of 104.
      c.operation();
      // Reading the result also clears it, so the next case starts from 0.
      EXPECT_EQ(IoResult(), c.result) << c.what;
    }
  });
  EXPECT_EQ(errors(), "");
}

TEST_F(SystemTest, CommandLineAndEnvironment) {
  dir_.MakeDir("Sonaxis");
  dos().SetEnv("TMP", "C:\\TEMP");
  Run(
      [&] {
        // The program's own name is not counted: three entries give 2.
        EXPECT_EQ(ParamCount(), 2);
        // The directory part comes back in the case it was created with, and the drive letter in
        // capitals.
        EXPECT_EQ(ParamStr(0), "C:\\Sonaxis\\SNX300.OVL");
        EXPECT_EQ(ParamStr(1), "14");
        EXPECT_EQ(ParamStr(3), "");
        EXPECT_EQ(GetEnv("tmp"), "C:\\TEMP");
        EXPECT_EQ(GetEnv("NO_SUCH_VARIABLE_HERE"), "");
      },
      {"c:\\sonaxis\\SNX300.OVL", "14", "file.gif"});
}

TEST_F(SystemTest, HeapFiguresAndTheHeapError) {
  platform::RunOutcome out = Run([&] {
    uint32_t start = MemAvail();
    EXPECT_EQ(start, dos().heap().capacity());
    EXPECT_EQ(MaxAvail(), start);
    uint32_t mark = MarkHeap();
    {
      HeapCharge page = ChargeMem(64015);  // the picture kit's page
      // The charge is rounded up, 64015 to 64016, and is given back when page leaves its scope.
      EXPECT_EQ(MemAvail(), start - 64016);
    }
    EXPECT_EQ(MemAvail(), start);
    platform::HeapBlock a = GetMem(1000);
    ReleaseHeap(mark);
    EXPECT_EQ(MemAvail(), start);
    FreeMem(a);  // already released: nothing happens
    EXPECT_FALSE(a.valid());

    // The blocks returned are dropped but stay allocated; if dropping one freed it, this loop
    // would never end.
    while (TryGetMem(65520)) {
    }
    EXPECT_LT(MaxAvail(), 65520u);
    EXPECT_FALSE(TryChargeMem(65520));
    // The Try forms report a full heap to the caller, whereas GetMem() ends the program with error
    // 203.
    GetMem(65520);
    ADD_FAILURE() << "not stopped";
  });
  EXPECT_EQ(out.exit_code, 203);
  EXPECT_EQ(errors(), "Runtime error 203: heap overflow\n");
}

TEST_F(SystemTest, RunErrorNumbersOfDosErrors) {
  EXPECT_EQ(RunErrorOfDos(2), 2);
  // Both this and the next number are the DOS error plus 131 (19 + 131 = 150, 31 + 131 = 162),
  // while 2 above stays as it is.
  EXPECT_EQ(RunErrorOfDos(19), 150);  // write-protected
  EXPECT_EQ(RunErrorOfDos(31), 162);
  EXPECT_EQ(RunErrorText(101), "disk write error");
}

}  // namespace
}  // namespace rtl
