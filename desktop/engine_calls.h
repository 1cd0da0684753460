#pragma once
// The desktop as the engine's caller: each task is one run of SNX300.OVL started through
// DOS's EXEC on this machine, with the function code and arguments on its command line.
// Around every call the background music is suspended (the engine takes the card and the
// timer for its own players), and afterwards the configuration is read again, the desktop
// drawn again and a result of 200 or more shown as the text of message line result - 85.
//
// The menu bar: File is the desktop's own menu; Setup ("20"), Devices ("21") and MIDI
// ("19") are engine dialogs placed under their titles by the title widths. Menus are
// numbered 1 to 4 from the left; a dialog left with Left or Right exits with the number of
// the neighbour, which is then opened, so the bar can be walked round in either direction.

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

constexpr int kMenuFile = 1;
constexpr int kMenuSetup = 2;
constexpr int kMenuDevices = 3;
constexpr int kMenuMidi = 4;
constexpr int kMenuCount = 4;

// The neighbours of a menu, round the bar.
constexpr int MenuLeftOf(int menu) {
  return menu == 1 ? kMenuCount : menu - 1;
}
constexpr int MenuRightOf(int menu) {
  return menu == kMenuCount ? 1 : menu + 1;
}

// The engine's command line for a menu dialog, from the titles' widths.
std::vector<std::string> MenuArguments(int menu, const std::vector<int>& title_widths);

// Runs the engine with args (function code first) and returns its exit code; 204 when the
// engine's file is missing, 205 when DOS could not run it.
int CallEngine(const std::vector<std::string>& args);

// The engine's panning control panel, run here as the Setup menu runs it (it has no function
// code of its own) with the same care as an engine call. Changed positions switch the
// setup's Panning on, so that what was set is heard; the configuration is written and the
// playing song takes the positions.
void EditPanning();

}  // namespace desktop
