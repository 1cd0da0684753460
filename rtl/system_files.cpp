/*
 * Implements untyped files, buffered text files and the directory calls on top of the DOS object.
 * An operation first checks for a pending result and for the right open state, then calls DOS, and
 * hands any error to IoFail as a run-time number. File passes its data straight through, while
 * TextFile collects output in a buffer until it is full, flushed or closed, and refills the same
 * buffer for input through Peek. Each object remembers the DOS object that opened its handle, so
 * that later calls and the final close go to the same one.
 */
#include "rtl/system_files.h"

#include <algorithm>
#include <cctype>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/machine/run.h"
#include "rtl/system.h"

namespace rtl {

namespace {

using platform::DosError;

constexpr uint8_t kCtrlZ = 0x1A;

platform::Dos& TheDos() {
  return platform::Pc().Get<platform::Dos>();
}

// The run-time number of a DOS error of a read or a write.
uint16_t ReadError(DosError e) {
  // A read fault has its own Pascal number, 100; other errors take the general mapping.
  return e == DosError::kReadFault ? kErrDiskRead : RunErrorOfDos(static_cast<uint16_t>(e));
}
uint16_t WriteError(DosError e) {
  return e == DosError::kWriteFault ? kErrDiskWrite : RunErrorOfDos(static_cast<uint16_t>(e));
}
uint16_t Number(DosError e) {
  return RunErrorOfDos(static_cast<uint16_t>(e));
}

}  // namespace

// --- File --------------------------------------------------------------------------------

File::~File() {
  if (open_) dos_->Close(handle_);
}

void File::Assign(std::string_view name) {
  // The old handle belongs to the old name, so it is closed before the name changes, and the
  // result of that close is dropped.
  if (open_) dos_->Close(handle_);
  open_ = false;
  name_ = name;
}

// The pending result is tested first, so an earlier failure is not followed by a second report
// that the file is not open.
bool File::Usable() {
  if (IoPending()) return false;
  if (!open_) {
    IoFail(kErrFileNotOpen, name_);
    return false;
  }
  return true;
}

void File::Reset() {
  if (IoPending()) return;
  if (open_) dos_->Close(handle_);
  // Cleared before the open, so a failed Reset leaves the file closed and the destructor does not
  // close a stale handle.
  open_ = false;
  dos_ = &TheDos();
  DosError e = dos_->Open(name_, static_cast<platform::AccessMode>(FileMode()), handle_);
  if (e != DosError::kNone) return IoFail(Number(e), name_);
  open_ = true;
}

void File::Rewrite() {
  if (IoPending()) return;
  if (open_) dos_->Close(handle_);
  open_ = false;
  dos_ = &TheDos();
  DosError e = dos_->Create(name_, 0, handle_);
  if (e != DosError::kNone) return IoFail(Number(e), name_);
  open_ = true;
}

void File::Close() {
  if (!Usable()) return;
  // Marked closed before the call, so even a failing close is not tried again by the destructor or
  // the next Reset.
  open_ = false;
  DosError e = dos_->Close(handle_);
  if (e != DosError::kNone) IoFail(Number(e), name_);
}

// A short read is no error here: the caller learns of it from the count. BlockReadAll turns it
// into one.
uint32_t File::BlockRead(std::span<uint8_t> out) {
  if (!Usable()) return 0;
  uint32_t count = 0;
  DosError e = dos_->Read(handle_, out, count);
  if (e != DosError::kNone) IoFail(ReadError(e), name_);
  return count;
}

void File::BlockReadAll(std::span<uint8_t> out) {
  if (IoPending()) return;
  uint32_t count = BlockRead(out);
  // A failure that BlockRead reported is already pending, so only an unreported short read becomes
  // error 100, for example 200 bytes where 512 were wanted.
  if (!IoPending() && open_ && count < out.size()) IoFail(kErrDiskRead, name_);
}

uint32_t File::BlockWrite(std::span<const uint8_t> data) {
  if (!Usable()) return 0;
  if (data.empty()) return 0;  // a DOS write of 0 bytes would truncate
  uint32_t count = 0;
  DosError e = dos_->Write(handle_, data, count);
  if (e != DosError::kNone) IoFail(WriteError(e), name_);
  return count;
}

void File::BlockWriteAll(std::span<const uint8_t> data) {
  if (IoPending()) return;
  uint32_t count = BlockWrite(data);
  if (!IoPending() && open_ && count < data.size()) IoFail(kErrDiskWrite, name_);
}

void File::Seek(uint32_t position) {
  if (!Usable()) return;
  uint32_t at = 0;
  DosError e = dos_->Seek(handle_, position, platform::SeekOrigin::kStart, at);
  if (e != DosError::kNone) IoFail(Number(e), name_);
}

uint32_t File::FilePos() {
  if (!Usable()) return 0;
  uint32_t at = 0;
  // Moving by 0 from the current position changes nothing and yields that position.
  DosError e = dos_->Seek(handle_, 0, platform::SeekOrigin::kCurrent, at);
  if (e != DosError::kNone) IoFail(Number(e), name_);
  return at;
}

uint32_t File::FileSize() {
  if (!Usable()) return 0;
  uint32_t size = 0;
  DosError e = dos_->FileSize(handle_, size);
  if (e != DosError::kNone) IoFail(Number(e), name_);
  return size;
}

bool File::Eof() {
  if (!Usable()) return true;
  // A position beyond the end, which a Seek can leave, counts as the end too.
  return FilePos() >= FileSize();
}

void File::Truncate() {
  if (!Usable()) return;
  DosError e = dos_->Truncate(handle_);
  if (e != DosError::kNone) IoFail(WriteError(e), name_);
}

// --- TextFile ----------------------------------------------------------------------------

TextFile::~TextFile() {
  if (mode_ == Mode::kClosed) return;
  // The buffer goes out before its handle is closed. Errors are not reported, because a report
  // could halt the program from inside a destructor.
  if (mode_ == Mode::kOutput) FlushBuffer(false);
  dos_->Close(handle_);
}

void TextFile::Assign(std::string_view name) {
  CloseQuietly();
  name_ = name;
}

void TextFile::CloseQuietly() {
  if (mode_ == Mode::kClosed) return;
  if (mode_ == Mode::kOutput) FlushBuffer(false);
  dos_->Close(handle_);
  mode_ = Mode::kClosed;
}

// A new size governs output from the next write on, but input only from the next open, when OpenAs
// sizes the buffer. Requests below 16 become 16.
void TextFile::SetBufferSize(size_t bytes) {
  buffer_size_ = std::max<size_t>(bytes, 16);
}

// Checks in order for a pending result, a closed file (103) and a file open in the other direction
// (104 or 105), so only the first obstacle is reported.
bool TextFile::Usable(Mode wanted) {
  if (IoPending()) return false;
  if (mode_ == Mode::kClosed) {
    IoFail(kErrFileNotOpen, name_);
    return false;
  }
  if (mode_ != wanted) {
    IoFail(wanted == Mode::kInput ? kErrNotOpenForInput : kErrNotOpenForOutput, name_);
    return false;
  }
  return true;
}

void TextFile::OpenAs(Mode mode) {
  buffer_.clear();
  pos_ = end_ = 0;
  at_end_ = false;
  mode_ = mode;
  // FillBuffer reads as many bytes as the buffer holds, so input needs it at full size; output
  // starts empty and grows.
  if (mode == Mode::kInput) buffer_.resize(buffer_size_);
}

void TextFile::Reset() {
  if (IoPending()) return;
  CloseQuietly();
  dos_ = &TheDos();
  DosError e = dos_->Open(name_, platform::AccessMode::kRead, handle_);
  if (e != DosError::kNone) return IoFail(Number(e), name_);
  OpenAs(Mode::kInput);
}

void TextFile::Rewrite() {
  Create(false);
}

void TextFile::RewriteNew() {
  Create(true);
}

void TextFile::Create(bool exclusive) {
  if (IoPending()) return;
  CloseQuietly();
  dos_ = &TheDos();
  DosError e = exclusive ? dos_->CreateNew(name_, 0, handle_) : dos_->Create(name_, 0, handle_);
  if (e != DosError::kNone) return IoFail(Number(e), name_);
  OpenAs(Mode::kOutput);
}

void TextFile::Append() {
  if (IoPending()) return;
  CloseQuietly();
  dos_ = &TheDos();
  // Opened for reading as well, because the tail has to be searched before anything is written.
  DosError e = dos_->Open(name_, platform::AccessMode::kReadWrite, handle_);
  if (e != DosError::kNone) return IoFail(Number(e), name_);
  // A Ctrl-Z in the last 128 bytes marks the end of the text: new lines replace it.
  uint32_t size = 0, at = 0, count = 0;
  dos_->FileSize(handle_, size);
  uint32_t tail_start = size > 128 ? size - 128 : 0;
  uint8_t tail[128];
  dos_->Seek(handle_, tail_start, platform::SeekOrigin::kStart, at);
  dos_->Read(handle_, std::span<uint8_t>(tail, size - tail_start), count);
  // The first Ctrl-Z in the tail counts. In a file of 300 bytes the tail starts at 172, so a
  // Ctrl-Z at tail index 100 puts the position at 272 and the file is cut there. Without one, z is
  // the end of the bytes read, and writing goes on from there.
  const uint8_t* z = std::find(tail, tail + count, kCtrlZ);
  dos_->Seek(handle_, tail_start + static_cast<uint32_t>(z - tail), platform::SeekOrigin::kStart,
             at);
  if (z != tail + count) dos_->Truncate(handle_);
  OpenAs(Mode::kOutput);
}

void TextFile::Close() {
  if (IoPending()) return;
  if (mode_ == Mode::kClosed) return IoFail(kErrFileNotOpen, name_);
  bool output = mode_ == Mode::kOutput;
  // Marked closed first, so that if IoFail halts, the destructor neither writes nor closes again.
  // The handle is closed even when the last write failed, and the write error is reported ahead of
  // a close error.
  mode_ = Mode::kClosed;
  DosError flush = output ? WriteOut() : DosError::kNone;
  DosError e = dos_->Close(handle_);
  if (flush != DosError::kNone) return IoFail(WriteError(flush), name_);
  if (e != DosError::kNone) IoFail(Number(e), name_);
}

void TextFile::Flush() {
  // A closed or input file is silently accepted here, unlike in Commit, which reports it.
  if (IoPending() || mode_ != Mode::kOutput) return;
  FlushBuffer(true);
}

void TextFile::Commit() {
  if (!Usable(Mode::kOutput)) return;
  FlushBuffer(true);
  // A failed flush has already been reported, so the commit is skipped.
  if (IoPending()) return;
  DosError e = dos_->Commit(handle_);
  if (e != DosError::kNone) IoFail(WriteError(e), name_);
}

// Writes the buffer out; a short write is the write error. The buffer is empty afterwards
// whatever happened, as a run time's would be.
DosError TextFile::WriteOut() {
  // An empty buffer must not reach DOS, where a write of 0 bytes truncates the file.
  if (buffer_.empty()) return DosError::kNone;
  uint32_t count = 0;
  DosError e = dos_->Write(handle_, buffer_, count);
  // The size is taken before the clear, since the short-write test below needs it.
  size_t wanted = buffer_.size();
  buffer_.clear();
  if (e == DosError::kNone && count < wanted) e = DosError::kWriteFault;
  return e;
}

void TextFile::FlushBuffer(bool report) {
  DosError e = WriteOut();
  if (report && e != DosError::kNone) IoFail(WriteError(e), name_);
}

// Once at_end_ is set, by an empty read or an error, no further read is made until the file is
// opened again. The positions are reset before the error check, so stale bytes are not handed out.
bool TextFile::FillBuffer() {
  if (at_end_) return false;
  uint32_t count = 0;
  DosError e = dos_->Read(handle_, buffer_, count);
  pos_ = 0;
  end_ = count;
  if (e != DosError::kNone) {
    at_end_ = true;
    IoFail(ReadError(e), name_);
    return false;
  }
  if (count == 0) at_end_ = true;
  return count > 0;
}

// Looks at the next byte without taking it; callers step over it with ++pos_. Bytes come as 0 to
// 255, so -1 can mean only that there is no more input.
int TextFile::Peek() {
  if (pos_ >= end_ && !FillBuffer()) return -1;
  return buffer_[pos_];
}

// With max 4, the line ABCDEF gives ABCD; EF and the line end are then skipped. A Ctrl-Z is left
// in place, so Eof stays true after it.
void TextFile::ReadLine(std::string& line, size_t max) {
  Read(line, max);
  if (IoPending() || mode_ != Mode::kInput) return;
  // The rest of the line is skipped, then its end: CR LF, CR or LF.
  int c;
  while ((c = Peek()) != -1 && c != '\r' && c != '\n' && c != kCtrlZ) ++pos_;
  if (c == '\r') {
    ++pos_;
    // Peek refills the buffer when the CR was its last byte, so a CR LF pair split between two
    // reads still counts as one line end.
    if (Peek() == '\n') ++pos_;
  } else if (c == '\n') {
    ++pos_;
  }
}

void TextFile::Read(std::string& text, size_t max) {
  text.clear();
  if (!Usable(Mode::kInput)) return;
  max = std::min(max, kMaxLine);
  int c;
  // The length is tested before Peek, so a full text does not cause another read. The line end is
  // not taken: further calls return an empty text until ReadLine steps over it.
  while (text.size() < max && (c = Peek()) != -1 && c != '\r' && c != '\n' && c != kCtrlZ) {
    text += static_cast<char>(c);
    ++pos_;
  }
}

void TextFile::Write(std::string_view text) {
  if (!Usable(Mode::kOutput)) return;
  buffer_.insert(buffer_.end(), text.begin(), text.end());
  // The text is appended whole before the test, so the buffer can grow past its set size for a
  // moment, and a long text goes out in one write.
  if (buffer_.size() >= buffer_size_) FlushBuffer(true);
}

void TextFile::WriteLine(std::string_view text) {
  if (!Usable(Mode::kOutput)) return;
  buffer_.insert(buffer_.end(), text.begin(), text.end());
  buffer_.push_back('\r');
  buffer_.push_back('\n');
  if (buffer_.size() >= buffer_size_) FlushBuffer(true);
}

bool TextFile::Eof() {
  // An unusable file counts as ended, so a loop that reads until Eof also stops after an error
  // with checking off.
  if (!Usable(Mode::kInput)) return true;
  int c = Peek();
  return c == -1 || c == kCtrlZ;
}

bool TextFile::Eoln() {
  if (!Usable(Mode::kInput)) return true;
  int c = Peek();
  return c == -1 || c == kCtrlZ || c == '\r' || c == '\n';
}

// --- names and directories ---------------------------------------------------------------

void Erase(std::string_view name) {
  if (IoPending()) return;
  // A successful call maps to 0, which IoFail ignores.
  IoFail(Number(TheDos().Delete(name)), name);
}

void RenameFile(std::string_view from, std::string_view to) {
  if (IoPending()) return;
  IoFail(Number(TheDos().Rename(from, to)), from);
}

void ReplaceFile(std::string_view from, std::string_view to) {
  if (IoPending()) return;
  IoFail(Number(TheDos().Replace(from, to)), from);
}

void ChDir(std::string_view path) {
  if (IoPending()) return;
  platform::Dos& dos = TheDos();
  std::string target(path);
  // A host path that a drive reaches changes to that drive as well.
  std::string full;
  if (platform::dos_names::IsHostPath(path) && dos.FullPath(path, full) == DosError::kNone &&
      full.size() >= 2 && full[1] == ':') {
    target = full;
  }
  if (target.size() >= 2 && target[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(target[0]))) {
    uint8_t drive = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(target[0])) - 'A');
    if (dos.SetCurrentDrive(drive) != DosError::kNone) return IoFail(kErrInvalidDrive, path);
    // A bare drive such as C: only selects the drive and leaves its current directory alone.
    if (target.size() == 2) return;
  }
  IoFail(Number(dos.ChangeDir(target)), path);
}

void MkDir(std::string_view path) {
  if (IoPending()) return;
  IoFail(Number(TheDos().MakeDir(path)), path);
}

void RmDir(std::string_view path) {
  if (IoPending()) return;
  IoFail(Number(TheDos().RemoveDir(path)), path);
}

std::string GetDir(uint8_t drive) {
  platform::Dos& dos = TheDos();
  // Drive 0 means the current one and 1 means A, while CurrentDrive counts from 0 for A: argument
  // 3 and a current drive of 2 both give C.
  char letter = static_cast<char>(drive == 0 ? 'A' + dos.CurrentDrive() : 'A' + drive - 1);
  std::string dir;
  std::string path{letter, ':', '\\'};
  // If DOS cannot tell the directory, the result is the drive's root.
  if (dos.GetCurrentDir(drive, dir) == DosError::kNone) path += dir;
  return path;
}

}  // namespace rtl
