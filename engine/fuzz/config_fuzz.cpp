// Fuzz harness of the configuration reader. The input is the text of SONAXS.CFG. It goes
// through ReadConfig on a virtual PC (the run time's text reader and the engine's line
// parser together) and through the line parser alone, split at line ends the way the run
// time's text files are; both must give the same settings. The settings are written out and
// read back: every line that fits the reader's limits must come back unchanged. The same
// text as SONAXS.$$$ beside a missing SONAXS.CFG must be taken (renamed into place and
// read) exactly when it is complete: the header line first and a short last line of the
// last key, each with its CR LF.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "engine/config_file.h"
#include "engine/engine_state.h"
#include "platform/dos/dos.h"
#include "platform/machine/run.h"

namespace {

namespace fs = std::filesystem;

// One machine for every input; each input gets a fresh program run.
struct Pc {
  Pc() : machine(platform::MachineProfile{}, platform::ClockMode::kVirtual) {
    dir = fs::temp_directory_path() / ("snx_config_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    machine.Get<platform::Dos>().MapDrive('C', dir);
  }
  ~Pc() { fs::remove_all(dir); }
  platform::Machine machine;
  fs::path dir;
};

struct Parsed {
  engine::PlayerSettings settings;
  sound::OutputDeviceState devices;
  std::vector<std::string> Lines() const { return engine::ConfigLines(settings, devices); }
};

// The line parser on lines split as the run time splits them: CR LF, CR or LF ends a line,
// Ctrl-Z ends the text, 80 characters of a line are kept.
Parsed ParseAlone(std::string_view text) {
  Parsed p;
  sound::RegisterDevices(p.devices);
  const std::size_t eof = text.find('\x1A');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  std::size_t start = 0;
  bool header = true;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, std::min<std::size_t>(end - start, 80));
    if (header) {
      if (line != engine::kConfigHeader) return p;
      header = false;
    } else {
      engine::ApplyConfigLine(line, p.settings, p.devices);
    }
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
  }
  if (!header) engine::MatchDeviceIndex(p.settings, p.devices);
  return p;
}

// The writer's last line is at most 15 characters; the check looks at the last 32 bytes.
bool Complete(std::string_view text) {
  if (!text.starts_with("[Sonaxis]\r\n") || !text.ends_with("\r\n")) return false;
  const std::size_t lf = text.rfind('\n', text.size() - 3);  // ends the line before the last
  return lf != std::string_view::npos && lf >= 10 && text[lf - 1] == '\r' &&
         text.substr(lf + 1).starts_with("LzModFilter=") && text.size() - (lf - 1) <= 32;
}

Parsed ParseOnThePc(Pc& pc, std::string_view text, std::string_view name = "SONAXS.CFG") {
  std::ofstream(pc.dir / name, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  Parsed p;
  platform::ProgramRun run(pc.machine, {"C:\\SNX300.OVL"});
  run.CaptureErrors(true);
  platform::RunProgram(run, [&] {
    engine::Engine().program_dir = "C:\\";
    sound::RegisterDevices();
    engine::ReadConfig();
    p.settings = engine::Engine().settings;
    sound::OutputDeviceState& d = sound::DeviceList();
    p.devices.covox_port = d.covox_port;
    p.devices.covox_left_port = d.covox_left_port;
    p.devices.covox_right_port = d.covox_right_port;
    p.devices.sb_port = d.sb_port;
    p.devices.sb_irq = d.sb_irq;
    p.devices.sb_dma = d.sb_dma;
    return 0;
  });
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Pc pc;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Parsed alone = ParseAlone(text);
  const Parsed on_pc = ParseOnThePc(pc, text);
  const std::vector<std::string> lines = alone.Lines();
  if (on_pc.Lines() != lines || on_pc.settings.device_index != alone.settings.device_index) {
    std::abort();
  }

  fs::remove(pc.dir / "SONAXS.CFG");
  const Parsed from_temp = ParseOnThePc(pc, text, "SONAXS.$$$");
  const bool complete = Complete(text);
  if (from_temp.Lines() != (complete ? lines : ParseAlone("").Lines()) ||
      fs::exists(pc.dir / "SONAXS.CFG") != complete ||
      fs::exists(pc.dir / "SONAXS.$$$") == complete) {
    std::abort();
  }
  fs::remove(pc.dir / "SONAXS.CFG");
  fs::remove(pc.dir / "SONAXS.$$$");

  Parsed again;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    engine::ApplyConfigLine(lines[i].substr(0, 80), again.settings, again.devices);
  }
  const std::vector<std::string> lines_again = again.Lines();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t value_size = lines[i].size() - lines[i].find('=') - 1;
    // A Panning line of extreme positions is longer than the reader keeps.
    if (lines[i].size() <= 80 && value_size <= engine::kMaxConfigValue &&
        lines_again[i] != lines[i]) {
      std::abort();
    }
  }
  return 0;
}
