// The engine's runs through DOS's EXEC, and what the desktop does around each.
#include "desktop/engine_calls.h"

#include <string_view>

#include "desktop/desktop_state.h"
#include "desktop/player.h"
#include "engine/config_file.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "platform/dos/dos.h"
#include "platform/machine/run.h"
#include "sound/panning_panel.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"

namespace desktop {

namespace {
// Hands tasks to the engine program and restores the desktop afterwards. CallEngine and
// EditPanning follow one frame: the song is suspended, the mouse hidden, the task run, then
// ComeBack renews settings and screen and ResumePlaying restarts the song. ResumePlaying has to
// come last, because it opens the kit with the settings ComeBack has just read.
constexpr std::string_view kEngineFile = "SNX300.OVL";
constexpr int kResultFileNotFound = 204;
constexpr int kResultProgramFailure = 205;
constexpr int kFirstError = 200;
constexpr int kLastError = 213;
constexpr int kErrorLineOffset = 85;  // the text of result N is message line N - 85

// The engine may have changed the settings, the mouse driver's state (its start resets it)
// and, in a graphics viewer, the video mode it puts back.
void ComeBack() {
  engine::ReadConfig();
  toolkit::InitMouse();
  toolkit::ResetMouse();
  toolkit::InitScreen();
  detail::DrawDesktop();
}
}  // namespace

// The neighbours' numbers end the list, so that a dialog left sideways can exit with one of them:
// Devices (3) ends in 2 and 4. A width missing from the list is passed as 0.
std::vector<std::string> MenuArguments(int menu, const std::vector<int>& widths) {
  auto w = [&widths](int i) {
    return std::to_string(i < static_cast<int>(widths.size()) ? widths[i] : 0);
  };
  const std::string left = std::to_string(MenuLeftOf(menu));
  const std::string right = std::to_string(MenuRightOf(menu));
  switch (menu) {
    case kMenuSetup:
      return {"20", w(0), w(1), left, right};
    case kMenuDevices:
      return {"21", w(0), w(1), w(2), left, right};
    case kMenuMidi:
      return {"19", w(0), w(1), w(2), w(3), left, right};
    default:
      return {};
  }
}

int CallEngine(const std::vector<std::string>& args) {
  detail::DesktopState& d = detail::Desk();
  platform::Dos& dos = platform::Pc().Get<platform::Dos>();
  std::string tail;
  for (const std::string& a : args) tail += " " + a;

  SuspendPlaying();
  toolkit::HideMouse();
  const platform::DosError error = dos.Exec(d.program_dir + std::string(kEngineFile), tail);
  int result = 0;
  if (error == platform::DosError::kNone) {
    // Only a child that ran has an exit code; a failed Exec gets its result from the DOS error
    // instead.
    result = dos.TakeChildExitCode();
  } else {
    result =
        error == platform::DosError::kFileNotFound || error == platform::DosError::kPathNotFound
            ? kResultFileNotFound
            : kResultProgramFailure;
  }
  ComeBack();
  if (result >= kFirstError) {
    const std::string text = result <= kLastError ? engine::ReadMessage(result - kErrorLineOffset)
                                                  : "Error " + std::to_string(result);
    detail::ShowMessage({text});
  }
  ResumePlaying();
  return result;
}

void EditPanning() {
  engine::PlayerSettings& settings = engine::Engine().settings;
  SuspendPlaying();
  toolkit::HideMouse();
  const sound::PanningValues before = settings.panning_values;
  sound::RunPanningPanel(settings.panning_values);
  if (settings.panning_values != before) settings.panning = true;
  // Must precede ComeBack, which reads the configuration again and would otherwise bring back the
  // old positions.
  engine::WriteConfig();
  ComeBack();
  ResumePlaying();
}

}  // namespace desktop
