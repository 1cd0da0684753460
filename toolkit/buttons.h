#pragma once
// Push buttons drawn inside the current window: a face in the button colour with a drop
// shadow of half blocks, one row down and one column right, in the window's own background.

#include <string_view>

namespace toolkit {

constexpr char kShadowBelow = '\xDF';  // upper half block: the run under the face
constexpr char kShadowRight = '\xDC';  // lower half block: the cell right of the face

// The face " " + caption + " " at window-relative (x, y) in ButtonColor; a tilde in the
// caption marks the next character as hot key (painted in HotKeyColor, the tilde not shown).
// The shadow takes the background of the text attribute and the foreground of
// ButtonShadowColor. The text attribute is left as it was.
void DrawButton(int x, int y, std::string_view caption);

// Cells the face of DrawButton(x, y, caption) covers: the caption's visible length + 2.
int ButtonFaceWidth(std::string_view caption);

}  // namespace toolkit
