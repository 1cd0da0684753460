// The DOS layer's file handles and the operations on names of files: create, open, read,
// write, seek, truncate, stamps, delete, rename and attributes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_names.h"

namespace platform {

namespace fs = std::filesystem;
using namespace dos_names;

namespace dos_host {

// Turns a host errno into a DOS error. ENOENT can mean a missing file or a missing directory, so
// the caller says which one it stands for; creating and renaming pass kPathNotFound, since there a
// missing directory is the likely cause. Codes not listed become kAccessDenied.
DosError ErrorOf(int error_number, DosError not_found) {
  switch (error_number) {
    case ENOENT:
      return not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::kPathNotFound;
    case EROFS:
      return DosError::kWriteProtected;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    case EBADF:
      return DosError::kInvalidHandle;
    case EXDEV:
      return DosError::kNotSameDevice;
    case EIO:
      return DosError::kGeneralFailure;
    default:  // EACCES, EPERM, EISDIR, EEXIST, ENOTEMPTY, EBUSY, ENOSPC ...
      return DosError::kAccessDenied;
  }
}

// Finds the host's spelling of one name in a directory: first exactly as given, then without
// regard to letter case, and last as the short alias of a long name. The exact test uses lstat, so
// a symbolic link counts as present even when its target is missing. An unreadable directory gives
// no match.
std::optional<std::string> Lookup(const fs::path& dir, const std::string& name) {
  struct stat info {};
  if (::lstat((dir / name).c_str(), &info) == 0) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  // Only a name with a tilde can be the short alias of a long one; only then are all the
  // names needed, to make the aliases.
  const bool may_be_alias = name.find('~') != std::string::npos;
  std::optional<std::string> best;
  std::vector<std::string> all;
  while (dirent* entry = ::readdir(d)) {
    std::string_view candidate = entry->d_name;
    // Several host names may differ only in case. Taking the smallest in byte order makes the
    // answer independent of the order readdir delivers: for readme, README wins over Readme.
    if (EqualsNoCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
    if (may_be_alias && candidate != "." && candidate != "..") all.emplace_back(candidate);
  }
  ::closedir(d);
  // A real name comes before an alias, so a file actually called LONGNA~1 is found ahead of a long
  // name whose alias is the same.
  if (best || !may_be_alias) return best;
  // The short name a search gave for a long one.
  for (const auto& [long_name, alias] : ShortAliases(all)) {
    if (EqualsNoCase(alias, name)) return long_name;
  }
  return std::nullopt;
}

// The stamp is in local time. tm counts years from 1900 and months from 0, hence the two
// additions; a time that can't be converted is packed from an empty date.
DosDateTime StampOf(const struct stat& info) {
  std::tm tm{};
  time_t t = info.st_mtime;
  if (!::localtime_r(&t, &tm)) return PackDateTime({});
  return PackDateTime(
      {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

// Attributes are derived from the host's mode and name. Read-only looks at the owner's write bit
// alone and is not reported for directories. A leading dot means hidden, except for the entries
// "." and "..".
uint8_t AttributesOf(const std::string& name, const struct stat& info) {
  uint8_t attr = S_ISDIR(info.st_mode) ? kAttrDirectory : kAttrArchive;
  if (!S_ISDIR(info.st_mode) && !(info.st_mode & S_IWUSR)) attr |= kAttrReadOnly;
  if (name.size() > 1 && name[0] == '.' && name != "..") attr |= kAttrHidden;
  return attr;
}

}  // namespace dos_host

namespace {

// EXE, COM and OVL files hold programs.
bool IsProgramFileName(std::string_view name) {
  // Only the part after the last dot counts, so SETUP.EXE.BAK is not a program name.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == "EXE" || ext == "COM" || ext == "OVL";
}

// The last component of a name as the program spells it.
std::string SpelledLast(std::string_view name) {
  // A host path keeps its last piece exactly; a DOS name has it passed through CleanComponent
  // first. The callers use the result to check and to create new names.
  std::vector<std::string> pieces = SplitPath(name, IsHostPath(name));
  if (pieces.empty()) return {};
  return IsHostPath(name) ? pieces.back() : CleanComponent(pieces.back());
}

// Opens a host file without waiting (a FIFO would wait for its other end) and keeps it only
// when it is a regular file; the descriptor blocks again afterwards. A name that became a
// special file since it was looked up is refused here as well.
DosError OpenRegular(const fs::path& host, int flags, int& fd) {
  // The mode 0666 matters only when the call creates the file, and the process's umask still takes
  // bits away from it.
  fd = ::open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return dos_host::ErrorOf(errno, DosError::kPathNotFound);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fd = -1;
    // CreateFile looks at errno after a refusal to recognize EEXIST. Clearing it here keeps a
    // value left by an earlier call from being taken for that.
    errno = 0;
    return DosError::kAccessDenied;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return DosError::kNone;
}

// The file a symbolic link finally points at (the path itself when it is no link); a loop
// of links stops after 40 steps, as the host's own lookup does.
fs::path LinkTarget(fs::path path) {
  for (int step = 0; step < 40; ++step) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::error_code ec;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) break;
    // A relative link is relative to the directory that holds the link, not to the current
    // directory.
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  // When the last link points at nothing, this is the path of the missing target, so a rename to
  // it creates the file there and leaves the link in place.
  return path;
}

int OpenFlags(AccessMode mode) {
  switch (mode) {
    case AccessMode::kRead:
      return O_RDONLY;
    case AccessMode::kWrite:
      return O_WRONLY;
    default:
      return O_RDWR;
  }
}

}  // namespace

// The pointer is borrowed from the handle table, so it must not be used once the slot is reset. On
// an error file is left untouched.
DosError Dos::HandleAt(uint16_t handle, OpenFile*& file) {
  if (handle >= handles_.size() || !handles_[handle]) return DosError::kInvalidHandle;
  file = handles_[handle].get();
  return DosError::kNone;
}

// Takes the lowest free slot from kFirstFileHandle up; the slots below are never given out here.
// It owns the file from the call on: when no slot is free it closes the descriptor itself, so
// callers must not close it again.
DosError Dos::NewHandle(std::shared_ptr<OpenFile> file, uint16_t& handle) {
  for (size_t h = kFirstFileHandle; h < handles_.size(); ++h) {
    if (!handles_[h]) {
      handles_[h] = std::move(file);
      handle = static_cast<uint16_t>(h);
      return DosError::kNone;
    }
  }
  if (file->fd >= 0) ::close(file->fd);
  return DosError::kTooManyOpenFiles;
}

// Keeps the simulated free space of a drive in step with the files. Growth is positive and lowers
// the limit, released bytes are negative and raise it; the result stops at 0. Files without a
// drive and drives without a limit are ignored.
void Dos::Account(char drive, int64_t grown_bytes) {
  Drive* d = drive ? DriveAt(drive) : nullptr;
  if (!d || !d->free_limit || grown_bytes == 0) return;
  int64_t left = static_cast<int64_t>(*d->free_limit) - grown_bytes;
  d->free_limit = static_cast<uint64_t>(std::max<int64_t>(left, 0));
}

bool Dos::IsDevice(uint16_t handle) const {
  return handle < handles_.size() && handles_[handle] && handles_[handle]->device;
}

// Lets an installed hook make a file call fail. Callers ask before touching the host file and
// return the hook's error at once; Close is the exception, as it releases the handle first.
DosError Dos::Hooked(FileCall call) const {
  return file_call_hook_ ? file_call_hook_(call) : DosError::kNone;
}

DosError Dos::Create(std::string_view name, uint8_t attr, uint16_t& handle) {
  return CreateFile(name, attr, false, handle);
}

DosError Dos::CreateNew(std::string_view name, uint8_t attr, uint16_t& handle) {
  return CreateFile(name, attr, true, handle);
}

// Shared by Create, which empties an existing file, and CreateNew, which refuses one. The checks
// come before the open because opening already creates or truncates the file, which a later error
// could not undo.
DosError Dos::CreateFile(std::string_view name, uint8_t attr, bool exclusive, uint16_t& handle) {
  Resolved r;
  DosError error = Resolve(name, r);
  if (error != DosError::kNone) return error;
  auto file = std::make_shared<OpenFile>();
  file->mode = AccessMode::kReadWrite;
  file->drive = r.drive;
  if (r.device) {
    if (exclusive) return DosError::kFileExists;
    file->device = r.device;
    return NewHandle(std::move(file), handle);
  }
  if ((error = Hooked(FileCall::kCreate)) != DosError::kNone) return error;
  // This comes before the access checks, so CreateNew on an existing directory or read-only file
  // reports kFileExists and not kAccessDenied.
  if (exclusive && r.exists) return DosError::kFileExists;
  if (r.is_dir() || r.is_root || r.read_only() || (r.exists && !S_ISREG(r.info.st_mode))) {
    return DosError::kAccessDenied;
  }
  if (!r.exists && !ValidNewName(SpelledLast(name))) return DosError::kPathNotFound;
  if ((error = CheckWritable(r)) != DosError::kNone) return error;
  // A full table has to be noticed here: NewHandle would notice it too, but only after the file
  // had been created or emptied.
  if (std::none_of(handles_.begin() + kFirstFileHandle, handles_.end(),
                   [](const auto& h) { return !h; })) {
    return DosError::kTooManyOpenFiles;
  }
  // O_EXCL leaves the decision to the host, so a file that appeared since Resolve is still refused
  // instead of being emptied.
  const int flags = O_RDWR | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
  if ((error = OpenRegular(r.host, flags, file->fd)) != DosError::kNone) {
    return error == DosError::kAccessDenied && errno == EEXIST ? DosError::kFileExists : error;
  }
  // The old contents are gone after O_TRUNC, so their size goes back to the drive's free space.
  if (r.exists) Account(r.drive, -static_cast<int64_t>(r.info.st_size));
  struct stat info {};
  if (::fstat(file->fd, &info) == 0) {
    mode_t mode = info.st_mode & 07777;
    // The suite's programs are host programs: a program file a DOS program writes (an
    // installer copying them) can be started from the host's shell as it can from DOS.
    if (IsProgramFileName(SpelledLast(name))) mode |= (mode & 0444) >> 2;
    // The host checks permissions when a file is opened, so the handle returned here can still
    // write to a file just made read-only.
    if (attr & kAttrReadOnly) mode &= ~0222;
    if (mode != (info.st_mode & 07777)) ::fchmod(file->fd, mode);
  }
  return NewHandle(std::move(file), handle);
}

DosError Dos::Open(std::string_view name, AccessMode mode, uint16_t& handle) {
  // The mode can be a plain number from the program, so it is checked before use; OpenFlags would
  // treat a value above 2 as read and write.
  if (static_cast<uint8_t>(mode) > 2) return DosError::kInvalidAccessCode;
  Resolved r;
  DosError error = Resolve(name, r);
  if (error != DosError::kNone) return error;
  auto file = std::make_shared<OpenFile>();
  file->mode = mode;
  file->drive = r.drive;
  if (r.device) {
    file->device = r.device;
    return NewHandle(std::move(file), handle);
  }
  if ((error = Hooked(FileCall::kOpen)) != DosError::kNone) return error;
  if (!r.exists) return DosError::kFileNotFound;
  if (!S_ISREG(r.info.st_mode)) return DosError::kAccessDenied;
  // Opening for reading skips both write checks, so a read-only file can still be opened that way.
  if (mode != AccessMode::kRead) {
    if ((error = CheckWritable(r)) != DosError::kNone) return error;
    if (r.read_only()) return DosError::kAccessDenied;
  }
  if ((error = OpenRegular(r.host, OpenFlags(mode), file->fd)) != DosError::kNone) return error;
  return NewHandle(std::move(file), handle);
}

DosError Dos::Close(uint16_t handle) {
  OpenFile* file = nullptr;
  if (DosError e = HandleAt(handle, file); e != DosError::kNone) return e;
  // A failed close still releases the handle, as the host's does.
  const DosError hooked = file->device ? DosError::kNone : Hooked(FileCall::kClose);
  // A handle a child inherited closes for the child only.
  if (file->fd >= 0 && handles_[handle].use_count() == 1) ::close(file->fd);
  handles_[handle].reset();
  return hooked;
}

DosError Dos::Read(uint16_t handle, std::span<uint8_t> out, uint32_t& count) {
  count = 0;
  OpenFile* file = nullptr;
  if (DosError e = HandleAt(handle, file); e != DosError::kNone) return e;
  if (file->mode == AccessMode::kWrite) return DosError::kAccessDenied;
  if (file->device) {
    count = file->device->Read(out);
    return DosError::kNone;
  }
  machine_.CheckBreak();
  if (DosError e = Hooked(FileCall::kRead); e != DosError::kNone) return e;
  // The count is returned in 32 bits, so a larger buffer is filled only up to UINT32_MAX bytes.
  size_t want = std::min<size_t>(out.size(), UINT32_MAX);
  size_t done = 0;
  while (done < want) {
    ssize_t n = ::read(file->fd, out.data() + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done ? DosError::kNone : DosError::kReadFault;
    // End of file is no error: the count is simply smaller than asked for, and 0 when the position
    // was already at the end.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  count = static_cast<uint32_t>(done);
  return DosError::kNone;
}

DosError Dos::Write(uint16_t handle, std::span<const uint8_t> data, uint32_t& count) {
  count = 0;
  OpenFile* file = nullptr;
  if (DosError e = HandleAt(handle, file); e != DosError::kNone) return e;
  if (file->mode == AccessMode::kRead) return DosError::kAccessDenied;
  if (file->device) {
    count = file->device->Write(data);
    return DosError::kNone;
  }
  if (DosError e = Hooked(FileCall::kWrite); e != DosError::kNone) return e;
  // In DOS a write of zero bytes sets the file's end at the current position, which is what
  // Truncate does.
  if (data.empty()) return Truncate(handle);

  off_t pos = ::lseek(file->fd, 0, SEEK_CUR);
  struct stat info {};
  if (pos < 0 || ::fstat(file->fd, &info) != 0) return DosError::kWriteFault;
  uint64_t size = static_cast<uint64_t>(info.st_size);
  // No write goes past offset 0xFFFFFFFF, the highest position that fits in 32 bits.
  uint64_t want = std::min<uint64_t>(data.size(), UINT32_MAX - static_cast<uint64_t>(pos));
  // A drive with a free-space limit takes only as much growth as it has room for.
  if (Drive* d = file->drive ? DriveAt(file->drive) : nullptr; d && d->free_limit) {
    // The write may end no further than the current size plus the free room. With size 1000, 200
    // bytes free and position 1100, a write of 300 would end at 1400; the bound is 1200, so 100
    // bytes are written.
    uint64_t room_end = size + *d->free_limit;
    uint64_t end = static_cast<uint64_t>(pos) + want;
    if (end > room_end) want = room_end > static_cast<uint64_t>(pos) ? room_end - pos : 0;
  }
  uint64_t done = 0;
  while (done < want) {
    ssize_t n = ::write(file->fd, data.data() + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk is reported as DOS does it, with success and a count smaller than asked for, so
    // the program has to compare the two.
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;  // disk full
    if (n < 0) return done ? DosError::kNone : DosError::kWriteFault;
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  count = static_cast<uint32_t>(done);
  // Only growth is charged; bytes that overwrite old ones cost nothing. With size 1000, position
  // 900 and 300 bytes written the new size is 1200, so the drive loses 200.
  uint64_t new_size = std::max(size, static_cast<uint64_t>(pos) + done);
  Account(file->drive, static_cast<int64_t>(new_size - size));
  return DosError::kNone;
}

// Works out the absolute target from the origin and then sets it. A target past the end of the
// file is accepted and does not change the size by itself. On an error position is left as it was;
// a device reports position 0.
DosError Dos::Seek(uint16_t handle, int64_t offset, SeekOrigin origin, uint32_t& position) {
  OpenFile* file = nullptr;
  if (DosError e = HandleAt(handle, file); e != DosError::kNone) return e;
  if (file->device) {
    position = 0;
    return DosError::kNone;
  }
  int64_t base = 0;
  if (origin == SeekOrigin::kCurrent) {
    base = ::lseek(file->fd, 0, SEEK_CUR);
  } else if (origin == SeekOrigin::kEnd) {
    struct stat info {};
    if (::fstat(file->fd, &info) != 0) return DosError::kInvalidHandle;
    base = info.st_size;
  }
  int64_t target = base + offset;
  // Positions are 32 bits wide, so 0 to 0xFFFFFFFF is the whole range; the sum is made in 64 bits
  // so that a result outside it is seen and not wrapped.
  if (target < 0 || target > INT64_C(0xFFFFFFFF)) return DosError::kInvalidFunction;
  if (::lseek(file->fd, static_cast<off_t>(target), SEEK_SET) < 0)
    return DosError::kInvalidFunction;
  position = static_cast<uint32_t>(target);
  return DosError::kNone;
}

DosError Dos::FileSize(uint16_t handle, uint32_t& size) {
  OpenFile* file = nullptr;
  if (DosError e = HandleAt(handle, file); e != DosError::kNone) return e;
  size = 0;
  if (file->device) return DosError::kNone;
  struct stat info {};
  if (::fstat(file->fd, &info) != 0) return DosError::kInvalidHandle;
  // A host file can be larger than 32 bits can tell; its size is then given as 0xFFFFFFFF.
  size = static_cast<uint32_t>(std::min<int64_t>(info.st_size, UINT32_MAX));
  return DosError::kNone;
}

// Makes the current position the end of the file, cutting off what follows or, when the position
// lies beyond the end, extending the file. Write comes here for an empty buffer.
DosError Dos::Truncate(uint16_t handle) {
  OpenFile* file = nullptr;
  if (DosError e = HandleAt(handle, file); e != DosError::kNone) return e;
  if (file->mode == AccessMode::kRead) return DosError::kAccessDenied;
  if (file->device) return DosError::kNone;
  off_t pos = ::lseek(file->fd, 0, SEEK_CUR);
  struct stat info {};
  if (pos < 0 || ::fstat(file->fd, &info) != 0) return DosError::kWriteFault;
  if (::ftruncate(file->fd, pos) != 0) return dos_host::ErrorOf(errno);
  // The difference is negative when the file shrinks and gives room back: cut from 1000 to 400 it
  // is -600, and the limit rises by 600.
  Account(file->drive, static_cast<int64_t>(pos) - info.st_size);
  return DosError::kNone;
}

DosError Dos::Commit(uint16_t handle) {
  OpenFile* file = nullptr;
  if (DosError e = HandleAt(handle, file); e != DosError::kNone) return e;
  if (file->device) return DosError::kNone;
  if (DosError e = Hooked(FileCall::kCommit); e != DosError::kNone) return e;
  // fsync answers EINVAL for a file that doesn't support syncing; there is nothing to flush then,
  // so it counts as success.
  if (::fsync(file->fd) == 0 || errno == EINVAL) return DosError::kNone;
  return DosError::kWriteFault;
}

DosError Dos::GetFileTime(uint16_t handle, DosDateTime& stamp) {
  OpenFile* file = nullptr;
  if (DosError e = HandleAt(handle, file); e != DosError::kNone) return e;
  struct stat info {};
  if (file->device) {
    // A device has no stored time, so it reports the present one.
    info.st_mtime = ::time(nullptr);
  } else if (::fstat(file->fd, &info) != 0) {
    return DosError::kInvalidHandle;
  }
  stamp = dos_host::StampOf(info);
  return DosError::kNone;
}

DosError Dos::SetFileTime(uint16_t handle, DosDateTime stamp) {
  OpenFile* file = nullptr;
  if (DosError e = HandleAt(handle, file); e != DosError::kNone) return e;
  if (file->device) return DosError::kNone;
  DateTime t = UnpackDateTime(stamp);
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // With -1 mktime works out for itself whether daylight saving time applied on that date; a fixed
  // value could shift the stamp by an hour.
  tm.tm_isdst = -1;
  // The first entry is the access time, which UTIME_OMIT leaves alone; only the modification time
  // is set.
  struct timespec times[2] = {{0, UTIME_OMIT}, {::mktime(&tm), 0}};
  if (::futimens(file->fd, times) != 0) return dos_host::ErrorOf(errno);
  return DosError::kNone;
}

DosError Dos::Delete(std::string_view name) {
  Resolved r;
  DosError error = Resolve(name, r);
  if (error != DosError::kNone) return error;
  if (r.device || r.is_dir() || r.is_root) return DosError::kAccessDenied;
  if ((error = Hooked(FileCall::kDelete)) != DosError::kNone) return error;
  if (!r.exists) return DosError::kFileNotFound;
  if ((error = CheckWritable(r)) != DosError::kNone) return error;
  // The host lets a file be unlinked when its directory is writable, whatever the file's own mode,
  // so the DOS rule for read-only files has to be enforced here.
  if (r.read_only()) return DosError::kAccessDenied;
  if (::unlink(r.host.c_str()) != 0) return dos_host::ErrorOf(errno);
  Account(r.drive, -static_cast<int64_t>(r.info.st_size));
  return DosError::kNone;
}

// Moves a file or directory within one drive and never replaces another file. Both names are
// resolved first, because the checks compare the two results.
DosError Dos::Rename(std::string_view from, std::string_view to) {
  Resolved a, b;
  DosError error = Resolve(from, a);
  if (error != DosError::kNone) return error;
  if (a.device || a.is_root) return DosError::kAccessDenied;
  if (!a.exists) return DosError::kFileNotFound;
  if ((error = Resolve(to, b)) != DosError::kNone) return error;
  if (b.device || b.is_root) return DosError::kAccessDenied;
  if ((error = Hooked(FileCall::kRename)) != DosError::kNone) return error;
  // The lookup ignores letter case, so renaming readme to README may find the old file itself
  // under the new name. Equal device and inode numbers show that, and the rename goes ahead.
  bool same_file = b.exists && a.info.st_dev == b.info.st_dev && a.info.st_ino == b.info.st_ino;
  if (b.exists && !same_file) return DosError::kAccessDenied;
  if (a.drive && b.drive && a.drive != b.drive) return DosError::kNotSameDevice;
  if ((error = CheckWritable(a)) != DosError::kNone) return error;
  if ((error = CheckWritable(b)) != DosError::kNone) return error;
  std::string last = SpelledLast(to);
  if (!ValidNewName(last)) return DosError::kPathNotFound;
  // The new name as spelled: a change of letter case alone renames too.
  fs::path target = b.host.parent_path() / last;
  if (::rename(a.host.c_str(), target.c_str()) != 0)
    return dos_host::ErrorOf(errno, DosError::kPathNotFound);
  return DosError::kNone;
}

// Like Rename, but for files alone and with an existing target allowed: the host's rename puts the
// new file in the old one's place in a single step, so the target name is never missing in
// between.
DosError Dos::Replace(std::string_view from, std::string_view to) {
  Resolved a, b;
  DosError error = Resolve(from, a);
  if (error != DosError::kNone) return error;
  if (a.device || a.is_root || a.is_dir()) return DosError::kAccessDenied;
  if (!a.exists) return DosError::kFileNotFound;
  if ((error = Resolve(to, b)) != DosError::kNone) return error;
  if (b.device || b.is_root || b.is_dir() || b.read_only()) return DosError::kAccessDenied;
  if (a.drive && b.drive && a.drive != b.drive) return DosError::kNotSameDevice;
  if ((error = Hooked(FileCall::kReplace)) != DosError::kNone) return error;
  if ((error = CheckWritable(a)) != DosError::kNone) return error;
  if ((error = CheckWritable(b)) != DosError::kNone) return error;
  // An existing file keeps the host's spelling of its name; a new one takes the program's.
  struct stat link {};
  // lstat sees the link itself, so a link whose target is missing still counts as listed and keeps
  // its spelling.
  const bool listed = ::lstat(b.host.c_str(), &link) == 0;
  if (!listed && !ValidNewName(SpelledLast(to))) return DosError::kPathNotFound;
  // Renaming onto a link would replace the link and leave the file behind it unchanged, so the
  // rename goes to the path at the end of the links.
  const fs::path target = listed ? LinkTarget(b.host) : b.host.parent_path() / SpelledLast(to);
  if (::rename(a.host.c_str(), target.c_str()) != 0) {
    return dos_host::ErrorOf(errno, DosError::kPathNotFound);
  }
  if (b.exists) Account(b.drive, -static_cast<int64_t>(b.info.st_size));
  return DosError::kNone;
}

DosError Dos::GetAttributes(std::string_view name, uint8_t& attr) {
  Resolved r;
  DosError error = Resolve(name, r);
  if (error != DosError::kNone) return error;
  attr = 0;
  if (r.device) return DosError::kNone;
  if (!r.exists) return DosError::kFileNotFound;
  // The name comes from the resolved host path, so the hidden attribute depends on the host's
  // spelling and not on the program's.
  attr = dos_host::AttributesOf(r.host.filename().string(), r.info);
  return DosError::kNone;
}

// Only the read-only attribute has an effect, through the host's write bits; hidden, system and
// archive are accepted without being stored. A directory reports success and stays unchanged.
DosError Dos::SetAttributes(std::string_view name, uint8_t attr) {
  Resolved r;
  DosError error = Resolve(name, r);
  if (error != DosError::kNone) return error;
  if (r.device || (attr & (kAttrVolume | kAttrDirectory))) return DosError::kAccessDenied;
  if (!r.exists) return DosError::kFileNotFound;
  if ((error = CheckWritable(r)) != DosError::kNone) return error;
  if (r.is_dir()) return DosError::kNone;
  // Setting read-only clears the write bits of all classes, while clearing it gives write back to
  // the owner alone: 0664 becomes 0444 and then 0644.
  mode_t mode = (attr & kAttrReadOnly) ? (r.info.st_mode & ~0222) : (r.info.st_mode | S_IWUSR);
  if (::chmod(r.host.c_str(), mode & 07777) != 0) return dos_host::ErrorOf(errno);
  return DosError::kNone;
}

}  // namespace platform
