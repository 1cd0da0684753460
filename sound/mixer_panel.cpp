// The mixer panel. Bar j (1 to 6) stands at column x = 8 + 8j: its label on row 10, the
// left and right level bars in columns x and x + 3 on rows 18 (bottom) up to 12, the values
// on row 20. Screen positions here are absolute cells, the button's is relative to the
// window.
#include "sound/mixer_panel.h"

#include <string>

#include "common/format.h"
#include "common/text.h"
#include "sound/output_devices.h"
#include "sound/pro_mixer.h"
#include "toolkit/buttons.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace sound {

namespace {

constexpr int kBars = 6;
constexpr const char* kLabels[kBars] = {"Mast", "Voic", " FM ", " CD ", "Micr", "Line"};
constexpr int kLabelRow = 10;
constexpr int kTopRow = 12;
constexpr int kBottomRow = 18;
constexpr int kValueRow = 20;
constexpr int kSwitchColumn = 63;
constexpr int kUpStep = 2;
constexpr int kDownStep = -3;
// Not zero, so NextEvent returns it, yet RunMixerPanel keeps it from Act: a click that hits
// nothing leads only to another Draw.
constexpr uint16_t kRedraw = 0xFFFF;

// The switches by their rows, their keys and their operations.
struct Switch {
  int row;
  char key;
  uint8_t op;
};
constexpr Switch kSwitches[] = {
    {12, 'F', kMixerInputFilter},
    {13, 'G', kMixerOutputFilter},
    {14, 'S', kMixerStereo},
};

// The mode is the side part of the operation that Step builds; it belongs to the panel, not to a
// bar, and so stays the same when another bar is selected.
struct Panel {
  int selected = 1;
  uint8_t mode = kMixerBoth;
  int next_selected = 0;  // a click's bar, selected once its key has acted
};

int BarColumn(int bar) {
  return 8 + 8 * bar;
}

// One cell stands for two steps of level, filled from the bottom: level 5 fills rows 18 and 17,
// and 14 or more fills all seven. The blanks written above wipe what a higher level left there.
void DrawBar(int column, int level, uint8_t attr) {
  for (int i = 0; i < kBottomRow - kTopRow + 1; ++i) {
    toolkit::PutStringAttr(column, kBottomRow - i, i < level / 2 ? "\xDB" : " ", attr);
  }
}

// Repaints what can change and reads levels and switches through GetMixer each time, so Panel
// holds no copy of them that could go stale.
void Draw(const Panel& p) {
  toolkit::HideMouse();
  for (int j = 1; j <= kBars; ++j) {
    const int x = BarColumn(j);
    toolkit::PutStringAttr(x, kLabelRow, kLabels[j - 1], j == p.selected ? 0x4E : 0x7F);
    // Bar number and side share one operation byte. The figure shown is one below what GetMixer
    // returns: 11 appears as 10.
    const auto left = static_cast<uint8_t>(GetMixer(static_cast<uint8_t>(j | kMixerLeft)) - 1);
    const auto right = static_cast<uint8_t>(GetMixer(static_cast<uint8_t>(j | kMixerRight)) - 1);
    toolkit::PutStringAttr(x - 1, kValueRow, common::IntToStrZero(left, 2), 0x7E);
    toolkit::PutStringAttr(x + 3, kValueRow, common::IntToStrZero(right, 2), 0x7E);
    const auto bar_attr = static_cast<uint8_t>(0x19 + j);
    DrawBar(x, left, bar_attr);
    DrawBar(x + 3, right, bar_attr);
  }
  for (const Switch& s : kSwitches) {
    toolkit::PutStringAttr(kSwitchColumn, s.row, GetMixer(s.op) != 0 ? "\xFE" : " ", 0x74);
  }
  // The words are padded to six characters so that a shorter one covers all of a longer one.
  const char* mode = p.mode == kMixerLeft ? "left  " : p.mode == kMixerRight ? "right " : "middle";
  toolkit::PutStringAttr(9, 22, mode, 0x74);
  toolkit::ShowMouse();
}

// What a left-button release at cell (x, y) does, tested in order, later hits replacing
// earlier ones; a bar hit also selects that bar for the next pass.
uint16_t LeftClick(Panel& p, int x, int y) {
  uint16_t event = kRedraw;
  for (const Switch& s : kSwitches) {
    if (x == kSwitchColumn && y == s.row) event = static_cast<uint8_t>(s.key);
  }
  if (y == kBottomRow && x >= 64 && x <= 71) event = toolkit::kKeyEsc;
  const int sx = BarColumn(p.selected);
  if (x >= sx && x <= sx + 3) {
    if (y >= 12 && y <= 14) event = toolkit::kKeyUp;
    if (y >= 16 && y <= 18) event = toolkit::kKeyDown;
  }
  int select = 0;
  // The side letter depends on the column alone, while selecting also needs the label row or the
  // rows of the bar. At x = 35, y = 10, bar 3, which starts at column 32, gives 'R' and is
  // selected; at y = 20 the letter is the same but no bar is selected.
  for (int j = 1; j <= kBars; ++j) {
    const int bx = BarColumn(j);
    if (x == bx) event = 'L';
    if (x == bx + 1 || x == bx + 2) event = 'M';
    if (x == bx + 3) event = 'R';
    if ((y == kLabelRow || (y >= kTopRow && y <= kBottomRow)) && x >= bx && x <= bx + 3) select = j;
  }
  p.next_selected = select;
  return event;
}

// The step is added to the value as GetMixer returns it, not to the figure on screen: with 11 read
// and 10 shown, up writes 13 and down writes 8.
void Step(const Panel& p, int step) {
  const auto op = static_cast<uint8_t>(p.selected | p.mode);
  SetMixer(op, static_cast<uint8_t>(GetMixer(op) + step));
}

// One key; false for Esc.
bool Act(Panel& p, uint16_t key) {
  switch (key) {
    case toolkit::kKeyEsc:
      return false;
    case toolkit::kKeyLeft:
      p.selected = p.selected == 1 ? kBars : p.selected - 1;
      return true;
    case toolkit::kKeyRight:
      p.selected = p.selected == kBars ? 1 : p.selected + 1;
      return true;
    case toolkit::kKeyUp:
      Step(p, kUpStep);
      return true;
    case toolkit::kKeyDown:
      Step(p, kDownStep);
      return true;
    default:
      break;
  }
  // Larger codes must go before the cast to char, which would keep only their low byte: 0x0153
  // would pass for 'S'.
  if (key > 255) return true;
  const char c = common::UpperCase(std::string(1, static_cast<char>(key)))[0];
  for (const Switch& s : kSwitches) {
    if (c == s.key) SetMixer(s.op, GetMixer(s.op) != 0 ? 0 : 1);
  }
  if (c == 'L') p.mode = kMixerLeft;
  if (c == 'R') p.mode = kMixerRight;
  if (c == 'M') p.mode = kMixerBoth;
  return true;
}

// Polls until something gives an event other than zero. Later tests win: a left release replaces a
// right one from the same pass, and a waiting key replaces both. The key also clears the clicked
// bar, which would otherwise be selected after a key that has nothing to do with it.
uint16_t NextEvent(Panel& p) {
  for (;;) {
    uint16_t event = 0;
    if (toolkit::MouseReleased(toolkit::kMouseRightButton)) event = toolkit::kKeyEsc;
    if (toolkit::MouseReleased(toolkit::kMouseLeftButton)) {
      const int x = toolkit::PixelToCell(toolkit::MouseX());
      const int y = toolkit::PixelToCell(toolkit::MouseY());
      event = LeftClick(p, x, y);
    }
    if (toolkit::KeyWaiting()) {
      event = toolkit::GetKey();
      p.next_selected = 0;
    }
    if (event != 0) return event;
  }
}

}  // namespace

uint16_t RunMixerPanel() {
  // The card has to be set before the first Draw, which already reads the mixer.
  SetMixerCard(1, DeviceList().sb_port);
  toolkit::OpenColorWindow(5, 8, 76, 23, " SoundBlaster Pro Mixer Control ", toolkit::kDoubleFrame,
                           toolkit::kTitleTopCentre, 3, 0x7F, 0x7F, 0x7F, 0x07, true);
  toolkit::SetButtonColors(0x4F, 0x00);
  toolkit::DrawButton(59, 10, " [OK] ");
  for (int row = 11; row <= 18; ++row) toolkit::PutStringAttr(13, row, "_", 0x7F);
  toolkit::PutStringAttr(9, 11, "max", 0x7E);
  toolkit::PutStringAttr(9, 19, "min", 0x7E);
  toolkit::PutStringAttr(62, 12, "[ ] FilterIN", 0x7E);
  toolkit::PutStringAttr(62, 13, "[ ] FilterOUT", 0x7E);
  toolkit::PutStringAttr(62, 14, "[ ] Stereo", 0x7E);
  toolkit::PutStringAttr(62, 22, "       v2.6", 0x74);
  toolkit::ShowMouse();
  Panel panel;
  for (;;) {
    Draw(panel);
    const uint16_t event = NextEvent(panel);
    if (event != kRedraw && !Act(panel, event)) break;
    // Zero means that no bar was hit, and the selection stays as Act left it, including a move by
    // the left or right key.
    if (panel.next_selected != 0) panel.selected = panel.next_selected;
    panel.next_selected = 0;
  }
  toolkit::HideMouse();
  toolkit::CloseWindow();
  return 0;
}

}  // namespace sound
