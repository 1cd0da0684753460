#pragma once
// The playing options dialog of the function code "20" (the desktop's "Setup" menu): a
// pull-down list of 15 items under the menu title, each showing one option of
// PlayerSettings with its value. Enter changes the option in place or opens a sub-dialog
// (frequency list, file requester, LZMOD filter list, panning panel), and the list is drawn
// again. It follows the menu bar's protocol (engine/menu_bar.h) and writes the configuration
// before it returns.
//
// Arguments: 2 the width of the titles left of the menu, 3 the width of its own title, 4 and
// 5 the results for Left and Right.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/player_settings.h"

namespace engine {

constexpr int kSetupItems = 15;
constexpr int32_t kFirstSetupLine = 29;  // message lines 29 to 43

// The items.
enum SetupItem : int {
  kItemFrequency = 1,
  kItemVolume,
  kItemFadeSpeed,
  kItemLoop,
  kItemMonoMode,
  kItemSpatialSound,
  kItemLowQuality,
  kItemPanning,
  kItemChannels,
  kItemMidiPlayer,
  kItemSeparator,
  kItemImage,
  kItemLzModFilter,
  kItemPanningPanel,
  kItemDefaults,
};

// The text of item (1 to 15) from its message and the settings: the message padded or cut
// to the item's width, then the value.
std::string SetupItemText(int item, std::string_view message, const PlayerSettings& settings);
// Items the playing mode does not use, and the separator, cannot be chosen.
bool SetupItemDisabled(int item, uint8_t sx_mode);
// The upper bound of Volume (and, plus 1, of FadeSpeed): 255 in the modes 0 and 1, else 64.
int SetupLimit(uint8_t sx_mode);
// The change of the items that need no sub-dialog (2 to 10 and 15).
void StepSetupItem(int item, PlayerSettings& settings, int limit);
// Whether item 1 shows and changes AFreq (modes 2, 4 and 5) rather than CFreq.
bool UsesAFreq(uint8_t sx_mode);

// The frequency list: 6000 to 44000 Hz in steps of 2000, starting on current; the chosen
// frequency, or current when the list ended without a choice.
uint16_t ChooseFrequency(uint16_t current);

// The dialog; the result is the leave value when left with Left or Right, else 0.
uint16_t SetupMenu();

}  // namespace engine
