#pragma once
// Small DOS file-system services shared by the programs: positioning a text file on a line
// (how the engine reads the numbered lines of its message file), file existence, size,
// date and time as text, splitting paths, the current directory, free disk space, drive
// and directory tests for the file lists, a few machine queries for the system information
// screen, and the installer's PATH search and file copier.
//
// Paths are the suite's strings: at most 79 characters are kept. The name splitters take
// "\" and ":" as DOS separators and also "/", so that a host path given on a command line
// ("pictures/cat.gif") keeps its directory when a companion name is derived from it.
//
// Everything but the pure string functions works on the DOS of the current run.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
struct DosDateTime;
}
namespace rtl {
class TextFile;
}

namespace common {

constexpr std::size_t kMaxPath = 79;

// Start-up of the file services: empties the program's list of exit procedures, which
// later layers (the sound kit) register their closing in.
void StartPathUtils();

// --- text files ---------------------------------------------------------------------------
// Reopens f for reading from its start and skips lines 1 to n - 1 (each up to 255
// characters), so that the next line read is line n; n <= 1 only reopens. A failure to
// reopen or to read is the run time's I/O error (with checking on, the program stops).
// Past the end of the file the reads give empty lines.
void GoToLine(rtl::TextFile& f, int32_t n);

// --- files and directories ----------------------------------------------------------------
// A file (not a directory) matches name; a pattern with wildcards matches when any file
// does. Read-only, hidden and system files count.
bool FileExists(std::string_view name);
// Size of the first file matching name (normal and archive files only), 0 when none.
uint32_t FileSizeOf(std::string_view name);
// "hh:mm:ss" and "dd/mm/yyyy" of the file's stamp; empty when it is not found.
std::string FileTimeText(std::string_view name);
std::string FileDateText(std::string_view name);
// The same texts of a packed DOS date and time.
std::string StampTimeText(const platform::DosDateTime& stamp);
std::string StampDateText(const platform::DosDateTime& stamp);
// The current directory of the current drive: "C:\" and the path.
std::string CurrentDir();
// Changes the current directory (and drive, when path names one). A trailing backslash is
// removed first, so "C:\" selects drive C and its current directory. Errors are ignored.
void ChangeDir(std::string_view path);
// Upper-cased first character - 64: A = 1, B = 2 ... (0 for an empty path).
int DriveNumber(std::string_view path);
// Free bytes of the drive named by the first character; 0 for an invalid drive.
int64_t DiskFreeOf(std::string_view path);

std::string AddBackslash(std::string_view path);
// Directory part with its trailing separator ("" when there is none).
std::string FileDirOf(std::string_view path);
// Name part without extension.
std::string FileNameOf(std::string_view path);
// Extension with its dot, at most 4 characters.
std::string FileExtOf(std::string_view path);
// FileNameOf + FileExtOf.
std::string FileNameExtOf(std::string_view path);

constexpr bool IsDirAttr(uint8_t attr) {
  return (attr & 0x10) != 0;
}
// The second character is ":" (entries of the drive list look like "C:").
bool IsDriveEntry(std::string_view s);
// The attributes of name can be read and have the directory bit.
bool IsDirectory(std::string_view name);
// Neither a directory, nor "..", nor a drive entry.
bool IsPlainFile(std::string_view name);
// Diskette drives: bits 6-7 of the BIOS equipment word + 1.
int FloppyCount();

// --- machine queries ----------------------------------------------------------------------
// "major.minor" in decimal, such as "6.22".
std::string DosVersionText();
// Conventional memory in bytes (BIOS kilobytes x 1024).
uint32_t MemoryTop();
// Linear address of the program segment prefix.
uint32_t ProgramBase();
uint32_t MemoryAbove();
// 0 for an 8086/8088, 2 for an 80286, 3 for an 80386, 4 for an 80486 or later.
int CpuClass();

// --- installer ----------------------------------------------------------------------------
// The full name of name when found in the current directory or in a directory of PATH,
// else "".
std::string SearchPath(std::string_view name);
// Copies source to target in blocks of 5120 bytes; move = 1 deletes the source afterwards.
// The source's attributes are applied to the target name before the target is created, so
// they take effect only when the target existed. I/O errors follow the run time's checking;
// result is 0.
void CopyFile(std::string_view source, std::string_view target, int& result, int move);
// Copies every file matching source_pattern; a target ending in a backslash receives the
// files under their own names. result 2 when nothing matches; the loop stops at a result
// other than 0.
void CopyFiles(std::string_view source_pattern, std::string_view target, int& result, int move);

}  // namespace common
