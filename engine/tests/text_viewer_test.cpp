// The text viewer: its line reader against the run time's text files, and the viewer driven
// by keys and clicks, looked at on the screen.
#include "engine/text_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/path_utils.h"
#include "engine/tests/engine_session.h"
#include "harness/harness.h"
#include "platform/dos/dos.h"
#include "platform/machine/run.h"
#include "rtl/system_files.h"

namespace engine {
namespace {

using testing::EngineSession;
using testing::kScriptExhausted;

// Numbered lines "Line 001" ... with CR LF.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += "Line " + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i) + "\r\n";
  }
  return text;
}

// --- the line reader ----------------------------------------------------------------------

// Line counts and every positioning of the reader give what the run time's text file and
// GoToLine give, whatever the buffer size and the spacing of the line marks.
TEST(TextLines, ReadsAsTheRunTimesTextFileDoes) {
  std::string mixed;
  for (int i = 0; i < 200; ++i) {
    static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
    mixed += std::string(static_cast<size_t>(i * 7 % 13), static_cast<char>('a' + i % 26)) +
             kEnds[i % 5];
  }
  const std::vector<std::string> files = {
      "",
      "a",
      "a\r\n",
      "a\r\nb",
      "a\rb\nc\r\n\r\n",
      "\n\n\r\r",
      "a\r\r\nb",
      "a\r",
      "x\x1Ay\nz",
      "\x1A\r\n",
      "top\r\x1A",
      std::string(300, 'x') + "\r\nshort\r\n" + std::string(600, 'y'),
      "t\tab\r\n",
      NumberedLines(30),
      mixed,
  };
  struct Layout {
    uint32_t buffer;
    uint32_t span;
    uint32_t piece;
  };
  const Layout layouts[] = {{1, 1, 1},    {2, 3, 4096},   {3, 1000, 2},    {7, 16, 3},
                            {64, 40, 16}, {100, 130, 64}, {640, 1000, 17}, {62000, 65536, 4096}};

  harness::TestRun run;
  harness::TempDrive& c = run.AddDrive('C');
  run.Run([&] {
    for (size_t f = 0; f < files.size(); ++f) {
      c.dir.WriteFile("T.TXT", files[f]);
      rtl::TextFile reference("C:\\T.TXT");
      reference.Reset();
      int32_t expected_count = 0;
      std::string line;
      while (!reference.Eof()) {
        reference.ReadLine(line);
        ++expected_count;
      }
      for (const Layout& layout : layouts) {
        SCOPED_TRACE("file " + std::to_string(f) + ", buffer " + std::to_string(layout.buffer) +
                     ", piece " + std::to_string(layout.piece));
        TextLines lines(layout.buffer, layout.span, layout.piece);
        lines.Open("C:\\T.TXT");
        EXPECT_EQ(lines.line_count(), expected_count);
        for (int32_t n = 0; n <= expected_count + 2; ++n) {
          common::GoToLine(reference, n);
          lines.GoToLine(n);
          for (int k = 0; k < 3; ++k) {
            std::string got, want;
            EXPECT_EQ(lines.Eof(), reference.Eof()) << "line " << n + k;
            lines.ReadLine(got);
            reference.ReadLine(want);
            EXPECT_EQ(got, want) << "line " << n + k;
          }
        }
        lines.Close();
      }
    }
    return 0;
  });
  EXPECT_EQ(run.exit_code(), 0) << run.errors();
}

// Every position is reached in bounded work, whatever the shape of the file: a jump and
// the page of lines after it read at most the span between two marks and a little of each
// line, also on a long last line without a line end and on the line after the last.
TEST(TextLines, EveryJumpReadsABoundedAmount) {
  std::string lone_cr;
  for (int i = 0; i < 100000; ++i) lone_cr += "ab\r";
  const std::pair<const char*, std::string> files[] = {
      {"one long line", std::string(4 << 20, 'x')},
      {"a long last line", "first\r\n" + std::string(4 << 20, 'x')},
      {"a long middle line", "first\r\n" + std::string(4 << 20, 'x') + "\r\nlast\r\n"},
      {"empty lines", std::string(2 << 20, '\n')},
      {"lone CR ends", lone_cr},
  };
  constexpr uint32_t kBuffer = 4096;
  // The span to the next mark, then two reads for each of the page's 18 lines.
  constexpr int kMostReads = TextLines::kIndexSpanBytes / kBuffer + 2 + 18 * 2;
  harness::TestRun run;
  harness::TempDrive& c = run.AddDrive('C');
  run.Run([&] {
    for (const auto& [what, text] : files) {
      SCOPED_TRACE(what);
      c.dir.WriteFile("T.TXT", text);
      TextLines lines(kBuffer);
      lines.Open("C:\\T.TXT");
      const int32_t n = lines.line_count();
      int reads = 0;
      platform::Dos& dos = platform::Pc().Get<platform::Dos>();
      dos.SetFileCallHook([&](platform::Dos::FileCall call) {
        reads += call == platform::Dos::FileCall::kRead;
        return platform::DosError::kNone;
      });
      for (int32_t at : {1, 2, n / 2, n - 1, n, n + 1, 1}) {
        reads = 0;
        lines.GoToLine(at);
        std::string line;
        for (int i = 0; i < 18; ++i) lines.ReadLine(line);
        EXPECT_LE(reads, kMostReads) << "line " << at << " of " << n;
      }
      dos.SetFileCallHook({});
      lines.Close();
    }
    return 0;
  });
  EXPECT_EQ(run.exit_code(), 0) << run.errors();
}

TEST(TextLines, ExpandsTabsToMultiplesOfEight) {
  EXPECT_EQ(ExpandTabs("a\tb"), "a       b");
  EXPECT_EQ(ExpandTabs("\t\tc"), std::string(16, ' ') + "c");
  EXPECT_EQ(ExpandTabs("12345678\t9"), "12345678        9");
  EXPECT_EQ(ExpandTabs(std::string(250, 'x') + "\tz").size(), 255u);
}

// --- the viewer ---------------------------------------------------------------------------

// The position display " tttt:ccc " at column 5 of the bottom frame row.
std::string Position(EngineSession& s, int screen_lines = 25) {
  return s.Chars(5, screen_lines - 1, 10);
}

TEST(TextViewer, KeysMoveTheViewWithinItsLimits) {
  struct Case {
    const char* name;
    std::string file;
    std::string keys;
    const char* position;
  };
  std::string wide;
  for (int i = 1; i <= 300; ++i) wide += static_cast<char>('0' + i % 10);
  const Case cases[] = {
      {"empty file", "", "", " 0000:001 "},
      {"empty file, down", "", "Down PgDn End", " 0000:001 "},
      {"5 lines", NumberedLines(5), "End PgDn Down", " 0000:001 "},
      {"100 lines, one PgDn", NumberedLines(100), "PgDn", " 0008:001 "},
      {"100 lines, ten PgDn", NumberedLines(100),
       "PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn", " 0080:001 "},
      {"100 lines, eleven PgDn and Down", NumberedLines(100),
       "PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn Down", " 0082:001 "},
      {"100 lines, End, PgUp, Up", NumberedLines(100), "End PgUp Up", " 0073:001 "},
      {"PgUp below 8", NumberedLines(100), "Down Down Down PgUp", " 0000:001 "},
      {"Home", NumberedLines(100), "End Right Home", " 0000:001 "},
      {"End resets the column", NumberedLines(100), "Right Right End", " 0082:001 "},
      {"Left stops at 1", wide, "Left Right Left Left", " 0000:001 "},
      {"other keys", NumberedLines(100), "Down \"x\" F1", " 0001:001 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineSession s;
    s.WriteFile("FILE.TXT", c.file);
    EXPECT_EQ(s.Run({"5", "C:\\FILE.TXT"}, c.keys), kScriptExhausted);
    EXPECT_EQ(Position(s), c.position);
  }
}

// More than 9999 lines need more digits; going back to fewer puts the frame back.
TEST(TextViewer, APositionOfMoreDigitsLeavesNothingBehind) {
  std::string lines;
  for (int i = 0; i < 12000; ++i) lines += "x\n";
  EngineSession s;
  s.WriteFile("FILE.TXT", lines);
  EXPECT_EQ(s.Run({"5", "C:\\FILE.TXT"}, "End"), kScriptExhausted);
  EXPECT_EQ(s.Chars(5, 24, 11), " 11982:001 ");

  EngineSession back;
  back.WriteFile("FILE.TXT", lines);
  EXPECT_EQ(back.Run({"5", "C:\\FILE.TXT"}, "End Home"), kScriptExhausted);
  EXPECT_EQ(back.Chars(4, 24, 12), "\xB1 0000:001 \xB1");  // the scroll bar again
  EXPECT_EQ(back.Attr(15, 24), 0x20);
}

TEST(TextViewer, ShowsTheLinesOfTheFileInItsWindow) {
  EngineSession s;
  s.WriteFile("DOCS/FILE.TXT", NumberedLines(100));
  EXPECT_EQ(
      s.Run({"10", "C:\\DOCS\\FILE.TXT"}, "PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn"),
      kScriptExhausted);
  EXPECT_NE(s.Chars(1).find("Sonaxis (FILE.TXT)"), std::string::npos) << s.Chars(1);
  EXPECT_EQ(s.Chars(1, 3, 1), "\xC9");
  EXPECT_EQ(s.Chars(1, 24, 1), "\xC8");
  EXPECT_EQ(s.Chars(2, 5, 12), " Line 083   ");
  EXPECT_EQ(s.Chars(3, 22, 8), "Line 100");
  EXPECT_EQ(s.Chars(3, 23, 8), std::string(8, ' '));
  EXPECT_EQ(s.Attr(3, 5), 0x2F);
  EXPECT_EQ(s.Attr(1, 3), 0x20);  // the frame
}

TEST(TextViewer, ShowsSeventySixCharactersFromTheColumnUpToThe255th) {
  std::string wide;
  for (int i = 1; i <= 300; ++i) wide += static_cast<char>('0' + i % 10);
  wide += "\r\nshort\tline\r\n";

  EngineSession s;
  s.WriteFile("WIDE.TXT", wide);
  EXPECT_EQ(s.Run({"5", "C:\\WIDE.TXT"}, testing::Repeat("Right", 200)), kScriptExhausted);
  EXPECT_EQ(Position(s), " 0000:179 ");
  // Characters 179 to 254 in columns 3 to 78; the line stops at its 255th character.
  EXPECT_EQ(s.Chars(3, 5, 76), wide.substr(178, 76));
  EXPECT_EQ(s.Chars(2, 5, 1), " ");
  EXPECT_EQ(s.Chars(79, 5, 1), " ");

  EngineSession tabs;
  tabs.WriteFile("WIDE.TXT", wide);
  EXPECT_EQ(tabs.Run({"5", "C:\\WIDE.TXT"}, ""), kScriptExhausted);
  EXPECT_EQ(tabs.Chars(3, 5, 76), wide.substr(0, 76));
  EXPECT_EQ(tabs.Chars(3, 6, 16), "short   line    ");
}

TEST(TextViewer, FiftyLineScreenShowsFortyThreeLines) {
  EngineSession s("rows=50");
  s.WriteFile("FILE.TXT", NumberedLines(100));
  EXPECT_EQ(s.Run({"5", "C:\\FILE.TXT"}, "End"), kScriptExhausted);
  EXPECT_EQ(Position(s, 50), " 0057:001 ");
  EXPECT_EQ(s.Chars(3, 5, 8), "Line 058");
  EXPECT_EQ(s.Chars(3, 47, 8), "Line 100");
  EXPECT_EQ(s.Chars(1, 49, 1), "\xC8");
  EXPECT_EQ(s.Chars(80, 48, 1), "\x1F");  // the down arrow
}

// Clicks come one per poll of the driver, so clicks in a row are spaced by a wait, as a hand
// would space them; otherwise two releases could be counted in one pass.
TEST(TextViewer, ClicksOnTheScrollArrowsActAsKeys) {
  struct Case {
    const char* keys;
    const char* position;
  };
  const Case cases[] = {
      {"click:80,23 wait:50 click:80,23", " 0002:001 "},  // down arrow
      {"click:80,22", " 0008:001 "},                      // PgDn
      {"End click:80,5", " 0074:001 "},                   // PgUp
      {"Down Down click:80,4", " 0001:001 "},             // up arrow
      {"click:79,24 wait:50 click:79,24 wait:50 click:2,24", " 0000:002 "},
      {"click:40,10 wait:50 click:80,6", " 0000:001 "},  // nothing there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EngineSession s;
    s.WriteFile("FILE.TXT", NumberedLines(100));
    EXPECT_EQ(s.Run({"5", "C:\\FILE.TXT"}, c.keys), kScriptExhausted);
    EXPECT_EQ(Position(s), c.position);
  }
}

TEST(TextViewer, EscOrTheCloseBoxOrTheRightButtonEndsIt) {
  for (const char* keys : {"Esc", "click:3,3", "rclick:40,10"}) {
    SCOPED_TRACE(keys);
    EngineSession s;
    s.WriteFile("FILE.TXT", NumberedLines(10));
    EXPECT_EQ(s.Run({"5", "C:\\FILE.TXT"}, keys), 0) << s.run().errors();
    EXPECT_NE(s.Chars(1).find("Sonaxis"), std::string::npos);
    EXPECT_EQ(s.Chars(1).find("FILE.TXT"), std::string::npos);
    EXPECT_EQ(s.Chars(1, 3, 1), " ");  // the window is gone
    EXPECT_EQ(s.Config(), testing::DefaultConfig());
  }
}

TEST(TextViewer, MissingFileStopsTheEngineWithItsDosError) {
  EngineSession s;
  EXPECT_EQ(s.Run({"5", "C:\\NONE.TXT"}, "Esc"), 2);
  EXPECT_NE(s.run().errors().find("NONE.TXT"), std::string::npos) << s.run().errors();
  EXPECT_FALSE(std::filesystem::exists(s.dir() / "SONAXS.CFG"));
}

}  // namespace
}  // namespace engine
