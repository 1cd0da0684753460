#pragma once
// The DOS of the virtual PC: drives that stand for host directories, file handles,
// directory search, the environment, the country information, the program's own path and
// segment prefix, and the conventional-memory heap (dos_heap.h).
//
// The C++ calls below mirror the int 21h functions; the functions that programs reach
// through the interrupt itself (vectors 25h/35h, version 30h, free space 36h, country
// 38h, exec 4B00h, terminate 4Ch, child's exit code 4Dh, prefix 62h, device control
// 440Ch) are installed as the int 21h handler by the constructor.
//
// Names. A name is one of:
//   - a DOS path: optional drive letter and colon, components separated by backslashes,
//     any letter case ("C:\SONAXIS\SNXMESG.OVL", "snx300.ovl", "..\PICS", "D:FILE.TXT").
//     Relative names start at the drive's current directory; ".." stops at the root.
//   - a host path: any name containing a forward slash, or "~" alone ("pictures/cat.gif",
//     "/home/me/song.amf", "./x", "~/m.amf"). Taken as the host would, relative ones from
//     the host directory of the current DOS directory, "~" as $HOME; backslashes separate
//     components too, so that "/tmp\FILE.TMP" (a directory with a DOS backslash added)
//     still works.
// Every component is looked up as the host spells it first and otherwise without regard
// to ASCII letter case; among several case-insensitive matches the lowest in byte order
// wins. A file that is created takes the name as the program spells it.
// Host names that DOS could not hold (longer than 8.3, blanks, a leading dot, non-ASCII)
// are listed by directory search under a short alias ("My Song.module" ->
// "MYSONG~1.MOD", dos_names.h), so that they fit the programs' 12-character name cells;
// the alias opens the file as the long name does.
// A last component that names a registered character device (NUL, and whatever drivers
// register: "SBDSP$") opens that device in any directory and with any extension, as DOS
// does.
//
// Drives. MapDrive puts a host directory behind a letter; SetDefaultDrives makes the
// directory of the shell reachable as C:\ and the program's directory as P:\, so that
// every fixed-length path string of the programs holds them whatever the depth of the
// host directories (see SetDefaultDrives for the details and for TMP).
//
// Files. Handles 0-4 are the standard devices and cannot be read or written here; files
// get 5 to 19 (20 handles, as FILES=20), beyond that error 4. Only regular host files open
// as files: a FIFO, socket, host device or directory gives error 5 at once (the check
// never waits for the other end of a FIFO); the registered DOS devices open as before.
// Reading lets the machine look for a quit request from the host now and then (as DOS
// looks for Ctrl-Break during its calls), so that a program busy reading a long file can
// still be ended from the keyboard. A write to a full disk is
// no error: it writes fewer bytes than asked. A read at the end writes fewer (0) bytes.
// Attributes map to the host: read-only = no write permission bit; hidden = a name that
// begins with a dot; directory; archive is reported for every plain file. Opening a
// read-only file for writing, deleting or replacing it gives error 5 whoever runs the
// host process (also root).
//
// Directory search returns, in a directory other than a root, "." and ".." first, then
// the entries in case-insensitive name order. Patterns match as DOS 8.3 patterns do
// ('*' ends a name or extension part, '?' one character or none at the end, "*" alone
// only names without extension). Volume labels do not exist: a search for labels only
// (attribute 08h) ends with error 18 on a mapped drive and error 3 on an unmapped one,
// which is how callers tell drives apart.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_heap.h"
#include "platform/machine/machine.h"

namespace platform {

// DOS error numbers (AX after a call that set CF).
enum class DosError : uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kInvalidEnvironment = 10,
  kInvalidFormat = 11,
  kInvalidAccessCode = 12,
  kInvalidDrive = 15,
  kCurrentDirectory = 16,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kWriteProtected = 19,
  kWriteFault = 29,
  kReadFault = 30,
  kGeneralFailure = 31,
  kFileExists = 80,
};
constexpr int ErrorNumber(DosError error) {
  return static_cast<int>(error);
}

// File attribute bits.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrAnyFile = 0x3F;

// Access modes of open (AL bits 0-2; the sharing bits are accepted and ignored).
enum class AccessMode : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum class SeekOrigin : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// A file's date and time as DOS packs them:
//   date: bits 15-9 year - 1980, 8-5 month, 4-0 day
//   time: bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
struct DosDateTime {
  uint16_t date = 0;
  uint16_t time = 0;
};
struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};
// Years outside 1980-2107 are clamped to the nearest packable moment.
DosDateTime PackDateTime(const DateTime& t);
DateTime UnpackDateTime(DosDateTime packed);

namespace detail {
struct FindList;
}

// One directory search in progress (the DOS disk transfer area of find first / next).
struct FindData {
  std::string name;  // as the host spells it, or its short alias
  uint8_t attr = 0;
  DosDateTime stamp;
  uint32_t size = 0;  // bytes, capped at FFFFFFFFh

  std::shared_ptr<const detail::FindList> list;  // the search's entries, taken at find first
  size_t next = 0;
};

// Disk geometry as int 21h 36h reports it; the product is kept below 2 GB.
struct DiskSpace {
  uint16_t sectors_per_cluster = 0;
  uint16_t free_clusters = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t total_clusters = 0;
  int64_t FreeBytes() const {
    return int64_t{sectors_per_cluster} * bytes_per_sector * free_clusters;
  }
  int64_t TotalBytes() const {
    return int64_t{sectors_per_cluster} * bytes_per_sector * total_clusters;
  }
};

// The country information the programs use (int 21h 38h): date order, separators, clock.
enum class DateOrder : uint8_t { kMonthDayYear = 0, kDayMonthYear = 1, kYearMonthDay = 2 };
struct CountryInfo {
  DateOrder date_order = DateOrder::kMonthDayYear;
  char date_separator = '/';
  char time_separator = ':';
  bool clock_24h = false;
};
// The host's LC_TIME (LC_ALL, LC_TIME, LANG) read into DOS terms: date order and
// separator from the locale's date format, 24 hours unless the time format uses a 12-hour
// field. Without a usable locale: the US defaults above.
CountryInfo HostCountryInfo();

struct DosVersion {
  uint8_t major = 6;
  uint8_t minor = 22;
};

// A character device: opened by its name in any directory. The registering component
// owns it and unregisters it before it goes away.
class CharDevice {
 public:
  virtual ~CharDevice() = default;
  // Bytes taken (a device that takes everything returns data.size()).
  virtual uint32_t Write(std::span<const uint8_t> data) {
    return static_cast<uint32_t>(data.size());
  }
  // Bytes given; 0 is the end of input.
  virtual uint32_t Read(std::span<uint8_t> out) { return 0; }
  // Generic control request (int 21h 440Ch) with CH = category, CL = function and the
  // parameter block at DS:DX; false when the device does not support it.
  virtual bool GenericIoctl(uint8_t category, uint8_t function, Regs& regs) { return false; }
};

struct DriveOptions {
  bool read_only = false;  // every change gives error 19 (write-protected)
};

class Dos : public Component {
 public:
  // The conventional memory below the program's prefix (DOS, drivers, buffers) and the
  // program image that the heap starts above, unless the program says otherwise.
  static constexpr uint16_t kPspSegment = 0x0B40;  // 45 KB
  static constexpr uint32_t kDefaultImageBytes = 144 * 1024;
  static constexpr int kMaxHandles = 20;
  static constexpr int kFirstFileHandle = 5;

  // Installs the int 21h handler; the environment starts as the host's, the country
  // information as HostCountryInfo(), no drive is mapped and the current drive is C:.
  explicit Dos(Machine& machine);
  ~Dos() override;
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // --- drives ----------------------------------------------------------------------------
  // letter A-Z (either case); host_dir must be an existing directory (false otherwise).
  // The drive's current directory becomes its root.
  bool MapDrive(char letter, const std::filesystem::path& host_dir, DriveOptions options = {});
  void UnmapDrive(char letter);
  // A set of diskettes for a drive: the first directory is in the drive now, SwapDisk puts
  // the next one in (after the last the first again), as a user changing disks would. All
  // must be existing directories (false otherwise).
  bool MapDiskSet(char letter, const std::vector<std::filesystem::path>& disks);
  void SwapDisk(char letter);
  bool IsDriveMapped(char letter) const;
  std::optional<std::filesystem::path> DriveRoot(char letter) const;

  // The drives a run needs without any drive setting, added after whatever MapDrive
  // calls the launcher made (a directory "reaches" through a drive when its DOS path there
  // is at most kShortPathLength characters long):
  //   - the shell's directory: when no drive reaches it, it becomes C:\ (or the first free
  //     letter from D: when C: is taken);
  //   - the program's directory: unless it is a drive's root already, it becomes P:\ (or
  //     the first free letter from D:), so that the program's own path is always a
  //     drive root and a name: "P:\SNX300" however deep the host directory lies;
  //   - TMP and TEMP: a value naming a host directory (a host path, see above) is replaced
  //     in the environment by its DOS path, mapping the directory as T:\ (or the first free
  //     letter) when no drive reaches it; other values stay as they are.
  // The current drive and its directory become those of the shell's directory.
  void SetDefaultDrives(const std::filesystem::path& program_host_dir,
                        const std::filesystem::path& shell_cwd);
  static constexpr size_t kShortPathLength = 40;

  // A name the programs' fixed-length strings hold for a host path given on a command line
  // or typed into a dialog. A DOS name, a host path of at most kShortPathLength characters
  // and one that names nothing that exists come back as they are. Otherwise the result is
  // the entry's DOS path: through a drive that reaches its directory by short names within
  // kShortPathLength, else through the first free letter from D: (or a drive already
  // rooted there), which then stands for that directory; a long file name becomes its
  // short alias ("/a/deep/dir/My Song.module" -> "D:\MYSONG~1.MOD"). With every letter
  // taken the name comes back as it is.
  std::string ShortNameFor(std::string_view name);

  // Test hook and honest model of a nearly full disk: from now on the drive has only
  // free_bytes free; files that grow use it up, files that shrink or go give it back, and
  // the free space reported follows. nullopt ends the limit.
  void SetFreeSpaceLimit(char letter, std::optional<uint64_t> free_bytes);

  // --- names -----------------------------------------------------------------------------
  // The host path a name stands for (the file need not exist; its directory must).
  DosError HostPathOf(std::string_view name, std::filesystem::path& host) const;
  // The DOS path through which a host path is reachable: the mapped drive giving the
  // shortest path (the lowest letter among equals); empty when no drive reaches it.
  std::string DosPathOf(const std::filesystem::path& host) const;
  // A name fully expanded: drive, root, components with "." and ".." applied, existing
  // components as the host spells them. A host path reachable through a drive gives
  // its DOS path; one that is not gives the absolute host path.
  DosError FullPath(std::string_view name, std::string& full) const;

  // --- current drive and directories ----------------------------------------------------
  // Drive numbers: CurrentDrive and SetCurrentDrive count A = 0 (functions 19h and 0Eh);
  // the calls taking a drive argument count 0 = current, 1 = A (functions 36h and 47h).
  uint8_t CurrentDrive() const;
  DosError SetCurrentDrive(uint8_t drive);
  // The current directory of a drive without drive and leading backslash ("" at the root,
  // "SONAXIS\PICS" below it), as function 47h gives it.
  DosError GetCurrentDir(uint8_t drive, std::string& dir) const;
  DosError ChangeDir(std::string_view path);
  DosError MakeDir(std::string_view path);
  DosError RemoveDir(std::string_view path);

  // --- files -----------------------------------------------------------------------------
  // Creates (or empties) a file, opened for reading and writing. attr kAttrReadOnly gives
  // the file the read-only attribute at once; the returned handle may still write, as on
  // DOS. An existing read-only file gives error 5.
  DosError Create(std::string_view name, uint8_t attr, uint16_t& handle);
  // Function 5Bh: as Create, but only when no file of that name exists (error 80 when one
  // does); of several programs creating the same name at once, exactly one succeeds.
  DosError CreateNew(std::string_view name, uint8_t attr, uint16_t& handle);
  DosError Open(std::string_view name, AccessMode mode, uint16_t& handle);
  DosError Close(uint16_t handle);
  // count := bytes read (fewer than asked at the end of the file).
  DosError Read(uint16_t handle, std::span<uint8_t> out, uint32_t& count);
  // count := bytes written (fewer than asked on a full disk). Writing 0 bytes truncates the
  // file at its position, as function 40h does.
  DosError Write(uint16_t handle, std::span<const uint8_t> data, uint32_t& count);
  DosError Seek(uint16_t handle, int64_t offset, SeekOrigin origin, uint32_t& position);
  DosError FileSize(uint16_t handle, uint32_t& size);
  // Cuts the file at its current position.
  DosError Truncate(uint16_t handle);
  // Function 68h: the file's data reach the disk before the call returns (fsync).
  DosError Commit(uint16_t handle);
  DosError GetFileTime(uint16_t handle, DosDateTime& stamp);
  DosError SetFileTime(uint16_t handle, DosDateTime stamp);
  bool IsDevice(uint16_t handle) const;

  DosError Delete(std::string_view name);
  // Within one drive only (error 17 across drives); an existing target gives error 5.
  DosError Rename(std::string_view from, std::string_view to);
  // Puts the file from in the place of to in one step (the host's rename): whoever opens to
  // meanwhile finds the old file or the new one, never none. A to that is a symbolic link
  // stays one: the file it points at is replaced (error 17 when that lies on another file
  // system than from). A read-only to gives error 5, as deleting it would.
  DosError Replace(std::string_view from, std::string_view to);
  DosError GetAttributes(std::string_view name, uint8_t& attr);
  // Only read-only is kept; hidden, system and archive are accepted and not stored.
  DosError SetAttributes(std::string_view name, uint8_t attr);

  // Test hook: runs before every create, open, read, write, commit, close, delete, rename
  // and replace of a file (not of a device); an error it returns fails the call with that
  // error before anything is done. An empty hook ends it.
  enum class FileCall {
    kCreate,
    kOpen,
    kRead,
    kWrite,
    kCommit,
    kClose,
    kDelete,
    kRename,
    kReplace
  };
  void SetFileCallHook(std::function<DosError(FileCall)> hook) {
    file_call_hook_ = std::move(hook);
  }

  // --- directory search ------------------------------------------------------------------
  // attr_mask: entries with hidden, system or directory bits are found only when the
  // mask has those bits; exactly kAttrVolume searches labels only.
  DosError FindFirst(std::string_view pattern, uint8_t attr_mask, FindData& find);
  DosError FindNext(FindData& find);

  // --- disks -----------------------------------------------------------------------------
  // drive: 0 = current, 1 = A. False for a drive that is not mapped.
  bool GetDiskSpace(uint8_t drive, DiskSpace& space) const;
  // Free and total bytes as the geometry gives them; -1 for a drive that is not mapped.
  int64_t DiskFree(uint8_t drive) const;
  int64_t DiskSize(uint8_t drive) const;

  // --- devices ---------------------------------------------------------------------------
  // name without colon, any case ("SBDSP$"). NUL exists from the start.
  void RegisterDevice(std::string_view name, CharDevice* device);
  void UnregisterDevice(std::string_view name);

  // --- system ----------------------------------------------------------------------------
  DosVersion Version() const;
  const CountryInfo& country() const { return country_; }
  void SetCountry(const CountryInfo& info) { country_ = info; }

  // The environment: NAME=value pairs in order. Names are matched without regard to
  // letter case; SetEnv with an empty value removes the variable.
  const std::vector<std::pair<std::string, std::string>>& environment() const {
    return environment_;
  }
  std::optional<std::string> GetEnv(std::string_view name) const;
  void SetEnv(std::string_view name, std::string_view value);
  void ClearEnvironment() { environment_.clear(); }

  // The fully expanded path of the program file (argument 0) as a DOS path: a bare name
  // (no directory, as a shell gives a program found on its PATH) in the program's
  // directory that SetDefaultDrives got; another DOS name expanded as FullPath does; a
  // host path made absolute against the shell's directory (as SetDefaultDrives got it,
  // else the process's) and turned into its DOS path.
  std::string ProgramPath(std::string_view arg0) const;

  // The running program's prefix: kPspSegment for the program the launcher started, the
  // child's own while a child runs.
  uint16_t PspSegment() const { return psp_segment_; }
  // Sets the size of the program image and empties the heap, which gets the conventional
  // memory of the profile above the prefix and the image.
  void SetProgramImageSize(uint32_t bytes);

  // --- programs --------------------------------------------------------------------------
  // Function 4B00h: loads and runs the program file `name` as a child and returns when it
  // has ended. Program files are the mains registered in program_files.h; the file must
  // exist on a drive (error 2 when it does not, 11 when no main is registered for its
  // name). The child is carved out of the parent's free memory, which is the room above
  // the parent's heap top: its environment block (a copy of `env`, or of the parent's
  // environment when env is null), its prefix with the command tail, its image and a heap
  // of whatever is left (error 8 when the image does not fit). It shares the screen,
  // devices, drives and current directories, and inherits the open handles: what it
  // opens is closed when it ends, handles it closes stay open for the parent. Afterwards
  // the parent's heap, prefix, environment and handles are as they were, and 4Dh gives
  // the child's exit code. A child ended by the host (an exhausted script) ends the
  // parent too.
  using Environment = std::vector<std::pair<std::string, std::string>>;
  DosError Exec(std::string_view name, std::string_view tail, const Environment* env = nullptr);
  // Function 4Dh: the exit code of the last child in AL and how it ended in AH (0: normally);
  // as on DOS, reading it clears it.
  uint16_t TakeChildExitCode();
  DosHeap& heap() { return heap_; }
  const DosHeap& heap() const { return heap_; }

 private:
  struct Drive;
  struct OpenFile;
  struct DiskSet {
    std::vector<std::filesystem::path> disks;
    size_t in_drive = 0;
  };
  std::map<char, DiskSet> disk_sets_;
  struct Resolved;

  Drive* DriveAt(char letter);
  const Drive* DriveAt(char letter) const;
  // lenient: components that do not exist are kept as spelled instead of failing.
  DosError Resolve(std::string_view name, Resolved& out, bool lenient = false) const;
  DosError HandleAt(uint16_t handle, OpenFile*& file);
  DosError NewHandle(std::shared_ptr<OpenFile> file, uint16_t& handle);
  // Applies a file's change of size to its drive's free-space limit.
  void Account(char drive, int64_t grown_bytes);
  DosError CheckWritable(const Resolved& r) const;
  DosError CreateFile(std::string_view name, uint8_t attr, bool exclusive, uint16_t& handle);
  DosError Hooked(FileCall call) const;
  void HandleInt21(Regs& regs);
  // 4B00h with its registers: the name, environment and tail read from memory.
  DosError ExecFromBlock(const Regs& regs);

  Machine& machine_;
  std::map<char, std::unique_ptr<Drive>> drives_;
  char current_drive_ = 'C';
  // Shared with a parent's saved table while a child runs: a file closes when no table
  // holds it any more.
  std::vector<std::shared_ptr<OpenFile>> handles_;
  std::map<std::string, CharDevice*> devices_;  // upper-case names
  std::unique_ptr<CharDevice> nul_;
  std::vector<std::pair<std::string, std::string>> environment_;
  CountryInfo country_;
  std::filesystem::path shell_cwd_;
  std::filesystem::path program_dir_;
  DosHeap heap_;
  uint32_t image_bytes_ = kDefaultImageBytes;
  uint16_t psp_segment_ = kPspSegment;
  uint16_t child_exit_ = 0;
  FarPtr int21_;
  std::function<DosError(FileCall)> file_call_hook_;
};

}  // namespace platform
