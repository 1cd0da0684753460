#pragma once
// Start-up and shutdown of the toolkit, for the programs' own start-up and shutdown.
//
// The engine, among its other start-up steps and in this order:
//   InitMouse()                  keyboard and mouse (mouse switch on)
//   ... graphics, country settings ...
//   InitScreen()                 window stack, cursor shape, screen measured
//   ScreenLines := ScreenRows()
//   EnableBrightBackgrounds()
// and after its handler: ShutdownToolkit(ScreenLines) (bright backgrounds again, the line
// count put back with the ROM font, the cursor hidden).
//
// The installer: InitToolkit(), then ResetMouse() when MouseEnabled(), DrawDesktop() ...
// and CloseAllWindows() before it ends.

#include "toolkit/input.h"
#include "toolkit/screen.h"

namespace toolkit {

// InitMouse, then InitScreen.
void InitToolkit();
// A 28-line screen gets the 8x14 ROM font again, one of more than 40 lines the 8x8 font;
// 25 lines need nothing.
void RestoreScreenLines(int screen_lines);
// EnableBrightBackgrounds, RestoreScreenLines, the hidden cursor.
void ShutdownToolkit(int screen_lines);

}  // namespace toolkit
