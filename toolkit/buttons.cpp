#include "toolkit/buttons.h"

#include <string>

#include "rtl/console.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"

namespace toolkit {

int ButtonFaceWidth(std::string_view caption) {
  return static_cast<int>(StripTilde(caption).size()) + 2;
}

void DrawButton(int x, int y, std::string_view caption) {
  const ColorSet& colors = Colors();
  const std::string face = " " + StripTilde(caption) + " ";
  const int width = static_cast<int>(face.size());
  FastWrite(x, y, face, colors.button_color);
  // The hot-key character stands one cell right of where it would in the bare caption.
  PaintHotKey(x + 1, y, caption);
  const uint8_t shadow =
      static_cast<uint8_t>((rtl::TextAttr() & 0xF0) | (colors.button_shadow_color & 0x0F));
  FastWrite(x + width, y, std::string(1, kShadowRight), shadow);
  FastWrite(x + 1, y + 1, std::string(static_cast<size_t>(width), kShadowBelow), shadow);
}

}  // namespace toolkit
