// The Devices menu, the Sound Blaster settings and the device chooser's task.
#include "engine/devices_menu.h"

#include <array>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/number_parse.h"
#include "common/text.h"
#include "engine/config_file.h"
#include "engine/engine_main.h"
#include "engine/engine_state.h"
#include "engine/menu_bar.h"
#include "engine/messages.h"
#include "rtl/system.h"
#include "sound/device_chooser.h"
#include "sound/kit/kit.h"
#include "sound/mixer_panel.h"
#include "sound/output_devices.h"
#include "toolkit/cell_table.h"
#include "toolkit/line_input.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace engine {

namespace {

constexpr int kDevicesItems = 4;
constexpr int32_t kFirstDevicesLine = 74;
constexpr int kDevicesItemWidth = 50;
constexpr int kDevicesListWidth = 34;
// The port text starts right behind this label width. TypeCovoxPort cuts the row at the same
// column to get the port back, so both must use this constant.
constexpr int kPortLabelWidth = 29;
// The values are the pick list's row numbers, counted from 1, and TypeCovoxPort also derives its
// window's position from them. The label of an item is lines[item - 1].
enum DevicesItem : int { kCovoxLeft = 1, kCovoxRight, kSbSettings, kMixerPanel };

constexpr int kSbItems = 5;
constexpr int32_t kFirstSbLine = 200;
constexpr int kSbItemWidth = 25;
constexpr int kSbListWidth = 18;
enum SbItem : int { kSbPort = 1, kSbIrq, kSbDma, kSbAutodetect, kSbBlaster };

constexpr uint32_t kAutodetectRateHz = 22000;
constexpr uint16_t kKitBufferBytes = 2048;

constexpr int32_t kFirstCardLine = 140;
constexpr std::size_t kMaxBlaster = 80;
// NextSbPort starts over at the first port once a step passes the last.
constexpr uint16_t kFirstSbPort = 0x210;
constexpr uint16_t kLastSbPort = 0x260;

// The trailing "h" matters beyond display: the text is offered for editing as it stands, and
// TypedPort reads it as hexadecimal only because of that letter.
std::string PortText(uint16_t port) {
  return common::HexWord(port) + "h";
}

// Types a Covox port into a window under the item.
void TypeCovoxPort(int item, const std::string& text) {
  sound::OutputDeviceState& list = sound::DeviceList();
  toolkit::SetColors(0x30303007, 0, 0);
  // The window moves with the item: rows 5 to 7 for the left port, 6 to 8 for the right. The title
  // takes at most 24 characters, fewer than the label's 29 columns, so the port never shows in it.
  toolkit::OpenWindow(25, item + 4, 60, item + 6, " " + common::Cut(text, 24),
                      toolkit::kSingleFrame, toolkit::kTitleTopCentre, 3, true);
  const std::string typed = toolkit::InputLine(8, common::TailFrom(text, kPortLabelWidth + 1));
  toolkit::CloseWindow();
  const uint16_t port = TypedPort(typed);
  if (item == kCovoxLeft) {
    list.covox_left_port = port;
  } else {
    list.covox_right_port = port;
  }
  // covox_port mirrors the left port, as it does when the CovoxL line is read from the
  // configuration; after an edit of the right port this assigns the unchanged left one.
  list.covox_port = list.covox_left_port;
}

}  // namespace

// "0378h" gives 378h from its first four characters; "888" has no "h" and gives the same port,
// read as decimal.
uint16_t TypedPort(std::string_view text) {
  const char last = common::LastChar(text);
  if (last == 'h' || last == 'H') {
    common::FormatState state;
    return common::Low16(common::HexToInt(text.substr(0, 4), state));
  }
  return common::Low16(common::ParseNumber(text));
}

uint16_t NextSbPort(uint16_t port) {
  // Widened to 32 bits so that the sum cannot wrap: 65535 + 16 is 65551, which is past 260h and
  // gives 210h. A port below the range just moves up by 10h, so 200h becomes 210h.
  const uint32_t next = uint32_t{port} + 0x10;
  return next > kLastSbPort ? kFirstSbPort : static_cast<uint16_t>(next);
}

BlasterValues ParseBlaster(std::string_view text) {
  // After the first letter (from the beginning when it is missing), count characters.
  auto after = [&](char letter, size_t count) {
    const size_t at = text.find(letter);
    const size_t from = at == std::string_view::npos ? 0 : at + 1;
    // A letter that ends the text, or an empty text, yields an empty piece.
    return from < text.size() ? text.substr(from, count) : std::string_view{};
  };
  BlasterValues v;
  common::FormatState state;
  v.port = common::Low16(common::HexToInt(after('A', 3), state));
  v.irq = common::Low16(common::ParseNumber(after('I', 1)));
  v.dma = common::Low16(common::ParseNumber(after('D', 1)));
  return v;
}

namespace {

// The kit's detection fills its card record; port, line and channel go into the settings,
// and the driver and timer it opened are shut again. A machine without a card leaves the
// settings as they were rather than putting the empty record's zeros into them.
void AutodetectSoundBlaster(sound::OutputDeviceState& list) {
  if (kit::KitInitDetect(kAutodetectRateHz, kKitBufferBytes, 0) == 0) {
    const kit::SoundCard& card = kit::KitCard();
    // Copied while the kit is still open; the three closing calls below run whether or not a card
    // was found.
    list.sb_port = card.port;
    list.sb_irq = card.irq;
    list.sb_dma = card.dma;
  }
  kit::KitCloseModulePlayer();
  kit::KitCloseTimer();
  kit::KitCloseMixer();
}

}  // namespace

// Each change goes straight into the shared device list, so leaving by cancel undoes nothing.
// Saving is left to DevicesMenu, which writes the configuration when it ends.
void SoundBlasterSettings(int left) {
  sound::OutputDeviceState& list = sound::DeviceList();
  toolkit::CellTable items;
  toolkit::NewCellTable(items, kSbItems, 1, kSbItemWidth);
  toolkit::OpenColorWindow(left + 31, 7, kSbListWidth, kSbItems, "", toolkit::kDoubleFrame,
                           toolkit::kTitleTopCentre, 2, 0x1E, 0x1C, 0x1E, 0x07, true);
  uint8_t current = 1;
  for (;;) {
    // Rows are rebuilt on every pass, which is how a changed value reaches the screen.
    const std::vector<std::string> lines = ReadMessages(kFirstSbLine, kSbItems);
    const std::array<std::string, kSbItems> texts = {
        common::PadRight(common::Cut(lines[0], 13), 13) + PortText(list.sb_port),
        common::PadRight(common::Cut(lines[1], 17), 17) + common::IntToStr(list.sb_irq),
        common::PadRight(common::Cut(lines[2], 17), 17) + common::IntToStr(list.sb_dma),
        lines[3],
        lines[4],
    };
    for (int i = 1; i <= kSbItems; ++i) toolkit::SetMenuItem(items, i, texts[i - 1], false);
    toolkit::SetColors(0x1E1C1E07, 0x707017, 0);
    const uint8_t chosen = toolkit::RunPickList(items, kSbItems, current);
    // Left and cancel end only this submenu; DevicesMenu then continues with its own list. Right
    // stays here and returns to the first row.
    if (chosen == toolkit::kPickLeft || chosen == toolkit::kPickCancelled) break;
    if (chosen == toolkit::kPickRight) {
      current = 1;
      continue;
    }
    switch (chosen) {
      case kSbPort:
        list.sb_port = NextSbPort(list.sb_port);
        break;
      case kSbIrq:
        // Cycles through 0 to 7: 5 becomes 6 and 7 becomes 0. A larger value from the
        // configuration falls into that range on the first step, 10 becoming 3.
        list.sb_irq = static_cast<uint16_t>((list.sb_irq + 1) % 8);
        break;
      case kSbDma:
        // Cycles through 0 to 3 in the same way.
        list.sb_dma = static_cast<uint16_t>((list.sb_dma + 1) % 4);
        break;
      case kSbAutodetect:
        AutodetectSoundBlaster(list);
        break;
      case kSbBlaster: {
        // Unlike Autodetect, this replaces all three values without a condition.
        const BlasterValues v = ParseBlaster(common::Cut(rtl::GetEnv("BLASTER"), kMaxBlaster));
        list.sb_port = v.port;
        list.sb_irq = v.irq;
        list.sb_dma = v.dma;
        break;
      }
      default:
        break;
    }
    // Keeps the highlight on the row, so pressing Enter repeatedly steps the same value.
    current = chosen;
  }
  toolkit::CloseWindow();
  toolkit::FreeCellTable(items);
}

uint16_t DevicesMenu() {
  sound::OutputDeviceState& list = sound::DeviceList();
  // Only the low byte of the sum counts: widths of 200 and 100 give column 44.
  const int left =
      static_cast<uint8_t>(common::Low8(NumberArgument(2)) + common::Low8(NumberArgument(3)));
  const MenuTitle title{left + 8, static_cast<uint8_t>(NumberArgument(4))};
  MenuLeave leave;
  leave.left_value = static_cast<uint16_t>(NumberArgument(5));
  leave.right_value = static_cast<uint16_t>(NumberArgument(6));

  PaintMenuTitle(title, kMenuTitleOpen);
  toolkit::CellTable items;
  toolkit::NewCellTable(items, kDevicesItems, 1, kDevicesItemWidth);
  toolkit::OpenColorWindow(left + 7, 3, kDevicesListWidth, kDevicesItems, "", toolkit::kDoubleFrame,
                           toolkit::kTitleTopCentre, 2, 0xF0, 0xF0, 0xF0, 0x07, true);
  uint8_t current = 1;
  for (;;) {
    const std::vector<std::string> lines = ReadMessages(kFirstDevicesLine, kDevicesItems);
    const std::array<std::string, kDevicesItems> texts = {
        common::PadRight(common::Cut(lines[0], kPortLabelWidth), kPortLabelWidth) +
            PortText(list.covox_left_port),
        common::PadRight(common::Cut(lines[1], kPortLabelWidth), kPortLabelWidth) +
            PortText(list.covox_right_port),
        lines[2],
        lines[3],
    };
    for (int i = 1; i <= kDevicesItems; ++i) toolkit::SetMenuItem(items, i, texts[i - 1], false);
    toolkit::SetColors(0xF0F0F007, 0x2E1EFF, 0);
    const uint8_t chosen = toolkit::RunPickList(items, kDevicesItems, current);
    // Take sees the choice first, since the menu's result comes from leave. The range test then
    // ends the loop for other numbers outside 1 to 4, which keeps texts[chosen - 1] within the
    // array.
    if (leave.Take(chosen) || chosen < 1 || chosen > kDevicesItems) break;
    switch (chosen) {
      case kCovoxLeft:
      case kCovoxRight:
        TypeCovoxPort(chosen, texts[chosen - 1]);
        break;
      case kSbSettings:
        SoundBlasterSettings(left);
        break;
      case kMixerPanel:
        sound::RunMixerPanel();
        break;
      default:
        break;
    }
    current = chosen;
  }
  toolkit::CloseWindow();
  toolkit::FreeCellTable(items);
  PaintMenuTitle(title, kMenuTitleClosed);
  // Reached on every way out of the loop, after the screen is restored, because a failed write
  // stops the engine. If no setting changed the file's bytes, WriteConfig leaves the file alone.
  WriteConfig();
  return leave.Result();
}

uint16_t ChooseDevice() {
  EngineState& engine = Engine();
  std::array<sound::FurtherCard, sound::kFurtherCards> cards;
  const std::vector<std::string> lines = ReadMessages(kFirstCardLine, 2 * sound::kFurtherCards);
  for (int k = 0; k < sound::kFurtherCards; ++k) {
    cards[k].name = common::Cut(lines[2 * k], 80);
    cards[k].capabilities = common::Cut(lines[2 * k + 1], 15);
  }
  const auto highlight = static_cast<uint8_t>(NumberArgument(2));
  // Without a choice the device name stays as it was. Only the name is stored here; device_index
  // is matched to it when ReadConfig next reads the file.
  if (auto device = sound::ChooseOutputDevice(cards, engine.settings.sx_mode, highlight)) {
    engine.settings.device = *device;
  }
  WriteConfig();
  return 0;
}

}  // namespace engine
