#pragma once
// The desktop's record in the program run, shared by its modules (not for other rooms).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/kit/amf_module.h"
#include "toolkit/cell_table.h"

namespace desktop::detail {

enum class Focus : uint8_t { kBrowser, kPlayList, kPanel };

// The screen's layout for its line count: the browser left, the facts and playing panel
// top right, the play list bottom right, all between the menu bar and the key help. The
// panel keeps its size whatever the key help takes.
struct Layout {
  int rows = 25;
  int browser_x1 = 1, browser_x2 = 40;
  int right_x1 = 41, right_x2 = 80;
  int top = 3;            // first row of the windows
  int bottom = 24;        // last row of the windows
  int help_rows = 1;      // the key help's rows below them: three while a song plays
  int panel_bottom = 15;  // the panel's last row; the play list starts below it
  int BrowserLines() const { return bottom - top - 3; }  // directory row and figures row
  int PlayListLines() const { return bottom - panel_bottom - 2; }
  int PanelRows() const { return panel_bottom - top - 1; }
};

// What is playing in the background.
struct Playing {
  bool active = false;  // a module plays (or is paused)
  bool paused = false;
  bool suspended = false;  // held while the engine runs
  int list_index = -1;     // the play list entry playing, -1 for a single file
  std::string path;
  std::unique_ptr<kit::Module> module;
  bool loop = false;
  int volume = 64;          // 0..64
  uint32_t mutes = 0;       // bit c: channel c+1 off
  uint32_t start_tick = 0;  // BIOS tick count when it started, moved on by pauses
  uint32_t paused_at = 0;
  uint32_t suspended_at = 0;
  uint32_t drawn_tick = 0;
  int resume_order = 0;  // the order reached when the engine took over
  bool kit_open = false;
};

struct DesktopState {
  Layout layout;
  std::string program_dir;          // the desktop's and engine's directory, with a backslash
  std::vector<std::string> titles;  // the menu bar's titles
  std::vector<int> title_columns;
  Focus focus = Focus::kBrowser;

  toolkit::CellTable entries;  // the browser's directory list
  int entry_count = 0;
  int top = 1, sel = 1;

  std::vector<std::string> play_list;  // full DOS paths
  int list_top = 1, list_sel = 1;
  bool repeat = false;

  std::string facts_for;  // the file the facts were read for
  std::unique_ptr<kit::Module> facts;

  Playing playing;
  uint32_t last_input_tick = 0;
  bool quit = false;
};

DesktopState& Desk();

// The screen lines through the video BIOS (25, 28, 43, 50; 0 and non-VGA: nothing).
void SetScreenLines(int lines);
// Drawing, shared with the engine calls and the player.
void DrawDesktop();
void DrawPanel();
void ShowMessage(const std::vector<std::string>& lines);
uint32_t BiosTicks();

}  // namespace desktop::detail
