#pragma once
// What the parts of the DOS layer (dos.cpp, dos_files.cpp, dos_find.cpp) share: the
// records behind drives, handles and resolved names, and the host helpers.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace platform {

struct Dos::Drive {
  std::filesystem::path root;  // absolute, normalised
  DriveOptions options;
  std::vector<std::string> cwd;  // the current directory below the root, host spelling
  std::optional<uint64_t> free_limit;
};

struct Dos::OpenFile {
  int fd = -1;
  CharDevice* device = nullptr;
  AccessMode mode = AccessMode::kRead;
  char drive = 0;  // the drive the file lies on (its free-space limit), 0 for none
};

// A name resolved to the host.
struct Dos::Resolved {
  std::filesystem::path host;
  char drive = 0;                       // the drive it lies on, 0 when none reaches it
  std::vector<std::string> components;  // below the drive's root (when drive != 0)
  bool exists = false;
  struct stat info {};  // valid when exists
  CharDevice* device = nullptr;
  bool is_root = false;  // the root of a drive (or of the host)

  bool is_dir() const { return exists && S_ISDIR(info.st_mode); }
  bool read_only() const { return exists && !S_ISDIR(info.st_mode) && !(info.st_mode & S_IWUSR); }
};

namespace dos_host {

// The DOS error of a failed host call (errno).
DosError ErrorOf(int error_number, DosError not_found = DosError::kFileNotFound);
// The entry of dir called name: as spelled when it exists, else the lowest of the
// case-insensitive matches, else the long name whose short alias it is; nothing when
// there is none.
std::optional<std::string> Lookup(const std::filesystem::path& dir, const std::string& name);
// The DOS stamp of a host modification time (local time).
DosDateTime StampOf(const struct stat& info);
// The attribute byte DOS would show for a host entry.
uint8_t AttributesOf(const std::string& name, const struct stat& info);

}  // namespace dos_host
}  // namespace platform
