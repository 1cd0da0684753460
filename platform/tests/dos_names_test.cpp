// Drives and names of the DOS layer: lookups in any letter case, the root as a floor,
// per-drive current directories, host paths, and the drives a run gets without settings.
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include "platform/tests/dos_test_fixture.h"

namespace platform {
namespace {

TEST_F(DosTest, NamesAreFoundInAnyCaseAndCreatedAsSpelled) {
  dir_.WriteFile("Sonaxis/SnxMesg.Ovl", "hello");
  for (const char* name : {"C:\\SONAXIS\\SNXMESG.OVL", "c:\\sonaxis\\snxmesg.ovl",
                           "\\SoNaXiS\\sNxMeSg.oVl", "sonaxis\\snxmesg.ovl."}) {
    uint16_t h = OpenOk(name);
    EXPECT_EQ(ReadAll(h), "hello") << name;
    dos_.Close(h);
  }
  std::string full;
  ASSERT_EQ(dos_.FullPath("c:\\sonaxis\\snxmesg.ovl", full), DosError::kNone);
  EXPECT_EQ(full, "C:\\Sonaxis\\SnxMesg.Ovl");

  // A new file takes the program's spelling; an existing one in another case is replaced.
  uint16_t h = 0;
  ASSERT_EQ(dos_.Create("C:\\SONAXIS\\New.Cfg", 0, h), DosError::kNone);
  dos_.Close(h);
  EXPECT_TRUE(dir_.Exists("Sonaxis/New.Cfg"));
  ASSERT_EQ(dos_.Create("c:\\sonaxis\\SNXMESG.OVL", 0, h), DosError::kNone);
  dos_.Close(h);
  EXPECT_EQ(dir_.ReadFile("Sonaxis/SnxMesg.Ovl"), "");
  auto entries = std::distance(std::filesystem::directory_iterator(dir_ / "Sonaxis"),
                               std::filesystem::directory_iterator());
  EXPECT_EQ(entries, 2);  // SnxMesg.Ovl and New.Cfg, no second message file

  uint16_t ignored = 0;
  EXPECT_EQ(dos_.Open("C:\\SONAXIS\\MISSING.TXT", AccessMode::kRead, ignored),
            DosError::kFileNotFound);
  EXPECT_EQ(dos_.Open("C:\\NOWHERE\\SNXMESG.OVL", AccessMode::kRead, ignored),
            DosError::kPathNotFound);
  EXPECT_EQ(dos_.Open("Q:\\SNXMESG.OVL", AccessMode::kRead, ignored), DosError::kPathNotFound);
}

TEST_F(DosTest, DotDotNeverLeavesTheDriveRoot) {
  // The drive is a subdirectory; its parent holds a file the drive must not reach.
  testing::TempDir outer;
  outer.WriteFile("secret.txt", "outside");
  outer.WriteFile("drive/ROOT.TXT", "inside");
  ASSERT_TRUE(dos_.MapDrive('D', outer / "drive"));

  uint16_t h = OpenOk("D:\\..\\..\\ROOT.TXT");
  EXPECT_EQ(ReadAll(h), "inside");
  dos_.Close(h);
  uint16_t ignored = 0;
  EXPECT_EQ(dos_.Open("D:\\..\\secret.txt", AccessMode::kRead, ignored), DosError::kFileNotFound);

  EXPECT_EQ(dos_.ChangeDir("D:\\..\\.."), DosError::kNone);
  std::string dir = "unchanged";
  ASSERT_EQ(dos_.GetCurrentDir(4, dir), DosError::kNone);
  EXPECT_EQ(dir, "");
  std::string full;
  dos_.FullPath("D:..\\..\\X\\..\\Y.TXT", full);
  EXPECT_EQ(full, "D:\\Y.TXT");
}

TEST_F(DosTest, EachDriveKeepsItsCurrentDirectory) {
  testing::TempDir other;
  other.WriteFile("Sub/Deep/file.txt", "d");
  ASSERT_TRUE(dos_.MapDrive('D', other.path()));
  dir_.MakeDir("Work");

  ASSERT_EQ(dos_.ChangeDir("WORK"), DosError::kNone);
  ASSERT_EQ(dos_.ChangeDir("d:\\sub"), DosError::kNone);  // D's directory, C stays current
  EXPECT_EQ(dos_.CurrentDrive(), 2);
  std::string c, d;
  dos_.GetCurrentDir(0, c);
  dos_.GetCurrentDir(4, d);
  EXPECT_EQ(c, "Work");
  EXPECT_EQ(d, "Sub");

  uint16_t h = OpenOk("D:DEEP\\FILE.TXT");  // relative to D's directory
  dos_.Close(h);
  EXPECT_EQ(dos_.SetCurrentDrive(3), DosError::kNone);
  h = OpenOk("deep\\file.txt");
  dos_.Close(h);
  EXPECT_EQ(dos_.SetCurrentDrive(16), DosError::kInvalidDrive);  // Q: is not mapped
  EXPECT_EQ(dos_.CurrentDrive(), 3);
  std::string ignored;
  EXPECT_EQ(dos_.GetCurrentDir(17, ignored), DosError::kInvalidDrive);
  EXPECT_EQ(dos_.ChangeDir("D:\\SUB\\DEEP\\FILE.TXT"), DosError::kPathNotFound);
}

TEST_F(DosTest, HostPathsWorkAsTheyAre) {
  dir_.WriteFile("pictures/cat.gif", "GIF89a");
  testing::TempDir elsewhere;  // reached by no drive
  elsewhere.WriteFile("song.amf", "AMF");

  uint16_t h = OpenOk("pictures/cat.gif");  // relative to the DOS current directory
  EXPECT_EQ(ReadAll(h), "GIF89a");
  dos_.Close(h);
  h = OpenOk("./PICTURES/CAT.GIF");
  dos_.Close(h);
  h = OpenOk((elsewhere / "song.amf").string());
  EXPECT_EQ(ReadAll(h), "AMF");
  dos_.Close(h);
  // A backslash added to a host directory, as programs append names to directories.
  h = OpenOk(elsewhere.path().string() + "\\song.amf");
  dos_.Close(h);

  std::string full;
  dos_.FullPath((dir_ / "pictures/cat.gif").string(), full);
  EXPECT_EQ(full, "C:\\pictures\\cat.gif");
  dos_.FullPath((elsewhere / "song.amf").string(), full);
  EXPECT_EQ(full, (elsewhere / "song.amf").string());
}

TEST_F(DosTest, LongHostPathsGetShortNamesThatOpenTheSameFile) {
  std::string deep;
  for (int i = 0; i < 4; ++i) deep += "a_rather_long_directory_name_" + std::to_string(i) + "/";
  testing::TempDir elsewhere;  // reached by no drive
  elsewhere.WriteFile(deep + "My Song.module", "long");
  elsewhere.WriteFile(deep + "NOTES.TXT", "notes");
  dir_.WriteFile("sub/" + deep + "cat.gif", "GIF");
  dir_.WriteFile("pics/A.GIF", "A");
  const std::string far = (elsewhere / deep).string();

  struct Case {
    std::string name;
    std::string short_name;
    const char* bytes;  // what the short name opens; nullptr: nothing to open
  };
  const Case cases[] = {
      {far + "My Song.module", "D:\\MYSONG~1.MOD", "long"},
      {far + "NOTES.TXT", "D:\\NOTES.TXT", "notes"},  // the same directory: the same letter
      {far, "D:\\", nullptr},
      // Below C:, but too deep for a short path: a letter of its own.
      {(dir_ / ("sub/" + deep + "cat.gif")).string(), "E:\\cat.gif", "GIF"},
      // Through C: by short names.
      {(dir_ / "pics/../pics/./../pics/../pics/A.GIF").string(), "C:\\pics\\A.GIF", "A"},
      // As they are: short host paths, DOS names, names of nothing.
      {"pics/A.GIF", "pics/A.GIF", "A"},
      {"C:\\PICS\\A.GIF", "C:\\PICS\\A.GIF", "A"},
      {far + "none.txt", far + "none.txt", nullptr},
  };
  for (const Case& c : cases) {
    std::string got = dos_.ShortNameFor(c.name);
    EXPECT_EQ(got, c.short_name) << c.name;
    EXPECT_LE(got.size(), std::max(c.name.size(), Dos::kShortPathLength)) << c.name;
    if (!c.bytes) continue;
    uint16_t h = OpenOk(got);
    EXPECT_EQ(ReadAll(h), c.bytes) << c.name;
    dos_.Close(h);
  }
}

TEST(DosDefaultDrives, ProgramAndShellDirectoriesGetShortNames) {
  testing::TempDir dir;
  // A program directory far deeper than any fixed-length path string could hold.
  std::string deep = "run";
  for (int i = 0; i < 8; ++i) deep += "/a_rather_long_directory_name_" + std::to_string(i);
  dir.WriteFile(deep + "/snx300", "");
  dir.MakeDir("shell/pics");
  dir.MakeDir("tmp");

  Machine machine(MachineProfile{}, ClockMode::kVirtual);
  Dos& dos = machine.Get<Dos>();
  dos.SetEnv("TMP", (dir / "tmp").string());
  dos.SetEnv("TEMP", "C:\\TEMP");
  dos.SetDefaultDrives(dir / deep, dir / "shell");

  EXPECT_EQ(dos.ProgramPath((dir / deep / "snx300").string()), "P:\\snx300");
  EXPECT_EQ(dos.ProgramPath("snx300"), "P:\\snx300");  // found on the shell's PATH
  EXPECT_EQ(dos.DriveRoot('C'), std::filesystem::canonical(dir / "shell"));
  EXPECT_EQ(dos.CurrentDrive(), 2);
  EXPECT_EQ(dos.GetEnv("TMP"), "T:\\");
  EXPECT_EQ(dos.GetEnv("TEMP"), "C:\\TEMP");  // a DOS value stays as it is
  // Relative program names are taken from the shell's directory.
  EXPECT_EQ(dos.ProgramPath("pics/../pics/x"), "C:\\pics\\x");
  EXPECT_EQ(dos.ProgramPath("C:PICS\\X.EXE"), "C:\\pics\\X.EXE");
}

TEST(DosDefaultDrives, MappedDrivesAreKeptAndReused) {
  testing::TempDir dir;
  dir.MakeDir("music/albums");
  dir.MakeDir("prog");
  Machine machine(MachineProfile{}, ClockMode::kVirtual);
  Dos& dos = machine.Get<Dos>();
  ASSERT_TRUE(dos.MapDrive('E', dir / "music"));
  ASSERT_TRUE(dos.MapDrive('P', dir / "music"));  // the program's letter is taken
  dos.SetDefaultDrives(dir / "prog", dir / "music/albums");

  EXPECT_FALSE(dos.IsDriveMapped('C'));  // E: reaches the shell's directory
  EXPECT_EQ(dos.CurrentDrive(), 4);
  std::string cwd;
  dos.GetCurrentDir(0, cwd);
  EXPECT_EQ(cwd, "albums");
  EXPECT_EQ(dos.ProgramPath((dir / "prog/setup").string()), "D:\\setup");
}

TEST(DosNameRules, HostPathsAndComponents) {
  using namespace dos_names;
  EXPECT_TRUE(IsHostPath("pictures/cat.gif"));
  EXPECT_TRUE(IsHostPath("/home/me/song.amf"));
  EXPECT_TRUE(IsHostPath("~"));
  EXPECT_FALSE(IsHostPath("C:\\SONAXIS\\X.PIC"));
  EXPECT_FALSE(IsHostPath("~1.TMP"));
  EXPECT_EQ(CleanComponent("README."), "README");
  EXPECT_EQ(CleanComponent(".."), "..");
  EXPECT_FALSE(ValidNewName("A*.TXT"));
  EXPECT_TRUE(LessNoCase("alpha", "BETA"));
  EXPECT_TRUE(LessNoCase("ABC", "abc"));  // case only: byte order
}

}  // namespace
}  // namespace platform
