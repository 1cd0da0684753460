// The run time's files: text lines (CR LF, long lines, other line ends, Ctrl-Z, reading
// past the end), appending, untyped files with short counts, full and protected disks,
// and the directory procedures.
#include <gtest/gtest.h>

#include "rtl/system.h"
#include "rtl/system_files.h"
#include "rtl/tests/system_test_fixture.h"

namespace rtl {
namespace {

TEST_F(SystemTest, TextLinesAreWrittenWithCrLfAndReadBack) {
  Run([&] {
    TextFile out("C:\\SONAXS.CFG");
    out.Rewrite();
    out.WriteLine("[Sonaxis]");
    out.WriteLine("\xCD\xCD\x10 ");  // CP437 bytes and a trailing blank stay as they are
    out.Write("no end");
    out.Close();
    EXPECT_EQ(dir_.ReadFile("SONAXS.CFG"), "[Sonaxis]\r\n\xCD\xCD\x10 \r\nno end");

    TextFile in("c:\\sonaxs.cfg");
    in.Reset();
    std::string line;
    in.ReadLine(line, 80);
    EXPECT_EQ(line, "[Sonaxis]");
    in.ReadLine(line, 80);
    EXPECT_EQ(line, "\xCD\xCD\x10 ");
    EXPECT_FALSE(in.Eof());
    in.ReadLine(line, 80);
    EXPECT_EQ(line, "no end");  // a last line without a line end counts
    EXPECT_TRUE(in.Eof());
    in.ReadLine(line, 80);  // past the end: empty lines, no error
    EXPECT_EQ(line, "");
    in.Reset();  // rewinds
    in.ReadLine(line);
    EXPECT_EQ(line, "[Sonaxis]");
    in.Close();
  });
  EXPECT_EQ(errors(), "");
}

TEST_F(SystemTest, LongLinesOtherLineEndsAndCtrlZ) {
  std::string long_line(300, 'a');
  long_line[79] = 'B';
  long_line[254] = 'C';
  dir_.WriteFile("VIEW.TXT", long_line +
                                 "\r\nunix\ncr only\r\r\nlast\x1A"
                                 "after the end");
  Run([&] {
    TextFile f("VIEW.TXT");
    f.SetBufferSize(64);  // lines cross buffer fills
    f.Reset();
    std::string line;
    f.ReadLine(line, 80);  // 80 kept, the rest of the line skipped
    EXPECT_EQ(line, long_line.substr(0, 80));
    f.ReadLine(line, 80);
    EXPECT_EQ(line, "unix");
    f.ReadLine(line, 80);
    EXPECT_EQ(line, "cr only");
    f.ReadLine(line, 80);
    EXPECT_EQ(line, "");  // the CR LF after the lone CR is an empty line
    f.ReadLine(line, 80);
    EXPECT_EQ(line, "last");
    EXPECT_TRUE(f.Eof());  // Ctrl-Z ends the text

    f.Reset();
    f.ReadLine(line);  // the longest line a read gives is 255 characters
    EXPECT_EQ(line, long_line.substr(0, 255));
    EXPECT_EQ(line.back(), 'C');

    f.Reset();
    f.Read(line, 80);  // Read leaves the rest of the line to be read
    EXPECT_EQ(line.back(), 'B');
    EXPECT_FALSE(f.Eoln());
    f.Read(line, 255);
    EXPECT_EQ(line.size(), 220u);
    EXPECT_TRUE(f.Eoln());
    f.ReadLine(line);
    EXPECT_EQ(line, "");
    f.ReadLine(line);
    EXPECT_EQ(line, "unix");
  });
  EXPECT_EQ(errors(), "");
}

TEST_F(SystemTest, AppendWritesOverAnEndingCtrlZ) {
  dir_.WriteFile("AUTOEXEC.BAT", "@ECHO OFF\r\n\x1A");
  Run([&] {
    TextFile f("C:\\AUTOEXEC.BAT");
    f.Append();
    f.WriteLine("SET TMP=C:\\TEMP");
    f.Close();
    SetIoChecking(false);
    TextFile("C:\\NONE.BAT").Append();
    EXPECT_EQ(IoResult(), 2);
  });
  EXPECT_EQ(dir_.ReadFile("AUTOEXEC.BAT"), "@ECHO OFF\r\nSET TMP=C:\\TEMP\r\n");
}

TEST_F(SystemTest, UntypedFilesReadShortAtTheEnd) {
  dir_.WriteFile("IMAGE.GIF", "GIF89a1234");
  dos().SetAttributes("IMAGE.GIF", platform::kAttrReadOnly);
  Run([&] {
    SetIoChecking(false);
    File f("IMAGE.GIF");
    f.Reset();  // FileMode 2 (read/write) on a read-only file
    EXPECT_EQ(IoResult(), 5);
    SetFileMode(0);  // as after the configuration was read
    f.Reset();
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(f.FileSize(), 10u);

    uint8_t buf[8];
    EXPECT_EQ(f.BlockRead(buf), 8u);
    EXPECT_EQ(f.FilePos(), 8u);
    EXPECT_EQ(f.BlockRead(buf), 2u);  // a count asked for: short is fine
    EXPECT_EQ(IoResult(), 0);
    EXPECT_TRUE(f.Eof());
    f.Seek(4);
    f.BlockReadAll(buf);  // no count: short is the read error
    EXPECT_EQ(IoResult(), 100);
    f.Close();
    EXPECT_EQ(IoResult(), 0);
  });
}

TEST_F(SystemTest, AFullDiskIsTheWriteError) {
  dos().SetFreeSpaceLimit('C', 1000);
  std::vector<uint8_t> data(1500, 'x');
  Run([&] {
    SetIoChecking(false);
    File f("PART.BIN");
    f.Rewrite();
    EXPECT_EQ(f.BlockWrite(data), 1000u);  // the count tells; no error
    EXPECT_EQ(IoResult(), 0);
    f.Close();
    Erase("PART.BIN");

    TextFile t("C:\\SONAXS.CFG");  // the error shows when the buffer goes out
    t.Rewrite();
    for (int i = 0; i < 100; ++i) t.WriteLine("Device=Sound Blaster");
    t.Close();
    EXPECT_EQ(IoResult(), 101);

    SetIoChecking(true);
    File g("C:\\SAMPLE.RAW");
    g.Rewrite();
    g.BlockWriteAll(data);
    ADD_FAILURE() << "not stopped";
  });
  EXPECT_EQ(errors(), "Runtime error 101: disk write error: C:\\SAMPLE.RAW (" +
                          (dir_ / "SAMPLE.RAW").string() + ")\n");
  EXPECT_EQ(dir_.ReadFile("SONAXS.CFG").size(), 1000u);
}

TEST_F(SystemTest, DirectoryProcedures) {
  platform::testing::TempDir d;
  d.MakeDir("Music/Mods");
  dos().MapDrive('D', d.path());
  Run([&] {
    MkDir("C:\\SONAXIS");
    ChDir("c:\\sonaxis");
    EXPECT_EQ(GetDir(), "C:\\SONAXIS");
    ChDir("D:\\MUSIC\\MODS");  // a drive letter changes the drive as well
    EXPECT_EQ(GetDir(), "D:\\Music\\Mods");
    EXPECT_EQ(GetDir(3), "C:\\SONAXIS");
    ChDir("C:");
    EXPECT_EQ(GetDir(0), "C:\\SONAXIS");
    ChDir((d / "Music").string());  // a host path a drive reaches
    EXPECT_EQ(GetDir(), "D:\\Music");
    EXPECT_EQ(GetDir(17), "Q:\\");
    RenameFile("MODS", "Songs");
    RmDir("SONGS");
    ChDir("\\");
    Erase("C:\\NOTHERE.TXT");
  });
  EXPECT_EQ(errors(), "Runtime error 2: file not found: C:\\NOTHERE.TXT (" +
                          (dir_ / "NOTHERE.TXT").string() + ")\n");
  EXPECT_TRUE(dir_.Exists("SONAXIS"));
  EXPECT_FALSE(d.Exists("Music/Mods"));
  EXPECT_FALSE(d.Exists("Music/Songs"));
}

}  // namespace
}  // namespace rtl
