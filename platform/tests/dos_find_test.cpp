// Directory search: DOS patterns, attribute masks, the dot entries, packed stamps, and the
// volume-label search that tells mapped drives from missing ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "platform/dos/dos_names.h"
#include "platform/tests/dos_test_fixture.h"

namespace platform {
namespace {

// Pins down what a directory search returns, at two levels. The name functions and the date
// packing are called directly with literal input, while the DosTest cases fill a fresh host
// directory mapped as C: and search it through Dos. Their helper Find runs FindFirst and then
// FindNext until an error, joins the names with blanks and leaves that error in last_error. A
// check of last_error therefore belongs to the Find just before it, and an expected string fixes
// the order of the names as well as the set.
TEST(DosPattern, MatchesAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "SNX300.OVL", true},
      {"*.*", "..", true},
      {"*", "README", true},
      {"*", "SNX300.OVL", false},
      {"*.PIC", "title.pic", true},
      {"*.PIC", "TITLE.PCX", false},
      {"A?.TXT", "A.TXT", true},
      {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false},
      {"S*.OVL", "SNXMESG.OVL", true},
      {"S*X.OVL", "SNXMESG.OVL", true},
      {"SNX300.OVL", "snx300.ovl", true},
      {"*.*", ".hidden", true},
      {"???", "AB", true},
      {"*.TXT", "notes.old.txt", true},
  };
  // Base and extension are matched apart. "*" asks for an empty extension and so refuses
  // SNX300.OVL, a trailing "?" may stand for nothing (A?.TXT takes A.TXT), and what follows "*"
  // within a part is ignored, so S*X.OVL takes SNXMESG.OVL.
  for (const Case& c : cases) {
    EXPECT_EQ(dos_names::MatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST_F(DosTest, SearchHonoursAttributesAndListsDotsFirst) {
  dir_.WriteFile("zeta.pic", "12345");
  dir_.WriteFile("Alpha.PIC", "");
  dir_.WriteFile(".hidden", "");
  dir_.MakeDir("Pics/Inner");
  dir_.WriteFile("Pics/b.pic", "");

  // In a root there are no dot entries; directories and hidden files need their bits.
  EXPECT_EQ(Find("*.*", 0), "Alpha.PIC zeta.pic");
  EXPECT_EQ(last_error, DosError::kNoMoreFiles);
  // The order ignores letter case and goes by the alias: .hidden sorts under H as HIDDEN~1.
  EXPECT_EQ(Find("C:\\*.*", kAttrAnyFile), "Alpha.PIC HIDDEN~1 Pics zeta.pic");
  // The directory bit adds directories to the plain files but does not excuse them from the
  // pattern, so Pics stays out.
  EXPECT_EQ(Find("*.pic", kAttrDirectory), "Alpha.PIC zeta.pic");
  EXPECT_EQ(Find("\\PICS\\*.*", kAttrDirectory), ". .. b.pic Inner");
  EXPECT_EQ(Find("pics\\*.*", 0), "b.pic");
  dos_.ChangeDir("PICS");
  EXPECT_EQ(Find("*.*", kAttrDirectory), ". .. b.pic Inner");
  EXPECT_EQ(Find("..\\Z*.*", 0), "zeta.pic");

  // An empty result has two causes that only the error separates: nothing matched in a directory
  // that exists, or the directory itself is missing.
  EXPECT_EQ(Find("C:\\*.GIF", kAttrAnyFile), "");
  EXPECT_EQ(last_error, DosError::kNoMoreFiles);
  EXPECT_EQ(Find("C:\\NOWHERE\\*.*", kAttrAnyFile), "");
  EXPECT_EQ(last_error, DosError::kPathNotFound);

  FindData find;
  ASSERT_EQ(dos_.FindFirst("C:\\ZETA.PIC", 0, find), DosError::kNone);
  EXPECT_EQ(find.size, 5u);
  EXPECT_EQ(find.attr, kAttrArchive);
  EXPECT_EQ(dos_.FindNext(find), DosError::kNoMoreFiles);
}

TEST_F(DosTest, LongHostNamesGetShortAliases) {
  dir_.WriteFile("My Song One.module", "1");
  dir_.WriteFile("My Song Two.module", "2");
  dir_.WriteFile("MYSONG~1.MOD", "taken");  // a real short name keeps its own
  dir_.WriteFile("readme.txt", "");
  dir_.MakeDir("Long Directory Name");
  dir_.WriteFile("Long Directory Name/x.amf", "");

  // Blanks are dropped and the base is cut to six characters, so both songs want MYSONG~1.MOD. The
  // real file holds that name, which moves them on to ~2 and ~3.
  EXPECT_EQ(Find("*.*", kAttrDirectory),
            "LONGDI~1 MYSONG~1.MOD MYSONG~2.MOD MYSONG~3.MOD readme.txt");
  EXPECT_EQ(Find("*.module", 0), "MYSONG~2.MOD MYSONG~3.MOD");  // the long name matches too
  uint16_t h = OpenOk("MYSONG~3.MOD");
  EXPECT_EQ(ReadAll(h), "2");
  dos_.Close(h);
  std::string full;
  dos_.FullPath("C:\\longdi~1\\X.AMF", full);
  EXPECT_EQ(full, "C:\\Long Directory Name\\x.amf");
  EXPECT_EQ(Find("LONGDI~1\\*.AMF", 0), "x.amf");
}

TEST(DosShortNames, WhichNamesNeedAnAlias) {
  for (const char* name : {"README", "readme.txt", "SNX300.OVL", "A-B_C~1.$$$", "..", "x.y"}) {
    EXPECT_TRUE(dos_names::IsShortName(name)) << name;
  }
  for (const char* name :
       {"README.TEXT", "NINECHARS", "a b.txt", ".hidden", "a.b.c", "trail.", "caf\xC3\xA9.txt"}) {
    EXPECT_FALSE(dos_names::IsShortName(name)) << name;
  }
  // The extension comes from the last dot. In a+b=c.tar.gz the signs become underscores, the inner
  // dot goes, and A_B_CTAR is cut to A_B_CT before ~1.
  auto aliases = dos_names::ShortAliases({"a+b=c.tar.gz", "..dots", "Z.Module"});
  EXPECT_EQ(aliases["a+b=c.tar.gz"], "A_B_CT~1.GZ");
  EXPECT_EQ(aliases["..dots"], "DOTS~1");
  EXPECT_EQ(aliases["Z.Module"], "Z~1.MOD");
}

TEST_F(DosTest, SearchGivesPackedLocalDateAndTime) {
  std::filesystem::path file = dir_.WriteFile("SONG.AMF", "");
  std::tm tm{};
  tm.tm_year = 2021 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 4;
  tm.tm_hour = 17;
  tm.tm_min = 6;
  tm.tm_sec = 9;
  // Minus one lets mktime work out daylight saving for that date, so the local hour stays 17.
  tm.tm_isdst = -1;
  struct timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&tm), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  FindData find;
  ASSERT_EQ(dos_.FindFirst("song.amf", 0, find), DosError::kNone);
  // Years count from 1980, giving 41, and the month counts from one, so tm_mon 2 is stored as 3.
  EXPECT_EQ(find.stamp.date, (41 << 9) | (3 << 5) | 4);
  EXPECT_EQ(find.stamp.time, (17 << 11) | (6 << 5) | 4);  // seconds in two-second steps
  DateTime t = UnpackDateTime(find.stamp);
  EXPECT_EQ(t.year, 2021);
  EXPECT_EQ(t.second, 8);
}

TEST_F(DosTest, VolumeLabelSearchTellsDrivesApart) {
  EXPECT_EQ(Find("C:\\*.*", kAttrVolume), "");
  EXPECT_EQ(last_error, DosError::kNoMoreFiles);  // a drive without a label
  EXPECT_EQ(Find("Q:\\*.*", kAttrVolume), "");
  EXPECT_EQ(last_error, DosError::kPathNotFound);  // no such drive
}

TEST(DosDates, PackAndClamp) {
  EXPECT_EQ(PackDateTime({1980, 1, 1, 0, 0, 0}).date, (0 << 9) | (1 << 5) | 1);
  DosDateTime early = PackDateTime({1970, 6, 15, 12, 0, 0});
  // A date before 1980 becomes the first moment of 1980, and its noon is dropped too.
  EXPECT_EQ(early.date, (1 << 5) | 1);
  EXPECT_EQ(early.time, 0);
  DateTime late = UnpackDateTime(PackDateTime({2200, 1, 1, 0, 0, 0}));
  // Seven bits of year end at 1980 + 127 = 2107; later dates become the last stamp that fits.
  EXPECT_EQ(late.year, 2107);
  EXPECT_EQ(late.month, 12);
  EXPECT_EQ(late.second, 58);
}

}  // namespace
}  // namespace platform
