#pragma once
// The text file viewer of the function codes "5" and "10": a full-width window over a text
// file, scrolled by keys and by the mouse on the window's scroll-bar arrows.
//
// The file is never held in memory. Its lines are counted once when it opens, and every
// redraw reads the shown lines from the file again. While counting, the viewer notes where
// some lines start (the first line that starts more than 64 KB after the last note, and
// the line after the last), so that positioning on a line is one seek and a count of line
// ends in at most 64 KB, wherever the line lies in the file, and skipping the rest of a very
// long line (the last one too) is a seek.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/system.h"
#include "rtl/system_files.h"

namespace engine {

// The lines of a text file, read as the run time's text files read them: a line ends in
// CR LF, a lone CR or a lone LF; a Ctrl-Z (1Ah) ends the text; a last line without a line
// end counts as a line; at most 255 characters of a line are kept and the rest of it is
// skipped. Past the end every line reads empty.
class TextLines {
 public:
  static constexpr uint32_t kBufferBytes = 62000;
  static constexpr uint32_t kIndexSpanBytes = 65536;
  static constexpr uint32_t kPieceBytes = 4096;  // the counting's unit inside a read
  static constexpr std::size_t kMaxLine = 255;

  // The sizes and the mark spacing are for tests; the viewer uses the defaults.
  explicit TextLines(uint32_t buffer_bytes = kBufferBytes,
                     uint32_t index_span_bytes = kIndexSpanBytes,
                     uint32_t piece_bytes = kPieceBytes);

  // Opens name for reading (read only, as a text file is), takes the read buffer from the
  // heap and counts the lines. A failed open or read follows the run time's I/O checking;
  // a heap too small for the buffer stops the program with the heap error.
  void Open(std::string_view name);
  // Gives the buffer back and closes the file (a failure follows the I/O checking).
  void Close();

  // The count in 32 bits (a file of more than 2^31 empty lines shows that many).
  int32_t line_count() const {
    return static_cast<int32_t>(std::min<int64_t>(line_count_, INT32_MAX));
  }
  // Places the reading position so that the next line read is line n (n <= 1: the first).
  void GoToLine(int32_t n);
  // No more characters before the end of the text.
  bool Eof() const { return pos_ >= text_end_; }
  // The next line, at most kMaxLine characters of it; empty past the end.
  void ReadLine(std::string& line);

 private:
  struct Mark {
    int64_t line;     // line number, from 1
    uint32_t offset;  // where it starts
  };
  void Count();
  void CountPiece(const uint8_t* p, uint32_t n, uint32_t at);
  void LineEnded(uint32_t next_start);
  int Peek();
  bool Fill();
  // Moves past the rest of the present line and its line end.
  void SkipRest();
  // Moves past count line ends.
  void SkipLines(int64_t count);
  const Mark* MarkFor(int64_t line) const;  // the last mark at or before line

  uint32_t buffer_bytes_;
  uint32_t index_span_bytes_;
  uint32_t piece_bytes_;
  rtl::File file_;
  rtl::HeapCharge buffer_charge_;
  std::vector<uint8_t> buffer_;
  uint32_t buffer_start_ = 0;  // file offset of buffer_[0]
  uint32_t buffer_length_ = 0;
  uint32_t pos_ = 0;       // file offset of the next character
  uint32_t text_end_ = 0;  // the file's end or its first Ctrl-Z
  int64_t line_ = 1;       // the line that starts at or contains pos_
  int64_t line_count_ = 0;
  std::vector<Mark> marks_;  // by line, ascending; the first is line 1 at offset 0
};

// A line as the viewer shows it: each tab expanded with blanks to the next multiple of 8
// positions, the result cut to 255 characters.
std::string ExpandTabs(std::string_view line);

// The viewer's state between redraws and its two steps (the viewer's loop runs them; the
// benchmark times them).
struct TextView {
  static constexpr int kShownColumns = 76;
  // The first shown column stops where the last shown character is the 255th (179).
  static constexpr int32_t kMaxColumn = static_cast<int32_t>(TextLines::kMaxLine) - kShownColumns;

  TextLines lines;
  int32_t top = 0;     // lines above the first shown one
  int32_t column = 1;  // first shown character of every line
  int page = 18;       // lines shown: ScreenLines - 7
  int screen_lines = 25;
  // The bottom frame row as the window drew it (character, attribute), and how long the
  // position display last was: a shorter one puts the frame back where a longer one stood
  // (a file of more than 9999 lines gives more than 4 digits).
  std::vector<std::pair<uint8_t, uint8_t>> frame_row;
  std::size_t position_length = 0;

  // Takes frame_row from the screen once the window is open.
  void KeepFrameRow();

  // The position display at column 5 of the bottom frame row, then the page from window
  // row 2 on, through the console in the current text attribute.
  void Redraw();
  // Home, End, Up, Down, PgUp, PgDn, Left, Right within their limits; other keys change
  // nothing.
  void Act(uint16_t key);
};

// Shows the file until Esc; the result is always 0. ScreenLines sets the window height. A
// missing or unreadable file stops the engine with the DOS error number.
uint8_t ShowTextFile(std::string_view file_name);

}  // namespace engine
