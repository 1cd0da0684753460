/*
 * Turns the environment into a LaunchSettings or a single error line. ParseSettings runs Parse
 * and, when that fails, makes the message printable; Parse goes through the variables in a fixed
 * order and stops at the first bad value. The display is settled first because the defaults for
 * clock and audio depend on it. Results gather in a local copy that replaces the caller's settings
 * only after the last check, so a failed parse leaves them as they were. Paths are tested against
 * the file system here, and testing SNX_SCREEN_OUT may briefly create the file.
 */
#include "hosts/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string_view>

namespace hosts {

namespace {

constexpr size_t kMaxScriptBytes = 1 << 20;

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

bool DirectoryOfFileExists(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path dir = file.parent_path();
  // A bare name such as "out.txt" has an empty parent path, which is_directory would reject
  // although it means the current directory.
  if (dir.empty()) dir = ".";
  // The file itself must not be a directory. The error_code overloads turn a failed lookup into
  // false instead of an exception.
  return std::filesystem::is_directory(dir, ec) && !std::filesystem::is_directory(file, ec);
}

// Whether the process can write the file: an existing one is opened for writing (without
// waiting for the reader of a FIFO, and without changing it), a missing one is made and
// removed again.
bool Writable(const std::filesystem::path& path) {
  // For a FIFO without a reader, O_NONBLOCK makes this open fail at once with ENXIO, so it counts
  // as not writable.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // O_EXCL guarantees that the file removed on the next line was made here. If another process
    // creates the path after the first open, this open fails and that file is left alone.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) ::unlink(path.c_str());
  }
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Only a regular file is read: a FIFO or a device could keep the start waiting forever.
bool ReadSmallFile(const std::filesystem::path& path, std::string& text) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.clear();
  char buffer[4096];
  // The last block is usually short: read() then reports failure although gcount() bytes did
  // arrive, so both are tested. The next round gets 0 bytes and ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    // Checked after each block rather than from the file's size, so a file that grows while being
    // read is still stopped. Exactly 1,048,576 bytes pass; one more is refused.
    if (text.size() > kMaxScriptBytes) return false;
  }
  return !in.bad();
}

// Control characters (line ends of a pasted value, escapes) shown as \n, \r, \t or \xHH,
// so that the error stays one line that does nothing to the terminal.
std::string EscapeControls(std::string_view line) {
  std::string out;
  for (char c : line) {
    auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 paths readable. The unsigned copy
    // matters: as a signed char they would compare below 0x20.
    if (b >= 0x20 && b != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      // The high four bits come first: an escape byte 0x1B gives digits 1 and B, shown as \x1B.
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

bool Parse(const EnvLookup& env, bool stdout_is_terminal, LaunchSettings& settings,
           std::string& error) {
  LaunchSettings s;
  auto get = [&](const char* name) -> std::optional<std::string> {
    const char* v = env(name);
    // Unset and empty look the same to the callers of get; SNX_KEYS and TERM are read through env
    // directly instead.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
  };

  if (auto v = get("SNX_DISPLAY")) {
    static constexpr std::pair<std::string_view, DisplayKind> kDisplays[] = {
        {"terminal", DisplayKind::kTerminal},
        {"sdl", DisplayKind::kSdl},
        {"headless", DisplayKind::kHeadless}};
    bool found = false;
    for (const auto& [name, kind] : kDisplays) {
      if (*v == name) s.display = kind, found = true;
    }
    if (!found) {
      error = "SNX_DISPLAY: expected terminal, sdl or headless, not " + Quoted(*v);
      return false;
    }
  } else {
    s.display = stdout_is_terminal ? DisplayKind::kTerminal : DisplayKind::kHeadless;
  }
  // A terminal that understands no escape sequences cannot show the screen.
  if (const char* term = env("TERM");
      s.display == DisplayKind::kTerminal && term && std::string_view(term) == "dumb") {
    error =
        "SNX_DISPLAY: the terminal display needs a terminal with escape sequences, not "
        "TERM=dumb; use SNX_DISPLAY=sdl or headless";
    return false;
  }

  // Read without get, because an empty SNX_KEYS is a valid script. Even an empty one therefore
  // conflicts with SNX_INPUT.
  const char* keys = env("SNX_KEYS");
  std::optional<std::string> input = get("SNX_INPUT");
  if (keys && input) {
    error = "SNX_KEYS, SNX_INPUT: expected one input script, not both";
    return false;
  }
  std::string script_error;
  if (keys) {
    if (!platform::ParseInputScript(keys, s.script, script_error)) {
      error = "SNX_KEYS: " + script_error;
      return false;
    }
    s.has_script = true;
  } else if (input) {
    std::string text;
    if (!ReadSmallFile(*input, text)) {
      error = "SNX_INPUT: cannot read " + Quoted(*input) +
              " (expected the path of a regular input script file up to 1 MB)";
      return false;
    }
    if (!platform::ParseInputScript(text, s.script, script_error)) {
      error = "SNX_INPUT: " + *input + ": " + script_error;
      return false;
    }
    s.has_script = true;
  }

  if (auto v = get("SNX_CLOCK")) {
    if (*v == "real") {
      s.clock = platform::ClockMode::kReal;
    } else if (*v == "virtual") {
      s.clock = platform::ClockMode::kVirtual;
    } else {
      error = "SNX_CLOCK: expected real or virtual, not " + Quoted(*v);
      return false;
    }
  } else {
    s.clock = s.display == DisplayKind::kHeadless ? platform::ClockMode::kVirtual
                                                  : platform::ClockMode::kReal;
  }

  if (auto v = get("SNX_SCREEN_IN")) {
    platform::ScreenFile screen;
    std::string screen_error;
    if (!platform::ReadScreenFile(*v, screen, screen_error)) {
      error = "SNX_SCREEN_IN: " + screen_error;
      return false;
    }
    s.screen_in = std::move(screen);
  }
  if (auto v = get("SNX_SCREEN_OUT")) {
    // The directory test comes first, so Writable, which may create the file, runs only on a path
    // that is not itself a directory.
    if (!DirectoryOfFileExists(*v) || !Writable(*v)) {
      error =
          "SNX_SCREEN_OUT: expected a file path in an existing directory that can be "
          "written, not " +
          Quoted(*v);
      return false;
    }
    s.screen_out = *v;
  }
  if (auto v = get("SNX_SNAPSHOTS")) {
    std::error_code ec;
    if (!std::filesystem::is_directory(*v, ec)) {
      error = "SNX_SNAPSHOTS: expected an existing directory, not " + Quoted(*v);
      return false;
    }
    s.snapshots = *v;
  }

  if (auto v = get("SNX_AUDIO")) {
    s.audio_chosen = true;
    if (*v == "host") {
      s.audio = AudioKind::kHost;
    } else if (*v == "null") {
      s.audio = AudioKind::kNull;
    } else if (v->rfind("wav:", 0) == 0 && v->size() > 4 && DirectoryOfFileExists(v->substr(4))) {
      s.audio = AudioKind::kWav;
      s.wav_path = v->substr(4);
    } else {
      error =
          "SNX_AUDIO: expected host, null or wav:PATH with PATH in an existing directory, "
          "not " +
          Quoted(*v);
      return false;
    }
  } else {
    s.audio = s.display == DisplayKind::kHeadless ? AudioKind::kNull : AudioKind::kHost;
  }

  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = std::string("SNX_DRIVE_") + letter;
    if (auto v = get(name.c_str())) {
      // Only A: and B: split at commas. From C: on, a comma is an ordinary part of the directory's
      // name.
      const bool diskettes = letter <= 'B' && v->find(',') != std::string::npos;
      std::vector<std::filesystem::path> disks;
      // "a,b" (size 3) gives "a" from 0 and "b" from 2, then start becomes 4 and the loop ends.
      // The <= matters for "a,": start 2 equals the size and yields an empty path, which the
      // directory check below rejects instead of the trailing comma being ignored.
      for (size_t start = 0; start <= v->size();) {
        size_t comma = diskettes ? v->find(',', start) : std::string::npos;
        if (comma == std::string::npos) comma = v->size();
        disks.emplace_back(v->substr(start, comma - start));
        start = comma + 1;
      }
      for (const std::filesystem::path& disk : disks) {
        std::error_code ec;
        if (!std::filesystem::is_directory(disk, ec)) {
          error = name +
                  (diskettes ? ": expected existing directories separated by commas, not "
                             : ": expected an existing directory, not ") +
                  Quoted(*v);
          return false;
        }
      }
      if (diskettes) {
        s.disk_sets.emplace_back(letter, std::move(disks));
      } else {
        s.drives.emplace_back(letter, *v);
      }
    }
  }

  if (auto v = get("SNX_MACHINE")) {
    std::string profile_error;
    if (!platform::ParseMachineProfile(*v, s.profile, profile_error)) {
      error = "SNX_MACHINE: " + profile_error;
      return false;
    }
  }

  settings = std::move(s);
  return true;
}

}  // namespace

bool ParseSettings(const EnvLookup& env, bool stdout_is_terminal, LaunchSettings& settings,
                   std::string& error) {
  if (Parse(env, stdout_is_terminal, settings, error)) return true;
  error = EscapeControls(error);
  return false;
}

}  // namespace hosts
