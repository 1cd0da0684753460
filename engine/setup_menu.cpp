// The playing options dialog and its frequency list.
#include "engine/setup_menu.h"

#include <vector>

#include "common/format.h"
#include "common/path_utils.h"
#include "common/text.h"
#include "engine/config_file.h"
#include "engine/engine_main.h"
#include "engine/engine_state.h"
#include "engine/lzmod_filter.h"
#include "engine/menu_bar.h"
#include "engine/messages.h"
#include "sound/panning_panel.h"
#include "toolkit/cell_table.h"
#include "toolkit/input.h"
#include "toolkit/list_dialogs.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace engine {

namespace {

constexpr int kItemWidth = 70;  // cell width of the item table
// The message widths in SetupItemText are chosen to end each value in column 41: 36 + 5 digits, 38
// + 3, 37 + "AUTO", 39 + 2, 29 + 12. A new value must keep to this sum.
constexpr int kListWidth = 41;  // every item with a value is this wide

std::string YesNo(bool value) {
  // Both words take three columns, so the value stays flush right.
  return value ? "YES" : " NO";
}

// Item 12: a picture through the file requester; empty after Esc or when the chosen file is
// gone by the time it is checked.
void ChooseImage(PlayerSettings& settings) {
  toolkit::SetColors(0x2F2F2F07, 0x0F2000, 0x1F50);
  uint16_t key = 0;
  const std::string path = toolkit::FileRequester("PIC", 8, 5, toolkit::kDoubleFrame, true, 7, key);
  settings.image = common::Cut(path, kMaxImageName);
  // The check uses the name after the cut, since that is the one stored. Esc does not keep the
  // earlier picture: it clears the name as well.
  if (key == toolkit::kKeyEsc || !common::FileExists(settings.image)) settings.image.clear();
}

}  // namespace

bool UsesAFreq(uint8_t sx_mode) {
  return sx_mode == 2 || sx_mode == 4 || sx_mode == 5;
}

int SetupLimit(uint8_t sx_mode) {
  return sx_mode <= 1 ? 255 : 64;
}

std::string SetupItemText(int item, std::string_view message, const PlayerSettings& s) {
  const auto with = [&](int width, const std::string& value) {
    return common::PadRight(message, width) + value;
  };
  switch (item) {
    case kItemFrequency:
      // A c_freq of 8000 is shown as "08000". The modes named neither here nor in UsesAFreq show
      // the message without a value.
      if (s.sx_mode == 0 || s.sx_mode == 1 || s.sx_mode == 3) {
        return with(36, common::IntToStrZero(s.c_freq, 5));
      }
      if (UsesAFreq(s.sx_mode)) return with(36, common::IntToStrZero(s.a_freq, 5));
      return std::string(message);
    case kItemVolume:
      return with(38, common::IntToStrZero(s.volume, 3));
    case kItemFadeSpeed:
      return with(38, common::IntToStrZero(s.fade_speed, 3));
    case kItemLoop:
      return with(38, YesNo(s.loop));
    case kItemMonoMode:
      return with(38, YesNo(s.mono_mode));
    case kItemSpatialSound:
      return with(38, YesNo(s.spatial_sound));
    case kItemLowQuality:
      return with(38, YesNo(s.low_quality));
    case kItemPanning:
      return with(38, YesNo(s.panning));
    case kItemChannels:
      // Zero channels stands for the automatic choice. "AUTO" is two characters longer than the
      // two digits, so its message is cut two columns earlier.
      return s.channels == 0 ? with(37, "AUTO") : with(39, common::IntToStrZero(s.channels, 2));
    case kItemMidiPlayer:
      return with(29, common::PadLeft(s.midi_prog, 12));
    case kItemImage:
      // Only the file name is shown, without its directory; 12 columns hold a DOS name of 8 + 1 +
      // 3 characters.
      return with(29, common::PadLeft(common::FileNameExtOf(s.image), 12));
    case kItemLzModFilter:
      return with(38, common::PadLeft(s.lz_mod_filter, 3));
    default:
      return std::string(message);
  }
}

bool SetupItemDisabled(int item, uint8_t sx_mode) {
  // Tested before the mode, so the separator is disabled even in the modes that disable nothing
  // else.
  if (item == kItemSeparator) return true;
  switch (sx_mode) {
    case 0:
    case 1:
      return item == kItemPanning || item == kItemPanningPanel;
    case 2:
      return item == kItemSpatialSound || item == kItemChannels;
    case 4:
    case 5:
      return item == kItemVolume || item == kItemFadeSpeed || item == kItemSpatialSound ||
             item == kItemPanning || item == kItemChannels || item == kItemPanningPanel;
    default:
      return false;
  }
}

void StepSetupItem(int item, PlayerSettings& s, int limit) {
  switch (item) {
    case kItemVolume:
      s.volume = static_cast<uint8_t>(s.volume + 4);
      // With limit 64 the steps run 60, 64, 0, as 68 is above the limit. With limit 255 this test
      // cannot hold for a byte; there the cast above does the wrapping, 252 + 4 becoming 0.
      if (s.volume > limit) s.volume = 0;
      break;
    case kItemFadeSpeed:
      s.fade_speed = static_cast<uint16_t>(s.fade_speed + 4);
      // The field has 16 bits and can hold 256, the top value when limit is 255. Past the top it
      // goes back to 4 rather than 0: 252, 256, 4 or, with limit 64, 60, 64, 4.
      if (s.fade_speed > limit + 1) s.fade_speed = 4;
      break;
    case kItemLoop:
      s.loop = !s.loop;
      break;
    case kItemMonoMode:
      s.mono_mode = !s.mono_mode;
      break;
    case kItemSpatialSound:
      s.spatial_sound = !s.spatial_sound;
      break;
    case kItemLowQuality:
      s.low_quality = !s.low_quality;
      break;
    case kItemPanning:
      s.panning = !s.panning;
      break;
    case kItemChannels:
      // Runs through 0 to 32 and back: 32 + 1 leaves 0, which is shown as "AUTO".
      s.channels = static_cast<uint8_t>((s.channels + 1) % 33);
      break;
    case kItemMidiPlayer:
      // Any name other than "Midi Master", such as one read from the configuration file, is
      // replaced by "Midi Master" at the first step.
      s.midi_prog = s.midi_prog == "Midi Master" ? "PLAYMIDI" : "Midi Master";
      break;
    case kItemDefaults: {
      // Image, Device, the ports, SXMode and MIDI stay.
      const PlayerSettings defaults;
      // Copied field by field, because assigning the whole structure would also reset the settings
      // that must stay. A new option is reset by this item only if it gets a line here.
      s.c_freq = defaults.c_freq;
      s.a_freq = defaults.a_freq;
      s.volume = defaults.volume;
      s.fade_speed = defaults.fade_speed;
      s.loop = defaults.loop;
      s.mono_mode = defaults.mono_mode;
      s.spatial_sound = defaults.spatial_sound;
      s.panning = defaults.panning;
      s.low_quality = defaults.low_quality;
      s.channels = defaults.channels;
      s.midi_prog = defaults.midi_prog;
      s.lz_mod_filter = defaults.lz_mod_filter;
      s.panning_values = defaults.panning_values;
      break;
    }
    default:
      break;
  }
}

uint16_t ChooseFrequency(uint16_t current) {
  constexpr int kEntries = 20;
  toolkit::CellTable table;
  toolkit::NewCellTable(table, kEntries, 1, 5);
  for (int i = 1; i <= kEntries; ++i) {
    // Entry 1 is 6000 and entry 20 is 44000. The start entry and the result below use the same
    // formula, so the three must be changed together.
    toolkit::PutCellText(table, i, 1, common::IntToStrZero(i * 2000 + 4000, 5));
  }
  toolkit::SetColors(0x4F4F4F07, 0x3F4E00, 0);
  toolkit::OpenWindow(50, 5, 5, kEntries, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 2,
                      true);
  // Unsigned 16-bit arithmetic kept in 8 bits: a frequency below 4000 starts past the list.
  uint8_t entry = static_cast<uint8_t>(static_cast<uint16_t>(current - 4000) / 2000);
  // A current of 16000 gives 12000 / 2000, entry 6, which is 16000 again. A value between two
  // entries starts on the lower one: 17000 also gives 6.
  const uint8_t chosen = toolkit::RunPickList(table, kEntries, entry);
  // Without a choice the caller gets current back unrounded, so a frequency that is not in the
  // list survives a look at it.
  const uint16_t result =
      chosen >= 1 && chosen <= kEntries ? static_cast<uint16_t>(chosen * 2000 + 4000) : current;
  toolkit::CloseWindow();
  toolkit::FreeCellTable(table);
  return result;
}

uint16_t SetupMenu() {
  PlayerSettings& settings = Engine().settings;
  // Computed once for the whole dialog: StepSetupItem leaves sx_mode alone, even for the defaults
  // item.
  const int limit = SetupLimit(settings.sx_mode);
  const uint8_t title_offset = static_cast<uint8_t>(NumberArgument(2));
  const MenuTitle title{title_offset + 5, static_cast<uint8_t>(NumberArgument(3))};
  MenuLeave leave;
  leave.left_value = static_cast<uint16_t>(NumberArgument(4));
  leave.right_value = static_cast<uint16_t>(NumberArgument(5));

  PaintMenuTitle(title, kMenuTitleOpen);
  toolkit::CellTable items;
  toolkit::NewCellTable(items, kSetupItems, 1, kItemWidth);
  toolkit::OpenColorWindow(title_offset + 4, 3, kListWidth, kSetupItems, "", toolkit::kDoubleFrame,
                           toolkit::kTitleTopCentre, 2, 0xF0, 0xF0, 0xF0, 0x07, true);
  // Lives outside the loop so that the list opens again on the item just used, and repeated Enter
  // keeps stepping the same option.
  uint8_t current = 1;
  for (;;) {
    // Texts and disabled flags are built anew on each pass; this is what makes a changed value
    // appear.
    const std::vector<std::string> messages = ReadMessages(kFirstSetupLine, kSetupItems);
    for (int i = 1; i <= kSetupItems; ++i) {
      toolkit::SetMenuItem(items, i, SetupItemText(i, messages[i - 1], settings),
                           SetupItemDisabled(i, settings.sx_mode));
    }
    // Set on each pass, because the frequency list and the file requester set colors of their own.
    toolkit::SetColors(0xF0F0F007, 0x2E1EF6, 0);
    const uint8_t chosen = toolkit::RunPickList(items, kSetupItems, current);
    // Take stands first so that it sees each result, zero included; the other way round, a zero
    // would skip it and the leave value could not be recorded.
    if (leave.Take(chosen) || chosen == 0) break;
    switch (chosen) {
      case kItemFrequency:
        // The same test as in SetupItemText, so that in the modes using AFreq the number shown is
        // the number changed.
        if (UsesAFreq(settings.sx_mode)) {
          settings.a_freq = ChooseFrequency(settings.a_freq);
        } else {
          settings.c_freq = ChooseFrequency(settings.c_freq);
        }
        break;
      case kItemImage:
        ChooseImage(settings);
        break;
      case kItemLzModFilter:
        ChooseLzmodFilter();
        break;
      case kItemPanningPanel:
        sound::RunPanningPanel(settings.panning_values);
        break;
      default:
        StepSetupItem(chosen, settings, limit);
        break;
    }
    current = chosen;
  }
  // Reached on each way out, Esc included: the options were changed directly in the engine's
  // settings, so there is no cancelling. A write that fails ends the program here, and the steps
  // below do not run.
  WriteConfig();
  toolkit::CloseWindow();
  toolkit::FreeCellTable(items);
  // The title was painted open before the window appeared and is painted closed after it has gone.
  PaintMenuTitle(title, kMenuTitleClosed);
  return leave.Result();
}

}  // namespace engine
