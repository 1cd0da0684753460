#pragma once
// Function code "13": the product's presentation. On a VGA the graphic about screen in
// 640 x 480 x 16, its headings in the engine's stroked text and its credit column in the
// graph library's own; otherwise the welcome window in text mode. Both wait for the user
// and leave the text screen as it was.
//
// The texts are message lines: 49-59 the welcome window, 113 the version (characters 13 to
// 37 are shown), 183-188 the about screen's left column, 190-197 its right one. The engine
// passes its reader of the message file, so this module needs nothing of the engine.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace viewers {

// count message lines from line first, in order.
using MessageLines = std::function<std::vector<std::string>(int32_t first, int count)>;

struct PresentationTexts {
  std::string program_dir;  // where SANS.CHR is read from; ends in a backslash
  MessageLines read_lines;
};

// ShowAboutScreen on a VGA, else ShowWelcomeWindow.
void ShowWelcomeOrAbout(const PresentationTexts& texts);

// The 11 welcome lines in a green window of 74 x 15 cells centred on the screen's rows,
// until Enter or a left click.
void ShowWelcomeWindow(const PresentationTexts& texts);

// The about screen until Enter or a click on its OK button; other keys are ignored and a
// click elsewhere beeps. The graphics path stays set to the program directory afterwards.
// A missing SANS.CHR stops the program with the run time's I/O error when the title is
// drawn.
void ShowAboutScreen(const PresentationTexts& texts);

}  // namespace viewers
