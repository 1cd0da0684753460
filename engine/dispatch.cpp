// The dispatch table of the function codes.
#include "engine/dispatch.h"

#include "engine/devices_menu.h"
#include "engine/lzmod_filter.h"
#include "engine/messages.h"
#include "engine/midi_menu.h"
#include "engine/playing_mode.h"
#include "engine/screen_saver.h"
#include "engine/setup_menu.h"
#include "engine/system_info.h"
#include "engine/text_viewer.h"
#include "sound/mixer_panel.h"
#include "sound/sample_player.h"
#include "viewers/about_screen.h"
#include "viewers/bit_page_viewer.h"
#include "viewers/fli_player.h"
#include "viewers/picture_viewer.h"
#include "viewers/screen_image_viewer.h"
#include "viewers/still_image_viewer.h"

namespace engine {

namespace {

using enum CodeTest;

void TextViewer(EngineState& engine) {
  engine.exit_result = ShowTextFile(engine.file_argument);
}

// A viewer of the file argument, its result the exit code.
template <uint16_t (*View)(std::string_view)>
void Viewer(EngineState& engine) {
  engine.exit_result = View(engine.file_argument);
}

// Codes "6x" and "7x": the sample player, raw or WAVE by the code's first character.
void SamplePlayer(EngineState& engine) {
  sound::SamplePlayerRequest request;
  request.file_name = engine.file_argument;
  request.wave = engine.function_code[0] == '7';
  request.device = engine.settings.device;
  request.mix_rate_hz = engine.settings.a_freq;
  request.device_index = engine.settings.device_index;
  request.read_lines = ReadMessages;
  engine.exit_result = sound::PlaySampleFile(request);
}

// In the order the tests run. Handlers join their rows as they are built:
//   "349" ShowStillImage(FileArgument)      "0" PlayFli              "1" ViewScreenImage
//   "2" ViewPicture                          "5", "10" ShowTextFile
//   "67" the sample player (FileArgument, the code's first character)
//   "8" ViewBitPage   "11" ChoosePlayingMode   "12" mixer panel   "13" welcome and about
//   "14" ShowSystemInfo   "15" RunScreenSaver   "16" ChooseLzmodFilter
//   "18" output device chooser   "19" MidiMenu   "20" SetupMenu   "21" DevicesMenu
constexpr DispatchRow kTable[] = {
    {kFirstCharacterIn, "349", Viewer<viewers::ShowStillImage>},
    {kEquals, "0", Viewer<viewers::ViewFli>},
    {kEquals, "1", Viewer<viewers::ViewScreenImage>},
    {kEquals, "2", Viewer<viewers::ViewPicture>},
    {kEquals, "5", TextViewer},
    {kEquals, "10", TextViewer},
    {kFirstCharacterIn, "67", SamplePlayer},
    {kEquals, "8", Viewer<viewers::ViewBitPage>},
    {kEquals, "11", [](EngineState&) { ChoosePlayingMode(); }},
    {kEquals, "12", [](EngineState& engine) { engine.exit_result = sound::RunMixerPanel(); }},
    {kEquals, "13",
     [](EngineState& engine) {
       viewers::ShowWelcomeOrAbout({engine.program_dir, ReadMessages});
     }},
    {kEquals, "14", [](EngineState&) { ShowSystemInfo(); }},
    {kEquals, "15", [](EngineState&) { RunScreenSaver(); }},
    {kEquals, "16", [](EngineState&) { ChooseLzmodFilter(); }},
    {kEquals, "18", [](EngineState& engine) { engine.exit_result = ChooseDevice(); }},
    {kEquals, "19", [](EngineState& engine) { engine.exit_result = MidiMenu(); }},
    {kEquals, "20", [](EngineState& engine) { engine.exit_result = SetupMenu(); }},
    {kEquals, "21", [](EngineState& engine) { engine.exit_result = DevicesMenu(); }},
    {kEquals, "99", [](EngineState&) {}},  // no task of its own
};

}  // namespace

std::span<const DispatchRow> DispatchTable() {
  return kTable;
}

bool RowMatches(const DispatchRow& row, std::string_view function_code) {
  switch (row.test) {
    case kFirstCharacterIn:
      return !function_code.empty() && row.codes.find(function_code[0]) != std::string_view::npos;
    case kEquals:
      return function_code == row.codes;
  }
  return false;
}

void Dispatch(EngineState& engine) {
  for (const DispatchRow& row : kTable) {
    if (row.handler != nullptr && RowMatches(row, engine.function_code)) row.handler(engine);
  }
}

}  // namespace engine
