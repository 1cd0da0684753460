#pragma once
// The run time's files: untyped files of one-byte records and text files, plus the
// directory and name operations of the system unit. Every operation follows the I/O
// checking of rtl/system.h: it does nothing while a result is pending, and a failure
// either stops the program or leaves its number for IoResult().
//
// Names go to the DOS of the virtual PC as they are (DOS paths or host paths, see
// platform/dos.h); the name given to Assign is the one error lines show.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace rtl {

// An untyped file with records of one byte.
class File {
 public:
  File() = default;
  explicit File(std::string_view name) { Assign(name); }
  ~File();  // closes without reporting (the program's end closes its files as well)
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  void Assign(std::string_view name);
  const std::string& name() const { return name_; }
  bool is_open() const { return open_; }

  // Opens an existing file with the access mode FileMode() (an open file is closed first).
  void Reset();
  // Creates the file, or empties an existing one, for reading and writing.
  void Rewrite();
  void Close();

  // Reads up to out.size() bytes and returns how many were read: at the end of the file
  // fewer, and that is no error.
  uint32_t BlockRead(std::span<uint8_t> out);
  // Reads exactly out.size() bytes; fewer is a read error (100).
  void BlockReadAll(std::span<uint8_t> out);
  // Writes data and returns how many bytes were written: fewer on a full disk, no error.
  uint32_t BlockWrite(std::span<const uint8_t> data);
  // Writes all of data; fewer bytes written is a write error (101).
  void BlockWriteAll(std::span<const uint8_t> data);

  void Seek(uint32_t position);
  uint32_t FilePos();
  uint32_t FileSize();
  bool Eof();
  // Cuts the file at the present position.
  void Truncate();

  // The DOS handle while open (for services that need one, such as device control).
  uint16_t handle() const { return handle_; }

 private:
  bool Usable();

  std::string name_;
  platform::Dos* dos_ = nullptr;  // the DOS the file was opened on
  bool open_ = false;
  uint16_t handle_ = 0;
};

// A text file: lines of CP437 bytes ending in CR LF. Reading also accepts a lone CR or
// LF as a line end, and a Ctrl-Z (1Ah) ends the file, as DOS text files may; writing
// always ends lines with CR LF. Bytes are kept as bytes.
class TextFile {
 public:
  static constexpr size_t kMaxLine = 255;

  TextFile() = default;
  explicit TextFile(std::string_view name) { Assign(name); }
  ~TextFile();  // flushes and closes without reporting
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(std::string_view name);
  const std::string& name() const { return name_; }
  bool is_open() const { return mode_ != Mode::kClosed; }

  // Opens for reading from the start (read-only access, whatever FileMode says); an open
  // file is closed first, so Reset also rewinds.
  void Reset();
  // Creates (or empties) the file for writing.
  void Rewrite();
  // Creates the file for writing only when no file of that name exists (DOS function 5Bh):
  // an existing one gives error 80, and of two programs creating one name, one succeeds.
  void RewriteNew();
  // Opens an existing file for writing at its end (before a Ctrl-Z that ends it).
  void Append();
  void Close();
  void Flush();
  // Writes the buffer out and has DOS commit the file to disk (function 68h): what was
  // written survives a crash of the program or the host from now on.
  void Commit();
  // The size of the read/write buffer (default 512 bytes).
  void SetBufferSize(size_t bytes);

  // Reads the rest of the present line, keeps at most max characters (at most 255) of it
  // in line, skips the rest of the line and its end. At the end of the file line is empty
  // and that is no error.
  void ReadLine(std::string& line, size_t max = kMaxLine);
  // Reads at most max characters of the present line into text and stops there or before
  // the line end, which stays to be read.
  void Read(std::string& text, size_t max = kMaxLine);
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});

  // True when no more characters are left (or the next one is Ctrl-Z).
  bool Eof();
  // True at a line end or at the end of the file.
  bool Eoln();

 private:
  enum class Mode { kClosed, kInput, kOutput };
  bool Usable(Mode wanted);
  void OpenAs(Mode mode);
  void Create(bool exclusive);
  void CloseQuietly();
  // The next byte without taking it; -1 at the end of the file.
  int Peek();
  bool FillBuffer();
  platform::DosError WriteOut();
  void FlushBuffer(bool report);

  std::string name_;
  platform::Dos* dos_ = nullptr;
  Mode mode_ = Mode::kClosed;
  uint16_t handle_ = 0;
  size_t buffer_size_ = 512;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;  // next byte to take (input)
  size_t end_ = 0;  // bytes in the buffer (input)
  bool at_end_ = false;
};

// --- names and directories (the system unit's procedures) -------------------------------
void Erase(std::string_view name);
void RenameFile(std::string_view from, std::string_view to);
// Puts the file from in the place of to in one step (see Dos::Replace): to is never
// missing meanwhile, and a to that is a symbolic link stays one.
void ReplaceFile(std::string_view from, std::string_view to);
void ChDir(std::string_view path);
void MkDir(std::string_view path);
void RmDir(std::string_view path);
// The current directory of a drive (0 = current, 1 = A) with drive and backslash, such as
// "C:\SONAXIS"; a drive that is not mapped gives its root ("Q:\"), as the run time does.
std::string GetDir(uint8_t drive = 0);

}  // namespace rtl
