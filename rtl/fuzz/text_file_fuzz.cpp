// Fuzz harness for the run time's text-file reader, the base of every configuration,
// message and text file the programs read: any bytes, any line limit and buffer size.
// Lines never exceed their limit, reading always moves on, and the end is reached.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/testing/temp_dir.h"
#include "rtl/system.h"
#include "rtl/system_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::testing::TempDir dir;
  static platform::Machine machine(platform::MachineProfile{}, platform::ClockMode::kVirtual);
  static bool mapped = machine.Get<platform::Dos>().MapDrive('C', dir.path());
  if (!mapped || size == 0) return 0;
  // The first byte chooses the line limit and the buffer size; the rest is the file.
  const size_t max = data[0];
  const size_t buffer = 16 + data[0] % 61;
  dir.WriteFile("INPUT.TXT", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  platform::ProgramRun run(machine, {"C:\\FUZZ.EXE"});
  run.CaptureErrors(true);
  platform::RunProgram(run, [&] {
    rtl::TextFile f("C:\\INPUT.TXT");
    f.SetBufferSize(buffer);
    f.Reset();
    std::string line;
    size_t lines = 0;
    while (!f.Eof()) {
      f.ReadLine(line, max);
      if (line.size() > max || ++lines > size) std::abort();
    }
    f.ReadLine(line, max);  // past the end: an empty line
    if (!line.empty()) std::abort();

    f.Reset();
    size_t taken = 0;
    while (!f.Eof()) {
      f.Read(line, 80);
      taken += line.size();
      if (line.size() > 80 || taken > size) std::abort();
      if (f.Eoln()) f.ReadLine(line);
    }
    f.Close();
    if (rtl::IoResult() != 0) std::abort();
    return 0;
  });
  return 0;
}
