// The desktop's screen and its loop: drawing, the browser and play list, the File menu,
// the quit box, and the keys and clicks that reach the engine or the player.
#include "desktop/desktop.h"

#include <algorithm>
#include <cctype>

#include "common/format.h"
#include "common/path_utils.h"
#include "common/text.h"
#include "desktop/desktop_state.h"
#include "desktop/engine_calls.h"
#include "desktop/player.h"
#include "engine/config_file.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "engine/screen_saver.h"
#include "platform/machine/run.h"
#include "rtl/console.h"
#include "rtl/system.h"
#include "rtl/system_files.h"
#include "sound/kit/kit.h"
#include "toolkit/buttons.h"
#include "toolkit/directory.h"
#include "toolkit/input.h"
#include "toolkit/list_dialogs.h"
#include "toolkit/message_box.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"
#include "toolkit/scroll_list.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"

namespace desktop {

namespace detail {
// State for the whole desktop lives in this one object. Functions here fetch it afresh instead of
// passing it along, so a change to focus, lists or the quit flag is seen by the next function that
// runs.
DesktopState& Desk() {
  return platform::RunState<DesktopState>();
}

// 0x46C is the linear address of the BIOS tick count, a 32-bit value that the timer interrupt
// advances about 18.2 times a second.
uint32_t BiosTicks() {
  return platform::Pc().memory().Read32(0x46C);
}
}  // namespace detail

using namespace detail;

namespace {

// Message lines.
constexpr int kLineTitle = 1;
constexpr int kLineKeyHelp = 2;
constexpr int kLineFileMenu = 3;  // 3 to 12
constexpr int kLineModules = 13;
constexpr int kLinePlayList = 14;
constexpr int kLineAddToList = 15;  // 15 to 18: add, remove, clear, shuffle
constexpr int kLineFiles = 19;
constexpr int kLineFree = 20;
constexpr int kLineFacts = 21;       // 21 to 28
constexpr int kLinePlayerKeys = 44;  // 44 to 46
constexpr int kPlayerKeyLines = 3;
constexpr int kLineChooseModule = 47;
constexpr int kLineQuit = 83;  // 83 to 86: question, hint, Yes, No
constexpr int kLinePlayListSaved = 107;
constexpr int kLinePlayListLoaded = 108;
constexpr int kLineLoadPlayList = 109;
constexpr int kLineSavePlayList = 110;
constexpr int kLineRepeat = 111;
constexpr int kLinePlayListEmpty = 112;
constexpr int kLineVersion = 113;
constexpr int kLineOutputDevice = 137;
constexpr int kLineMenuBar = 153;
constexpr int kLinePlayingMode = 154;

// Colours: bars and the menu line black on light grey, windows light grey on blue with
// the focused one's frame and bar bright.
constexpr uint8_t kBarAttr = 0x70;
// The high four bits are the background and the low four the foreground, so 0x78 is dark grey on
// the bar's light grey.
constexpr uint8_t kBarDimAttr = 0x78;
constexpr uint8_t kWindowAttr = 0x17;
constexpr uint8_t kValueAttr = 0x1F;
constexpr uint8_t kSelectAttr = 0x30;
constexpr uint8_t kSelectDimAttr = 0x70;
// 0x1F is bright white on blue and 0x13 cyan on blue; Frame also uses a different box style for
// each.
constexpr uint8_t kFocusFrame = 0x1F;
constexpr uint8_t kOtherFrame = 0x13;

// The screen saver starts after three quiet minutes (18.2 ticks a second).
constexpr uint32_t kQuietTicks = 180 * 182 / 10;
// The browser's columns after the mark column: name, size and date.
constexpr uint8_t kBrowserColumns = toolkit::kColumnSize | toolkit::kColumnDate;
constexpr std::string_view kPlayListFile = "SONAXS.LST";

// Keys (toolkit key codes: scan code + 300 for extended keys).
constexpr uint16_t kKeyAltX = 345;
// Alt-F has scan code 33 and so arrives as 333; F2 has scan code 60 and arrives as 360.
constexpr uint16_t kKeyAltF = 333;
constexpr uint16_t kKeyAltS = 331;
constexpr uint16_t kKeyAltD = 332;
constexpr uint16_t kKeyAltM = 350;
constexpr uint16_t kKeyF2 = 360;
constexpr uint16_t kKeyF3 = 361;
constexpr uint16_t kKeyF5 = 363;

// DesktopMain opens the message file before the first call to this.
std::string Message(int line) {
  return engine::ReadMessage(line);
}

// The colours of the engine's own pull-down menus and file requester, so that the
// desktop's look like them.
void SetMenuColors() {
  toolkit::SetColors(0xF0F0F007, 0x2E1EF6, 0);
}
// This sets the same toolkit colours as SetMenuColors, so callers choose one of the two just
// before they open a menu or requester.
void SetRequesterColors() {
  toolkit::SetColors(0x2F2F2F07, 0x0F2000, 0x1F50);
}

std::string Upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters for characters above 127: as negative values they would be
  // outside what toupper accepts.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// --- layout and drawing -----------------------------------------------------------------

void MeasureScreen() {
  DesktopState& d = Desk();
  toolkit::InitScreen();
  Layout& l = d.layout;
  // The rest of the layout is computed from a height between 25 and 50, whatever the screen
  // reports.
  l.rows = std::clamp(toolkit::ScreenRows(), 25, 50);
  l.top = 3;
  l.bottom = l.rows - 1;
  l.help_rows = 1;
  // The panel takes three fifths of the height, rounded down. With 25 rows, bottom is 24 and the
  // panel ends on row 3 + 21 * 3 / 5 = 15; with 50 rows it ends on row 30. FitLayout later moves
  // bottom but leaves this row alone.
  l.panel_bottom = l.top + (l.bottom - l.top) * 3 / 5;
  rtl::Window(1, 1, 80, l.rows);
}

// The highlighted line back inside a list that lost lines.
void KeepInView(int& top, int& sel, int lines) {
  // The highlighted entry stays the same, because top grows by what sel loses. With top 1, sel 20
  // and 18 lines left, top becomes 3 and sel 18, which is still entry 20.
  if (sel <= lines) return;
  top += sel - lines;
  sel = lines;
}

// While a song plays the key help takes three rows (the panel's keys), the browser and the
// play list end above them.
void FitLayout() {
  DesktopState& d = Desk();
  Layout& l = d.layout;
  // On a 25-row screen the frames end on row 24 while nothing plays and on row 22 during a song.
  // DrawDesktop calls this on each redraw, so the layout follows the player's state.
  l.help_rows = d.playing.active ? kPlayerKeyLines : 1;
  l.bottom = l.rows - l.help_rows;
  KeepInView(d.top, d.sel, l.BrowserLines());
  KeepInView(d.list_top, d.list_sel, l.PlayListLines());
}

// The menu bar's titles and their columns: the first title in column 2, three blanks apart.
void ReadMenuTitles() {
  DesktopState& d = Desk();
  const std::string bar = Message(kLineMenuBar);
  d.titles.clear();
  d.title_columns.clear();
  // Titles may hold single or double blanks; three in a row end one. In " File   Setup" the first
  // title starts at index 1 and ends at 5, the next starts at 8, giving columns 2 and 9.
  size_t i = bar.find_first_not_of(' ');
  while (i != std::string::npos && i < bar.size()) {
    size_t end = bar.find("   ", i);
    if (end == std::string::npos) end = bar.size();
    std::string title = bar.substr(i, end - i);
    common::TrimRight(title);
    d.titles.push_back(title);
    // The bar is written from column 1, so a string index becomes a screen column by adding 1.
    // PaintTitle and HandleClick depend on these columns, and on the titles standing in the order
    // of the menu numbers.
    d.title_columns.push_back(static_cast<int>(i) + 1);
    i = bar.find_first_not_of(' ', end);
  }
}

void Frame(int x1, int y1, int x2, int y2, bool focused, std::string_view title) {
  const uint8_t attr = focused ? kFocusFrame : kOtherFrame;
  const int style = focused ? 2 : 1;
  toolkit::DrawBox(x1, y1, x2, y2, style, attr >> 4, attr & 0x0F);
  if (!title.empty()) {
    // The cut title and its two blanks fill at most the x2 - x1 - 1 columns between the corners,
    // so a long directory or title cannot overwrite them.
    const std::string text = " " + common::Cut(title, x2 - x1 - 3) + " ";
    // Centred on the full frame width: for columns 1 to 40 and a text of 12 characters the start
    // is 1 + (40 - 12) / 2 = 15.
    toolkit::PutStringAttr(x1 + (x2 - x1 + 1 - static_cast<int>(text.size())) / 2, y1, text, attr);
  }
}

void Blank(int x1, int y, int x2, uint8_t attr) {
  toolkit::PutStringAttr(x1, y, std::string(x2 - x1 + 1, ' '), attr);
}

// The text is cut and then padded to the exact width, so a shorter text also wipes what the field
// showed before.
void WriteField(int x, int y, std::string_view text, int width, uint8_t attr) {
  toolkit::PutStringAttr(x, y, common::PadRight(common::Cut(text, width), width), attr);
}

// Rows and columns of the table count from 1.
std::string EntryName(int index) {
  return toolkit::GetCellText(Desk().entries, index, 1);
}

// An empty result means the directory list has no entries, so callers test for it before they use
// the name.
std::string SelectedEntry() {
  DesktopState& d = Desk();
  if (d.entry_count == 0) return {};
  // Both top and sel count from 1, hence the - 1: top 5 with sel 3 is entry 7.
  return EntryName(d.top + d.sel - 1);
}

// The result is right only while the current directory is the one listed, which is why EnterKey
// and ChooseModuleDirectory reread the browser after changing it.
std::string FullName(std::string_view entry) {
  return common::AddBackslash(common::CurrentDir()) + std::string(entry);
}

void DrawBrowser() {
  DesktopState& d = Desk();
  const Layout& l = d.layout;
  const int x1 = l.browser_x1 + 1, x2 = l.browser_x2 - 1, width = x2 - x1 + 1;
  Frame(l.browser_x1, l.top, l.browser_x2, l.bottom, d.focus == Focus::kBrowser,
        Message(kLineModules));
  WriteField(x1, l.top + 1, " " + common::CurrentDir(), width, kValueAttr);
  // Lines past the last entry are written too, as blanks, so that nothing of a longer list
  // remains. Entries start two rows below the frame's top, under the directory line.
  for (int i = 1; i <= l.BrowserLines(); ++i) {
    const int index = d.top + i - 1;
    std::string line;
    if (index <= d.entry_count)
      line = " " + toolkit::FileLineColumns(EntryName(index), kBrowserColumns);
    uint8_t attr = kWindowAttr;
    // The bar stays visible in a dimmer colour when the focus is elsewhere, since F2, F3 and the
    // play list's menu still act on this entry.
    if (index <= d.entry_count && i == d.sel) {
      attr = d.focus == Focus::kBrowser ? kSelectAttr : kSelectDimAttr;
    }
    WriteField(x1, l.top + 1 + i, line, width, attr);
  }
  // A negative figure for the free space is shown as 0.
  const int64_t free_bytes = common::DiskFreeOf(common::CurrentDir());
  const std::string figures = " " + Message(kLineFiles) + " " + std::to_string(d.entry_count) +
                              "   " + Message(kLineFree) + " " +
                              std::to_string(std::max<int64_t>(free_bytes, 0));
  WriteField(x1, l.bottom - 1, figures, width, kWindowAttr);
}

void DrawPlayList() {
  DesktopState& d = Desk();
  const Layout& l = d.layout;
  const int x1 = l.right_x1 + 1, x2 = l.right_x2 - 1, width = x2 - x1 + 1;
  std::string title = Message(kLinePlayList);
  // 0x1D is the double-headed arrow of the PC character set; it marks repeat as switched on.
  if (d.repeat) title += " \x1D";
  Frame(l.right_x1, l.panel_bottom + 1, l.right_x2, l.bottom, d.focus == Focus::kPlayList, title);
  const int count = static_cast<int>(d.play_list.size());
  for (int i = 1; i <= l.PlayListLines(); ++i) {
    const int index = d.list_top + i - 1;
    std::string line;
    if (index <= count) {
      // list_index counts from 0 while index counts from 1. A list_index of -1 matches no line, so
      // a song started outside the list gets no mark.
      const bool now = d.playing.active && d.playing.list_index == index - 1;
      line = std::string(now ? "\x10" : " ") + common::FileNameExtOf(d.play_list[index - 1]);
    }
    uint8_t attr = kWindowAttr;
    if (index <= count && i == d.list_sel) {
      attr = d.focus == Focus::kPlayList ? kSelectAttr : kSelectDimAttr;
    }
    WriteField(x1, l.panel_bottom + 1 + i, line, width, attr);
  }
}

// Lines 44 to 46 while the panel has the focus; while a song plays with the focus elsewhere
// the panel's first two lines dimmed above line 2.
void DrawKeyHelp() {
  DesktopState& d = Desk();
  const Layout& l = d.layout;
  // With 25 rows this is row 25 while idle and row 23 during a song.
  const int first = l.rows - l.help_rows + 1;
  for (int i = 0; i < l.help_rows; ++i) {
    const bool panel = d.focus == Focus::kPanel;
    const bool last = i == l.help_rows - 1;
    const int line = panel || !last ? kLinePlayerKeys + i : kLineKeyHelp;
    WriteField(1, first + i, " " + Message(line), 80, panel || last ? kBarAttr : kBarDimAttr);
  }
}

void ShowHelp() {
  ShowMessage({Message(kLineChooseModule), Message(kLinePlayerKeys), Message(kLinePlayerKeys + 1),
               Message(kLinePlayerKeys + 2)});
}

}  // namespace

namespace detail {

// The screen lines the option asks for, set through the video BIOS: 28 with the 8x14 font
// on 400 lines, 43 with the 8x8 font on 350 lines, 50 with it on 400.
void SetScreenLines(int lines) {
  // Zero means that no option was given, and the video mode is then left as it is.
  if (lines == 0 || !toolkit::IsVga()) return;
  platform::Regs r;
  auto bios = [&](uint16_t ax, uint16_t bx) {
    // The registers are cleared before each call, so what the BIOS returned from one call is not
    // passed into the next.
    r = platform::Regs{};
    r.ax = ax;
    r.bx = bx;
    platform::Pc().Int(0x10, r);
  };
  // The scan line count must be chosen before the mode is set, because the BIOS applies it at the
  // next mode set.
  bios(0x1200 | (lines == 43 ? 0x01 : 0x02), 0x30);
  // Setting text mode 3 loads the default font, so the smaller fonts have to be loaded after it.
  bios(0x0003, 0);
  // The row count follows from scan lines divided by font height: 400 / 14 gives 28, 350 / 8 gives
  // 43 and 400 / 8 gives 50. For 25 the default font stays.
  if (lines == 28) bios(0x1111, 0);
  if (lines == 43 || lines == 50) bios(0x1112, 0);
}

void DrawDesktop() {
  DesktopState& d = Desk();
  // This comes first because a song may have started or ended since the last drawing, and the
  // drawing functions below read the row numbers it sets.
  FitLayout();
  // The pointer is off while cells are rewritten and comes back as the last step, so that it does
  // not put an old cell back over the new picture.
  toolkit::HideMouse();
  toolkit::SetCursorShape(toolkit::kCursorHidden);
  rtl::SetTextAttr(kWindowAttr);
  toolkit::DrawTitleBar(Message(kLineTitle));
  WriteField(1, 2, Message(kLineMenuBar), 80, kBarAttr);
  // The area between the menu bar and the key help is wiped first; this removes remains of frames
  // drawn for a different layout.
  for (int y = d.layout.top; y <= d.layout.bottom; ++y) Blank(1, y, 80, kWindowAttr);
  DrawBrowser();
  DrawPanel();
  DrawPlayList();
  DrawKeyHelp();
  rtl::SetTextAttr(kWindowAttr);
  toolkit::ShowMouse();
}

// A message box in the middle of the screen with an OK button, closed by Enter or a click.
void ShowMessage(const std::vector<std::string>& lines) {
  int width = 20;
  // The box is as wide as its longest line plus 2, within 20 to 72 columns.
  for (const std::string& s : lines) width = std::max(width, static_cast<int>(s.size()) + 2);
  width = std::min(width, 72);
  const int count = static_cast<int>(lines.size());
  toolkit::CellTable table;
  toolkit::NewCellTable(table, static_cast<uint16_t>(count), 1, static_cast<uint16_t>(width));
  for (int i = 0; i < count; ++i) {
    toolkit::PutCellText(table, i + 1, 1, std::string(1, toolkit::kCentreMark) + lines[i]);
  }
  toolkit::SetButtonColors(0x2F, 0x40);
  const int x = (80 - width - 4) / 2 + 1;
  // Row 3 is the highest place for the box, which keeps the title and menu bar in view. On 25 rows
  // a one-line message opens at row 12 - 0 - 2 = 10.
  const int y = std::max(3, Desk().layout.rows / 2 - count / 2 - 2);
  // Two rows more than the text has are opened, as room for the button under it.
  toolkit::OpenColorWindow(x, y, width, count + 2, "", toolkit::kDoubleFrame,
                           toolkit::kTitleTopCentre, 7, 0x4F, 0x4F, 0x4F, 0x07, true);
  toolkit::MessageBox(table, count, toolkit::kKeyEnter);
  toolkit::CloseWindow();
  toolkit::FreeCellTable(table);
}

}  // namespace detail

namespace {

// --- the browser and the play list ---------------------------------------------------------

void ReadBrowser() {
  DesktopState& d = Desk();
  toolkit::NewCellTable(d.entries, toolkit::kDirectoryRows, 1, toolkit::kDirectoryNameWidth);
  toolkit::ReadDirectory("*.*", d.entries, d.entry_count);
  // A position in the old directory means nothing in the new one, so the bar returns to the first
  // entry.
  d.top = d.sel = 1;
}

// The key is applied to the entry number, which is clamped to the list, and the view then scrolls
// just far enough to show it. With 10 lines, top 1 and sel 10, Down gives entry 11, top 2 and sel
// 10.
void MoveBar(int& top, int& sel, int count, int lines, uint16_t key) {
  // An empty list leaves top and sel untouched, so a bar at 1, 1 is still valid when entries
  // arrive.
  if (count == 0) return;
  int index = top + sel - 1;
  switch (key) {
    case toolkit::kKeyUp:
      --index;
      break;
    case toolkit::kKeyDown:
      ++index;
      break;
    case toolkit::kKeyPgUp:
      index -= lines;
      break;
    case toolkit::kKeyPgDn:
      index += lines;
      break;
    case toolkit::kKeyHome:
      index = 1;
      break;
    case toolkit::kKeyEnd:
      index = count;
      break;
    default:
      // Other keys change nothing, which lets HandleKey pass on whatever it has no use for.
      return;
  }
  index = std::clamp(index, 1, count);
  if (index < top) top = index;
  if (index > top + lines - 1) top = index - lines + 1;
  sel = index - top + 1;
}

// A lower-case letter: the next entry after the highlighted one that begins with it.
bool JumpToLetter(uint16_t key) {
  DesktopState& d = Desk();
  // False tells HandleKey that the key was not a letter for this search and may be a movement key.
  if (key < 'a' || key > 'z' || d.entry_count == 0) return false;
  const int from = d.top + d.sel - 1;
  for (int step = 1; step <= d.entry_count; ++step) {
    // The search wraps round and reaches the highlighted entry last. With 5 entries and the bar on
    // 4 it tries 5, 1, 2, 3 and 4, so a sole match keeps the bar where it is.
    const int index = (from - 1 + step) % d.entry_count + 1;
    const std::string name = EntryName(index);
    if (!name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == key) {
      const int lines = d.layout.BrowserLines();
      // A match outside the view is brought to the bottom line, or as near as the list's start
      // allows: with 10 lines, entry 25 gives top 16 and sel 10.
      if (index < d.top || index > d.top + lines - 1) d.top = std::max(1, index - lines + 1);
      if (index < d.top) d.top = index;
      d.sel = index - d.top + 1;
      return true;
    }
  }
  // A letter without a match still counts as handled.
  return true;
}

void AddToPlayList(const std::string& path) {
  Desk().play_list.push_back(path);
}

void RemoveFromPlayList() {
  DesktopState& d = Desk();
  // Two is taken off because top and sel both count from 1 and the vector from 0: top 1 with sel 1
  // is index 0.
  const int index = d.list_top + d.list_sel - 2;
  // This also covers the empty list, where index 0 is not below the size of 0.
  if (index < 0 || index >= static_cast<int>(d.play_list.size())) return;
  // Removing the entry does not stop its song; the song merely stops belonging to the list.
  if (d.playing.active && d.playing.list_index == index) d.playing.list_index = -1;
  // Entries behind the removed one move up by one, and the playing song's index has to follow.
  if (d.playing.list_index > index) --d.playing.list_index;
  d.play_list.erase(d.play_list.begin() + index);
  MoveBar(d.list_top, d.list_sel, static_cast<int>(d.play_list.size()), d.layout.PlayListLines(),
          0);
  // If the last entry was removed, the bar would stand past the end: with 3 entries and the bar on
  // the third, 3 > 2 sends it to entry 2. When the list has become empty, MoveBar leaves the bar
  // where it was.
  if (d.list_top + d.list_sel - 1 > static_cast<int>(d.play_list.size())) {
    MoveBar(d.list_top, d.list_sel, static_cast<int>(d.play_list.size()), d.layout.PlayListLines(),
            toolkit::kKeyEnd);
  }
}

// The run time's random sequence, so that a shuffle follows the BIOS clock.
void ShufflePlayList() {
  DesktopState& d = Desk();
  engine::RandomSource random = engine::RandomSource::FromClock();
  // Each round swaps the last of the first i entries with a randomly drawn one, then shortens the
  // range by one. It stops at i = 2, since a single entry has nothing to swap with, and lists of
  // none or one pass through unchanged.
  for (size_t i = d.play_list.size(); i > 1; --i) {
    const size_t j = random.Next(static_cast<uint16_t>(i));
    std::swap(d.play_list[i - 1], d.play_list[j]);
  }
  // The entries have moved, so the old index would put the playing mark on the wrong song.
  d.playing.list_index = -1;
}

void SavePlayList() {
  DesktopState& d = Desk();
  rtl::TextFile f;
  // The list is kept in the program's directory, so it is found again whichever directory the
  // browser is in.
  f.Assign(d.program_dir + std::string(kPlayListFile));
  f.Rewrite();
  // One path per line. Entries added from the browser carry their full directory, so they still
  // work after the current directory has changed.
  for (const std::string& path : d.play_list) f.WriteLine(path);
  f.Close();
  ShowMessage({Message(kLinePlayListSaved)});
}

void LoadPlayList() {
  DesktopState& d = Desk();
  const std::string name = d.program_dir + std::string(kPlayListFile);
  // Without a saved file the list in memory stays as it is.
  if (!common::FileExists(name)) return ShowMessage({Message(kLinePlayListEmpty)});
  rtl::TextFile f;
  f.Assign(name);
  f.Reset();
  d.play_list.clear();
  while (!f.Eof()) {
    std::string line;
    f.ReadLine(line);
    // Trailing blanks are dropped and lines left empty are skipped. The paths are not checked
    // here; PlayFromList passes over those that PlaySong does not start.
    common::TrimRight(line);
    if (!line.empty()) d.play_list.push_back(line);
  }
  f.Close();
  d.list_top = d.list_sel = 1;
  // The playing song has no known place in the newly read list.
  d.playing.list_index = -1;
  ShowMessage({Message(kLinePlayListLoaded)});
}

// The play list's menu: lines 15 to 18, then load, save and repeat.
void PlayListMenu() {
  DesktopState& d = Desk();
  constexpr int kItems = 7;
  toolkit::CellTable items;
  toolkit::NewCellTable(items, kItems, 1, 30);
  for (int i = 0; i < 4; ++i)
    toolkit::SetMenuItem(items, i + 1, Message(kLineAddToList + i), false);
  toolkit::SetMenuItem(items, 5, Message(kLineLoadPlayList), false);
  toolkit::SetMenuItem(items, 6, Message(kLineSavePlayList), false);
  // 0xFB is the check mark of the PC character set, shown while repeat is on.
  toolkit::SetMenuItem(items, 7, Message(kLineRepeat) + (d.repeat ? "/t\xFB" : "/t "), false);
  SetMenuColors();
  toolkit::OpenWindow(d.layout.right_x1, d.layout.panel_bottom - 6, 30, kItems, "",
                      toolkit::kSingleFrame, toolkit::kTitleTopCentre, 7, true);
  toolkit::FillWindow(' ', rtl::TextAttr());
  uint8_t current = 1;
  const uint8_t pick = toolkit::RunPickList(items, kItems, current);
  // The menu is closed before its choice is carried out, so that message boxes opened by the
  // choice stand over the desktop and not over the menu.
  toolkit::CloseWindow();
  toolkit::FreeCellTable(items);
  switch (pick) {
    case 1: {
      const std::string entry = SelectedEntry();
      // Directories and other entries that are not files are passed over silently.
      if (!entry.empty() && toolkit::LookUpEntry(entry).kind == toolkit::EntryKind::kFile) {
        AddToPlayList(FullName(entry));
      }
      break;
    }
    case 2:
      RemoveFromPlayList();
      break;
    case 3:
      d.play_list.clear();
      d.list_top = d.list_sel = 1;
      // A song that is playing goes on, but no longer belongs to the list.
      d.playing.list_index = -1;
      break;
    case 4:
      ShufflePlayList();
      break;
    case 5:
      LoadPlayList();
      break;
    case 6:
      SavePlayList();
      break;
    case 7:
      d.repeat = !d.repeat;
      break;
    default:
      break;
  }
}

// --- tasks --------------------------------------------------------------------------------

// Runs the engine on a file by its kind; a module is played here.
void OpenFile(const std::string& path) {
  if (IsModuleFile(path)) {
    // The index -1 marks a song that does not come from the play list.
    PlaySong(path, -1);
    return;
  }
  // The engine takes its task as a list of words, the code first and then the path: a .GIF file
  // becomes "3" and its path.
  std::string code = TaskCodeFor(path);
  if (code.empty()) code = "5";  // anything else is read as text
  CallEngine({code, path});
}

void PlayFromList(int index) {
  DesktopState& d = Desk();
  // Entries that PlaySong does not start are skipped, so one bad path does not hold up the rest.
  // The search runs to the end of the list and does not wrap; if nothing starts, it ends without a
  // message.
  while (index < static_cast<int>(d.play_list.size())) {
    if (PlaySong(d.play_list[index], index)) return;
    ++index;
  }
}

// F2: the play list from its highlighted entry, else the browser's module.
void PlayKey() {
  DesktopState& d = Desk();
  // During a song F2 starts nothing new and just moves the focus to the panel.
  if (d.playing.active) {
    d.focus = Focus::kPanel;
    return;
  }
  if (!d.play_list.empty()) return PlayFromList(d.list_top + d.list_sel - 2);
  const std::string entry = SelectedEntry();
  if (!entry.empty() && IsModuleFile(entry)) {
    PlaySong(FullName(entry), -1);
    return;
  }
  ShowMessage({Message(kLinePlayListEmpty), Message(kLineChooseModule)});
}

void ViewKey() {
  const std::string entry = SelectedEntry();
  if (entry.empty() || toolkit::LookUpEntry(entry).kind != toolkit::EntryKind::kFile) return;
  // TaskCodeFor has no code for .AMF, so F3 shows a module as text where Enter would play it.
  std::string code = TaskCodeFor(entry);
  CallEngine({code.empty() ? "5" : code, FullName(entry)});
}

void ChooseAndRun(std::string_view mask, uint8_t mode, int task) {
  uint16_t key = 0;
  SetRequesterColors();
  const std::string path =
      toolkit::FileRequester(mask, 20, 5, toolkit::kDoubleFrame, true, mode, key);
  // Nothing is run on an empty path or when the requester was left with Esc.
  if (path.empty() || key == toolkit::kKeyEsc) return;
  switch (task) {
    case 0:
      PlaySong(path, -1);
      break;
    case 1:
      // The codes agree with TaskCodeFor: 7 for .WAV, 6 for .SAM and .RAW.
      CallEngine({Upper(common::FileExtOf(path)) == ".WAV" ? "7" : "6", path});
      break;
    // The mask for pictures covers several formats, so OpenFile picks the code from the extension.
    case 2:
      OpenFile(path);
      break;
    case 3:
      CallEngine({"0", path});
      break;
    case 4:
      CallEngine({"5", path});
      break;
    default:
      break;
  }
}

void ChooseModuleDirectory() {
  uint16_t key = 0;
  SetRequesterColors();
  const std::string dir = toolkit::FileRequester(toolkit::kDirectoriesOnly, 20, 5,
                                                 toolkit::kDoubleFrame, true, 0x41, key);
  if (dir.empty() || key == toolkit::kKeyEsc) return;
  std::string path = dir;
  // The chooser ends on a directory line: the path names it, "." and ".." as well.
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  common::ChangeDir(path);
  ReadBrowser();
}

void DosShell() {
  std::string shell = rtl::GetEnv("COMSPEC");
  if (shell.empty()) shell = "C:\\COMMAND.COM";
  // The song is suspended before the shell starts and resumed as the last step, after the screen
  // is back and an error message, if there is one, has been closed.
  SuspendPlaying();
  const platform::DosError error = platform::Pc().Get<platform::Dos>().Exec(shell, "");
  platform::Pc().Get<platform::Dos>().TakeChildExitCode();
  // The shell or a program run from it may have changed the mouse driver's state, so it is set up
  // again before the desktop is drawn.
  toolkit::InitMouse();
  toolkit::ResetMouse();
  DrawDesktop();
  if (error != platform::DosError::kNone) ShowMessage({Message(204 - 85)});
  ResumePlaying();
}

bool AskQuit() {
  DesktopState& d = Desk();
  const std::string question = Message(kLineQuit), hint = Message(kLineQuit + 1);
  const std::string yes = Message(kLineQuit + 2), no = Message(kLineQuit + 3);
  // The wider of the question and the hint sets the width, with 30 as the least.
  const int width =
      std::max<int>({30, static_cast<int>(question.size()) + 2, static_cast<int>(hint.size()) + 2});
  const int x = (80 - width - 4) / 2 + 1, y = d.layout.rows / 2 - 3;
  toolkit::SetButtonColors(0x2F, 0x10);
  toolkit::OpenColorWindow(x, y, width, 5, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 7,
                           0x1F, 0x1F, 0x1F, 0x07, true);
  const int inner = toolkit::WindowWidth();
  toolkit::FastWrite((inner - static_cast<int>(question.size())) / 2 + 1, 1, question, 0x1E);
  toolkit::FastWrite((inner - static_cast<int>(hint.size())) / 2 + 1, 2, hint, 0x1F);
  // The buttons stand on either side of the middle with three columns between them. With an inner
  // width of 30 and a Yes face of 7, Yes covers columns 7 to 13 and No starts at 17.
  const int yes_x = inner / 2 - toolkit::ButtonFaceWidth(yes) - 1;
  const int no_x = inner / 2 + 2;
  toolkit::DrawButton(yes_x, 4, yes);
  toolkit::DrawButton(no_x, 4, no);
  // The buttons' cells as pixel areas, with the keys that answer them.
  const int left = x;  // interior column 1 is screen column x + 1
  toolkit::ButtonAreas areas{};
  auto area = [&](int index, int wx, std::string_view caption, uint16_t key) {
    const int sx = left + wx, sy = y + 4;
    // Each area runs to the last pixel of its cells, one before the next cell begins, so
    // neighbouring cells do not overlap.
    toolkit::SetButtonArea(
        areas, index, static_cast<uint16_t>(toolkit::CellToPixel(sx)),
        static_cast<uint16_t>(toolkit::CellToPixel(sy)),
        static_cast<uint16_t>(toolkit::CellToPixel(sx + toolkit::ButtonFaceWidth(caption)) - 1),
        static_cast<uint16_t>(toolkit::CellToPixel(sy + 1) - 1), key);
  };
  // An area answers to one key, so each button is entered three times: odd numbers are Yes, even
  // ones No. The test at the end of the function depends on this order.
  area(1, yes_x, yes, 'y');
  area(2, no_x, no, 'n');
  area(3, yes_x, yes, 'Y');
  area(4, no_x, no, 'N');
  area(5, yes_x, yes, toolkit::kKeyEnter);
  area(6, no_x, no, toolkit::kKeyEsc);
  const uint8_t hit = toolkit::RunButtonAreas(areas, 6);
  toolkit::CloseWindow();
  // Enter answers through area 5 and means Yes, Esc through area 6 and means No; a result that is
  // not one of the Yes areas keeps the desktop running.
  return hit == 1 || hit == 3 || hit == 5;
}

// --- the menu bar ------------------------------------------------------------------------

void PaintTitle(int menu, uint8_t attr) {
  DesktopState& d = Desk();
  // Menus count from 1. A number without a title in the bar is ignored, as when the message line
  // holds fewer titles than there are menus.
  if (menu < 1 || menu > static_cast<int>(d.titles.size())) return;
  toolkit::PaintAttr(d.title_columns[menu - 1], 2, attr >> 4, attr & 0x0F,
                     static_cast<int>(d.titles[menu - 1].size()), false);
}

enum FileItem : int {
  kPlayModule = 1,
  kPlaySample,
  kPlayMidi,
  kViewPicture,
  kPlayAnimation,
  kReadText,
  kModuleDirectory,
  kSystemInfo,
  kPlayingMode,
  kOutputDevice,
  kAbout,
  kDosShell,
  kExit,
  kFileItems = kExit
};

// The File menu: returns the neighbour to open (Left or Right), 0 otherwise.
int FileMenu() {
  toolkit::CellTable items;
  toolkit::NewCellTable(items, kFileItems, 1, 28);
  const std::vector<std::string> texts = engine::ReadMessages(kLineFileMenu, 10);
  // Lines 3 to 10, then the engine's playing mode, output device and about screens, then
  // DOS Shell and Exit.
  for (int i = 0; i < 8; ++i) toolkit::SetMenuItem(items, i + 1, texts[i], i + 1 == kPlayMidi);
  toolkit::SetMenuItem(items, kPlayingMode, Message(kLinePlayingMode), false);
  toolkit::SetMenuItem(items, kOutputDevice, Message(kLineOutputDevice), false);
  std::string about = Message(kLineVersion);
  // The line is cut at the first double blank after "Version", so that a double blank before that
  // word does not end it early: "AB  Version N  CD" gives "AB  Version N". Without the word the
  // search starts at the beginning, and without a double blank 26 characters are kept.
  const size_t cut =
      about.find("  ", about.find("Version") == std::string::npos ? 0 : about.find("Version"));
  toolkit::SetMenuItem(items, kAbout, common::Cut(about, cut == std::string::npos ? 26 : cut),
                       false);
  toolkit::SetMenuItem(items, kDosShell, texts[8], false);
  toolkit::SetMenuItem(items, kExit, texts[9], false);

  // The title is painted in other colours while its menu is open and gets the bar's colours back
  // once the window is closed.
  PaintTitle(kMenuFile, 0x0F);
  SetMenuColors();
  const int width = std::max(toolkit::MaxItemWidth(items, kFileItems), 12);
  toolkit::OpenWindow(1, 3, width, kFileItems, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre,
                      7, true);
  toolkit::FillWindow(' ', rtl::TextAttr());
  uint8_t current = 1;
  const uint8_t pick = toolkit::RunPickList(items, kFileItems, current);
  toolkit::CloseWindow();
  toolkit::FreeCellTable(items);
  PaintTitle(kMenuFile, kBarAttr);
  // Left and Right are not items: the neighbour's number goes back to RunMenuBar, which opens that
  // menu.
  if (pick == toolkit::kPickLeft) return MenuLeftOf(kMenuFile);
  if (pick == toolkit::kPickRight) return MenuRightOf(kMenuFile);
  switch (pick) {
    case kPlayModule:
      ChooseAndRun("AMF", 3, 0);
      break;
    case kPlaySample:
      ChooseAndRun("SAM RAW WAV", 3, 1);
      break;
    case kViewPicture:
      ChooseAndRun("GIF PCX RIX PIC SCR BIT", 3, 2);
      break;
    case kPlayAnimation:
      ChooseAndRun("FLI", 3, 3);
      break;
    case kReadText:
      ChooseAndRun("*.*", 3, 4);
      break;
    case kModuleDirectory:
      ChooseModuleDirectory();
      break;
    case kSystemInfo:
      CallEngine({"14"});
      break;
    case kPlayingMode:
      CallEngine({"11"});
      break;
    case kOutputDevice:
      CallEngine({"18", std::to_string(engine::Engine().settings.device_index)});
      break;
    case kAbout:
      CallEngine({"13"});
      break;
    case kDosShell:
      DosShell();
      break;
    case kExit:
      // This only sets the flag; the loop in DesktopMain sees it and does the clearing up.
      Desk().quit = AskQuit();
      break;
    default:
      break;
  }
  return 0;
}

std::vector<int> TitleWidths() {
  std::vector<int> widths;
  for (const std::string& t : Desk().titles) widths.push_back(static_cast<int>(t.size()));
  // The result has exactly kMenuCount widths, with 0 for menus that have no title in the bar.
  widths.resize(kMenuCount, 0);
  return widths;
}

// Opens menu and follows Left and Right round the bar until a menu ends without them.
void RunMenuBar(int menu) {
  // Zero ends the walk along the bar, and the guard ends it after 1000 menus at the latest.
  for (int guard = 0; menu != 0 && guard < 1000; ++guard) {
    if (menu == kMenuFile) {
      menu = FileMenu();
      continue;
    }
    // The File menu is run here, the others by the engine, whose result is the number of the menu
    // to open next.
    const int result = CallEngine(MenuArguments(menu, TitleWidths()));
    // A result outside 1 to kMenuCount means that no neighbour was asked for, and the bar is left.
    menu = result >= 1 && result <= kMenuCount ? result : 0;
  }
}

// --- keys and clicks ----------------------------------------------------------------------

void EnterKey() {
  DesktopState& d = Desk();
  // Only the play list has an Enter of its own here; with another focus the browser's entry is
  // opened.
  if (d.focus == Focus::kPlayList) {
    if (!d.play_list.empty()) PlayFromList(d.list_top + d.list_sel - 2);
    return;
  }
  const std::string entry = SelectedEntry();
  if (entry.empty()) return;
  if (toolkit::LookUpEntry(entry).kind != toolkit::EntryKind::kFile) {
    // The list is reread only if the change succeeded, so after a failure the browser still shows
    // the directory it is in.
    if (toolkit::ChangeToEntry(entry)) ReadBrowser();
    return;
  }
  OpenFile(FullName(entry));
}

void CycleFocus() {
  DesktopState& d = Desk();
  switch (d.focus) {
    case Focus::kBrowser:
      d.focus = Focus::kPlayList;
      break;
    case Focus::kPlayList:
      // The panel is part of the round only while a song plays.
      d.focus = d.playing.active ? Focus::kPanel : Focus::kBrowser;
      break;
    case Focus::kPanel:
      d.focus = Focus::kBrowser;
      break;
  }
}

// The panel's keys that leave it for a dialog or the shell; Shift-Tab moves the focus back
// to the play list with the song playing on.
bool PanelDialogKey(uint16_t key) {
  switch (key) {
    // Tab is taken here for the panning, before HandleKey can use it to move the focus; Shift-Tab
    // is the way from the panel to the play list.
    case toolkit::kKeyTab:
      EditPanning();
      return true;
    case 'd':
    case 'D':
      DosShell();
      return true;
    case toolkit::kKeyShiftTab:
      Desk().focus = Focus::kPlayList;
      return true;
    default:
      return false;
  }
}

void HandleKey(uint16_t key) {
  DesktopState& d = Desk();
  // The panel is asked first, so its meaning of a key wins over the desktop's. Keys that neither
  // function takes go on to the menus and function keys below.
  if (d.focus == Focus::kPanel && (PanelKey(key) || PanelDialogKey(key))) return;
  switch (key) {
    case kKeyAltX:
      d.quit = AskQuit();
      return;
    case toolkit::kKeyF10:
    case kKeyAltF:
      RunMenuBar(kMenuFile);
      return;
    case kKeyAltS:
      RunMenuBar(kMenuSetup);
      return;
    case kKeyAltD:
      RunMenuBar(kMenuDevices);
      return;
    case kKeyAltM:
      RunMenuBar(kMenuMidi);
      return;
    case toolkit::kKeyF1:
      ShowHelp();
      return;
    case kKeyF2:
      PlayKey();
      return;
    case kKeyF3:
      ViewKey();
      return;
    case kKeyF5:
      CallEngine({"18", std::to_string(engine::Engine().settings.device_index)});
      return;
    case toolkit::kKeyTab:
      CycleFocus();
      return;
    case toolkit::kKeyEnter:
      EnterKey();
      return;
    default:
      break;
  }
  if (d.focus == Focus::kBrowser) {
    if (key == toolkit::kKeyIns || key == ' ') {
      const std::string entry = SelectedEntry();
      if (!entry.empty() && toolkit::LookUpEntry(entry).kind == toolkit::EntryKind::kFile) {
        AddToPlayList(FullName(entry));
      }
      // The bar steps down even if the entry was not a file, so pressing the key repeatedly adds a
      // run of files.
      MoveBar(d.top, d.sel, d.entry_count, d.layout.BrowserLines(), toolkit::kKeyDown);
      return;
    }
    // Lower-case letters search; the remaining keys go to MoveBar, which ignores those that do not
    // move the bar.
    if (!JumpToLetter(key)) MoveBar(d.top, d.sel, d.entry_count, d.layout.BrowserLines(), key);
  } else if (d.focus == Focus::kPlayList) {
    if (key == toolkit::kKeyDel) return RemoveFromPlayList();
    if (key == ' ') return PlayListMenu();
    MoveBar(d.list_top, d.list_sel, static_cast<int>(d.play_list.size()), d.layout.PlayListLines(),
            key);
  }
}

void HandleClick(int col, int row) {
  DesktopState& d = Desk();
  const Layout& l = d.layout;
  if (row == 2) {
    for (size_t i = 0; i < d.titles.size(); ++i) {
      if (col >= d.title_columns[i] &&
          col < d.title_columns[i] + static_cast<int>(d.titles[i].size())) {
        RunMenuBar(static_cast<int>(i) + 1);
      }
    }
    return;
  }
  // The rows below the frames hold the key help, so a click there opens the help box.
  if (row > l.bottom) return ShowHelp();
  if (col > l.browser_x1 && col < l.browser_x2) {
    const int line = row - l.top - 1;
    d.focus = Focus::kBrowser;
    if (line >= 1 && line <= l.BrowserLines() && d.top + line - 1 <= d.entry_count) {
      // The first click highlights an entry and a click on the highlighted one opens it. The focus
      // is already set, so EnterKey acts on the list that was clicked.
      if (line == d.sel) return EnterKey();
      d.sel = line;
    }
    return;
  }
  if (col > l.right_x1 && col < l.right_x2) {
    if (row > l.panel_bottom + 1 && row < l.bottom) {
      const int line = row - l.panel_bottom - 1;
      d.focus = Focus::kPlayList;
      if (d.list_top + line - 1 <= static_cast<int>(d.play_list.size())) {
        if (line == d.list_sel) return EnterKey();
        d.list_sel = line;
      }
    } else if (row >= l.top && row <= l.panel_bottom && d.playing.active) {
      // The panel can be given the focus only during a song; otherwise a click on it does nothing.
      d.focus = Focus::kPanel;
    }
  }
}

}  // namespace

int ScreenLinesOption(std::string_view sxenv, const std::vector<std::string>& args) {
  int lines = 0;
  auto take = [&lines](std::string_view text) {
    // The scan visits each slash and a later match replaces an earlier one, so "/28 /50" gives 50.
    for (size_t i = text.find('/'); i != std::string_view::npos; i = text.find('/', i + 1)) {
      const std::string_view rest = text.substr(i + 1);
      for (int n : {25, 28, 43, 50}) {
        const std::string digits = std::to_string(n);
        // The number must not run on into a third digit: "/50" counts and "/500" does not. The
        // size test comes first because rest[2] does not exist in a text of two characters.
        if (rest.starts_with(digits) &&
            (rest.size() == 2 || !std::isdigit(static_cast<unsigned char>(rest[2])))) {
          lines = n;
        }
      }
    }
  };
  // The environment is read before the arguments, so an option on the command line overrides it.
  // The result is 0 when neither holds one.
  take(sxenv);
  for (const std::string& a : args) take(a);
  return lines;
}

bool IsModuleFile(std::string_view file_name) {
  return Upper(common::FileExtOf(file_name)) == ".AMF";
}

std::string TaskCodeFor(std::string_view file_name) {
  struct Kind {
    std::string_view ext;
    std::string_view code;
  };
  static constexpr Kind kKinds[] = {
      {".GIF", "3"}, {".PCX", "4"}, {".RIX", "9"}, {".SCR", "1"}, {".PIC", "2"},
      {".PAL", "2"}, {".BIT", "8"}, {".FLI", "0"}, {".WAV", "7"}, {".SAM", "6"},
      {".RAW", "6"}, {".TXT", "5"}, {".DOC", "5"}, {".BAT", "5"}, {".CFG", "5"},
  };
  const std::string ext = Upper(common::FileExtOf(file_name));
  for (const Kind& k : kKinds) {
    if (ext == k.ext) return std::string(k.code);
  }
  // OpenFile and ViewKey take the empty code as text, code 5.
  return {};
}

int DesktopMain() {
  DesktopState& d = Desk();
  common::StartPathUtils();
  toolkit::InitMouse();
  std::vector<std::string> args;
  for (int i = 1; i <= rtl::ParamCount(); ++i) args.push_back(rtl::ParamStr(i));
  // The lines are set before MeasureScreen, which derives the layout from the height the screen
  // has by then.
  SetScreenLines(ScreenLinesOption(rtl::GetEnv("SXENV"), args));
  MeasureScreen();
  const int start_lines = d.layout.rows;
  toolkit::EnableBrightBackgrounds();
  toolkit::ResetMouse();

  engine::EngineState& engine = engine::Engine();
  d.program_dir = common::AddBackslash(common::FileDirOf(rtl::ParamStr(0)));
  engine.program_dir = common::Cut(d.program_dir, engine::kMaxDirName);
  engine::OpenMessageFile();
  engine::ReadConfig();
  // The titles come from the message file, so it has to be open by now.
  ReadMenuTitles();

  const std::string module_dir = rtl::GetEnv("SXMODDIR");
  platform::Dos& start_dos = platform::Pc().Get<platform::Dos>();
  // Drive and directory are noted before SXMODDIR is applied, since both are put back on leaving.
  const uint8_t start_drive = start_dos.CurrentDrive();
  const std::string start_dir = common::CurrentDir();
  if (!module_dir.empty()) {
    platform::Dos& dos = platform::Pc().Get<platform::Dos>();
    // DOS changes the directory of the named drive without making that drive current, so a path
    // with a drive letter needs the second step: "D:\MODS" selects drive 'D' - 'A' = 3. If the
    // directory cannot be entered, the drive stays too.
    if (dos.ChangeDir(module_dir) == platform::DosError::kNone && module_dir.size() > 1 &&
        module_dir[1] == ':') {
      dos.SetCurrentDrive(
          static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(module_dir[0])) - 'A'));
    }
  }
  ReadBrowser();
  d.last_input_tick = BiosTicks();
  DrawDesktop();

  while (!d.quit) {
    if (toolkit::KeyWaiting()) {
      const uint16_t key = toolkit::GetKey();
      d.last_input_tick = BiosTicks();
      HandleKey(key);
      // After a confirmed quit there is no redraw, as the screen is about to be cleared.
      if (!d.quit) DrawDesktop();
      continue;
    }
    if (toolkit::MouseReleased(toolkit::kMouseLeftButton)) {
      d.last_input_tick = BiosTicks();
      HandleClick(toolkit::PixelToCell(toolkit::MouseX()), toolkit::PixelToCell(toolkit::MouseY()));
      if (!d.quit) DrawDesktop();
      continue;
    }
    // The player gets its turn when neither a key nor a click is waiting.
    PollPlaying();
    // The limit is 180 * 182 / 10 = 3276 ticks, and a playing song keeps the saver away however
    // long the keys rest.
    if (!d.playing.active && BiosTicks() - d.last_input_tick > kQuietTicks) {
      CallEngine({"15"});
      // The count starts again when the saver returns; otherwise the next pass would start it at
      // once.
      d.last_input_tick = BiosTicks();
    }
  }

  StopSong();
  toolkit::HideMouse();
  start_dos.ChangeDir(start_dir);
  // The drive is set as well, because changing the directory does not select a drive.
  start_dos.SetCurrentDrive(start_drive);
  rtl::SetTextAttr(0x07);
  // The screen is cleared after the attribute is set to light grey on black, so DOS gets its usual
  // colours back.
  toolkit::ClearScreenFast();
  toolkit::RestoreScreenLines(start_lines);
  rtl::GotoXY(1, 1);
  toolkit::SetCursorShape(toolkit::kCursorUnderline);
  return 0;
}

}  // namespace desktop
