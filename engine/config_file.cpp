// Reading and writing SONAXS.CFG.
#include "engine/config_file.h"

#include <algorithm>
#include <functional>
#include <span>

#include "common/format.h"
#include "common/number_parse.h"
#include "common/path_utils.h"
#include "common/text.h"
#include "engine/engine_state.h"
#include "platform/dos/dos.h"
#include "platform/dos/signal_hold.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "rtl/system_files.h"

namespace engine {

namespace {

using sound::OutputDeviceState;

uint16_t Number16(std::string_view value) {
  return common::Low16(common::ParseNumber(value));
}
uint8_t Number8(std::string_view value) {
  return common::Low8(common::ParseNumber(value));
}
// Exactly "TRUE"; anything else is false.
bool Flag(std::string_view value) {
  return value == "TRUE";
}
std::string FlagText(bool flag) {
  return flag ? "TRUE" : "FALSE";
}
std::string NumberText(int32_t value) {
  return common::IntToStr(value);
}

// Takes count numbers from a blank-separated list: each entry is the number before the next
// blank, and the text after that blank goes on. An entry without a blank behind it reads as
// 0 and leaves the text as it was, so every later entry reads 0 as well.
void ReadList(std::string value, int count, const std::function<void(int, int32_t)>& store) {
  for (int i = 0; i < count; ++i) {
    const std::size_t blank = value.find(' ');
    if (blank == std::string::npos) {
      store(i, 0);
      continue;
    }
    store(i, common::ParseNumber(std::string_view(value).substr(0, blank)));
    value.erase(0, blank + 1);
  }
}

// Each number followed by one blank.
template <class Values>
std::string ListText(const Values& values) {
  std::string text;
  for (const auto v : values) text += NumberText(v) + " ";
  return text;
}

void ReadPanning(std::string_view value, PlayerSettings& s) {
  s.panning = value.substr(0, 4) == "TRUE";
  const std::size_t blank = value.find(' ');
  // With panning off the positions are read as well when the line has them, so that a file
  // written with panning off keeps the user's positions for the next time it is turned on.
  if (!s.panning && blank == std::string_view::npos) return;
  // The list starts after the first blank (the whole value when there is none); one blank
  // appended ends its last entry.
  const std::string_view list = blank == std::string_view::npos ? value : value.substr(blank + 1);
  ReadList(common::Cut(std::string(list) + " ", kMaxConfigValue), kPanningChannels,
           [&s](int i, int32_t v) { s.panning_values[i] = common::LowSigned8(v); });
}

// One key of the file: how its value is taken in and how its line is written. The rows are
// in the order of the written file.
struct ConfigKey {
  std::string_view key;
  void (*read)(std::string_view value, PlayerSettings& s, OutputDeviceState& d);
  std::string (*write)(const PlayerSettings& s, const OutputDeviceState& d);
};

constexpr ConfigKey kKeys[] = {
    {"Device",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) {
       s.device = common::Cut(v, kMaxDeviceName);
     },
     [](const PlayerSettings& s, const OutputDeviceState&) { return s.device; }},
    {"CFreq",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { s.c_freq = Number16(v); },
     [](const PlayerSettings& s, const OutputDeviceState&) { return NumberText(s.c_freq); }},
    {"AFreq",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { s.a_freq = Number16(v); },
     [](const PlayerSettings& s, const OutputDeviceState&) { return NumberText(s.a_freq); }},
    {"Volume",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { s.volume = Number8(v); },
     [](const PlayerSettings& s, const OutputDeviceState&) { return NumberText(s.volume); }},
    {"FadeSpeed",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { s.fade_speed = Number16(v); },
     [](const PlayerSettings& s, const OutputDeviceState&) { return NumberText(s.fade_speed); }},
    {"Loop", [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { s.loop = Flag(v); },
     [](const PlayerSettings& s, const OutputDeviceState&) { return FlagText(s.loop); }},
    {"MonoMode",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { s.mono_mode = Flag(v); },
     [](const PlayerSettings& s, const OutputDeviceState&) { return FlagText(s.mono_mode); }},
    {"SpatialSound",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { s.spatial_sound = Flag(v); },
     [](const PlayerSettings& s, const OutputDeviceState&) { return FlagText(s.spatial_sound); }},
    {"LowQuality",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { s.low_quality = Flag(v); },
     [](const PlayerSettings& s, const OutputDeviceState&) { return FlagText(s.low_quality); }},
    {"Channels",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { s.channels = Number8(v); },
     [](const PlayerSettings& s, const OutputDeviceState&) { return NumberText(s.channels); }},
    {"Panning",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { ReadPanning(v, s); },
     [](const PlayerSettings& s, const OutputDeviceState&) {
       return FlagText(s.panning) + " " + ListText(s.panning_values);
     }},
    {"CovoxL",
     [](std::string_view v, PlayerSettings&, OutputDeviceState& d) {
       d.covox_left_port = Number16(v);
       d.covox_port = d.covox_left_port;
     },
     [](const PlayerSettings&, const OutputDeviceState& d) {
       return NumberText(d.covox_left_port);
     }},
    {"CovoxR",
     [](std::string_view v, PlayerSettings&, OutputDeviceState& d) {
       d.covox_right_port = Number16(v);
     },
     [](const PlayerSettings&, const OutputDeviceState& d) {
       return NumberText(d.covox_right_port);
     }},
    {"SBPort",
     [](std::string_view v, PlayerSettings&, OutputDeviceState& d) { d.sb_port = Number16(v); },
     [](const PlayerSettings&, const OutputDeviceState& d) { return NumberText(d.sb_port); }},
    {"SBIrq",
     [](std::string_view v, PlayerSettings&, OutputDeviceState& d) { d.sb_irq = Number16(v); },
     [](const PlayerSettings&, const OutputDeviceState& d) { return NumberText(d.sb_irq); }},
    {"SBDMA",
     [](std::string_view v, PlayerSettings&, OutputDeviceState& d) { d.sb_dma = Number16(v); },
     [](const PlayerSettings&, const OutputDeviceState& d) { return NumberText(d.sb_dma); }},
    {"SXMode",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) { s.sx_mode = Number8(v); },
     [](const PlayerSettings& s, const OutputDeviceState&) { return NumberText(s.sx_mode); }},
    {"Image",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) {
       s.image = common::Cut(v, kMaxImageName);
     },
     [](const PlayerSettings& s, const OutputDeviceState&) { return s.image; }},
    {"MIDIProg",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) {
       s.midi_prog = common::Cut(v, kMaxMidiProg);
     },
     [](const PlayerSettings& s, const OutputDeviceState&) { return s.midi_prog; }},
    {"MIDI",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) {
       ReadList(std::string(v), kMidiValues,
                [&s](int i, int32_t n) { s.midi[i] = common::Low8(n); });
     },
     [](const PlayerSettings& s, const OutputDeviceState&) { return ListText(s.midi); }},
    {"LzModFilter",
     [](std::string_view v, PlayerSettings& s, OutputDeviceState&) {
       s.lz_mod_filter = common::Cut(v, kMaxLzModFilter);
     },
     [](const PlayerSettings& s, const OutputDeviceState&) { return s.lz_mod_filter; }},
};

// The pending I/O result is taken (and cleared); true when there was one.
bool IoFailed() {
  return rtl::IoResult() != 0;
}

std::string ConfigPath() {
  return Engine().program_dir + std::string(kConfigName);
}

// The temporary file's names: SONAXS.$$$ for the first run that writes, SONAXS.$01 to
// SONAXS.$99 for others writing at the same time.
constexpr int kTempNames = 100;
std::string TempPath(int n) {
  std::string name(kConfigTempName);
  if (n > 0) name.replace(name.size() - 2, 2, common::IntToStrZero(n, 2));
  return Engine().program_dir + name;
}
constexpr std::string_view kTempPattern = "SONAXS.$??";

// Whether a file holds a whole configuration as the writer writes it: the header line
// first, the last key's line last, each with its line end.
bool CompleteConfig(const std::string& path) {
  constexpr std::string_view kLastKey = "\r\nLzModFilter=";
  rtl::File file(path);
  file.Reset();
  const uint32_t size = IoFailed() ? 0 : file.FileSize();
  std::string head(kConfigHeader.size() + 2, '\0');
  std::string tail(std::min<uint32_t>(size, 32), '\0');
  if (size >= head.size() + kLastKey.size()) {
    file.BlockRead(std::span(reinterpret_cast<uint8_t*>(head.data()), head.size()));
    file.Seek(size - static_cast<uint32_t>(tail.size()));
    file.BlockRead(std::span(reinterpret_cast<uint8_t*>(tail.data()), tail.size()));
  }
  if (file.is_open()) file.Close();
  if (IoFailed() || size < head.size() + kLastKey.size()) return false;
  const std::size_t last = tail.rfind(kLastKey);
  return head == std::string(kConfigHeader) + "\r\n" && last != std::string::npos &&
         tail.ends_with("\r\n") && tail.find('\n', last + 2) == tail.size() - 1;
}

// A complete temporary file beside a missing SONAXS.CFG is the settings a write did not
// put in place (its run ended between its steps): the newest one is renamed into place.
// Another start may do the same at once; whichever renames first wins.
void TakeCompleteTemp() {
  // Whatever the temporary files hold, looking at them never stops the engine.
  const bool checking = rtl::IoChecking();
  rtl::SetIoChecking(false);
  platform::Dos& dos = platform::Pc().Get<platform::Dos>();
  platform::FindData found;
  std::string newest;
  uint32_t newest_stamp = 0;
  const std::string pattern = Engine().program_dir + std::string(kTempPattern);
  for (platform::DosError e = dos.FindFirst(pattern, platform::kAttrArchive, found);
       e == platform::DosError::kNone; e = dos.FindNext(found)) {
    const std::string path = Engine().program_dir + found.name;
    const uint32_t stamp = uint32_t{found.stamp.date} << 16 | found.stamp.time;
    if ((newest.empty() || stamp > newest_stamp) && CompleteConfig(path)) {
      newest = path;
      newest_stamp = stamp;
    }
  }
  if (!newest.empty()) {
    rtl::RenameFile(newest, ConfigPath());
    IoFailed();
  }
  rtl::SetIoChecking(checking);
}

// The file's bytes as the writer writes them: every line with its CR LF.
std::string ConfigText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Whether the file at path holds exactly these bytes (false when it cannot be read).
bool FileHolds(const std::string& path, std::string_view bytes) {
  const uint8_t mode = rtl::FileMode();
  rtl::SetFileMode(static_cast<uint8_t>(platform::AccessMode::kRead));
  rtl::File file(path);
  file.Reset();
  rtl::SetFileMode(mode);
  if (IoFailed()) return false;
  std::string held;
  if (file.FileSize() == bytes.size()) {
    held.resize(bytes.size());
    file.BlockRead(std::span(reinterpret_cast<uint8_t*>(held.data()), held.size()));
  }
  file.Close();
  return !IoFailed() && held.size() == bytes.size() && held == bytes;
}

// Creates the first temporary name no other run holds (exclusively, so two runs never
// share one); the error of the last try when none is free.
uint16_t CreateTemp(rtl::TextFile& file, std::string& temp_path) {
  uint16_t error = 0;
  for (int n = 0; n < kTempNames; ++n) {
    file.Assign(TempPath(n));
    file.RewriteNew();
    error = rtl::IoResult();
    if (error == 0) temp_path = TempPath(n);
    if (error != ErrorNumber(platform::DosError::kFileExists)) break;
  }
  return error;
}

}  // namespace

void ApplyConfigLine(std::string_view line, PlayerSettings& settings,
                     sound::OutputDeviceState& devices) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view key = line.substr(0, equals);
  const std::string value = common::Cut(line.substr(equals + 1), kMaxConfigValue);
  for (const ConfigKey& k : kKeys) {
    if (k.key == key) {
      k.read(value, settings, devices);
      return;
    }
  }
}

void MatchDeviceIndex(PlayerSettings& settings, const sound::OutputDeviceState& devices) {
  for (int n = 1; n <= sound::DeviceCount(devices); ++n) {
    const sound::OutputDevice* device = sound::DeviceByNumber(devices, n);
    if (device != nullptr && device->name == settings.device) {
      settings.device_index = static_cast<uint16_t>(n);
    }
  }
}

std::vector<std::string> ConfigLines(const PlayerSettings& settings,
                                     const sound::OutputDeviceState& devices) {
  std::vector<std::string> lines = {std::string(kConfigHeader)};
  for (const ConfigKey& k : kKeys) {
    lines.push_back(std::string(k.key) + "=" + k.write(settings, devices));
  }
  return lines;
}

void ReadConfig() {
  EngineState& engine = Engine();
  const std::string path = ConfigPath();
  if (!common::FileExists(path)) {
    TakeCompleteTemp();
    if (!common::FileExists(path)) return;
  }

  // A read error inside the file is not the engine's concern: reading stops there and the
  // values taken so far stay, so that every field holds the file's value or its default.
  const bool checking = rtl::IoChecking();
  rtl::SetIoChecking(false);
  rtl::TextFile file(path);
  file.Reset();
  bool ours = false;
  if (!IoFailed()) {
    file.ReadLine(engine.line_buffer, kMaxLineBuffer);
    ours = !IoFailed() && engine.line_buffer == kConfigHeader;
  }
  while (ours) {
    const bool at_end = file.Eof();
    if (IoFailed() || at_end) break;
    file.ReadLine(engine.line_buffer, kMaxLineBuffer);
    if (IoFailed()) break;
    ApplyConfigLine(engine.line_buffer, engine.settings, sound::DeviceList());
  }
  file.Close();
  IoFailed();
  rtl::SetIoChecking(checking);
  if (!ours) return;

  MatchDeviceIndex(engine.settings, sound::DeviceList());
  rtl::SetFileMode(static_cast<uint8_t>(platform::AccessMode::kRead));
}

void WriteConfig() {
  // A signal that would end the process waits until the new file is in place.
  const platform::EndSignalHold hold;
  const std::string path = ConfigPath();
  const bool checking = rtl::IoChecking();
  rtl::SetIoChecking(false);

  // A file that already holds these bytes is left alone: the write, its commit and the
  // rename would change nothing but cost every run that changed no setting.
  const std::vector<std::string> lines = ConfigLines(Engine().settings, sound::DeviceList());
  if (FileHolds(path, ConfigText(lines))) {
    rtl::SetIoChecking(checking);
    return;
  }

  std::string temp_path;
  uint16_t error = 0;
  {
    rtl::TextFile file;
    error = CreateTemp(file, temp_path);
    for (const std::string& line : lines) {
      if (error != 0) break;
      file.WriteLine(line);
      error = rtl::IoResult();
    }
    // On the disk before it replaces the old file, so that no crash finds neither whole.
    if (error == 0) {
      file.Commit();
      error = rtl::IoResult();
    }
    // After a failure closing only releases the handle.
    if (file.is_open()) file.Close();
    const uint16_t close_error = rtl::IoResult();
    if (error == 0) error = close_error;
  }
  // The complete new file takes the old one's place in one step; a read-only SONAXS.CFG
  // refuses that and stays.
  if (error == 0) {
    rtl::ReplaceFile(temp_path, path);
    error = rtl::IoResult();
    // A start that found no SONAXS.CFG meanwhile took the complete file into place itself.
    if (error == ErrorNumber(platform::DosError::kFileNotFound) && !common::FileExists(temp_path) &&
        common::FileExists(path)) {
      error = 0;
    }
  }
  if (error != 0 && !temp_path.empty()) {
    rtl::Erase(temp_path);
    rtl::IoResult();
  }
  rtl::SetIoChecking(checking);
  rtl::IoFail(error, path);
}

}  // namespace engine
