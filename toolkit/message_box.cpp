#include "toolkit/message_box.h"

#include <algorithm>
#include <string>

#include "rtl/console.h"
#include "toolkit/buttons.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/video_access.h"

namespace toolkit {

namespace {

constexpr std::string_view kOkCaption = "  OK  ";

}  // namespace

int CentredColumn(int length) {
  // The window's corners c1..c2 are 0-based, so c2 - c1 is its width less one; the mark
  // counts in length and is not shown, which centres the other length - 1 characters.
  const detail::WindowRect w = detail::CurrentWindow();
  const int spread = w.right - w.left - length;
  return std::max(spread / 2 + 2, 1);
}

void MessageBox(const CellTable& table, int count, uint16_t key) {
  detail::ClearUnlessFullScreen();
  for (int row = 1; row <= count; ++row) {
    const std::string line = GetCellText(table, row, 1);
    if (!line.empty() && line[0] == kCentreMark) {
      FastWrite(CentredColumn(static_cast<int>(line.size())), row, line.substr(1), rtl::TextAttr());
    } else {
      FastWrite(2, row, line, rtl::TextAttr());
    }
  }
  if (key == 0) return;

  const int x = rtl::WindowWidth() - 9, y = count + 1;
  DrawButton(x, y, kOkCaption);
  // One area over the face, in pixels of the pointer.
  const detail::WindowRect w = detail::CurrentWindow();
  const int left = w.left + x - 1, top = w.top + y - 1;
  const int right = left + ButtonFaceWidth(kOkCaption) - 1;
  ButtonAreas areas{};
  SetButtonArea(areas, 1, static_cast<uint16_t>(left * 8), static_cast<uint16_t>(top * 8),
                static_cast<uint16_t>(right * 8 + 7), static_cast<uint16_t>(top * 8 + 7), key);
  RunButtonAreas(areas, 1);
}

}  // namespace toolkit
