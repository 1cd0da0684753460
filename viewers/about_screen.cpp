/*
 * Presents the program either in a text window or on a VGA graphics page, and returns once the
 * user has confirmed. ShowWelcomeOrAbout chooses by display adapter. Both forms fetch their
 * wording by line number through read_lines and cope with fewer lines than they asked for. On the
 * graphics page the line style and colour are state shared by successive drawing calls, so their
 * order matters.
 */
#include "viewers/about_screen.h"

#include <array>

#include "common/text.h"
#include "rtl/graph.h"
#include "toolkit/cell_table.h"
#include "toolkit/input.h"
#include "toolkit/message_box.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"
#include "viewers/graphics_mode.h"
#include "viewers/stroked_text.h"

namespace viewers {

namespace {

constexpr int kWelcomeFirstLine = 49;
constexpr int kWelcomeLines = 11;
constexpr int kWelcomeWidth = 75;
constexpr int kVersionLine = 113;
constexpr int kVersionFirst = 13, kVersionLast = 37;  // the version and date
constexpr int kLeftCreditsLine = 183, kLeftCredits = 6;
constexpr int kRightCreditsLine = 190, kRightCredits = 8;

constexpr int kSansFont = 3;
constexpr int kWindowKind = 4;  // x2 = x1 + c, y2 = y1 + d + 3

// Character 255 becomes an arrow pointer in the text font while the welcome window shows.
constexpr std::array<uint8_t, 14> kArrowGlyph = {0x00, 0x40, 0x60, 0x70, 0x78, 0x7C, 0x7E,
                                                 0x78, 0x6C, 0x4C, 0x0C, 0x0C, 0x06, 0x00};

// The about screen's colours, in the 16-colour palette.
constexpr uint8_t kGreen = 2, kRed = 4, kLightGray = 7, kDarkGray = 8, kLightBlue = 9,
                  kLightGreen = 10, kLightCyan = 11, kLightRed = 12, kYellow = 14, kWhite = 15;

// The OK button and where the pointer starts.
constexpr int kOkX1 = 550, kOkY1 = 420, kOkX2 = 620, kOkY2 = 450;
constexpr int kOkTextX = 575, kOkTextY = 438;

// The emblem: two arcs and four posts, its three fields filled.
struct Post {
  int x1, y1, x2, y2;
};
constexpr Post kEmblemPosts[] = {
    {20, 392, 20, 414}, {40, 380, 40, 400}, {60, 380, 60, 400}, {80, 392, 80, 414}};
struct Field {
  int x, y;
  uint8_t color;
};
constexpr Field kEmblemFields[] = {{30, 396, kGreen}, {50, 390, kLightGray}, {70, 396, kRed}};

// The outlines come first and in white, because white is also the border colour given to FillArea;
// a gap would let a fill spill out. The middle field's point 50, 390 lies between the posts at x
// 40 and 60 and between the arc tops at 420 - 40 = 380 and 440 - 40 = 400. Thick lines and white
// stay set on return.
void DrawEmblem() {
  rtl::SetLineStyle(rtl::LineStyle::kSolid, 0, rtl::kThickWidth);
  rtl::SetColor(kWhite);
  rtl::Arc(50, 420, 45, 135, 40);
  rtl::Arc(50, 440, 45, 135, 40);
  for (const Post& p : kEmblemPosts) rtl::Line(p.x1, p.y1, p.x2, p.y2);
  for (const Field& f : kEmblemFields) {
    FillArea(f.x, f.y, rtl::FillPattern::kSolid, f.color, kWhite);
  }
}

// Driver functions 7 and 8: the pointer's horizontal and vertical limits.
void SetMouseRange(int max_x, int max_y) {
  // Both functions take the minimum in CX and the maximum in DX, so the shared registers are
  // filled again before the second call.
  toolkit::MouseRegisters& r = toolkit::MouseRegs();
  r.cx = 0;
  r.dx = static_cast<uint16_t>(max_x);
  toolkit::MouseCall(7);
  r.cx = 0;
  r.dx = static_cast<uint16_t>(max_y);
  toolkit::MouseCall(8);
}

}  // namespace

void ShowWelcomeOrAbout(const PresentationTexts& texts) {
  // The graphics page needs the 640 x 480 VGA mode; other adapters get the text window.
  if (toolkit::IsVga()) {
    ShowAboutScreen(texts);
  } else {
    ShowWelcomeWindow(texts);
  }
}

void ShowWelcomeWindow(const PresentationTexts& texts) {
  toolkit::SetCursorShape(toolkit::kCursorHidden);
  toolkit::CellTable table;
  toolkit::NewCellTable(table, kWelcomeLines, 1, kWelcomeWidth);
  std::vector<std::string> lines = texts.read_lines(kWelcomeFirstLine, kWelcomeLines);
  // Table rows count from 1 and the vector from 0. The second condition leaves the remaining rows
  // unset when read_lines returns too few.
  for (int i = 0; i < kWelcomeLines && i < static_cast<int>(lines.size()); ++i) {
    toolkit::PutCellText(table, i + 1, 1, lines[static_cast<size_t>(i)]);
  }

  toolkit::SetButtonColors(0x1F, 0xE0);
  toolkit::SetWindowColors(0x2F, 0x2F, 0x2F, 0x07);
  // Centres by the text lines alone: 25 rows give (25 - 11) / 2 = 7.
  int top = (toolkit::ScreenRows() - kWelcomeLines) / 2;
  toolkit::OpenWindow(3, top, 73, kWelcomeLines, " Welcome! ", toolkit::kDoubleFrame,
                      toolkit::kTitleTopCentre, kWindowKind, true);
  toolkit::MessageBox(table, kWelcomeLines, 0);
  toolkit::LoadUserFont(0, 0xFF, static_cast<uint8_t>(kArrowGlyph.size()), 1, kArrowGlyph);

  toolkit::ShowMouse();
  uint16_t key = 0;
  while (key != toolkit::kKeyEnter) {
    // Clearing key on each pass discards anything but Enter. GetKey is called only when a key is
    // waiting, so that the mouse is polled as well; a left button release is turned into Enter and
    // ends the loop the same way.
    key = 0;
    if (toolkit::KeyWaiting()) key = toolkit::GetKey();
    if (toolkit::MousePresent() && toolkit::MouseReleased(toolkit::kMouseLeftButton)) {
      key = toolkit::kKeyEnter;
    }
  }
  toolkit::HideMouse();
  toolkit::SetCursorShape(toolkit::kCursorHidden);
  toolkit::CloseWindow();
  toolkit::FreeCellTable(table);
}

void ShowAboutScreen(const PresentationTexts& texts) {
  const std::string& dir = texts.program_dir;
  // Must come before EnterGraphics, as the mode change destroys the text on screen.
  SaveTextScreen();
  SetGraphicsPath(dir);
  EnterGraphics(rtl::kVgaDriver, rtl::kVga640x480);

  rtl::SetBkColor(kLightBlue);
  rtl::SetLineStyle(rtl::LineStyle::kSolid, 0, rtl::kThickWidth);
  rtl::SetColor(kLightGreen);
  rtl::Rectangle(0, 0, rtl::GetMaxX(), rtl::GetMaxY());
  rtl::SetFillStyle(rtl::FillPattern::kSolid, kDarkGray);
  rtl::Bar3D(140, 40, 480, 110, 8, true);
  DrawStrokedText(160, 90, common::UpperCase("Sonaxis"), kSansFont, 40, 40, dir, 1, kYellow);
  DrawStrokedText(123, 145, "THE MULTIMEDIA DESKTOP", kSansFont, 24, 24, dir, 1, kLightRed);
  rtl::SetLineStyle(rtl::LineStyle::kSolid, 0, rtl::kNormWidth);

  std::vector<std::string> version = texts.read_lines(kVersionLine, 1);
  // Guards version[0]: when the line can't be had, an empty string is drawn.
  std::string version_part =
      version.empty() ? "" : common::SubString(version[0], kVersionFirst, kVersionLast);
  DrawStrokedText(180, 170, version_part, kSansFont, 16, 16, dir, 1, kLightCyan);

  std::vector<std::string> left = texts.read_lines(kLeftCreditsLine, kLeftCredits);
  // Counting from 1 puts the six lines at y 230 to 330, 20 pixels apart.
  for (int i = 1; i <= static_cast<int>(left.size()); ++i) {
    DrawStrokedText(50, static_cast<int16_t>(210 + 20 * i), left[static_cast<size_t>(i - 1)],
                    kSansFont, 16, 16, dir, 1, kLightGreen);
  }

  // OutTextXY uses the current colour, alignment and style, whereas DrawStrokedText gets its
  // colour and font as arguments. With right alignment, x = 600 below is where each line ends.
  rtl::SetColor(kYellow);
  rtl::SetTextJustify(rtl::HorizJustify::kRight, rtl::VertJustify::kBottom);
  rtl::SetTextStyle(kSansFont, rtl::kHorizDir, 2);
  std::vector<std::string> right = texts.read_lines(kRightCreditsLine, kRightCredits);
  for (int i = 1; i <= static_cast<int>(right.size()); ++i) {
    rtl::OutTextXY(600, 210 + 20 * i, right[static_cast<size_t>(i - 1)]);
  }

  DrawEmblem();
  FramedBar(kOkX1, kOkY1, kOkX2, kOkY2, kRed, kWhite);
  // DrawEmblem switched to thick lines; the button's lettering needs the normal width back.
  rtl::SetLineStyle(rtl::LineStyle::kSolid, 0, rtl::kNormWidth);
  DrawStrokedText(kOkTextX, kOkTextY, "OK", kSansFont, 16, 16, dir, 2, kWhite);

  // The mouse driver keeps the range of the text mode it was reset in; the pointer must
  // reach the whole screen, the button at its bottom included.
  SetMouseRange(rtl::GetMaxX(), rtl::GetMaxY());
  toolkit::ButtonAreas areas{};
  toolkit::SetButtonArea(areas, 1, kOkX1, kOkY1, kOkX2, kOkY2, toolkit::kKeyEnter);
  // The pointer starts inside the button, so a click without moving it hits OK. The range has to
  // be widened first, or y = 438 could lie beyond the driver's limit.
  toolkit::SetMousePos(kOkTextX, kOkTextY);
  toolkit::RunButtonAreas(areas, 1);

  // The text screen can be put back only after graphics mode has been left.
  rtl::CloseGraph();
  RestoreTextScreen();
}

}  // namespace viewers
