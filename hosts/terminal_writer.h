#pragma once
// A text back end that speaks to an xterm-compatible terminal: cursor addressing, SGR
// colours (24-bit, the 256-colour palette, the 16 ANSI colours or the Linux console's), blink and
// underline, the caret's shape (DECSCUSR) and visibility. Output collects in a buffer that Flush
// hands to the sink in one piece, so a frame reaches the terminal in one write.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "hosts/text_screen.h"

namespace hosts {

// kLinux: the 16 colours as the Linux console shows them: a bright foreground by bold, a
// bright background by blink (which the console shows as a bright background), and no
// caret shapes.
enum class ColorDepth { k16, kLinux, k256, kTrue };

// What the terminal can show, from TERM and COLORTERM as terminals announce it.
ColorDepth DetectColorDepth(const char* term, const char* colorterm);

// The nearest entry of xterm's 256-colour palette above the 16 themeable ones.
int NearestXterm256(uint32_t rgb);

class TerminalWriter : public TextBackEnd {
 public:
  using Sink = std::function<void(std::string_view bytes)>;
  TerminalWriter(ColorDepth depth, Sink sink) : depth_(depth), sink_(std::move(sink)) {}

  void Clear() override;
  void SetStyle(const TextStyle& style) override;
  void WriteCell(int col, int row, uint8_t ch, uint8_t attr) override;
  void SetCaret(const Caret& caret) override;
  void Flush() override;

  // Plain text at a cell in the terminal's default colours (notices such as "terminal too
  // small"); the next cell written sets its colours again.
  void WriteText(int col, int row, std::string_view utf8);
  // Forget what the terminal's cursor, caret and colours are (after a resume).
  void Reset();

 private:
  void MoveTo(int col, int row);

  ColorDepth depth_;
  Sink sink_;
  std::string out_;
  std::array<std::string, 256> sgr_;  // the SGR sequence of every attribute byte
  int attr_ = -1;                     // attribute the terminal draws with, -1 unknown
  int col_ = -1;                      // where the terminal's cursor is, -1 unknown
  int row_ = -1;
  bool drawing_ = false;  // caret hidden for the cells of this frame
  int caret_shape_ = -1;  // DECSCUSR value sent last
  bool caret_visible_ = false;
  Caret caret_;
};

}  // namespace hosts
