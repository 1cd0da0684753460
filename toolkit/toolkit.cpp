/*
 * Starts mouse and screen together; shutdown picks a ROM font from the caller's line count.
 */
#include "toolkit/toolkit.h"

namespace toolkit {

void InitToolkit() {
  InitMouse();
  InitScreen();
}

void RestoreScreenLines(int screen_lines) {
  // Counts from 29 to 40 load nothing.
  if (screen_lines == 28) LoadRomFont(kRomFont8x14);
  if (screen_lines > 40) LoadRomFont(kRomFont8x8);
}

void ShutdownToolkit(int screen_lines) {
  EnableBrightBackgrounds();
  RestoreScreenLines(screen_lines);
  SetCursorShape(kCursorHidden);
}

}  // namespace toolkit
