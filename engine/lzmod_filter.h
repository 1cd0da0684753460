#pragma once
// The LZMOD filter list of the function code "16" and of item 13 of the playing options: a
// list of module and archive kinds read from "SNXMDFMT.OVL" in the engine's directory (lines
// 30 to 48, each with its three-character filter code in columns 34 to 36). The chosen
// entry's code becomes LzModFilter; Esc clears the filter. Without the file nothing happens.

#include <string_view>

namespace engine {

constexpr std::string_view kLzmodListName = "SNXMDFMT.OVL";

void ChooseLzmodFilter();

}  // namespace engine
