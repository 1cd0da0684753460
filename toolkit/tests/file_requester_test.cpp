// Directory lists and the file requester on temporary DOS drives: what ReadDirectory keeps
// for each mask and how it fills a small or full table, the file columns, and the requester
// walked by scripts through directories (800 files among them), drives that exist and one
// that fails, with the full path returned and every current directory put back.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "common/path_utils.h"
#include "platform/dos/dos.h"
#include "platform/machine/run.h"
#include "toolkit/cell_table.h"
#include "toolkit/directory.h"
#include "toolkit/input.h"
#include "toolkit/list_dialogs.h"
#include "toolkit/screen.h"
#include "toolkit/scroll_list.h"
#include "toolkit/tests/dialog_session.h"
#include "toolkit/windows.h"

namespace toolkit {
namespace {

using Names = std::vector<std::string>;

platform::Dos& TheDos() {
  return platform::Pc().Get<platform::Dos>();
}

// C: the root with two directories, files of several kinds, one without extension, a host
// name in lower case and a long one; C:\PICS\OLD; with `pictures`, 800 files in C:\PICS.
// D: one picture and D:\SUB.
void MakeDrives(Session& s, bool pictures = false) {
  harness::TempDrive& c = s.AddDrive('C');
  c.dir.MakeDir("ART");
  c.dir.WriteFile("CAT.PIC", "cat");
  c.dir.WriteFile("DOG.GIF", "dog");
  c.dir.WriteFile("README.TXT", "read me");
  c.dir.WriteFile("NOEXT", "");
  c.dir.WriteFile("bird.pcx", "bird");
  c.dir.WriteFile("Long picture name.pic", "a long picture");
  c.dir.WriteFile("PICS/OLD/X.PIC", "x");
  for (int i = 0; pictures && i < 800; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "PICS/F%03d.PIC", i);
    c.dir.WriteFile(name, "");
  }
  harness::TempDrive& d = s.AddDrive('D');
  d.dir.WriteFile("D1.PIC", "d1");
  d.dir.WriteFile("SUB/S.PIC", "s");
}

const Names kDrives = {"A:", "C:", "D:"};

Names Plus(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Names Listed(const CellTable& items, int count) {
  Names names;
  for (int i = 1; i <= count; ++i) names.push_back(GetCellText(items, i, 1));
  return names;
}

void SetTestColors() {
  SetColors(0x1F1F1F07, 0x003F1E17, 0x2F08);
}

TEST(ReadDirectory, KeepsDirectoriesDrivesAndTheMasksExtensions) {
  struct Row {
    const char* profile;
    const char* mask;
    Names names;
  } rows[] = {
      {"", "PIC", Plus({"ART", "CAT.PIC", "LONGPI~1.PIC", "PICS"}, kDrives)},
      {"", "pic", Plus({"ART", "CAT.PIC", "LONGPI~1.PIC", "PICS"}, kDrives)},
      {"", "*.*",
       Plus(
           {"ART", "bird.pcx", "CAT.PIC", "DOG.GIF", "LONGPI~1.PIC", "NOEXT", "PICS", "README.TXT"},
           kDrives)},
      {"", "GIF PCX", Plus({"ART", "bird.pcx", "DOG.GIF", "PICS"}, kDrives)},
      {"", "<DIR>", Plus({"ART", "PICS"}, kDrives)},
      {"", "", Plus({"ART", "PICS"}, kDrives)},
      {"floppies=0", "<DIR>", {"ART", "PICS", "C:", "D:"}},
      {"floppies=2", "<DIR>", {"ART", "PICS", "A:", "B:", "C:", "D:"}},
  };
  for (const Row& r : rows) {
    Session s(r.profile);
    MakeDrives(s);
    Names names;
    s.Run("", [&] {
      CellTable items;
      NewCellTable(items, kDirectoryRows, 1, kDirectoryNameWidth);
      PutCellText(items, 699, 1, "STALE");
      int count = 0;
      ReadDirectory(r.mask, items, count);
      names = Listed(items, count);
      EXPECT_EQ(GetCellText(items, 699, 1), "") << r.mask;  // every row blanked first
      FreeCellTable(items);
    });
    EXPECT_EQ(names, r.names) << r.profile << " " << r.mask;
  }
}

TEST(ReadDirectory, FillsTheTableAndStops) {
  Session s;
  MakeDrives(s, true);
  s.Run("", [&] {
    TheDos().ChangeDir("PICS");
    CellTable items;
    NewCellTable(items, kDirectoryRows, 1, kDirectoryNameWidth);
    int count = 0;
    ReadDirectory("PIC", items, count);
    // "..", then 699 of the 800 pictures; OLD (after them) and the drives are left out.
    EXPECT_EQ(count, 700);
    EXPECT_EQ(GetCellText(items, 1, 1), "..");
    EXPECT_EQ(GetCellText(items, 2, 1), "F000.PIC");
    EXPECT_EQ(GetCellText(items, 700, 1), "F698.PIC");
    FreeCellTable(items);

    CellTable small;
    NewCellTable(small, 3, 1, kDirectoryNameWidth);
    ReadDirectory("*.*", small, count);
    EXPECT_EQ(Listed(small, count), (Names{"..", "F000.PIC", "F001.PIC"}));
    FreeCellTable(small);
  });
}

// Columns: name in 13, then size (9), date (13), time (11).
TEST(ReadDirectory, FileLineColumns) {
  Session s;
  MakeDrives(s);
  s.Run("", [&] {
    const std::string date = R"(   \d\d/\d\d/\d{4})", time = R"(   \d\d:\d\d:\d\d)";
    struct Row {
      const char* name;
      uint8_t bits;
      std::string pattern;
    } rows[] = {
        {"CAT.PIC", 7, "CAT\\.PIC {14}3" + date + time},
        {"CAT.PIC", 1, "CAT\\.PIC {14}3"},
        {"CAT.PIC", 0, "CAT\\.PIC {6}"},
        {"CAT.PIC", 4, "CAT\\.PIC {6}" + time},
        {"ART", 7, "ART {10}    <dir>" + date + time},
        {"C:", 7, "C: {11}  <drive> {24}"},
        {"GONE.PIC", 7, "GONE\\.PIC {38}"},  // not (any more) in the directory
    };
    for (const Row& r : rows) {
      const std::string line = FileLineColumns(r.name, r.bits);
      EXPECT_TRUE(std::regex_match(line, std::regex(r.pattern))) << "[" << line << "]";
    }
    TheDos().ChangeDir("PICS\\OLD");
    EXPECT_EQ(FileLineColumns("..", 7),
              ".." + std::string(11, ' ') + "    <dir>" + std::string(24, ' '));
  });
}

struct Request {
  std::string result;
  uint16_t key = 0;
  std::string dir_after;  // the current drive and directory afterwards
  std::string d_after;    // D:'s current directory afterwards
};

// The requester at (2, 3): interior from screen (3, 4); lines on rows 4-11, the directory on
// row 15 from column 4.
Request RunRequester(Session& s, const std::string& script, const std::string& start_dir,
                     const std::string& mask = "PIC", uint8_t mode = 7) {
  Request out;
  s.Run(script, [&] {
    InitMouse();
    SetTestColors();
    if (!start_dir.empty()) {
      EXPECT_EQ(TheDos().ChangeDir(start_dir), platform::DosError::kNone);
    }
    out.result = FileRequester(mask, 2, 3, kDoubleFrame, true, mode, out.key);
    out.dir_after = common::CurrentDir();
    TheDos().GetCurrentDir(4, out.d_after);
  });
  return out;
}

std::string Line(const platform::ScreenFile& screen, int line) {
  return Cells(screen, 3, 3 + line, 49);
}

TEST(FileRequester, ShowsTheListWithItsColumns) {
  Session s;
  MakeDrives(s);
  Request r = RunRequester(s, "Esc", "");
  EXPECT_EQ(r.result, "");
  EXPECT_EQ(r.key, kKeyEsc);
  platform::ScreenFile screen = s.Before(0);
  EXPECT_EQ(screen.Char(2, 3), 0xC9);  // (2, 3)-(66, 16) for w = 34
  EXPECT_EQ(screen.Char(66, 16), 0xBC);
  EXPECT_NE(Cells(screen, 2, 3, 65).find(" PIC "), std::string::npos);
  const std::string stamp = R"(   \d\d/\d\d/\d{4}   \d\d:\d\d:\d\d  )";
  const char* patterns[] = {" ART {10}    <dir>", " CAT\\.PIC {14}3", " LONGPI~1\\.PIC {8}14",
                            " PICS {9}    <dir>"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::regex_match(Line(screen, i + 1), std::regex(patterns[i] + stamp)))
        << "[" << Line(screen, i + 1) << "]";
  }
  const std::string drive_columns = std::string(11, ' ') + "  <drive>" + std::string(26, ' ');
  EXPECT_EQ(Line(screen, 5), " A:" + drive_columns);
  EXPECT_EQ(Line(screen, 7), " D:" + drive_columns);
  EXPECT_EQ(Line(screen, 8), std::string(49, ' '));
  EXPECT_EQ(Cells(screen, 4, 15, 6), "C:\\   ");
  EXPECT_EQ(Cells(screen, 54, 5, 11), "    OK    \xDC");  // w + 18 = window column 52
}

// 800 pictures in C:\PICS: into it, to its end (the table's 700 rows), back to the top, a
// page down, a search and the choice.
TEST(FileRequester, WalksADirectoryOf800Files) {
  Session s;
  MakeDrives(s, true);
  Request r = RunRequester(s, "Down Down Down Enter End Home PgDn Tab \"f55\" Enter Enter", "");
  EXPECT_EQ(r.result, "C:\\PICS\\F550.PIC");
  EXPECT_EQ(r.key, kKeyEnter);
  EXPECT_EQ(r.dir_after, "C:\\");
  EXPECT_TRUE(Line(s.Before(3), 4).starts_with(" PICS "));
  EXPECT_EQ(Cells(s.Before(3), 4, 15, 4), "C:\\ ");
  EXPECT_TRUE(Line(s.Before(4), 1).starts_with(" ..  "));  // the new directory
  EXPECT_TRUE(Line(s.Before(4), 2).starts_with(" F000.PIC "));
  EXPECT_EQ(Cells(s.Before(4), 4, 15, 8), "C:\\PICS ");
  EXPECT_TRUE(Line(s.Before(5), 8).starts_with(" F698.PIC "));  // End: the 700th row
  EXPECT_EQ(AttrsOf(s.Before(5), 3, 11, 48), std::vector<uint8_t>(48, 0x3F));
  EXPECT_TRUE(Line(s.Before(6), 1).starts_with(" ..  "));
  EXPECT_TRUE(Line(s.Before(7), 1).starts_with(" F007.PIC "));  // PgDn: top 9
  EXPECT_EQ(Cells(s.Before(11), 4, 13, 4), "f55 ");             // the search field
  EXPECT_TRUE(Line(s.Before(12), 1).starts_with(" F550.PIC "));
}

TEST(FileRequester, Walks) {
  struct Row {
    const char* start;
    const char* script;
    const char* result;
    uint16_t key;
  } rows[] = {
      // ".." lists the parent; the path is that of the directory current at the choice.
      {"PICS\\OLD", "Enter Tab \"f123\" Enter Enter", "C:\\PICS\\F123.PIC", 13},
      {"PICS\\OLD", "Down Enter", "C:\\PICS\\OLD\\X.PIC", 13},
      // Another drive, a directory on it, a file there.
      {"", "Down Down Down Down Down Down Enter Down Enter Down Enter", "D:\\SUB\\S.PIC", 13},
      // A long host name is shown and returned as its alias.
      {"", "Down Down Enter", "C:\\LONGPI~1.PIC", 13},
      {"PICS", "\"f\" Enter", "C:\\PICS\\F000.PIC", 13},
      {"", "Down Down Down Enter Esc", "", 27},
  };
  for (const Row& r : rows) {
    Session s;
    MakeDrives(s, true);
    Request req = RunRequester(s, r.script, r.start);
    EXPECT_EQ(req.result, r.result) << r.script;
    EXPECT_EQ(req.key, r.key) << r.script;
    EXPECT_EQ(req.dir_after, std::string("C:\\") + r.start) << r.script;
    EXPECT_EQ(req.d_after, "") << r.script;
  }
}

// A: is a diskette drive of the equipment word that DOS does not have: Enter on it leaves
// the list as it was.
TEST(FileRequester, AFailedChangeLeavesTheList) {
  Session s;
  MakeDrives(s);
  Request r = RunRequester(s, "Down Down Down Down Enter Up Up Up Enter", "");
  EXPECT_EQ(r.result, "C:\\CAT.PIC");
  platform::ScreenFile before = s.Before(4), after = s.Before(5);
  EXPECT_EQ(before.chars, after.chars);
  EXPECT_EQ(before.attrs, after.attrs);
}

TEST(FileRequester, OpensTheRealFileBehindAnAlias) {
  Session s;
  MakeDrives(s);
  std::string bytes;
  s.Run("Down Down Enter", [&] {
    SetTestColors();
    uint16_t key = 0;
    const std::string path = FileRequester("PIC", 2, 3, kDoubleFrame, false, 1, key);
    uint16_t handle = 0;
    ASSERT_EQ(TheDos().Open(path, platform::AccessMode::kRead, handle), platform::DosError::kNone)
        << path;
    std::vector<uint8_t> buffer(64);
    uint32_t count = 0;
    TheDos().Read(handle, buffer, count);
    TheDos().Close(handle);
    bytes.assign(buffer.begin(), buffer.begin() + count);
  });
  EXPECT_EQ(bytes, "a long picture");
}

TEST(FileRequester, Mouse) {
  struct Row {
    const char* script;
    const char* result;
    uint16_t key;
  } rows[] = {
      {"click:10,7 wait:50 click:10,6", "C:\\PICS\\F001.PIC", 13},  // PICS, then a file
      {"Down click:60,5", "C:\\CAT.PIC", 13},                       // OK
      {"click:60,5 wait:50 click:60,7", "", 27},  // OK on ART goes into it; Cancel
      // The right frame column's page down (screen row 14), then the last line.
      {"click:10,7 wait:50 click:66,14 wait:50 click:10,11", "C:\\PICS\\F014.PIC", 13},
  };
  for (const Row& r : rows) {
    Session s("mouse=yes");
    MakeDrives(s, true);
    Request req = RunRequester(s, r.script, "");
    EXPECT_EQ(req.result, r.result) << r.script;
    EXPECT_EQ(req.key, r.key) << r.script;
    EXPECT_EQ(req.dir_after, "C:\\") << r.script;
  }
}

// The chooser and the several-files modes, run straight in a window of the requester's size
// over the root of C: (ART, CAT.PIC, LONGPI~1.PIC, PICS, A:, C:, D:).
TEST(ScrollList, ChooserAndMultiFileModes) {
  struct Row {
    uint8_t mode;
    const char* script;
    const char* chosen;  // the item at top + sel - 1 at the end
    uint16_t key;
    std::vector<int> marked;
    const char* dir;
  } rows[] = {
      {65, "Enter", "ART", 13, {}, "C:\\"},
      {65, "Down Down Down Alt-C Enter", "..", 13, {}, "C:\\PICS"},
      {65, "Down Alt-C Enter", "CAT.PIC", 13, {}, "C:\\"},  // a file: nothing changes
      {65, "Down Down Down Alt-C Down Enter", "OLD", 13, {}, "C:\\PICS"},  // only directories
      {129, "Space Down Space F10", "LONGPI~1.PIC", 368, {2}, "C:\\"},     // a directory: no mark
      {129, "Down Space Space F10", "PICS", 368, {2, 3}, "C:\\"},
      {129, "Down Space Down Enter F10", "..", 368, {}, "C:\\PICS"},  // Enter on PICS
      {129, "Down Space Enter", "LONGPI~1.PIC", 13, {3}, "C:\\"},
      {129, "Esc", "ART", 27, {}, "C:\\"},
  };
  for (const Row& r : rows) {
    Session s;
    MakeDrives(s);
    std::string chosen, dir;
    std::vector<int> marked;
    uint16_t key = 0;
    s.Run(r.script, [&] {
      SetTestColors();
      CellTable items, marks;
      NewCellTable(items, kDirectoryRows, 1, kDirectoryNameWidth);
      NewCellTable(marks, kDirectoryRows, 1, 1);
      int count = 0, top = 0, sel = 0;
      ReadDirectory("PIC", items, count);
      OpenWindow(2, 3, 2 + 10 + 30, 3 + 8 + 5, " x ", kDoubleFrame, kTitleTopCentre, 5, false);
      RunScrollList(2, 3, key, items, &marks, top, sel, "PIC", count, 10, 8, r.mode);
      CloseWindow();
      chosen = GetCellText(items, top + sel - 1, 1);
      for (int i = 1; i <= count; ++i) {
        if (GetCellValue(marks, i, 1) == 1) marked.push_back(i);
      }
      dir = common::CurrentDir();
    });
    EXPECT_EQ(chosen, r.chosen) << int{r.mode} << " " << r.script;
    EXPECT_EQ(key, r.key) << r.script;
    EXPECT_EQ(marked, r.marked) << r.script;
    EXPECT_EQ(dir, r.dir) << r.script;
  }
}

TEST(ScrollList, TallFileListsShowTheItemCount) {
  Session s;
  MakeDrives(s);
  s.Run("", [&] {
    SetTestColors();
    CellTable items;
    NewCellTable(items, kDirectoryRows, 1, kDirectoryNameWidth);
    int count = 0;
    ReadDirectory("PIC", items, count);
    OpenWindow(1, 1, 41, 17, "", kSingleFrame, kTitleTopCentre, 3, false);
    DrawScrollList(items, nullptr, 1, count, 10, 12, 1);
    FreeCellTable(items);
  });
  platform::ScreenFile screen = s.Before(0);
  EXPECT_EQ(Cells(screen, 29, 11, 12), "007 item(s) ");  // window (28, 10)
  EXPECT_EQ(Cells(screen, 2, 14, 1), "\xC4");            // rows + 1
}

}  // namespace
}  // namespace toolkit
