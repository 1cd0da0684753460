// The engine's start-up and shutdown sequence.
#include "engine/engine_main.h"

#include "common/number_parse.h"
#include "common/path_utils.h"
#include "common/text.h"
#include "engine/config_file.h"
#include "engine/dispatch.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "platform/run.h"
#include "rtl/system.h"
#include "sound/output_devices.h"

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
  sound::RegisterDevices();
  common::StartPathUtils();

  engine.temp_dir = common::Cut(common::AddBackslash(rtl::GetEnv("TMP")), kMaxDirName);
  engine.program_dir =
      common::Cut(common::AddBackslash(common::FileDirOf(rtl::ParamStr(0))), kMaxDirName);
  OpenMessageFile();
  ReadConfig();
  engine.function_code = common::Cut(rtl::ParamStr(1), kMaxFunctionCode);
  engine.file_argument = common::Cut(rtl::ParamStr(2), kMaxFileArgument);

  Dispatch(engine);

  WriteConfig();
  return common::Low8(engine.exit_result);
}

}  // namespace engine
