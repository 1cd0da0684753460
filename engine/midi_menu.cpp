// The MIDI settings dialog.
#include "engine/midi_menu.h"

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
#include "sound/output_devices.h"
#include "toolkit/cell_table.h"
#include "toolkit/line_input.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace engine {

namespace {

// Numbered from 1 like the rows of the pick list; the value of an item is settings.midi[item - 1].
enum MidiItem : int {
  kFmDevice = 1,
  kVolumeResponse,
  kFourOpVoices,
  kLfoEffects,
  kDrumChannel,
  kPatchQuality,
  kTimer,
  kMusicVolume,
  kWdsAdjust,
  kVoices,
  kDefaultPatch,
};

// The value typed into a one-line window beside the item.
uint8_t TypeValue(int left, int item, uint8_t value) {
  // These colours stay set after the window closes, so the caller sets its own again before
  // showing the list.
  toolkit::SetColors(0x30303007, 0, 0);
  toolkit::OpenWindow(left + 24, item + 4, 10, 1, "", toolkit::kSingleFrame,
                      toolkit::kTitleTopCentre, 7, true);
  const std::string typed = toolkit::InputLine(8, common::IntToStr(value));
  toolkit::CloseWindow();
  // Only the low byte is kept: typing 300 stores 44.
  return common::Low8(common::ParseNumber(typed));
}

}  // namespace

// These are the items StepMidiValue returns unchanged, so the two must be kept in step.
bool MidiValueTypedIn(int item) {
  return item == kMusicVolume || item == kVoices || item == kDefaultPatch;
}

uint8_t StepMidiValue(int item, uint8_t v, bool sixth_further_device) {
  switch (item) {
    case kFmDevice:
      // Alternates between 2 and 3: 2 gives 3 % 2 + 2 = 3, and 3 gives 4 % 2 + 2 = 2. A 5 left
      // from the further device goes back to 2.
      return sixth_further_device ? 5 : static_cast<uint8_t>((v + 1) % 2 + 2);
    case kVolumeResponse:
    case kPatchQuality:
      return static_cast<uint8_t>((v + 1) % 2);
    case kFourOpVoices:
      return static_cast<uint8_t>((v + 1) % 7);
    case kLfoEffects:
      return static_cast<uint8_t>((v + 1) % 4);
    case kDrumChannel:
      // Runs from 1 to 16 rather than from 0: 10 gives 11, and 16 gives 0 + 1 = 1.
      return static_cast<uint8_t>(v % 16 + 1);
    case kTimer:
    case kWdsAdjust:
      return static_cast<uint8_t>((v + 1) % 3);
    default:
      return v;
  }
}

uint16_t MidiMenu() {
  EngineState& engine = Engine();
  PlayerSettings& settings = engine.settings;
  // The sum mod 256 from the arguments' low bytes: any three numbers, and no sum overflows.
  const int left =
      static_cast<uint8_t>(common::Low8(NumberArgument(2)) + common::Low8(NumberArgument(3)) +
                           common::Low8(NumberArgument(4)));
  const MenuTitle title{left + 11, static_cast<uint8_t>(NumberArgument(5))};
  MenuLeave leave;
  leave.left_value = static_cast<uint8_t>(NumberArgument(6));
  leave.right_value = static_cast<uint8_t>(NumberArgument(7));
  const bool sixth_further_device =
      settings.device_index == sound::DeviceCount(sound::DeviceList()) + 6;

  PaintMenuTitle(title, kMenuTitleOpen);
  toolkit::CellTable items;
  toolkit::NewCellTable(items, kMidiItems, 1, 25);
  toolkit::OpenColorWindow(left + 10, 3, 21, kMidiItems, "", toolkit::kDoubleFrame,
                           toolkit::kTitleTopCentre, 2, 0xF0, 0xF0, 0xF0, 0x07, true);
  uint8_t current = 1;
  for (;;) {
    // Rebuilt on every pass so that the list shows the value just changed.
    const std::vector<std::string> messages = ReadMessages(kFirstMidiLine, kMidiItems);
    for (int i = 1; i <= kMidiItems; ++i) {
      // 18 columns of label and 3 of number fill the window's 21 columns; three digits hold any
      // byte value.
      toolkit::SetMenuItem(items, i,
                           common::PadRight(messages[i - 1], 18) +
                               common::PadLeft(common::IntToStr(settings.midi[i - 1]), 3),
                           false);
    }
    // Set on every pass because TypeValue changes the colours.
    toolkit::SetColors(0xF0F0F007, 0x2E1EFF, 0);
    const uint8_t chosen = toolkit::RunPickList(items, kMidiItems, current);
    // Take comes first so that Left and Right record their result. Any other pick outside 1 to 11
    // also ends the loop, with the flag unset and so a result of 0, which keeps the index below in
    // range.
    if (leave.Take(chosen) || chosen < 1 || chosen > kMidiItems) break;
    uint8_t& v = settings.midi[chosen - 1];
    v = MidiValueTypedIn(chosen) ? TypeValue(left, chosen, v)
                                 : StepMidiValue(chosen, v, sixth_further_device);
    // Reopens the list on the item just changed.
    current = chosen;
  }
  toolkit::CloseWindow();
  toolkit::FreeCellTable(items);
  PaintMenuTitle(title, kMenuTitleClosed);
  // Reached however the dialog is left. Values are changed in place, so Esc keeps them too.
  WriteConfig();
  return leave.Result();
}

}  // namespace engine
