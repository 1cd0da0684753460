// Fuzz harness for graphics driver images, which a program may read from a driver file:
// any bytes are parsed; an image that validates is registered under its name and every one
// of its modes is started, drawn in and closed again. Nothing may write outside video
// memory or leave graphics on.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/graph.h"
#include "rtl/graph_drivers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::Machine machine(platform::MachineProfile{}, platform::ClockMode::kVirtual);
  std::span<const uint8_t> bytes(data, size);
  rtl::DriverImage image;
  if (!rtl::ParseDriverImage(bytes, image)) return 0;
  if (image.name.empty() || image.modes.empty()) std::abort();

  platform::ProgramRun run(machine, {"C:\\FUZZ.EXE"});
  platform::RunProgram(run, [&] {
    int16_t number = rtl::InstallDriver(image.name, {});
    if (rtl::RegisterDriverImage(bytes) != number) std::abort();
    for (size_t m = 0; m < image.modes.size(); ++m) {
      int16_t driver = number, mode = static_cast<int16_t>(m);
      rtl::InitGraph(driver, mode, "");
      if (rtl::GraphResult() != rtl::GraphError::kOk) continue;
      if (rtl::GetMaxX() != image.modes[m].width - 1) std::abort();
      rtl::SetColor(3);
      rtl::Line(-5, -5, 1000, 700);
      rtl::Bar3D(10, 10, 50, 40, 5, true);
      rtl::Circle(rtl::GetMaxX(), rtl::GetMaxY(), 30);
      rtl::FloodFill(20, 20, 3);
      rtl::OutTextXY(rtl::GetMaxX() - 4, 2, "Ok");
      rtl::CloseGraph();
      if (rtl::GraphActive()) std::abort();
    }
    return 0;
  });
  return 0;
}
