#pragma once
// The run time's system unit, as a real-mode Pascal run time gives it to the programs:
// input/output checking and the I/O result, the default open mode of non-text files,
// the command line, the environment, exit procedures and the heap figures with the
// heap error. Files themselves are in rtl/system_files.h.
//
// All state belongs to the program run (platform::RunState), so every run starts with
// checking on, FileMode 2 and no pending result.
//
// Input/output checking. Every file operation ends with a result number (0 = done). With
// checking on (the default) a failure stops the program in order through platform::Halt:
// exit procedures run, one line "Runtime error N: <what>: <file>" goes to standard error
// and the exit code is N. With checking off the number is kept: IoResult() returns it and
// clears it, and until then every further file operation does nothing, as Pascal run
// times do.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_heap.h"

namespace rtl {

// Run-time error numbers. DOS error numbers (1-18) are passed on as they are, the DOS
// critical errors 19-31 become 150-162.
constexpr uint16_t kErrFileNotFound = 2;
constexpr uint16_t kErrPathNotFound = 3;
constexpr uint16_t kErrTooManyOpenFiles = 4;
constexpr uint16_t kErrAccessDenied = 5;
constexpr uint16_t kErrInvalidHandle = 6;
constexpr uint16_t kErrInvalidAccessCode = 12;
constexpr uint16_t kErrInvalidDrive = 15;
constexpr uint16_t kErrCurrentDirectory = 16;
constexpr uint16_t kErrNotSameDevice = 17;
constexpr uint16_t kErrDiskRead = 100;   // read past the end, read error
constexpr uint16_t kErrDiskWrite = 101;  // disk full, short write
constexpr uint16_t kErrFileNotAssigned = 102;
constexpr uint16_t kErrFileNotOpen = 103;
constexpr uint16_t kErrNotOpenForInput = 104;
constexpr uint16_t kErrNotOpenForOutput = 105;
constexpr uint16_t kErrWriteProtected = 150;
constexpr uint16_t kErrHeapOverflow = 203;

// The run-time number of a DOS error (0 for none).
uint16_t RunErrorOfDos(uint16_t dos_error);
// A short lower-case description ("file not found").
std::string RunErrorText(uint16_t number);

// --- input/output checking -------------------------------------------------------------
void SetIoChecking(bool on);
bool IoChecking();
// The pending result, cleared by reading it.
uint16_t IoResult();
// For the file operations of the run time: true while a result is pending, so the
// operation must do nothing.
bool IoPending();
// Reports a failed operation on the named file: stops the program when checking is on,
// else keeps the number for IoResult. number 0 does nothing.
void IoFail(uint16_t number, std::string_view file_name);

// The DOS access mode that File::Reset opens with (0 read, 1 write, 2 read/write; 2 at
// start). Text files ignore it.
uint8_t FileMode();
void SetFileMode(uint8_t mode);

// --- command line and environment ------------------------------------------------------
// Arguments after the program's name.
int ParamCount();
// ParamStr(0) is the fully expanded DOS path of the program; beyond ParamCount, "".
std::string ParamStr(int index);
// The variable's value, "" when it is not set.
std::string GetEnv(std::string_view name);

// --- standard output -------------------------------------------------------------------
// Writes to the program's standard output (DOS handle 1): the host's standard output as
// UTF-8 lines, for the command-line programs that show no screen. A run whose error lines
// are captured (a test, a program that shows a screen) keeps them only: OutputText() has
// everything written, as code page 437 bytes.
void WriteOutput(std::string_view text);
void WriteOutputLn(std::string_view text = {});
const std::string& OutputText();
// True when standard output is a terminal that shows the text as it comes (not
// redirected), so a line may rewrite itself with a carriage return.
bool OutputIsTerminal();

// --- exit procedures -------------------------------------------------------------------
// They run in reverse order of registration when the program ends, however it ends.
void AddExitProc(std::function<void()> proc);
void ClearExitProcs();
// The code the program ends with, as exit procedures see it; they may change it.
int ExitCode();
void SetExitCode(int code);

// --- heap -------------------------------------------------------------------------------
// Free bytes in all, and the largest block that one allocation can get.
uint32_t MemAvail();
uint32_t MaxAvail();
// A block of the heap; a request that does not fit stops the program with the heap
// error (Runtime error 203).
platform::HeapBlock GetMem(uint32_t size);
// The same without stopping: nothing when it does not fit.
std::optional<platform::HeapBlock> TryGetMem(uint32_t size);
// Returns the block (a block already freed or released is ignored) and clears it.
void FreeMem(platform::HeapBlock& block);
// The heap top, and the release of everything taken since it.
uint32_t MarkHeap();
void ReleaseHeap(uint32_t mark);

// A heap block held by an object and given back when the holder goes (a block that a
// release dropped before is not freed twice). It keeps the heap it came from, so it may
// outlive the program run.
class HeapCharge {
 public:
  HeapCharge() = default;
  HeapCharge(platform::DosHeap* heap, platform::HeapBlock block) : heap_(heap), block_(block) {}
  ~HeapCharge() { Reset(); }
  HeapCharge(HeapCharge&& other) noexcept : heap_(other.heap_), block_(other.block_) {
    other.block_ = {};
  }
  HeapCharge& operator=(HeapCharge&& other) noexcept {
    if (this != &other) {
      Reset();
      heap_ = other.heap_;
      block_ = other.block_;
      other.block_ = {};
    }
    return *this;
  }
  HeapCharge(const HeapCharge&) = delete;
  HeapCharge& operator=(const HeapCharge&) = delete;

  void Reset() {
    if (heap_ && block_.valid()) heap_->Free(block_);
    block_ = {};
  }
  const platform::HeapBlock& block() const { return block_; }
  bool held() const { return block_.valid(); }

 private:
  platform::DosHeap* heap_ = nullptr;
  platform::HeapBlock block_;
};
// GetMem and TryGetMem as charges.
HeapCharge ChargeMem(uint32_t size);
std::optional<HeapCharge> TryChargeMem(uint32_t size);

}  // namespace rtl
