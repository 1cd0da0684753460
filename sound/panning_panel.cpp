// The panning control panel. Channel i (1 to 16) is drawn on screen row i + 5: its number,
// a left and a right bar of half blocks around the middle mark in column 40, and its value.
// Screen positions here are absolute cells, the button's is relative to the window.
#include "sound/panning_panel.h"

#include <cstdlib>
#include <string>

#include "common/format.h"
#include "common/text.h"
#include "toolkit/buttons.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace sound {

namespace {

constexpr int kFirstRow = 6;  // channel 1
constexpr int kLastRow = kFirstRow + kPanningChannels - 1;
constexpr int kButtonRow = 22;
constexpr int kLegendRow = 23;
constexpr int kMiddleColumn = 40;
constexpr int8_t kLeftmost = -63;
constexpr int8_t kRightmost = 63;
constexpr int kStep = 3;
constexpr char kHalfBlock = '\xDC';

struct Panel {
  PanningValues& values;
  int selected = 1;
  int8_t& value() { return values[static_cast<size_t>(selected - 1)]; }
};

void DrawChannel(const Panel& p, int channel) {
  const int y = channel + kFirstRow - 1;
  const int v = p.values[static_cast<size_t>(channel - 1)];
  toolkit::PutStringAttr(6, y, common::IntToStrZero(channel, 2), 0x7A);
  // At least two characters; the blank after it clears what a longer value left.
  std::string shown = common::IntToStr(v);
  if (shown.size() < 2) shown.insert(0, 2 - shown.size(), ' ');
  toolkit::PutStringAttr(73, y, shown + " ", 0x74);
  toolkit::PutStringAttr(kMiddleColumn, y, "\xDB", 0x7F);
  const uint8_t bar = channel == p.selected ? 0x76 : 0x7E;
  toolkit::PutStringAttr(9, y, common::Spaces(31), bar);
  toolkit::PutStringAttr(41, y, common::Spaces(31), bar);
  const int quarter = v / 4;  // truncates toward zero
  const int left = std::abs(quarter - 16);
  toolkit::PutStringAttr(kMiddleColumn - left, y, common::FillString(kHalfBlock, left), bar);
  toolkit::PutStringAttr(41, y, common::FillString(kHalfBlock, quarter + 16), bar);
}

void Draw(const Panel& p) {
  toolkit::HideMouse();
  for (int channel = 1; channel <= kPanningChannels; ++channel) DrawChannel(p, channel);
  toolkit::ShowMouse();
}

// What a left-button release at cell (x, y) does: a key it stands for, or a value set at
// once (then the key is a redraw, 0xFFFF).
constexpr uint16_t kRedraw = 0xFFFF;
uint16_t LeftClick(Panel& p, int x, int y) {
  if (y == kButtonRow && x >= 27 && x <= 34) return toolkit::kKeyEsc;
  if (y >= kFirstRow && y <= kLastRow) {
    if (x >= 6 && x <= 7) return toolkit::kKeyLeft;
    if (x >= 73 && x <= 76) return toolkit::kKeyRight;
    if (x == kMiddleColumn) return 'M';
    if (x >= 9 && x <= 39) {
      p.value() = static_cast<int8_t>((x - 24) * 4);
      return kRedraw;
    }
    if (x >= 41 && x <= 71) {
      p.value() = static_cast<int8_t>((x - 56) * 4);
      return kRedraw;
    }
  }
  if (y == kLegendRow) {
    if (x >= 9 && x <= 12) {
      p.values.fill(kLeftmost);
      return kRedraw;
    }
    if (x >= 39 && x <= 41) return 'C';
    if (x >= 67 && x <= 71) {
      p.values.fill(kRightmost);
      return kRedraw;
    }
  }
  return 0;
}

// One key; false for Esc.
bool Act(Panel& p, uint16_t key) {
  switch (key) {
    case toolkit::kKeyEsc:
      return false;
    case toolkit::kKeyLeft:
      if (p.value() >= kLeftmost + kStep) p.value() = static_cast<int8_t>(p.value() - kStep);
      return true;
    case toolkit::kKeyRight:
      if (p.value() <= kRightmost - kStep) p.value() = static_cast<int8_t>(p.value() + kStep);
      return true;
    case toolkit::kKeyUp:
      p.selected = p.selected == 1 ? kPanningChannels : p.selected - 1;
      return true;
    case toolkit::kKeyDown:
      p.selected = p.selected == kPanningChannels ? 1 : p.selected + 1;
      return true;
    default:
      break;
  }
  if (key > 255) return true;
  switch (common::UpperCase(std::string(1, static_cast<char>(key)))[0]) {
    case 'C':
      p.values.fill(0);
      break;
    case 'D':
      for (int i = 0; i < kPanningChannels; ++i) p.values[i] = i % 2 == 0 ? kLeftmost : kRightmost;
      break;
    case 'L':
      p.value() = kLeftmost;
      break;
    case 'M':
      p.value() = 0;
      break;
    case 'R':
      p.value() = kRightmost;
      break;
    case 'S':
      for (int8_t& v : p.values) v = static_cast<int8_t>(-v);
      break;
    default:
      break;
  }
  return true;
}

// Waits for the next event: the pointer over a channel row selects it at once; a click, the
// right button or a key (which wins over the click) gives the key to act on.
uint16_t NextEvent(Panel& p) {
  for (;;) {
    uint16_t event = 0;
    const int x = toolkit::PixelToCell(toolkit::MouseX());
    const int y = toolkit::PixelToCell(toolkit::MouseY());
    if (x >= 6 && x <= 76 && y >= kFirstRow && y <= kLastRow && p.selected != y - kFirstRow + 1) {
      p.selected = y - kFirstRow + 1;
      event = kRedraw;
    }
    if (toolkit::MouseReleased(toolkit::kMouseRightButton)) event = toolkit::kKeyEsc;
    if (toolkit::MouseReleased(toolkit::kMouseLeftButton)) {
      if (uint16_t click = LeftClick(p, x, y); click != 0) event = click;
    }
    if (toolkit::KeyWaiting()) event = toolkit::GetKey();
    if (event != 0) return event;
  }
}

}  // namespace

void RunPanningPanel(PanningValues& values) {
  toolkit::OpenColorWindow(1, 3, 80, 24, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 3,
                           0x7F, 0x70, 0x7F, 0x07, false);
  toolkit::SetButtonColors(0x3F, 0x00);
  toolkit::DrawButton(24, 19, " [OK] ");
  toolkit::PutStringAttr(21, 4, "Advanced Mode Panning Control Panel v1.21", 0x7B);
  toolkit::PutStringAttr(9, kLegendRow, "left", 0x7F);
  toolkit::PutStringAttr(39, kLegendRow, "mid", 0x7F);
  toolkit::PutStringAttr(67, kLegendRow, "right", 0x7F);
  Panel panel{values};
  toolkit::ShowMouse();
  for (;;) {
    Draw(panel);
    const uint16_t event = NextEvent(panel);
    if (event != kRedraw && !Act(panel, event)) break;
  }
  toolkit::HideMouse();
  toolkit::CloseWindow();
}

}  // namespace sound
