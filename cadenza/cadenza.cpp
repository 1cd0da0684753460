/*
 * Takes the player from its argument list to an exit code: options are parsed and limited, the
 * file is probed, the kit is started, the module is loaded, the report is written and the song
 * plays until Esc. The order matters, because the channels to open and the report both need the
 * loaded module. Once the kit has started, both returns of CadenzaMain go through CloseKit. The
 * kit's state is global to these functions, so the status line asks it for the position while the
 * key loop runs.
 */
#include "cadenza/cadenza.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/number_parse.h"
#include "platform/machine/run.h"
#include "rtl/console.h"
#include "rtl/system.h"
#include "rtl/system_files.h"
#include "sound/kit/kit.h"

namespace cadenza {

namespace {

// A longer name is cut, not refused, so the file looked for is the one with the cut name.
constexpr size_t kMaxFileName = 79;
constexpr char kBell[] = "\a";

void Line(std::string_view text = {}) {
  rtl::WriteOutputLn(text);
}

void WriteTitle() {
  Line("CADENZA v1.04 - AMF module player - 21 Dec 1994");
  Line("Sonaxis multimedia suite, played by the Sonaxis sound kit");
  Line();
}

void WriteUsage() {
  Line("Usage : CADENZA <file name> <options>");
  Line();
  Line("Options");
  Line("-b<nnnn> : set buffer size");
  Line("-f<nnnn> : set frequency mix rate");
  Line("-l       : loop mode on");
  Line("-s       : don't load unused samples");
}

// The digits after an option letter, as the suite parses numbers (anything else is 0); the
// low 16 bits are kept.
uint16_t OptionNumber(std::string_view digits) {
  return static_cast<uint16_t>(common::ParseNumber(digits));
}

// Tests for the file by opening it. I/O checking is off meanwhile, so a failed Reset shows in
// IoResult; the caller's checking state and file mode are put back on the way out.
bool FileExists(const std::string& name) {
  bool checking = rtl::IoChecking();
  rtl::SetIoChecking(false);
  uint8_t mode = rtl::FileMode();
  rtl::SetFileMode(0);
  rtl::File file(name);
  file.Reset();
  bool found = rtl::IoResult() == 0;
  if (found) file.Close();
  // Read and dropped, so that a status left by Close does not wait for the next caller of
  // IoResult.
  rtl::IoResult();
  rtl::SetFileMode(mode);
  rtl::SetIoChecking(checking);
  return found;
}

std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Keeps the leading zero of a minor version: 5 gives "05", so the card shows as v4.05 and not
// v4.5.
std::string TwoDigits(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u", value);
  return text;
}

void CloseKit() {
  kit::KitCloseTimer();
  kit::KitCloseMixer();
  kit::KitCloseModulePlayer();
}

void WriteReport(const Options& options, const kit::SoundCard& card, const kit::Module& module) {
  Line("Sound Card  : " + card.name + " v" + std::to_string(card.version_major) + "." +
       TwoDigits(card.version_minor));
  Line("              I/O Address : " + Hex4(card.port) + "h - IRQ : " + std::to_string(card.irq) +
       " - DMA Channel : " + std::to_string(card.dma));
  Line();
  Line();
  Line("Buffer Size : " + std::to_string(options.buffer_bytes) + " bytes");
  Line("Frequency   : " + std::to_string(options.rate_hz) + " Hz");
  Line();
  // The name sits in an array of fixed size and may fill it without a closing zero, so the search
  // for the end stops at the array's size.
  std::string name(module.name.data(), strnlen(module.name.data(), module.name.size()));
  Line("Module      : " + name);
  Line("              " + std::to_string(module.memory_size) + " bytes");
  Line("              " + std::to_string(module.channel_count) + " channels");
  Line("              " + std::to_string(module.instrument_count) + " instruments");
  Line();
  Line();
  Line("Playing... Press <ESC> to exit");
}

// The status line: where the song is and how long it has played.
std::string StatusText(const kit::Module& module, uint32_t start_ticks) {
  const kit::ModulePlayer& player = kit::KitPlayer();
  uint32_t seconds = (kit::KitTimerTicks() - start_ticks) / kit::kTimerRateHz;
  char text[64];
  // The order counts from 0 and is shown from 1, while the row is shown as counted. 125 seconds
  // come out as "2:05".
  std::snprintf(text, sizeof text, "Order %d/%d - Row %02d - %u:%02u", player.order() + 1,
                int(module.order_count), player.row(), seconds / 60, seconds % 60);
  return text;
}

// Reads keys until Esc; an extended key comes as 0 and then its scan code. On a terminal
// the status line under the report keeps itself up to date meanwhile and is cleared at
// the end.
void PlayUntilEsc(const kit::Module& module, bool status_line) {
  uint32_t start_ticks = kit::KitTimerTicks();
  std::string shown;
  for (;;) {
    // Without a status line shown stays empty, so the clearing after the loop writes nothing and
    // the output holds no carriage return.
    if (status_line) {
      std::string text = StatusText(module, start_ticks);
      if (text != shown) {
        // Blanks cover the tail of a longer text before it: going from "Order 10/12" to "Order
        // 9/12" leaves one character to wipe.
        std::string pad(shown.size() > text.size() ? shown.size() - text.size() : 0, ' ');
        rtl::WriteOutput("\r" + text + pad);
        shown = text;
      }
      if (!rtl::KeyPressed()) continue;  // the key poll lets time pass until something happens
    }
    char key = rtl::ReadKey();
    if (key == 0) {
      // Takes the scan code off the queue; left there, it would be read as a plain key on the next
      // turn, and a code of 27 would end the song.
      rtl::ReadKey();
      continue;
    }
    if (key == 27) break;
  }
  if (!shown.empty()) rtl::WriteOutput("\r" + std::string(shown.size(), ' ') + "\r");
}

}  // namespace

// Starts at 1 to pass over the program's name. Letters are matched in lower case only, unknown
// ones are ignored, and of a repeated option or file name the last one counts.
Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.size() >= 2 && arg[0] == '-') {
      std::string_view rest = arg.substr(2);
      switch (arg[1]) {
        case 'b':
          options.buffer_bytes = OptionNumber(rest);
          break;
        case 'f':
          options.rate_hz = OptionNumber(rest);
          break;
        case 'l':
          options.loop = true;
          break;
        case 's':
          options.skip_unused = true;
          break;
        default:
          break;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      continue;  // a lone "-"
    } else {
      options.file_name = std::string(arg.substr(0, kMaxFileName));
    }
  }
  // The limits work on numbers already cut to 16 bits and only from above: 16000 becomes 8192,
  // while a buffer size of 0 stays 0.
  if (options.buffer_bytes > kMaxBuffer) options.buffer_bytes = kMaxBuffer;
  if (options.rate_hz > kMaxRate) options.rate_hz = kMaxRate;
  return options;
}

int CadenzaMain() {
  const auto& args = platform::CurrentRun().args();
  WriteTitle();
  if (args.size() <= 1) {
    WriteUsage();
    return 0;
  }
  Options options = ParseOptions(args);
  // Comes before the kit is started, so a missing file ends with 2 even on a machine without a
  // card.
  if (!FileExists(options.file_name)) {
    Line("module not found");
    rtl::WriteOutput(kBell);
    return 2;
  }
  kit::SoundCard card;
  kit::DetectCard(card);
  // Registered before the kit is started, in the reverse of the order CloseKit uses.
  rtl::AddExitProc(kit::KitCloseModulePlayer);
  rtl::AddExitProc(kit::KitCloseMixer);
  rtl::AddExitProc(kit::KitCloseTimer);
  if (kit::KitInitDetect(options.rate_hz, options.buffer_bytes, 0) != 0) {
    Line("error in initializing soundcard");
    rtl::WriteOutput(kBell);
    return 1;
  }
  std::unique_ptr<kit::Module> module = kit::KitLoadModule(options.file_name, options.skip_unused);
  if (kit::KitModuleError() != 0 || !module) {
    Line("error in loading module");
    CloseKit();
    return 3;
  }
  kit::KitStartVoices();
  kit::KitOpenChannels(module->channel_count, 1);
  WriteReport(options, card, *module);
  kit::KitPlayModule(*module, options.loop);
  PlayUntilEsc(*module, rtl::OutputIsTerminal());
  // This function owns the module until it returns, so playing stops and the kit is closed before
  // the module is freed.
  kit::KitStopModule();
  CloseKit();
  Line();
  Line("Music Stopped.");
  return 0;
}

}  // namespace cadenza
