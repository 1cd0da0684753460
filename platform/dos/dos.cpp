// The DOS layer's drives, names, directories, disks, environment and system services,
// and the int 21h handler. Files are in dos_files.cpp, directory search in dos_find.cpp.
#include "platform/dos/dos.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>

#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_names.h"
#include "platform/machine/run.h"

// Turns the names a DOS program uses into host files and back, and keeps the state behind them:
// lettered drives with their host roots and current directories, devices, environment and country
// settings. Names go in through Resolve, whose result the directory and path calls act on;
// DosPathOf goes the other way, from a host path to a name on a mapped drive. HandleInt21 decodes
// registers and passes much of the work to the methods that C++ callers use too, reporting errors
// as carry plus a code in AX. SetDefaultDrives only takes letters that are still free, so drives
// chosen by the user have to be mapped before it runs.
extern char** environ;

namespace platform {

namespace fs = std::filesystem;
using namespace dos_names;

namespace {

// Takes everything; reads nothing.
class NulDevice : public CharDevice {};

// The cast matters: toupper and isalpha are undefined for negative values, which a plain char
// holds for bytes above 7Fh.
char DriveLetter(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
bool IsLetter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The components of an absolute host path.
std::vector<std::string> HostComponents(const fs::path& p) {
  std::vector<std::string> out;
  for (const auto& part : p.relative_path()) {
    std::string s = part.string();
    // A trailing slash gives an empty last part; dropping it makes /a/b/ and /a/b compare equal.
    // The host root itself gives an empty list.
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

// rel := the components of host below root, when root contains host.
bool Below(const fs::path& root, const fs::path& host, std::vector<std::string>& rel) {
  std::vector<std::string> r = HostComponents(root), h = HostComponents(host);
  // Compares whole components, so /home/ab does not count as below /home/a. The size test comes
  // first because std::equal would otherwise read past the end of h. Equal paths count as
  // contained and leave rel empty.
  if (h.size() < r.size() || !std::equal(r.begin(), r.end(), h.begin())) return false;
  rel.assign(h.begin() + static_cast<std::ptrdiff_t>(r.size()), h.end());
  return true;
}

std::string JoinDos(char letter, const std::vector<std::string>& components) {
  std::string s{letter, ':', '\\'};
  for (size_t i = 0; i < components.size(); ++i) {
    if (i) s += '\\';
    s += components[i];
  }
  return s;
}

// Resolves symbolic links in the part of the path that exists and keeps the rest as text. Drive
// roots are stored in canonical form, so a path has to come through here before Below can compare
// it with them. If the host refuses, the path is only tidied as text.
fs::path Normalised(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

// Date order and separator from a strftime date format, 12/24 h and separator from a time
// format; false when the format says nothing usable.
bool ReadDateFormat(std::string_view fmt, CountryInfo& info) {
  // %D and %F stand for whole dates, so they are spelled out first; the loop below only knows
  // single fields.
  if (fmt == "%D" || fmt.starts_with("%D")) fmt = "%m/%d/%y";
  if (fmt == "%F" || fmt.starts_with("%F")) fmt = "%Y-%m-%d";
  std::string order;
  char separator = 0;
  for (size_t i = 0; i + 1 < fmt.size(); ++i) {
    if (fmt[i] != '%') continue;
    char f = fmt[i + 1];
    // E and O are strftime modifiers, so in %Od the field letter is one place further on.
    if (f == 'E' || f == 'O') f = i + 2 < fmt.size() ? fmt[i + 2] : 0;
    char field = (f == 'd' || f == 'e') ? 'd' : f == 'm' ? 'm' : (f == 'y' || f == 'Y') ? 'y' : 0;
    if (!field) continue;
    order += field;
    size_t next = fmt.find('%', i + 2);
    // Takes the first literal character that stands between two fields. In %d.%m.%Y the d is at 1,
    // the next percent sign at 3, so the dot at 2 is taken. Text after the last field never
    // counts, as no percent sign follows it.
    if (!separator && next != std::string_view::npos && next > i + 2) separator = fmt[i + 2];
    if (order.size() == 3) break;
  }
  if (order == "mdy") {
    info.date_order = DateOrder::kMonthDayYear;
  } else if (order == "dmy") {
    info.date_order = DateOrder::kDayMonthYear;
  } else if (order == "ymd") {
    info.date_order = DateOrder::kYearMonthDay;
  } else {
    return false;
  }
  // A missing or blank separator leaves the one already in info.
  if (separator && separator != ' ') info.date_separator = separator;
  return true;
}

void ReadTimeFormat(std::string_view fmt, CountryInfo& info) {
  if (fmt.empty()) return;
  // A format without a 12-hour field counts as 24-hour, which covers %T too. %T has no hour field
  // for the loop below to find, so the separator then keeps its earlier value.
  info.clock_24h = fmt.find("%I") == std::string_view::npos &&
                   fmt.find("%l") == std::string_view::npos &&
                   fmt.find("%r") == std::string_view::npos;
  for (size_t i = 0; i + 2 < fmt.size(); ++i) {
    if (fmt[i] == '%' &&
        (fmt[i + 1] == 'H' || fmt[i + 1] == 'I' || fmt[i + 1] == 'k' || fmt[i + 1] == 'l')) {
      if (fmt[i + 2] != '%' && fmt[i + 2] != ' ') info.time_separator = fmt[i + 2];
      // The first hour field decides, whether or not a usable separator follows it.
      break;
    }
  }
}

}  // namespace

// --- dates -------------------------------------------------------------------------------

DosDateTime PackDateTime(const DateTime& t) {
  // The year has seven bits counted from 1980, so 1980 to 2107 can be stored. Earlier times become
  // 1 January 1980, 00:00, and later ones 31 December 2107, 23:59:58, instead of wrapping into a
  // wrong year.
  if (t.year < 1980) return {static_cast<uint16_t>((1 << 5) | 1), 0};
  if (t.year > 2107) {
    return {static_cast<uint16_t>((127 << 9) | (12 << 5) | 31),
            static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
  }
  // Seconds are stored in steps of two. 15 March 2024, 14:30:45 packs to date 586Fh (44 << 9 | 3
  // << 5 | 15) and time 73D6h (14 << 11 | 30 << 5 | 22), and unpacks with 44 seconds.
  return {static_cast<uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day),
          static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2))};
}

// Fields are taken as they stand, without a range check: a date word of 0 gives 1980 with month 0
// and day 0.
DateTime UnpackDateTime(DosDateTime packed) {
  DateTime t;
  t.year = 1980 + (packed.date >> 9);
  t.month = (packed.date >> 5) & 0x0F;
  t.day = packed.date & 0x1F;
  t.hour = packed.time >> 11;
  t.minute = (packed.time >> 5) & 0x3F;
  t.second = (packed.time & 0x1F) * 2;
  return t;
}

CountryInfo HostCountryInfo() {
  CountryInfo info;
  // An empty locale name takes the time settings from the user's environment. A separate locale
  // object leaves the process-wide locale alone; it has to be freed below.
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return info;
  // Works on a copy, so a date format that cannot be read leaves every default in place. The time
  // format is then not looked at either.
  CountryInfo read = info;
  if (ReadDateFormat(nl_langinfo_l(D_FMT, loc), read)) {
    ReadTimeFormat(nl_langinfo_l(T_FMT, loc), read);
    info = read;
  }
  freelocale(loc);
  return info;
}

// --- construction ------------------------------------------------------------------------

Dos::Dos(Machine& machine) : machine_(machine), nul_(std::make_unique<NulDevice>()) {
  handles_.resize(kMaxHandles);
  // NUL is always present: besides being a name programs can open, it takes over the open handles
  // of devices that are unregistered.
  RegisterDevice("NUL", nul_.get());
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    // Skips entries without a name or an equals sign. Splitting at the first equals sign lets a
    // value contain more of them.
    if (eq == std::string_view::npos || eq == 0) continue;
    environment_.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  country_ = HostCountryInfo();
  SetProgramImageSize(kDefaultImageBytes);
  machine.SetDiskSwapSink([this](char letter) { SwapDisk(letter); });

  // The prefix's first bytes: INT 20h and the segment just past conventional memory.
  uint32_t psp = uint32_t{kPspSegment} * 16;
  machine_.memory().Write8(psp, 0xCD);
  machine_.memory().Write8(psp + 1, 0x20);
  // 64 paragraphs of 16 bytes make a kilobyte, so 640 KB gives segment A000h.
  machine_.memory().Write16(psp + 2, static_cast<uint16_t>(machine_.profile().conv_kb * 64));

  // The handler captures this, as does the disk swap sink, so the destructor has to take both
  // back, and the machine must outlive this object.
  int21_ = machine_.InstallHandler([this](Regs& regs) { HandleInt21(regs); });
  machine_.SetVector(0x21, int21_);
}

Dos::~Dos() {
  for (auto& file : handles_) {
    // Only slots with a host descriptor are closed; the others have nothing to give back to the
    // host.
    if (file && file->fd >= 0) ::close(file->fd);
  }
  machine_.RemoveHandler(int21_);
  machine_.SetDiskSwapSink(nullptr);
}

void Dos::SetProgramImageSize(uint32_t bytes) {
  image_bytes_ = bytes;
  // The heap gets what conventional memory has left above the prefix's start once the image is
  // counted. The sum is signed and 64 bits wide, so an image larger than memory comes out negative
  // and is cut to 0 instead of wrapping to a huge heap.
  int64_t capacity = int64_t{machine_.profile().conv_kb} * 1024 - int64_t{kPspSegment} * 16 - bytes;
  heap_.Reset(static_cast<uint32_t>(std::max<int64_t>(capacity, 0)));
}

// --- drives ------------------------------------------------------------------------------

Dos::Drive* Dos::DriveAt(char letter) {
  // Letters are looked up in upper case, so c and C are the same drive. The pointer is good only
  // until that letter is mapped again or unmapped, as either destroys the Drive.
  auto it = drives_.find(DriveLetter(letter));
  return it == drives_.end() ? nullptr : it->second.get();
}

const Dos::Drive* Dos::DriveAt(char letter) const {
  auto it = drives_.find(DriveLetter(letter));
  return it == drives_.end() ? nullptr : it->second.get();
}

// Mapping a letter that is in use replaces its Drive with a new one, so the old current directory
// and free-space limit are gone. All checks come before the replacement, so a failed call leaves
// the earlier mapping in place.
bool Dos::MapDrive(char letter, const fs::path& host_dir, DriveOptions options) {
  letter = DriveLetter(letter);
  if (letter < 'A' || letter > 'Z') return false;
  std::error_code ec;
  if (!fs::is_directory(host_dir, ec)) return false;
  // The canonical root is what lets Below match it against normalised paths even when host_dir
  // leads through a symbolic link.
  fs::path root = fs::canonical(host_dir, ec);
  if (ec) return false;
  auto drive = std::make_unique<Drive>();
  drive->root = root;
  drive->options = options;
  drives_[letter] = std::move(drive);
  return true;
}

bool Dos::MapDiskSet(char letter, const std::vector<fs::path>& disks) {
  letter = DriveLetter(letter);
  std::error_code ec;
  if (disks.empty()) return false;
  // Each disk is checked before anything changes, so one bad directory in the list leaves the
  // drive as it was.
  for (const fs::path& disk : disks) {
    if (!fs::is_directory(disk, ec)) return false;
  }
  if (!MapDrive(letter, disks.front())) return false;
  disk_sets_[letter] = {disks, 0};
  return true;
}

void Dos::SwapDisk(char letter) {
  auto it = disk_sets_.find(DriveLetter(letter));
  if (it == disk_sets_.end()) return;
  DiskSet& set = it->second;
  // Wraps round after the last disk: with three disks the index goes 0, 1, 2, 0.
  set.in_drive = (set.in_drive + 1) % set.disks.size();
  const Drive* drive = DriveAt(letter);
  // The options go by value, so they are copied before MapDrive destroys the Drive they are read
  // from. This keeps a write-protected drive protected across a swap.
  MapDrive(letter, set.disks[set.in_drive], drive ? drive->options : DriveOptions{});
}

void Dos::UnmapDrive(char letter) {
  drives_.erase(DriveLetter(letter));
}

bool Dos::IsDriveMapped(char letter) const {
  return DriveAt(letter) != nullptr;
}

std::optional<fs::path> Dos::DriveRoot(char letter) const {
  const Drive* drive = DriveAt(letter);
  if (!drive) return std::nullopt;
  return drive->root;
}

// An empty optional lifts the limit; an unmapped letter is ignored.
void Dos::SetFreeSpaceLimit(char letter, std::optional<uint64_t> free_bytes) {
  if (Drive* drive = DriveAt(letter)) drive->free_limit = free_bytes;
}

std::string Dos::DosPathOf(const fs::path& host) const {
  fs::path p = Normalised(host.is_absolute() ? host : fs::absolute(host));
  std::string best;
  for (const auto& [letter, drive] : drives_) {
    std::vector<std::string> rel;
    if (!Below(drive->root, p, rel)) continue;
    std::string dos = JoinDos(letter, rel);
    // Drives may overlap, and the shortest name wins. With D: at /home and C: at /home/me, the
    // host file /home/me/a is D:\me\a or C:\a, and C:\a is returned. The result is empty when no
    // drive contains the path.
    if (best.empty() || dos.size() < best.size()) best = dos;
  }
  return best;
}

void Dos::SetDefaultDrives(const fs::path& program_host_dir, const fs::path& shell_cwd) {
  shell_cwd_ = Normalised(fs::absolute(shell_cwd));
  // Gives the preferred letter if free, else the first free one from D on, else a null character,
  // which the callers below treat as having nothing to map.
  auto free_letter = [this](char preferred) {
    if (!IsDriveMapped(preferred)) return preferred;
    for (char c = 'D'; c <= 'Z'; ++c) {
      if (!IsDriveMapped(c)) return c;
    }
    return '\0';
  };
  // A directory counts as reachable only when its DOS name also fits kShortPathLength. One that
  // lies too deep on a mapped drive gets a letter of its own.
  auto reach = [this](const fs::path& dir) {
    std::string dos = DosPathOf(dir);
    if (!dos.empty() && dos.size() <= kShortPathLength) return dos;
    return std::string{};
  };

  // A drive mapped earlier that already covers the shell's directory makes this one unnecessary.
  if (reach(shell_cwd_).empty()) {
    if (char c = free_letter('C')) MapDrive(c, shell_cwd_);
  }
  fs::path program_dir = Normalised(fs::absolute(program_host_dir));
  program_dir_ = program_dir;
  bool program_is_root = false;
  // The program's directory must itself be a drive root; lying below one is not enough. This runs
  // after the shell's directory is mapped, so when both are the same directory one drive serves
  // for both.
  for (const auto& [letter, drive] : drives_) program_is_root |= drive->root == program_dir;
  if (!program_is_root) {
    if (char c = free_letter('P')) MapDrive(c, program_dir);
  }
  for (const char* name : {"TMP", "TEMP"}) {
    std::optional<std::string> value = GetEnv(name);
    // Values already in DOS form are left alone; only host paths are rewritten, as a DOS program
    // could not use them.
    if (!value || !IsHostPath(*value)) continue;
    // Cuts off the tilde and slash before joining with the home directory. For a lone tilde the
    // min gives 1, so substr returns an empty string instead of throwing.
    fs::path dir = *value == "~" || value->starts_with("~/")
                       ? fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/") /
                             value->substr(std::min<size_t>(2, value->size()))
                       : fs::path(*value);
    dir = Normalised(fs::absolute(dir));
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    // TMP comes first, so a TEMP naming the same directory finds the drive just mapped and takes
    // no second letter.
    if (reach(dir).empty()) {
      if (char c = free_letter('T')) MapDrive(c, dir);
    }
    std::string dos = DosPathOf(dir);
    if (!dos.empty()) SetEnv(name, dos);
  }

  std::string cwd = DosPathOf(shell_cwd_);
  if (!cwd.empty()) {
    current_drive_ = cwd[0];
    // The letter comes from DosPathOf, which only returns mapped drives, so DriveAt cannot be null
    // here.
    DriveAt(current_drive_)->cwd = SplitPath(cwd.substr(3), false);
  }
}

// Finds a DOS name of at most kShortPathLength characters for an existing host file, and may map a
// new drive to do so. DOS names, names already short enough and names that do not resolve to
// something existing come back unchanged.
std::string Dos::ShortNameFor(std::string_view name) {
  std::string as_given(name);
  if (!IsHostPath(name) || name.size() <= kShortPathLength) return as_given;
  Resolved r;
  if (Resolve(name, r) != DosError::kNone || !r.exists) return as_given;
  // For a file, the directory and the last component are shortened separately; for a directory,
  // leaf stays empty and join adds nothing.
  fs::path dir = r.is_dir() ? r.host : r.host.parent_path();
  std::string leaf;
  if (!r.is_dir()) {
    leaf = r.host.filename().string();
    if (!IsShortName(leaf)) {
      std::vector<std::string> names;
      std::error_code ec;
      // Aliases are worked out over the whole directory, so all its names are needed, not just
      // this one. If the directory cannot be read, the list is empty and the name is returned as
      // given.
      for (const auto& entry : fs::directory_iterator(dir, ec)) {
        names.push_back(entry.path().filename().string());
      }
      auto aliases = ShortAliases(names);
      auto alias = aliases.find(leaf);
      if (alias == aliases.end()) return as_given;
      leaf = alias->second;
    }
  }
  auto join = [&](const std::string& dos_dir) {
    if (leaf.empty()) return dos_dir;
    return dos_dir.back() == '\\' ? dos_dir + leaf : dos_dir + "\\" + leaf;
  };
  std::string dos = DosPathOf(dir);
  bool short_components = !dos.empty();
  // One long component on the way is enough to rule this name out, even if the total length fits.
  for (const std::string& c : SplitPath(dos.empty() ? "" : dos.substr(3), false)) {
    short_components &= IsShortName(c);
  }
  if (short_components && join(dos).size() <= kShortPathLength) return join(dos);
  // Otherwise a drive rooted at the directory itself leaves just the letter and the leaf. An
  // existing one is reused before a free letter is taken; a new one stays mapped after the call.
  fs::path root = Normalised(dir);
  char letter = 0;
  for (const auto& [l, drive] : drives_) {
    if (drive->root == root) letter = l;
  }
  for (char c = 'D'; c <= 'Z' && !letter; ++c) {
    if (!IsDriveMapped(c) && MapDrive(c, dir)) letter = c;
  }
  return letter ? join(JoinDos(letter, {})) : as_given;
}

// --- names -------------------------------------------------------------------------------

DosError Dos::Resolve(std::string_view name, Resolved& out, bool lenient) const {
  // Clearing the result first means that a failed call leaves nothing of an earlier name in it.
  out = Resolved{};
  if (name.empty()) return DosError::kPathNotFound;

  fs::path base;  // where the walk starts
  std::vector<std::string> components;
  char letter = 0;
  if (IsHostPath(name)) {
    std::string text(name);
    fs::path start;
    if (text == "~" || text.starts_with("~/")) {
      const char* home = std::getenv("HOME");
      start = home ? home : "/";
      text = text.substr(1);
    } else if (text.starts_with("/")) {
      start = "/";
    } else {
      // A relative host name starts at the DOS current directory, not at the process's own. The
      // latter is used only when the current drive is no longer mapped or its directory has gone.
      const Drive* drive = DriveAt(current_drive_);
      fs::path here = drive ? drive->root : fs::path{};
      if (drive) {
        for (const auto& c : drive->cwd) here /= c;
      }
      std::error_code ec;
      start = drive && fs::is_directory(here, ec) ? here : fs::current_path(ec);
    }
    components = HostComponents(Normalised(start));
    for (const std::string& piece : SplitPath(text, true)) {
      if (piece == ".") continue;
      if (piece == "..") {
        // Steps up as text, after links in the start directory are resolved, and stops at the host
        // root.
        if (!components.empty()) components.pop_back();
        continue;
      }
      components.push_back(piece);
    }
    base = "/";
  } else {
    letter = current_drive_;
    if (name.size() >= 2 && name[1] == ':' && IsLetter(name[0])) {
      letter = DriveLetter(name[0]);
      name.remove_prefix(2);
    }
    const Drive* drive = DriveAt(letter);
    if (!drive) return DosError::kPathNotFound;
    // Without a leading backslash the name starts at that drive's own current directory, so D:FILE
    // follows D's even while C is current.
    if (name.empty() || name.front() != '\\') components = drive->cwd;
    for (const std::string& piece : SplitPath(name, false)) {
      std::string c = CleanComponent(piece);
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        if (!components.empty()) components.pop_back();  // never above the root
        continue;
      }
      components.push_back(c);
    }
    if (!components.empty()) {
      // A device is recognised in any directory and with any extension: C:\DIR\nul.txt gives NUL.
      // The directories are not checked, and out.host stays empty, so callers must test out.device
      // before using the host path.
      std::string device = UpperAscii(components.back().substr(0, components.back().find('.')));
      auto it = devices_.find(device);
      if (it != devices_.end()) {
        out.device = it->second;
        out.drive = letter;
        out.components = components;
        out.exists = true;
        return DosError::kNone;
      }
    }
    base = drive->root;
  }

  // Walk the components on the host, taking each one's host spelling.
  fs::path host = base;
  for (size_t i = 0; i < components.size(); ++i) {
    std::optional<std::string> found = dos_host::Lookup(host, components[i]);
    bool last = i + 1 == components.size();
    // A component the host does not have keeps the spelling given, which is how a new file gets
    // its name.
    if (found) components[i] = *found;
    host /= components[i];
    // Every component but the last must be an existing directory. The last may be missing and
    // still give kNone, so callers that need the file look at out.exists. A lenient call skips
    // this check too.
    if (!last && !lenient) {
      struct stat info {};
      if (!found || ::stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return DosError::kPathNotFound;
      }
    }
  }
  out.host = host;
  out.exists = ::stat(host.c_str(), &out.info) == 0;
  if (letter) {
    out.drive = letter;
    out.components = components;
    out.is_root = components.empty();
  } else {
    out.is_root = components.empty();
    // A host name that falls on a mapped drive also gets its letter and components, so the
    // write-protect and current-directory checks work for it as for a DOS name. Elsewhere
    // out.drive stays unset.
    std::string dos = DosPathOf(host);
    if (!dos.empty()) {
      out.drive = dos[0];
      out.components = SplitPath(dos.substr(3), false);
    }
  }
  return DosError::kNone;
}

DosError Dos::HostPathOf(std::string_view name, fs::path& host) const {
  Resolved r;
  DosError error = Resolve(name, r);
  if (error != DosError::kNone) return error;
  // A device has no host path. A missing file is no error here as long as its directory exists.
  if (r.device) return DosError::kFileNotFound;
  host = r.host;
  return DosError::kNone;
}

DosError Dos::FullPath(std::string_view name, std::string& full) const {
  Resolved r;
  // Lenient, because a full name can be asked for before its directories exist. A host path
  // outside every drive comes back as a host path.
  DosError error = Resolve(name, r, /*lenient=*/true);
  if (error != DosError::kNone) return error;
  full = r.drive ? JoinDos(r.drive, r.components) : r.host.string();
  return DosError::kNone;
}

std::string Dos::ProgramPath(std::string_view arg0) const {
  // A bare name is a program the shell found on its search path: it lies in the
  // program's directory.
  if (!program_dir_.empty() && !arg0.empty() &&
      arg0.find_first_of("/\\:") == std::string_view::npos) {
    std::string dos = DosPathOf(program_dir_ / std::string(arg0));
    if (!dos.empty()) return dos;
  }
  if (!IsHostPath(arg0)) {
    std::string full;
    return FullPath(arg0, full) == DosError::kNone ? full : std::string(arg0);
  }
  std::error_code ec;
  // A relative path was typed in the shell, so it is joined to the shell's directory as saved by
  // SetDefaultDrives, not to the DOS current directory.
  fs::path base = shell_cwd_.empty() ? fs::current_path(ec) : shell_cwd_;
  std::string text(arg0);
  fs::path p = text.starts_with("~/") && std::getenv("HOME")
                   ? fs::path(std::getenv("HOME")) / text.substr(2)
                   : fs::path(text);
  p = Normalised(p.is_absolute() ? p : base / p);
  std::string dos = DosPathOf(p);
  return dos.empty() ? p.string() : dos;
}

// --- current drive and directories -------------------------------------------------------

uint8_t Dos::CurrentDrive() const {
  return static_cast<uint8_t>(current_drive_ - 'A');
}

DosError Dos::SetCurrentDrive(uint8_t drive) {
  // Drives count from A = 0 here, while GetCurrentDir and GetDiskSpace take 0 as the current drive
  // and 1 as A.
  char letter = static_cast<char>('A' + drive);
  if (drive > 25 || !IsDriveMapped(letter)) return DosError::kInvalidDrive;
  current_drive_ = letter;
  return DosError::kNone;
}

DosError Dos::GetCurrentDir(uint8_t drive, std::string& dir) const {
  char letter = drive == 0 ? current_drive_ : static_cast<char>('A' + drive - 1);
  const Drive* d = drive <= 26 ? DriveAt(letter) : nullptr;
  if (!d) return DosError::kInvalidDrive;
  // Strips the letter, colon and first backslash, the form DOS reports: C:\A\B gives A\B and the
  // root an empty string.
  dir = JoinDos(letter, d->cwd).substr(3);
  return DosError::kNone;
}

DosError Dos::ChangeDir(std::string_view path) {
  Resolved r;
  DosError error = Resolve(path, r);
  if (error != DosError::kNone) return error;
  // A host directory outside every drive has no letter to hold a current directory, so it is
  // refused.
  if (r.device || !r.is_dir() || !r.drive) return DosError::kPathNotFound;
  // Sets the named drive's directory only; the current drive stays the same.
  DriveAt(r.drive)->cwd = r.components;
  return DosError::kNone;
}

DosError Dos::CheckWritable(const Resolved& r) const {
  // Write protection belongs to drives, so a host path outside all of them passes.
  const Drive* drive = r.drive ? DriveAt(r.drive) : nullptr;
  if (drive && drive->options.read_only) return DosError::kWriteProtected;
  return DosError::kNone;
}

DosError Dos::MakeDir(std::string_view path) {
  Resolved r;
  DosError error = Resolve(path, r);
  if (error != DosError::kNone) return error;
  if (r.device || r.exists || r.is_root) return DosError::kAccessDenied;
  if (!ValidNewName(r.host.filename().string())) return DosError::kPathNotFound;
  if ((error = CheckWritable(r)) != DosError::kNone) return error;
  // The process's umask narrows 0777 as usual.
  if (::mkdir(r.host.c_str(), 0777) != 0) return dos_host::ErrorOf(errno, DosError::kPathNotFound);
  return DosError::kNone;
}

DosError Dos::RemoveDir(std::string_view path) {
  Resolved r;
  DosError error = Resolve(path, r);
  if (error != DosError::kNone) return error;
  if (r.device || !r.is_dir()) return DosError::kPathNotFound;
  if (r.is_root) return DosError::kCurrentDirectory;
  for (const auto& [letter, drive] : drives_) {
    // Each drive keeps its own current directory, so a directory can be in use although its drive
    // is not the current one.
    if (letter == r.drive && drive->cwd == r.components) return DosError::kCurrentDirectory;
  }
  if ((error = CheckWritable(r)) != DosError::kNone) return error;
  if (::rmdir(r.host.c_str()) != 0) return dos_host::ErrorOf(errno, DosError::kPathNotFound);
  return DosError::kNone;
}

// --- disks -------------------------------------------------------------------------------

bool Dos::GetDiskSpace(uint8_t drive, DiskSpace& space) const {
  char letter = drive == 0 ? current_drive_ : static_cast<char>('A' + drive - 1);
  const Drive* d = drive <= 26 ? DriveAt(letter) : nullptr;
  if (!d) return false;
  struct statvfs vfs {};
  uint64_t free_bytes = 0, total_bytes = 0;
  if (::statvfs(d->root.c_str(), &vfs) == 0) {
    // f_bavail leaves out the blocks reserved for the superuser. If statvfs fails, both figures
    // stay 0 and the call still succeeds.
    free_bytes = uint64_t{vfs.f_bavail} * vfs.f_frsize;
    total_bytes = uint64_t{vfs.f_blocks} * vfs.f_frsize;
  }
  // The limit can only lower the real figure.
  if (d->free_limit) free_bytes = std::min(free_bytes, *d->free_limit);
  total_bytes = std::max(total_bytes, free_bytes);
  // The smallest cluster that counts the disk in 16 bits; 64 sectors of 512 bytes at most,
  // so that clusters x cluster size stays below 2 GB.
  uint64_t sized = d->free_limit ? free_bytes : total_bytes;
  space.bytes_per_sector = 512;
  space.sectors_per_cluster = 1;
  // With a limit of 100 MB, 204800 sectors are too many for 16 bits; two sectors per cluster give
  // 102400 and four give 51200, so it stops at 2 KB clusters.
  while (space.sectors_per_cluster < 64 && sized / (512ull * space.sectors_per_cluster) > 0xFFFF) {
    space.sectors_per_cluster = static_cast<uint16_t>(space.sectors_per_cluster * 2);
  }
  uint64_t cluster = 512ull * space.sectors_per_cluster;
  // At 64 sectors the count can still pass 16 bits, so larger disks report FFFFh clusters instead
  // of wrapping to a small number.
  space.free_clusters = static_cast<uint16_t>(std::min<uint64_t>(free_bytes / cluster, 0xFFFF));
  space.total_clusters = static_cast<uint16_t>(std::min<uint64_t>(total_bytes / cluster, 0xFFFF));
  return true;
}

int64_t Dos::DiskFree(uint8_t drive) const {
  DiskSpace space;
  if (!GetDiskSpace(drive, space)) return -1;
  // A drive given a free-space limit reports it to the byte (int 21h 36h can only count
  // whole clusters), so that tests can set any figure.
  const char letter = drive == 0 ? current_drive_ : static_cast<char>('A' + drive - 1);
  const Drive* d = DriveAt(letter);
  if (d && d->free_limit) {
    struct statvfs vfs {};
    // Starts at the maximum so that the limit alone counts if the host gives no figure. With a
    // limit of 1000 bytes and room on the host, this returns 1000, where whole clusters would give
    // 512.
    uint64_t real = UINT64_MAX;
    if (::statvfs(d->root.c_str(), &vfs) == 0) real = uint64_t{vfs.f_bavail} * vfs.f_frsize;
    return static_cast<int64_t>(std::min(real, *d->free_limit));
  }
  return space.FreeBytes();
}

int64_t Dos::DiskSize(uint8_t drive) const {
  DiskSpace space;
  return GetDiskSpace(drive, space) ? space.TotalBytes() : -1;
}

// --- devices -----------------------------------------------------------------------------

void Dos::RegisterDevice(std::string_view name, CharDevice* device) {
  // Only the pointer is kept, so the owner must unregister the device before destroying it.
  // Registering a name again replaces its device.
  devices_[UpperAscii(name)] = device;
}

void Dos::UnregisterDevice(std::string_view name) {
  CharDevice* device = nullptr;
  auto it = devices_.find(UpperAscii(name));
  if (it == devices_.end()) return;
  device = it->second;
  devices_.erase(it);
  // Open handles of the device now lead nowhere.
  for (auto& file : handles_) {
    // The handle numbers stay open and usable, so a program still holding one does not reach a
    // destroyed device.
    if (file && file->device == device) file->device = nul_.get();
  }
}

// --- system ------------------------------------------------------------------------------

DosVersion Dos::Version() const {
  return {machine_.profile().dos_major, machine_.profile().dos_minor};
}

std::optional<std::string> Dos::GetEnv(std::string_view name) const {
  // An exact match goes first because a host environment can hold names that differ only in case;
  // the second pass ignores case, as DOS does.
  for (const auto& [key, value] : environment_) {
    if (key == name) return value;
  }
  for (const auto& [key, value] : environment_) {
    if (EqualsNoCase(key, name)) return value;
  }
  return std::nullopt;
}

void Dos::SetEnv(std::string_view name, std::string_view value) {
  auto it = std::find_if(environment_.begin(), environment_.end(),
                         [&](const auto& entry) { return EqualsNoCase(entry.first, name); });
  // An empty value removes the variable, as SET NAME= does. A variable that exists keeps its own
  // spelling of the name.
  if (value.empty()) {
    if (it != environment_.end()) environment_.erase(it);
  } else if (it != environment_.end()) {
    it->second = value;
  } else {
    environment_.emplace_back(name, value);
  }
}

// --- int 21h -----------------------------------------------------------------------------

void Dos::HandleInt21(Regs& regs) {
  // Carry is cleared up front, so functions that succeed need not touch it and only fail sets it.
  regs.carry = false;
  auto fail = [&regs](DosError error) {
    regs.carry = true;
    regs.ax = static_cast<uint16_t>(error);
  };
  switch (Hi(regs.ax)) {
    case 0x0E:  // select drive: AL := number of drive letters
      // A bad drive number is not reported: the current drive just stays, and programs check with
      // AH = 19h.
      SetCurrentDrive(Lo(regs.dx));
      SetLo(regs.ax, 26);
      break;
    case 0x19:  // current drive (A = 0)
      SetLo(regs.ax, CurrentDrive());
      break;
    case 0x25:
      machine_.SetVector(Lo(regs.ax), {regs.ds, regs.dx});
      break;
    case 0x30: {
      DosVersion v = Version();
      regs.ax = Word(v.minor, v.major);
      regs.bx = 0xFF00;  // OEM number FFh
      regs.cx = 0;
      break;
    }
    case 0x35: {
      FarPtr v = machine_.GetVector(Lo(regs.ax));
      regs.es = v.segment;
      regs.bx = v.offset;
      break;
    }
    case 0x36: {
      DiskSpace space;
      if (!GetDiskSpace(Lo(regs.dx), space)) {
        // This function reports a bad drive through AX = FFFFh, not through carry.
        regs.ax = 0xFFFF;
        break;
      }
      // Programs multiply AX, BX and CX to get the free bytes.
      regs.ax = space.sectors_per_cluster;
      regs.bx = space.free_clusters;
      regs.cx = space.bytes_per_sector;
      regs.dx = space.total_clusters;
      break;
    }
    case 0x38: {  // country information into the 34-byte buffer at DS:DX
      Memory& m = machine_.memory();
      uint32_t at = FarPtr{regs.ds, regs.dx}.Linear();
      // Zeroing the buffer first also ends the strings: each separator below has two bytes, of
      // which only the first is written.
      m.Fill(at, 0, 34);
      m.Write16(at, static_cast<uint16_t>(country_.date_order));
      m.Write8(at + 2, '$');
      m.Write8(at + 7, ',');
      m.Write8(at + 9, '.');
      m.Write8(at + 11, static_cast<uint8_t>(country_.date_separator));
      m.Write8(at + 13, static_cast<uint8_t>(country_.time_separator));
      m.Write8(at + 16, 2);
      m.Write8(at + 17, country_.clock_24h ? 1 : 0);
      m.Write16(at + 18, kIretStub.offset);  // case map routine: nothing to do
      m.Write16(at + 20, kIretStub.segment);
      m.Write8(at + 22, ',');
      regs.bx = 1;
      break;
    }
    case 0x44:
      if (Lo(regs.ax) == 0x00) {  // device information
        OpenFile* file = nullptr;
        if (DosError e = HandleAt(regs.bx, file); e != DosError::kNone) return fail(e);
        // Bit 7 tells a program that the handle is a device. For a file the low bits hold the
        // drive, A = 0; one without a drive letter reports 2, drive C.
        regs.dx =
            file->device ? 0x80C0 : static_cast<uint16_t>(file->drive ? file->drive - 'A' : 2);
      } else if (Lo(regs.ax) == 0x0C) {  // generic character-device request
        OpenFile* file = nullptr;
        if (HandleAt(regs.bx, file) != DosError::kNone || !file->device ||
            !file->device->GenericIoctl(Hi(regs.cx), Lo(regs.cx), regs)) {
          return fail(DosError::kInvalidFunction);
        }
        // The device was given the registers to change, so carry is cleared again after it
        // succeeds.
        regs.carry = false;
      } else {
        fail(DosError::kInvalidFunction);
      }
      break;
    case 0x4B: {  // exec: DS:DX the program's name, ES:BX the parameter block
      if (Lo(regs.ax) != 0x00) return fail(DosError::kInvalidFunction);
      DosError error = ExecFromBlock(regs);
      if (error != DosError::kNone) return fail(error);
      break;
    }
    case 0x4C:
      // Halt is relied on not to return: there is no break, and the next case would overwrite AX.
      Halt(Lo(regs.ax));
    case 0x4D:
      regs.ax = TakeChildExitCode();
      break;
    case 0x62:
      regs.bx = PspSegment();
      break;
    default:
      fail(DosError::kInvalidFunction);
  }
}

}  // namespace platform
