// The installer walked by scripts from its welcome screen to its end, onto a temporary
// drive C: from the build's own diskettes in drive A:, and the edge cases of each step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "platform/dos/dos.h"
#include "platform/machine/run.h"
#include "setup/file_table.h"
#include "setup/install_archive.h"
#include "setup/setup_flow.h"
#include "setup/setup_state.h"
#include "toolkit/cell_table.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

const fs::path kDist = fs::path(SNX_TEST_RUN_DIR).parent_path() / "dist";

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One installer run: the diskettes in A: (the current drive, as started from it), the hard
// disk C:, the script; afterwards the screen, C:'s files and the exit code.
// Diskettes of the real table's names and components with small files (the first 9000
// bytes, every other 100), for the steps that need no real contents.
struct SmallDisks {
  platform::testing::TempDir disk1, disk2;
  std::vector<FileEntry> table = DecodeFileTable(BuiltInFileTable());
  SmallDisks() {
    std::map<int, std::string> members;
    for (size_t i = 0; i < table.size(); ++i) {
      table[i].size = i == 0 ? 9000 : 100;
      members[table[i].component] += std::string(table[i].size, static_cast<char>('a' + i % 26));
    }
    for (const auto& [component, bytes] : members) {
      const bool first_disk = component == 1 || component == 3 || component == 4;
      (first_disk ? disk1 : disk2).WriteFile(MemberName(component), bytes);
    }
    disk2.WriteFile("DISK2.DSK", "disk 2\r\n");
  }
};
const SmallDisks& Small() {
  static const SmallDisks disks;
  return disks;
}

class Install {
 public:
  explicit Install(std::string keys, bool small = false) : small_(small), c_(run_.AddDrive('C')) {
    platform::Dos& dos = run_.machine().Get<platform::Dos>();
    if (small) {
      dos.MapDiskSet('A', {Small().disk1.path(), Small().disk2.path()});
    } else {
      dos.MapDiskSet('A', {kDist / "DISK1", kDist / "DISK2"});
    }
    dos.SetCurrentDrive(0);
    dos.SetEnv("PATH", "");
    dos.SetEnv("TMP", "");
    dos.SetEnv("SXMODDIR", "");
    EXPECT_TRUE(run_.SetKeys(keys + " wait:10")) << run_.setup_error();
  }
  platform::Dos& dos() { return run_.machine().Get<platform::Dos>(); }
  const platform::testing::TempDir& c() const { return c_.dir; }
  int Run() {
    return run_.Run(
        [this] {
          if (small_) setup::Setup().file_table = Small().table;
          return SetupMain();
        },
        {"A:\\SETUP"});
  }
  std::string Screen() {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += run_.Chars(row) + "\n";
    return all;
  }
  harness::TestRun& run() { return run_; }

 private:
  bool small_;
  harness::TestRun run_;
  harness::TempDrive& c_;
};

// Welcome, the default directory C:\SONAXS.
const std::string kToComponents = "Enter Enter";
// All seven components marked, then F10.
const std::string kAllComponents = "Space Space Space Space Space Space Space F10";
// The copy loop looks for Esc between two chunks, and each look lets up to 10 ms pass:
// keys meant for after the copying wait long enough not to be taken by it.
std::string AfterCopying() {
  uintmax_t bytes = 0;
  for (const char* disk : {"DISK1", "DISK2"}) {
    for (const auto& entry : fs::directory_iterator(kDist / disk)) bytes += entry.file_size();
  }
  return "wait:" + std::to_string(bytes / 4096 * 10 + 1000);
}
const std::string kAfterCopying = AfterCopying();
const std::string kAfterSmallCopying = "wait:2000";

TEST(Setup, InstallsEverythingFromTheTwoDiskettes) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' programs make diskettes of some 80 MB, copied 4 KB at a time through
  // the emulated DOS: the small diskettes below take this run's steps there instead.
  GTEST_SKIP() << "the build's own diskettes are installed by the normal build";
#endif
  Install in(kToComponents + " " + kAllComponents + " " + kAfterCopying +
             " swap:A Enter"  // disk 2, once disk 1 is copied
             " " +
             kAfterCopying +
             " Down Enter"             // Italiano
             " \"Y\""                  // PATH
             " \"C:\\\\TEMP\" Enter"   // TMP
             " \"C:\\\\SONGS\" Enter"  // SXMODDIR
             " Down Down Enter"        // 43 lines
             " Enter");                // the end
  in.c().WriteFile("AUTOEXEC.BAT", "@ECHO OFF\r\n");
  ASSERT_EQ(in.Run(), 0) << in.Screen();
  const std::vector<FileEntry> table = DecodeFileTable(BuiltInFileTable());
  ASSERT_EQ(table.size(), 78u);
  // Every file as the members hold it, and the ones the build stages exactly as staged.
  std::map<int, uint32_t> offsets;
  for (const FileEntry& e : table) {
    const fs::path member =
        kDist / (e.component == 1 || e.component == 3 || e.component == 4 ? "DISK1" : "DISK2") /
        MemberName(e.component);
    const std::string bytes = ReadHost(member).substr(offsets[e.component], e.size);
    offsets[e.component] += e.size;
    if (e.name == "snxmesg.ovl") continue;  // replaced by the chosen language's file
    EXPECT_TRUE(in.c().ReadFile("SONAXS/" + e.name) == bytes) << e.name;
  }

  EXPECT_EQ(in.c().ReadFile("SONAXS/snxmesg.ovl"), in.c().ReadFile("SONAXS/snxmesg.ita"));
  EXPECT_EQ(in.c().ReadFile("AUTOEXEC.BAT"),
            "@ECHO OFF\r\nSET PATH=%PATH%;C:\\SONAXS\r\nSET TMP=C:\\TEMP\r\n"
            "SET SXMODDIR=C:\\SONGS\r\nSET SXENV=/43\r\n");
  EXPECT_EQ(in.c().ReadFile("AUTOEXEC.SX"), "@ECHO OFF\r\n");
  EXPECT_TRUE(fs::is_directory(in.c().path() / "TEMP"));
  EXPECT_EQ(in.dos().CurrentDrive(), 2);  // ends in the installation directory
}

// Component 1 alone (Enter on the first line), disk 1 copied, disk 2 inserted, English:
// the run stands at the PATH question.
const std::string kToPath = kToComponents + " Enter " + kAfterSmallCopying + " swap:A Enter " +
                            kAfterSmallCopying + " Enter";

TEST(Setup, EdgeCasesOfTheSteps) {
  struct Case {
    const char* what;
    std::string keys;
    std::function<void(Install&)> before;
    std::function<void(Install&, const std::string& screen)> check;
    int exit_code;
  };
  const Case cases[] = {
      {"an earlier copy on the PATH is named, with its backslash", "Enter",
       [](Install& in) {
         in.c().WriteFile("OLD/SONAXS.EXE", "x");
         in.dos().SetEnv("PATH", "C:\\OLD");
       },
       [](Install&, const std::string& screen) {
         EXPECT_NE(screen.find("Another copy of Sonaxis"), std::string::npos);
         EXPECT_NE(screen.find("C:\\OLD\\"), std::string::npos);
       },
       250},
      {"and the directory field starts with it", "Enter \"Y\"",
       [](Install& in) {
         in.c().WriteFile("OLD/SONAXS.EXE", "x");
         in.dos().SetEnv("PATH", "C:\\OLD");
       },
       [](Install& in, const std::string&) {
         EXPECT_EQ(in.run().Chars(17).substr(6, 8), "C:\\OLD\\ ");
       },
       250},
      {"exactly 2,600,000 free bytes warn", kToComponents,
       [](Install& in) { in.dos().SetFreeSpaceLimit('C', 2'600'000); },
       [](Install&, const std::string& screen) {
         EXPECT_NE(screen.find("[2600000 bytes free]"), std::string::npos) << screen;
       },
       250},
      {"2,600,001 do not", kToComponents,
       [](Install& in) { in.dos().SetFreeSpaceLimit('C', 2'600'001); },
       [](Install&, const std::string& screen) {
         EXPECT_EQ(screen.find("bytes free]"), std::string::npos);
         EXPECT_NE(screen.find("Now, choose the Sonaxis components"), std::string::npos);
       },
       250},
      {"component 3 alone: its files only, disk 2 asked, no language step",
       kToComponents + " Down Down Enter " + kAfterSmallCopying + " swap:A Enter", nullptr,
       [](Install& in, const std::string& screen) {
         const auto& table = Small().table;
         for (size_t i = 0; i < table.size(); ++i) {
           EXPECT_EQ(fs::exists(in.c().path() / "SONAXS" / table[i].name), i >= 23 && i < 34)
               << table[i].name;
         }
         EXPECT_NE(screen.find("Sonaxis's directory must be pointed by your PATH"),
                   std::string::npos);
       },
       250},
      {"Left and Right keep the language menu open",
       kToComponents + " Enter " + kAfterSmallCopying + " swap:A Enter " + kAfterSmallCopying +
           " Left Right",
       nullptr,
       [](Install&, const std::string& screen) {
         EXPECT_NE(screen.find("1. English"), std::string::npos);
       },
       250},
      {"no AUTOEXEC.BAT: created in C:\\ with the PATH line, no backup",
       kToPath + " \"Y\" Esc Esc Esc Enter", nullptr,
       [](Install& in, const std::string&) {
         EXPECT_EQ(in.c().ReadFile("AUTOEXEC.BAT"), "SET PATH=%PATH%;C:\\SONAXS\r\n");
         EXPECT_FALSE(fs::exists(in.c().path() / "AUTOEXEC.SX"));
       },
       0},
      {"N to PATH still leaves the backup; Esc in TMP adds nothing",
       kToPath + " \"N\" Esc Esc Esc Enter",
       [](Install& in) { in.c().WriteFile("AUTOEXEC.BAT", "PROMPT $P$G\r\n"); },
       [](Install& in, const std::string&) {
         EXPECT_EQ(in.c().ReadFile("AUTOEXEC.BAT"), "PROMPT $P$G\r\n");
         EXPECT_EQ(in.c().ReadFile("AUTOEXEC.SX"), "PROMPT $P$G\r\n");
       },
       0},
      {"a disk that fills up names the file, then the run aborts",
       kToComponents + " \"Y\" Enter " + kAfterSmallCopying,
       [](Install& in) { in.dos().SetFreeSpaceLimit('C', 5000); },
       [](Install&, const std::string& screen) {
         EXPECT_NE(screen.find("the file: snx300.ovl"), std::string::npos);
       },
       250},
      {"and Enter there ends with \"Installation aborted.\"",
       kToComponents + " \"Y\" Enter " + kAfterSmallCopying + " Enter",
       [](Install& in) { in.dos().SetFreeSpaceLimit('C', 5000); },
       [](Install&, const std::string& screen) {
         EXPECT_EQ(screen.substr(0, 21), "Installation aborted.");
       },
       0},
      {"Esc while copying aborts and leaves the part written", kToComponents + " Enter Esc",
       nullptr,
       [](Install& in, const std::string& screen) {
         EXPECT_EQ(screen.substr(0, 21), "Installation aborted.");
         EXPECT_EQ(fs::file_size(in.c().path() / "SONAXS" / "snx300.ovl"), kCopyChunkBytes);
       },
       0},
      {"Ctrl-Break ends through its own line", "Ctrl-Break", nullptr,
       [](Install&, const std::string& screen) {
         EXPECT_EQ(screen.substr(0, 41), "Ctrl-Break pressed. Installation aborted.");
       },
       0},
  };
  for (const Case& c : cases) {
    Install in(c.keys, true);
    if (c.before) c.before(in);
    EXPECT_EQ(in.Run(), c.exit_code) << c.what;
    c.check(in, in.Screen());
  }
}

// CopyEntry alone, on a table of the test's own: an 8192-byte file arrives whole in two
// chunks, and an entry of a component not chosen leaves the screen as it was.
TEST(CopyEntry, CopiesInChunksAndSkipsWhatIsNotChosen) {
  harness::TestRun run;
  ASSERT_TRUE(run.SetKeys("wait:100000"));  // the copy's looks for Esc find none
  harness::TempDrive& a = run.AddDrive('A');
  harness::TempDrive& c = run.AddDrive('C');
  std::string bytes(8192, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  a.dir.WriteFile("SONAXSL.001", "abc" + bytes);
  a.dir.WriteFile("SONAXSL.003", "xyz");
  std::string before, after;
  run.Run([&] {
    platform::Pc().Get<platform::Dos>().SetCurrentDrive(0);
    SetupState& s = setup::Setup();
    s.file_table = {{"a.txt", 1, 3}, {"big.dat", 1, 8192}, {"x.txt", 3, 3}};
    s.install_dir = "C:\\";
    toolkit::NewCellTable(s.chosen, 50, 1, 40);
    toolkit::PutCellText(s.chosen, 1, 1, "1. Sonaxis main files");
    s.chosen_count = 1;
    toolkit::OpenWindow(5, 13, 75, 21, " Disk 1 ", toolkit::kDoubleFrame, 2, 3, false);
    CopyEntry(2);
    toolkit::FastWrite(1, 1, "marker", 0x07);
    const uint32_t at = 0xB8000 + 13 * 160 + 5 * 2;
    before = std::string(1, static_cast<char>(platform::Pc().memory().Read8(at)));
    CopyEntry(3);
    after = std::string(1, static_cast<char>(platform::Pc().memory().Read8(at)));
    return 0;
  });
  EXPECT_EQ(c.dir.ReadFile("big.dat"), bytes);
  EXPECT_FALSE(fs::exists(c.dir.path() / "x.txt"));
  EXPECT_EQ(before, "m");
  EXPECT_EQ(after, "m");
}

TEST(EntryOffset, SumsTheEarlierEntriesOfTheSameComponent) {
  std::vector<FileEntry> table = {{"a", 1, 10}, {"b", 3, 7}, {"c", 1, 20}, {"d", 1, 5}};
  EXPECT_EQ(EntryOffset(table, 1), 0u);
  EXPECT_EQ(EntryOffset(table, 2), 0u);
  EXPECT_EQ(EntryOffset(table, 3), 10u);
  EXPECT_EQ(EntryOffset(table, 4), 30u);
}

}  // namespace
}  // namespace setup
