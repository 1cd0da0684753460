#include "hosts/terminal_writer.h"

#include <cstdio>
#include <cstdlib>

#include "platform/video/screen_file.h"

namespace hosts {

namespace {

// The VGA order of colours (bit 0 blue, 1 green, 2 red) in ANSI order (bit 0 red, 2 blue).
int AnsiIndex(int vga) {
  return ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2);
}

}  // namespace

// The 6x6x6 cube (levels 0, 95, 135, ... 255) or the 24 greys (8, 18, ... 238), the first
// of the nearest. The squared distance adds up per channel, so the nearest cube colour is
// the nearest level of each channel (the lower one on a tie): 18 comparisons, not 216.
int NearestXterm256(uint32_t rgb) {
  static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int channels[3] = {static_cast<int>((rgb >> 16) & 0xFF),
                           static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)};
  int cube = 0, best_distance = 0;
  for (const int v : channels) {
    int level = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(v - kLevels[i]) < std::abs(v - kLevels[level])) level = i;
    }
    cube = cube * 6 + level;
    best_distance += (v - kLevels[level]) * (v - kLevels[level]);
  }
  int best = 16 + cube;
  for (int i = 0; i < 24; ++i) {
    const int grey = 8 + 10 * i;
    int d = 0;
    for (const int v : channels) d += (v - grey) * (v - grey);
    if (d < best_distance) best = 232 + i, best_distance = d;
  }
  return best;
}

namespace {

std::string ColorParam(ColorDepth depth, bool background, int index, uint32_t rgb) {
  char buffer[32];
  switch (depth) {
    case ColorDepth::kTrue:
      std::snprintf(buffer, sizeof buffer, "%d;2;%u;%u;%u", background ? 48 : 38,
                    (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
      break;
    case ColorDepth::k256:
      std::snprintf(buffer, sizeof buffer, "%d;5;%d", background ? 48 : 38, NearestXterm256(rgb));
      break;
    case ColorDepth::k16: {
      int base = (index & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
      std::snprintf(buffer, sizeof buffer, "%d", base + AnsiIndex(index & 7));
      break;
    }
    case ColorDepth::kLinux:
      std::snprintf(buffer, sizeof buffer, "%d%s", (background ? 40 : 30) + AnsiIndex(index & 7),
                    (index & 8) ? (background ? ";5" : ";1") : "");
      break;
  }
  return buffer;
}

void AppendNumber(std::string& out, int value) {
  char digits[12];
  int n = 0;
  unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out += digits[--n];
}

}  // namespace

ColorDepth DetectColorDepth(const char* term, const char* colorterm) {
  std::string_view ct = colorterm ? colorterm : "";
  if (ct == "truecolor" || ct == "24bit") return ColorDepth::kTrue;
  std::string_view t = term ? term : "";
  if (t.find("256") != std::string_view::npos) return ColorDepth::k256;
  if (t == "linux") return ColorDepth::kLinux;
  static constexpr std::string_view kSixteen[] = {"",      "dumb", "vt100", "vt102",
                                                  "vt220", "ansi", "cons25"};
  for (std::string_view name : kSixteen) {
    if (t == name) return ColorDepth::k16;
  }
  return ColorDepth::k256;
}

void TerminalWriter::Clear() {
  out_ += "\x1b[0m\x1b[2J";
  attr_ = -1;
  col_ = row_ = -1;
}

void TerminalWriter::SetStyle(const TextStyle& style) {
  for (int a = 0; a < 256; ++a) {
    int fg = a & 15, bg = style.blink ? (a >> 4) & 7 : a >> 4;
    bool blink = style.blink && (a & 0x80);
    bool underline = false;
    if (style.mono) {
      // The monochrome adapter: 70h reverse, 00h and 08h nothing, low bits 1 underline,
      // bit 3 bright; everything else is normal green-grey on black.
      int base = a & 0x77;
      if (base == 0x70) {
        fg = 0, bg = 7;
      } else if (base == 0) {
        fg = 0, bg = 0;
      } else {
        fg = (a & 8) ? 15 : 7, bg = 0;
        underline = (a & 7) == 1;
      }
    }
    std::string& s = sgr_[a];
    s = "\x1b[0;" + ColorParam(depth_, false, fg, style.colors[fg]) + ";" +
        ColorParam(depth_, true, bg, style.colors[bg]);
    if (blink) s += ";5";
    if (underline) s += ";4";
    s += "m";
  }
  attr_ = -1;
}

void TerminalWriter::MoveTo(int col, int row) {
  if (col == col_ && row == row_) return;
  out_ += "\x1b[";
  AppendNumber(out_, row + 1);
  out_ += ';';
  AppendNumber(out_, col + 1);
  out_ += 'H';
  col_ = col;
  row_ = row;
}

void TerminalWriter::WriteCell(int col, int row, uint8_t ch, uint8_t attr) {
  if (!drawing_) {
    if (caret_visible_) out_ += "\x1b[?25l";  // no caret flying across the frame
    drawing_ = true;
  }
  MoveTo(col, row);
  if (attr != attr_) {
    out_ += sgr_[attr];
    attr_ = attr;
  }
  if (ch == 0 || ch == 0xFF) {
    out_ += ' ';
  } else {
    out_ += platform::Cp437ToUtf8(ch);
  }
  // Past the last column the terminal waits to wrap: address the next cell afresh.
  col_ = col + 1 < 80 ? col + 1 : -1;
}

void TerminalWriter::SetCaret(const Caret& caret) {
  caret_ = caret;
}

void TerminalWriter::Flush() {
  if (caret_.visible) {
    MoveTo(caret_.col, caret_.row);
    int shape = caret_.block ? 1 : 3;  // blinking block, blinking underline
    if (shape != caret_shape_ && depth_ != ColorDepth::kLinux) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\x1b[%d q", shape);
      out_ += buffer;
      caret_shape_ = shape;
    }
    if (!caret_visible_ || drawing_) out_ += "\x1b[?25h";
  } else if (caret_visible_ && !drawing_) {
    out_ += "\x1b[?25l";
  }
  caret_visible_ = caret_.visible;
  drawing_ = false;
  if (!out_.empty()) {
    sink_(out_);
    out_.clear();
  }
}

void TerminalWriter::WriteText(int col, int row, std::string_view utf8) {
  MoveTo(col, row);
  out_ += "\x1b[0m";
  out_ += utf8;
  attr_ = -1;
  col_ = row_ = -1;
}

void TerminalWriter::Reset() {
  attr_ = -1;
  col_ = row_ = -1;
  caret_shape_ = -1;
  caret_visible_ = true;  // a terminal given back shows its cursor
  drawing_ = false;
}

}  // namespace hosts
