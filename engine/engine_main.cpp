// The engine's one pass: start-up, the task of the function code, shutdown.
//
// Start-up runs the service layers (memory services, formatting, output devices, path
// utilities, keyboard and mouse, graphics, country settings, the toolkit's screen
// measurement, graphics-driver registration), takes the screen's line count, enables bright
// backgrounds, starts the picture kit, then sets TempDir and ProgramDir, opens the message
// file, reads the configuration and takes the arguments. Shutdown enables bright
// backgrounds again, restores the caller's line count, hides the cursor, writes the
// configuration and returns the picture kit's page. A layer that is not built yet is not in
// the sequence; each joins it as one line in its place.
#include "engine/engine_main.h"

#include "common/large_buffer.h"
#include "common/number_parse.h"
#include "common/path_utils.h"
#include "common/text.h"
#include "engine/config_file.h"
#include "engine/dispatch.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "sound/output_devices.h"
#include "toolkit/toolkit.h"
#include "viewers/graphics_mode.h"
#include "viewers/picture_kit.h"

namespace engine {

EngineState& Engine() {
  return platform::RunState<EngineState>();
}

int32_t NumberArgument(int n) {
  return common::ParseNumber(rtl::ParamStr(n));
}

int EngineMain() {
  EngineState& engine = Engine();

  // Service layers, in the order they depend on each other. The formatting layer keeps no
  // state beyond the run's own zeroed record, so it needs no start.
  common::InitMemoryServices();
  sound::RegisterDevices();
  common::StartPathUtils();
  toolkit::InitMouse();
  viewers::ResetGraphicsState();
  toolkit::InitScreen();
  viewers::RegisterGraphicsDrivers();
  engine.screen_lines = static_cast<uint8_t>(toolkit::ScreenRows());
  toolkit::EnableBrightBackgrounds();
  viewers::StartPictureKit();

  engine.temp_dir = common::Cut(common::AddBackslash(rtl::GetEnv("TMP")), kMaxDirName);
  engine.program_dir =
      common::Cut(common::AddBackslash(common::FileDirOf(rtl::ParamStr(0))), kMaxDirName);
  OpenMessageFile();
  ReadConfig();
  engine.function_code = common::Cut(rtl::ParamStr(1), kMaxFunctionCode);
  engine.file_argument = common::Cut(rtl::ParamStr(2), kMaxFileArgument);

  Dispatch(engine);

  toolkit::ShutdownToolkit(engine.screen_lines);
  WriteConfig();
  viewers::ReleasePictureKit();
  return common::Low8(engine.exit_result);
}

}  // namespace engine
