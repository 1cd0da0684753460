// Path and text-file services, on a virtual PC whose drive C: is a fresh host directory.
#include "common/path_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "rtl/system_files.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// Each test gets its own machine and its own host directory. Host files are written with
// WriteHost, the DOS-side calls run inside Run, and errors_ and the host files are checked after
// Run has returned.
class PathUtils : public ::testing::Test {
 protected:
  PathUtils() : machine_(Profile(), platform::ClockMode::kVirtual) {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's directories.
    root_ = fs::temp_directory_path() /
            ("snx_path_utils_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left behind under the same name would otherwise bring its old files into this
    // test, since create_directories accepts one that exists.
    fs::remove_all(root_);
    fs::create_directories(root_ / "SUB");
    fs::create_directories(root_ / "D_ROOT" / "DEEP");
    dos().MapDrive('C', root_);
    // Drive D: lies inside C:'s tree, so the host file D_ROOT/DEEP/TOOL.EXE is D:\DEEP\TOOL.EXE
    // for the program.
    dos().MapDrive('D', root_ / "D_ROOT");
  }
  ~PathUtils() override { fs::remove_all(root_); }

  // Static because the constructor calls it before any member exists.
  // MachineQueriesFollowTheMachine expects these values back, so change both together.
  static platform::MachineProfile Profile() {
    platform::MachineProfile p;
    p.floppies = 2;
    p.cpu = platform::CpuType::k286;
    p.dos_major = 5;
    p.dos_minor = 0;
    return p;
  }

  platform::Dos& dos() { return machine_.Get<platform::Dos>(); }

  // The temporary stream closes at the end of the statement, so the bytes are on the host before
  // the program opens the file. Binary mode keeps CR LF as given.
  void WriteHost(const fs::path& relative, const std::string& bytes) {
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, so a match with non-empty contents also proves that
  // the file exists.
  std::string ReadHost(const fs::path& relative) {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs body as a program; returns its exit code.
  int Run(const std::function<void()>& body) {
    platform::ProgramRun run(machine_, {"C:\\TEST.EXE"});
    run.CaptureErrors(true);
    // A body that runs to its end gives 0 here; a program stopped inside the body reports its own
    // exit code instead.
    const platform::RunOutcome outcome = platform::RunProgram(run, [&] {
      body();
      return 0;
    });
    // The run object ends with this function, so its error text is copied out for the test to
    // check.
    errors_ = run.errors();
    return outcome.exit_code;
  }

  platform::Machine machine_;
  fs::path root_;
  std::string errors_;
};

TEST(PathSplit, DirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  // The directory ends at the last backslash, slash or colon, and only a dot after that point
  // starts an extension: in C:\DIR.X\NAME the dot belongs to the directory, so the extension is
  // empty.
  const Case cases[] = {
      {"FILE.TXT", "", "FILE", ".TXT"},
      {"C:\\FILE.TXT", "C:\\", "FILE", ".TXT"},
      {"C:\\SONAXIS\\PICS\\CAT.GIF", "C:\\SONAXIS\\PICS\\", "CAT", ".GIF"},
      {"C:NAME", "C:", "NAME", ""},
      {"C:\\DIR.X\\NAME", "C:\\DIR.X\\", "NAME", ""},
      {"picture.jpeg", "", "picture", ".jpe"},  // the extension keeps 4 characters
      {"pictures/cat.gif", "pictures/", "cat", ".gif"},
      {"C:\\DIR\\", "C:\\DIR\\", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileDirOf(c.path), c.dir) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(FileExtOf(c.path), c.ext) << c.path;
    EXPECT_EQ(FileNameExtOf(c.path), std::string(c.name) + c.ext) << c.path;
  }
  // Paths keep 79 characters.
  const std::string long_path = "C:\\" + std::string(100, 'A');
  // Of the 79 characters kept, "C:\" takes 3, which leaves 76 for the name.
  EXPECT_EQ(FileNameOf(long_path).size(), 76u);
}

TEST(PathSplit, BackslashAndDriveTests) {
  EXPECT_EQ(AddBackslash("C:\\"), "C:\\");
  // An empty path stays empty, because a lone backslash would name the root directory.
  EXPECT_EQ(AddBackslash(""), "");
  EXPECT_EQ(AddBackslash("C:\\SONAXIS"), "C:\\SONAXIS\\");
  EXPECT_EQ(AddBackslash("C:"), "C:\\");
  EXPECT_EQ(DriveNumber("a:\\"), 1);
  EXPECT_EQ(DriveNumber("C"), 3);
  // Drives count from A = 1 in either letter case, which leaves 0 for a path without a drive.
  EXPECT_EQ(DriveNumber(""), 0);
  EXPECT_TRUE(IsDriveEntry("C:"));
  EXPECT_FALSE(IsDriveEntry("C"));
  EXPECT_FALSE(IsDriveEntry("..:"));
  EXPECT_TRUE(IsDirAttr(0x10));
  // 0x2F sets the five bits around 0x10 but not 0x10 itself, so only the directory bit may decide.
  EXPECT_FALSE(IsDirAttr(0x2F));
}

TEST_F(PathUtils, GoToLinePositionsOnTheLine) {
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n";
  WriteHost("LINES.TXT", text);
  Run([&] {
    rtl::TextFile f("C:\\LINES.TXT");
    std::string line;
    struct Case {
      int32_t n;
      const char* first;
    };
    const Case cases[] = {{0, "line 1"}, {1, "line 1"},     {-5, "line 1"},
                          {2, "line 2"}, {200, "line 200"}, {201, ""}};
    for (const Case& c : cases) {
      GoToLine(f, c.n);
      f.ReadLine(line);
      EXPECT_EQ(line, c.first) << c.n;
    }
    // Seven reads in a row check that positioning leaves the file ready for sequential reading,
    // with no line skipped or repeated.
    GoToLine(f, 155);
    for (int i = 155; i <= 161; ++i) {
      f.ReadLine(line);
      EXPECT_EQ(line, "line " + std::to_string(i));
    }
    // Far past the end: positioned at once, and the reads give empty lines without error.
    GoToLine(f, INT32_MAX);
    f.ReadLine(line);
    EXPECT_EQ(line, "");
  });
  EXPECT_EQ(errors_, "");
}

TEST_F(PathUtils, GoToLineOnAVanishedFileStopsTheProgram) {
  WriteHost("GONE.TXT", "a\r\n");
  const int code = Run([&] {
    rtl::TextFile f("C:\\GONE.TXT");
    // This call succeeds while the file exists, so the stop at the second call comes from the
    // removal.
    GoToLine(f, 1);
    fs::remove(root_ / "GONE.TXT");
    GoToLine(f, 1);
    ADD_FAILURE() << "GoToLine came back";
  });
  // 2 is the DOS error code for a file that is not found.
  EXPECT_EQ(code, 2);
  EXPECT_NE(errors_.find("GONE.TXT"), std::string::npos) << errors_;
}

TEST_F(PathUtils, FilesAndTheirFacts) {
  WriteHost("SUB/DATA.BIN", std::string(1234, 'x'));
  WriteHost("SUB/OTHER.BIN", "");
  Run([&] {
    EXPECT_TRUE(FileExists("C:\\SUB\\DATA.BIN"));
    EXPECT_TRUE(FileExists("c:\\sub\\data.bin"));
    EXPECT_TRUE(FileExists("C:\\SUB\\*.BIN"));
    EXPECT_FALSE(FileExists("C:\\SUB\\*.TXT"));
    EXPECT_FALSE(FileExists("C:\\SUB"));  // a directory is no file
    EXPECT_FALSE(FileExists(""));
    EXPECT_EQ(FileSizeOf("C:\\SUB\\DATA.BIN"), 1234u);
    // A missing file gives 0, just as an empty one would, so the size alone does not show that a
    // file exists.
    EXPECT_EQ(FileSizeOf("C:\\SUB\\NONE.BIN"), 0u);

    uint16_t handle = 0;
    ASSERT_EQ(dos().Open("C:\\SUB\\DATA.BIN", platform::AccessMode::kReadWrite, handle),
              platform::DosError::kNone);
    // DOS stores seconds in steps of two, so the test uses an even number that survives packing.
    dos().SetFileTime(handle, platform::PackDateTime({1994, 3, 7, 9, 5, 42}));
    dos().Close(handle);
    EXPECT_EQ(FileTimeText("C:\\SUB\\DATA.BIN"), "09:05:42");
    // The text is day/month/year: 7 March 1994 gives 07/03/1994.
    EXPECT_EQ(FileDateText("C:\\SUB\\DATA.BIN"), "07/03/1994");
    EXPECT_EQ(FileTimeText("C:\\SUB\\NONE.BIN"), "");
    EXPECT_EQ(FileDateText("C:\\SUB\\NONE.BIN"), "");

    EXPECT_TRUE(IsDirectory("C:\\SUB"));
    EXPECT_FALSE(IsDirectory("C:\\SUB\\DATA.BIN"));
    EXPECT_FALSE(IsDirectory("C:\\MISSING"));
    // The file lists test their entries by bare name in the current directory.
    EXPECT_FALSE(IsPlainFile("SUB"));
    // DATA.BIN is found by its bare name only once SUB is the current directory.
    ChangeDir("C:\\SUB");
    EXPECT_TRUE(IsPlainFile("DATA.BIN"));
    EXPECT_FALSE(IsPlainFile(".."));
    EXPECT_FALSE(IsPlainFile("D:"));
  });
}

TEST_F(PathUtils, CurrentDirectoryAndDrives) {
  Run([&] {
    ChangeDir("C:\\SUB\\");  // the trailing backslash goes first
    EXPECT_EQ(CurrentDir(), "C:\\SUB");
    ChangeDir("D:\\DEEP");  // sets D:'s directory and makes D: current
    EXPECT_EQ(CurrentDir(), "D:\\DEEP");
    ChangeDir("C:");  // the drive alone: back to C: and its current directory
    EXPECT_EQ(CurrentDir(), "C:\\SUB");
    // With its trailing backslash removed this is the drive alone, so D: comes back in DEEP and
    // not in its root.
    ChangeDir("D:\\");
    EXPECT_EQ(CurrentDir(), "D:\\DEEP");
    // Only the directory part is ignored. The current drive was D:, and the switch to C: still
    // happens, with C:'s own directory SUB unchanged.
    ChangeDir("C:\\NO\\SUCH");  // ignored
    EXPECT_EQ(CurrentDir(), "C:\\SUB");
  });
}

TEST_F(PathUtils, DiskFreeNeedsADriveLetter) {
  Run([&] {
    dos().SetFreeSpaceLimit('C', 300000);
    // The real free space depends on the host, so the test checks bounds and no exact figure.
    EXPECT_GT(DiskFreeOf("C:\\"), 0);
    EXPECT_LE(DiskFreeOf("c:\\"), 300000);
    EXPECT_EQ(DiskFreeOf("\\SONAXIS"), 0);  // no drive letter
    EXPECT_EQ(DiskFreeOf("Q:\\"), 0);       // not mapped
    EXPECT_EQ(DiskFreeOf(""), 0);
  });
}

TEST_F(PathUtils, MachineQueriesFollowTheMachine) {
  Run([&] {
    EXPECT_EQ(DosVersionText(), "5.0");
    EXPECT_EQ(FloppyCount(), 2);
    EXPECT_EQ(CpuClass(), 2);
    EXPECT_EQ(MemoryTop(), 640u * 1024);
    // A real-mode segment counts units of 16 bytes, hence the factor.
    EXPECT_EQ(ProgramBase(), uint32_t{platform::Dos::kPspSegment} * 16);
    EXPECT_EQ(MemoryAbove(), MemoryTop() - ProgramBase());
  });
}

TEST_F(PathUtils, CopyFilesIntoADirectoryUnderTheirOwnNames) {
  WriteHost("SUB/ONE.DAT", "first");
  WriteHost("SUB/TWO.DAT", std::string(12000, 'b'));  // more than two blocks
  WriteHost("SUB/SKIP.TXT", "no");
  fs::create_directories(root_ / "DEST");
  Run([&] {
    // Starting at -1 shows that CopyFiles sets the result itself, on success too.
    int result = -1;
    CopyFiles("C:\\SUB\\*.DAT", "C:\\DEST\\", result, 0);
    EXPECT_EQ(result, 0);
    // A pattern that matches nothing reports 2, the DOS code for file not found.
    CopyFiles("C:\\SUB\\*.XYZ", "C:\\DEST\\", result, 0);
    EXPECT_EQ(result, 2);
    // The last argument 1 removes the source after copying; with 0 above, ONE.DAT stayed and can
    // be used again here. A target without a trailing backslash is taken as the new file name.
    CopyFiles("C:\\SUB\\ONE.DAT", "C:\\DEST\\RENAMED.DAT", result, 1);
    EXPECT_EQ(result, 0);
  });
  EXPECT_EQ(ReadHost("DEST/ONE.DAT"), "first");
  EXPECT_EQ(ReadHost("DEST/TWO.DAT"), std::string(12000, 'b'));
  EXPECT_FALSE(fs::exists(root_ / "DEST/SKIP.TXT"));
  EXPECT_EQ(ReadHost("DEST/RENAMED.DAT"), "first");
  EXPECT_FALSE(fs::exists(root_ / "SUB/ONE.DAT"));  // moved
}

TEST_F(PathUtils, SearchPathLooksInTheCurrentDirectoryThenInPath) {
  WriteHost("D_ROOT/DEEP/TOOL.EXE", "x");
  WriteHost("HERE.EXE", "x");
  Run([&] {
    // The empty entry between the two semicolons must not end the search: SUB has no TOOL.EXE, so
    // the match comes from the entry after it.
    dos().SetEnv("PATH", "C:\\SUB;;D:\\DEEP");
    EXPECT_EQ(SearchPath("TOOL.EXE"), "D:\\DEEP\\TOOL.EXE");
    // HERE.EXE lies in C:'s root, which PATH does not list, so only the look in the current
    // directory can find it.
    EXPECT_EQ(SearchPath("HERE.EXE"), "C:\\HERE.EXE");
    EXPECT_EQ(SearchPath("NONE.EXE"), "");
    EXPECT_EQ(SearchPath(""), "");
  });
}

}  // namespace
}  // namespace common
