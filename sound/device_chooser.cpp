// The output device chooser.
#include "sound/device_chooser.h"

#include <vector>

#include "common/text.h"
#include "sound/output_devices.h"
#include "toolkit/cell_table.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace sound {

namespace {

// Puts the catalogue devices and the caller's further cards into one menu, runs it and turns the
// picked entry into a device name. The playing mode decides which entries can be picked, through a
// fixed table for catalogue devices and the capability line for further cards. A picked catalogue
// device also becomes current in the shared device list, while a further card only yields a name.
constexpr int kModes = 8;
constexpr int kDevices = 8;
// Playing mode by catalogue device 1 to 8: 1 = allowed.
constexpr uint8_t kModeTable[kModes][kDevices] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 1, 1}, {1, 1, 1, 1, 0, 0, 1, 1},
    {1, 1, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr int kItemWidth = 50;
constexpr int kColumn = 37;
constexpr int kRow = 8;
// In the modes 0 and 1 the third further card stands for the catalogue's sixth device.
constexpr int kStandInCard = 3;
constexpr int kStandInDevice = 6;

}  // namespace

// Both ranges are checked before the table is indexed. Mode 4 with device 2 reads row 4, column 1
// and is allowed; mode 8 is refused.
bool DeviceAllowed(uint8_t sx_mode, int number) {
  if (sx_mode >= kModes || number < 1 || number > kDevices) return false;
  return kModeTable[sx_mode][number - 1] != 0;
}

bool CardAllowed(std::string_view capabilities, uint8_t sx_mode) {
  // A line too short for the mode counts as not allowed. In "1 0 1 1 0 0 1" mode 2 reads index 4,
  // a 1.
  const size_t at = 2u * sx_mode;  // position 2 × SXMode + 1, counted from 1
  return at < capabilities.size() && capabilities[at] == '1';
}

std::optional<std::string> ChooseOutputDevice(const std::array<FurtherCard, kFurtherCards>& cards,
                                              uint8_t sx_mode, uint8_t highlight) {
  OutputDeviceState& list = DeviceList();
  const int devices = DeviceCount(list);
  const int count = devices + kFurtherCards;
  std::vector<std::string> texts;
  toolkit::CellTable table;
  toolkit::NewCellTable(table, static_cast<uint16_t>(count), 1, kItemWidth);
  for (int i = 1; i <= devices; ++i) {
    const OutputDevice* device = DeviceByNumber(list, i);
    // Every device is detected each time, whatever the mode says.
    const bool detected = device->detect != nullptr && device->detect();
    // Names are appended in menu order, so menu entry n is texts[n - 1] after the pick.
    texts.push_back(device->name);
    toolkit::SetMenuItem(table, i, device->name, !(detected && DeviceAllowed(sx_mode, i)));
  }
  for (int k = 1; k <= kFurtherCards; ++k) {
    const FurtherCard& card = cards[k - 1];
    texts.push_back(card.name);
    toolkit::SetMenuItem(table, devices + k, card.name, !CardAllowed(card.capabilities, sx_mode));
  }
  toolkit::SetColors(0xE9E7E007, 0x0FF0E7, 0);
  toolkit::OpenColorWindow(kColumn, kRow, toolkit::MaxItemWidth(table, count), count, "",
                           toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 2, 0xE9, 0xE7, 0xE0,
                           0x07, true);
  uint8_t current = highlight;
  const uint8_t chosen = toolkit::RunPickList(table, count, current);
  std::optional<std::string> result;
  if (chosen >= 1 && chosen <= count) {
    result = common::Cut(texts[chosen - 1], OutputDevice::kMaxName);
    // With eight catalogue devices this is entry 11: it returns the sixth device's name but does
    // not select that device.
    if (sx_mode <= 1 && chosen == devices + kStandInCard) result = texts[kStandInDevice - 1];
    if (chosen <= devices) SelectDevice(list, FindDevice(list, *result));
  }
  toolkit::CloseWindow();
  toolkit::FreeCellTable(table);
  return result;
}

}  // namespace sound
