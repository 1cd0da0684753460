#pragma once
// The text file viewer of the function codes "5" and "10": a full-width window over a text
// file, scrolled by keys and by the mouse on the window's scroll-bar arrows.
//
// The file is never held in memory. Its lines are counted once when it opens, and every
// redraw reads the shown lines from the file again. While counting, the viewer notes where
// some lines start (every 1024th line, and the first line after every 64 KB without a note),
// so that positioning on a line is one seek and a scan of at most 64 KB, wherever the line
// lies in the file, and skipping the rest of a very long line is a seek too.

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
  static constexpr int32_t kIndexStride = 1024;
  static constexpr uint32_t kIndexSpanBytes = 65536;
  static constexpr std::size_t kMaxLine = 255;

  // The buffer size and the index spacing are for tests; the viewer uses the defaults.
  explicit TextLines(uint32_t buffer_bytes = kBufferBytes, int32_t index_stride = kIndexStride,
                     uint32_t index_span_bytes = kIndexSpanBytes);

  // Opens name for reading (read only, as a text file is), takes the read buffer from the
  // heap and counts the lines. A failed open or read follows the run time's I/O checking;
  // a heap too small for the buffer stops the program with the heap error.
  void Open(std::string_view name);
  // Gives the buffer back and closes the file (a failure follows the I/O checking).
  void Close();

  int32_t line_count() const { return line_count_; }
  // Places the reading position so that the next line read is line n (n <= 1: the first).
  void GoToLine(int32_t n);
  // No more characters before the end of the text.
  bool Eof() const { return pos_ >= text_end_; }
  // The next line, at most kMaxLine characters of it; empty past the end.
  void ReadLine(std::string& line);

 private:
  struct Mark {
    int32_t line;     // line number, from 1
    uint32_t offset;  // where it starts
  };
  void Count();
  void LineEnded(uint32_t next_start);
  int Peek();
  bool Fill();
  // Moves past the rest of the present line and its line end.
  void SkipRest();
  const Mark* MarkFor(int32_t line) const;  // the last mark at or before line

  uint32_t buffer_bytes_;
  int32_t index_stride_;
  uint32_t index_span_bytes_;
  rtl::File file_;
  rtl::HeapCharge buffer_charge_;
  std::vector<uint8_t> buffer_;
  uint32_t buffer_start_ = 0;  // file offset of buffer_[0]
  uint32_t buffer_length_ = 0;
  uint32_t pos_ = 0;       // file offset of the next character
  uint32_t text_end_ = 0;  // the file's end or its first Ctrl-Z
  int32_t line_ = 1;       // the line that starts at or contains pos_
  int32_t line_count_ = 0;
  std::vector<Mark> marks_;  // by line, ascending; the first is line 1 at offset 0
};

// A line as the viewer shows it: each tab expanded with blanks to the next multiple of 8
// positions, the result cut to 255 characters.
std::string ExpandTabs(std::string_view line);

// Shows the file until Esc; the result is always 0. ScreenLines sets the window height. A
// missing or unreadable file stops the engine with the DOS error number.
uint8_t ShowTextFile(std::string_view file_name);

}  // namespace engine
