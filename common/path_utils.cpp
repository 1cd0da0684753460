// Path and text-file services on the DOS of the current run.
#include "common/path_utils.h"

#include <vector>

#include "common/format.h"
#include "common/text.h"
#include "platform/dos/dos.h"
#include "platform/machine/cpu.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "rtl/system_files.h"

namespace common {

namespace {

// What a file search for "files" finds: everything but directories and labels.
constexpr uint8_t kAttrFiles = platform::kAttrReadOnly | platform::kAttrHidden |
                               platform::kAttrSystem | platform::kAttrArchive;
constexpr std::size_t kCopyBlockBytes = 5120;
// CopyFiles cuts its target names to this length.
constexpr std::size_t kMaxCopyTarget = 70;

platform::Dos& TheDos() {
  return platform::Pc().Get<platform::Dos>();
}

// The colon counts as well, so the directory part of "A:FILE.TXT" is "A:".
bool IsSeparator(char c) {
  return c == '\\' || c == ':' || c == '/';
}

// The parts of a path: directory (with its separator), name, extension (with its dot).
struct PathParts {
  std::string dir, name, ext;
};

// Walks back from the end to the last separator, then divides the remainder at its last dot.
// "C:\DOS\INDEX.HTML" gives "C:\DOS\", "INDEX" and ".HTM", since the extension keeps the dot and
// three characters. Without a dot ext stays empty.
PathParts Split(std::string_view path) {
  const std::string p = Cut(path, kMaxPath);
  std::size_t name_start = p.size();
  while (name_start > 0 && !IsSeparator(p[name_start - 1])) --name_start;
  PathParts parts;
  parts.dir = p.substr(0, name_start);
  const std::string rest = p.substr(name_start);
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string::npos) {
    parts.name = rest;
  } else {
    parts.name = rest.substr(0, dot);
    parts.ext = Cut(rest.substr(dot), 4);
  }
  return parts;
}

// Wildcards reach the DOS search unchanged, so FileExists is also true for a pattern with at least
// one match; CopyFiles relies on that.
bool FindFile(std::string_view name, uint8_t attr, platform::FindData& found) {
  return TheDos().FindFirst(Cut(name, kMaxPath), attr, found) == platform::DosError::kNone;
}

platform::Regs Interrupt(uint8_t vector, uint16_t ax = 0) {
  platform::Regs regs;
  regs.ax = ax;
  platform::Pc().Int(vector, regs);
  return regs;
}

// Falls back to the name as given when DOS cannot expand it, because SearchPath returns this
// result and an empty string there means not found.
std::string FullName(const std::string& name) {
  std::string full;
  if (TheDos().FullPath(name, full) != platform::DosError::kNone) return name;
  return Cut(full, kMaxPath);
}

}  // namespace

void StartPathUtils() {
  rtl::ClearExitProcs();
}

// Rewinds first, so n counts from the start of the file whatever was read before. The next read
// then delivers line n; for n of 1 or less nothing is skipped.
void GoToLine(rtl::TextFile& f, int32_t n) {
  f.Reset();
  std::string discarded;
  // Past the end every read gives an empty line, so the skipping may stop there; this keeps
  // a huge n cheap. With checking off, a pending error makes every further read do nothing.
  for (int32_t line = 1; line < n; ++line) {
    if (rtl::IoPending() || f.Eof()) break;
    f.ReadLine(discarded, rtl::TextFile::kMaxLine);
  }
}

bool FileExists(std::string_view name) {
  platform::FindData found;
  return FindFile(name, kAttrFiles, found);
}

// A result of 0 means either an empty file or no match. The search mask is the archive bit alone,
// narrower than the kAttrFiles mask of FileExists.
uint32_t FileSizeOf(std::string_view name) {
  platform::FindData found;
  return FindFile(name, platform::kAttrArchive, found) ? found.size : 0;
}

std::string FileTimeText(std::string_view name) {
  platform::FindData found;
  return FindFile(name, kAttrFiles, found) ? StampTimeText(found.stamp) : std::string();
}

std::string FileDateText(std::string_view name) {
  platform::FindData found;
  return FindFile(name, kAttrFiles, found) ? StampDateText(found.stamp) : std::string();
}

std::string StampTimeText(const platform::DosDateTime& stamp) {
  const platform::DateTime t = platform::UnpackDateTime(stamp);
  return IntToStrZero(t.hour, 2) + ":" + IntToStrZero(t.minute, 2) + ":" +
         IntToStrZero(t.second, 2);
}

std::string StampDateText(const platform::DosDateTime& stamp) {
  const platform::DateTime t = platform::UnpackDateTime(stamp);
  return IntToStrZero(t.day, 2) + "/" + IntToStrZero(t.month, 2) + "/" + IntToStrZero(t.year, 4);
}

std::string CurrentDir() {
  return Cut(rtl::GetDir(0), kMaxPath);
}

void ChangeDir(std::string_view path) {
  std::string p = Cut(path, kMaxPath);
  // Dropping the backslash turns "C:\" into "C:", which only switches the drive below, while
  // "C:\DOS\" switches the drive and then changes to "C:\DOS".
  if (!p.empty() && p.back() == '\\') p.pop_back();
  if (p.empty()) return;
  platform::Dos& dos = TheDos();
  if (IsDriveEntry(p)) {
    const int drive = DriveNumber(p);
    // DriveNumber counts A as 1, but SetCurrentDrive counts it as 0.
    if (drive >= 1 && drive <= 26) dos.SetCurrentDrive(static_cast<uint8_t>(drive - 1));
    if (p.size() == 2) return;
  }
  dos.ChangeDir(p);
}

// "A" has code 65, so letters give 1 to 26 in either case: "c:\x" gives 3. Other characters give
// numbers outside that range ("1" gives -15), which is why callers test for 1 to 26 before using
// the result.
int DriveNumber(std::string_view path) {
  if (path.empty()) return 0;
  return static_cast<unsigned char>(UpperCase(path.substr(0, 1))[0]) - 64;
}

// The path must begin with its drive letter, as no colon is checked: "DATA" would be read as drive
// 4. An invalid drive and a failed query both give 0.
int64_t DiskFreeOf(std::string_view path) {
  const int drive = DriveNumber(path);
  if (drive < 1 || drive > 26) return 0;
  const int64_t free_bytes = TheDos().DiskFree(static_cast<uint8_t>(drive));
  return free_bytes < 0 ? 0 : free_bytes;
}

// An empty path stays empty, since a lone backslash would turn the current directory into the
// root. A path already kMaxPath long is cut back to that length and so gains no backslash.
std::string AddBackslash(std::string_view path) {
  std::string p = Cut(path, kMaxPath);
  if (!p.empty() && p.back() != '\\') p = Cut(p + "\\", kMaxPath);
  return p;
}

std::string FileDirOf(std::string_view path) {
  return Split(path).dir;
}

std::string FileNameOf(std::string_view path) {
  return Split(path).name;
}

std::string FileExtOf(std::string_view path) {
  return Split(path).ext;
}

std::string FileNameExtOf(std::string_view path) {
  const PathParts parts = Split(path);
  return parts.name + parts.ext;
}

// Tests only for a colon in second place, so "C:\DOS" qualifies as well as "C:".
bool IsDriveEntry(std::string_view s) {
  return s.size() >= 2 && s[1] == ':';
}

bool IsDirectory(std::string_view name) {
  uint8_t attr = 0;
  if (TheDos().GetAttributes(Cut(name, kMaxPath), attr) != platform::DosError::kNone) return false;
  return IsDirAttr(attr);
}

// Judges by exclusion and does not ask whether the file exists: a missing name passes, because
// IsDirectory is false when its attributes cannot be read.
bool IsPlainFile(std::string_view name) {
  return !IsDirectory(name) && name != ".." && !IsDriveEntry(name);
}

int FloppyCount() {
  // Bits 6 and 7 of the equipment word hold the number of floppy drives less one, so the result is
  // 1 to 4; bits 01 mean two drives.
  return ((Interrupt(0x11).ax >> 6) & 3) + 1;
}

std::string DosVersionText() {
  // DOS function 30h returns the major version in AL and the minor in AH: AX = 0x1606 becomes
  // "6.22".
  const platform::Regs regs = Interrupt(0x21, 0x3000);
  return IntToStr(platform::Lo(regs.ax)) + "." + IntToStr(platform::Hi(regs.ax));
}

uint32_t MemoryTop() {
  // Interrupt 12h reports conventional memory in kilobytes: 640 becomes 655360.
  return uint32_t{Interrupt(0x12).ax} * 1024;
}

uint32_t ProgramBase() {
  // Function 62h returns the segment of the program's PSP in BX; times 16 it is a linear address,
  // comparable with MemoryTop.
  return uint32_t{Interrupt(0x21, 0x6200).bx} * 16;
}

uint32_t MemoryAbove() {
  const uint32_t top = MemoryTop();
  const uint32_t base = ProgramBase();
  // Both values are unsigned, so without the comparison a base above the top would wrap to a huge
  // size.
  return top > base ? top - base : 0;
}

int CpuClass() {
  // The flag probes: PUSH SP stores the decremented value only on the 8086; the 80286 in
  // real mode cannot set flag bit 14 (nested task); only the 80486 can toggle bit 18 of
  // EFLAGS (alignment check). The flags are put back afterwards.
  platform::Cpu& cpu = platform::Pc().Get<platform::Cpu>();
  constexpr uint16_t kSp = 0xFFFE;
  if (cpu.PushSp(kSp) != kSp) return 0;
  constexpr uint16_t kNestedTask = 1u << 14;
  if (!(cpu.PopfPushf(kNestedTask) & kNestedTask)) return 2;
  constexpr uint32_t kAlignmentCheck = 1u << 18;
  // 32-bit flag operations exist only from the 80386 on, so the two earlier tests must already
  // have returned for older processors.
  const uint32_t flags = cpu.PopfdPushfd(0x0002);
  const uint32_t toggled = cpu.PopfdPushfd(flags ^ kAlignmentCheck);
  cpu.PopfdPushfd(flags);
  // The exclusive or leaves bit 18 set only if the processor let it change.
  return ((toggled ^ flags) & kAlignmentCheck) ? 4 : 3;
}

std::string SearchPath(std::string_view name) {
  const std::string wanted = Cut(name, kMaxPath);
  if (wanted.empty()) return {};
  if (FileExists(wanted)) return FullName(wanted);
  const std::string path = rtl::GetEnv("PATH");
  std::size_t start = 0;
  // The bound includes path.size(), and the last piece sets start to size + 1, which ends the
  // loop. For "C:\DOS;D:\" (10 characters) start goes 0, 7, 11.
  while (start <= path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    // An empty piece would only try the bare name again, which was already tested before the PATH
    // was read.
    if (!dir.empty()) {
      const std::string candidate = Cut(AddBackslash(dir) + wanted, kMaxPath);
      if (FileExists(candidate)) return FullName(candidate);
    }
    start = end + 1;
  }
  return {};
}

void CopyFile(std::string_view source, std::string_view target, int& result, int move) {
  result = 0;
  platform::Dos& dos = TheDos();
  uint8_t attr = 0;
  if (dos.GetAttributes(source, attr) == platform::DosError::kNone) {
    dos.SetAttributes(target, attr);  // fails, and is meant to, when the target is new
  }

  rtl::File in(source);
  // The source is only read: open it read-only, so that read-only sources and write-
  // protected distribution disks can be copied.
  const uint8_t saved_mode = rtl::FileMode();
  rtl::SetFileMode(static_cast<uint8_t>(platform::AccessMode::kRead));
  in.Reset();
  // Later opens use the same mode setting, so it goes back straight after the one Reset that needs
  // read-only access.
  rtl::SetFileMode(saved_mode);
  rtl::File out(target);
  out.Rewrite();

  std::vector<uint8_t> block(kCopyBlockBytes);
  for (;;) {
    const uint32_t got = in.BlockRead(block);
    if (got == 0) break;
    // Only the bytes just read are written, as the last piece is usually short: 12000 bytes go as
    // 5120, 5120 and 1760.
    const uint32_t put = out.BlockWrite(std::span<const uint8_t>(block.data(), got));
    if (put < got) break;
  }
  out.Close();
  in.Close();
  if (move == 1) rtl::Erase(source);
}

void CopyFiles(std::string_view source_pattern, std::string_view target, int& result, int move) {
  if (!FileExists(source_pattern)) {
    // 2 is the DOS error code for file not found.
    result = 2;
    return;
  }
  result = 0;
  // Search results carry a bare file name, so the directory of the pattern has to be put in front
  // again for each copy.
  const std::string source_dir = FileDirOf(source_pattern);
  // Only a target that ends in a separator (or is empty) counts as a directory: "D:\BAK\" receives
  // "D:\BAK\A.TXT", whereas "D:\BAK" is taken as the name of the new file.
  const bool into_directory = FileNameExtOf(target).empty();
  platform::Dos& dos = TheDos();
  platform::FindData found;
  platform::DosError error = dos.FindFirst(Cut(source_pattern, kMaxPath), kAttrFiles, found);
  while (error == platform::DosError::kNone) {
    const std::string to = Cut(
        into_directory ? std::string(target) + found.name : std::string(target), kMaxCopyTarget);
    CopyFile(source_dir + found.name, to, result, move);
    if (result != 0) break;
    // The search continues from the record that FindFirst filled, so found must not be reused for
    // another search inside the loop.
    error = dos.FindNext(found);
  }
}

}  // namespace common
