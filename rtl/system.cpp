/*
 * Keeps the run-wide state of the Pascal run time and passes the rest on to the platform layer:
 * the DOS object, its heap and the program run. A failed file operation goes to IoFail, which
 * either halts with a composed message or stores the number; the operations ask IoPending first,
 * and IoResult empties the store. GetMem and ChargeMem halt when the heap cannot serve them, while
 * their Try forms return nothing. There are no mutable globals here: state is fetched from the run
 * on each call.
 */
#include "rtl/system.h"

#include <cstdio>
#include <filesystem>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/machine/run.h"
#include "platform/video/cp437.h"

namespace rtl {

namespace {

struct SystemState {
  bool io_checking = true;
  uint16_t io_result = 0;
  uint8_t file_mode = 2;
};

SystemState& State() {
  return platform::RunState<SystemState>();
}
platform::Dos& TheDos() {
  return platform::Pc().Get<platform::Dos>();
}
platform::DosHeap& Heap() {
  return TheDos().heap();
}

struct ErrorText {
  uint16_t number;
  const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {1, "invalid function number"},
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "file access denied"},
    {6, "invalid file handle"},
    {12, "invalid file access code"},
    {15, "invalid drive number"},
    {16, "cannot remove current directory"},
    {17, "cannot rename across drives"},
    {18, "no more files"},
    {80, "file exists"},
    {100, "disk read error"},
    {101, "disk write error"},
    {102, "file not assigned"},
    {103, "file not open"},
    {104, "file not open for input"},
    {105, "file not open for output"},
    {106, "invalid numeric format"},
    {150, "disk is write-protected"},
    {152, "drive not ready"},
    {154, "data error"},
    {156, "disk seek error"},
    {158, "sector not found"},
    {159, "printer out of paper"},
    {160, "device write fault"},
    {161, "device read fault"},
    {162, "hardware failure"},
    {203, "heap overflow"},
    {204, "invalid pointer operation"},
};

}  // namespace

// Moves the critical errors up by 131, so 19 gives 150 and 31 gives 162. 0 and the other numbers
// pass unchanged, so a caller can hand the result straight to IoFail.
uint16_t RunErrorOfDos(uint16_t dos_error) {
  if (dos_error >= 19 && dos_error <= 31) return static_cast<uint16_t>(dos_error + 131);
  return dos_error;
}

std::string RunErrorText(uint16_t number) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.number == number) return e.text;
  }
  // A number absent from the table, such as 151, still gets a text for its message.
  return "input/output error";
}

// --- input/output checking -------------------------------------------------------------

void SetIoChecking(bool on) {
  State().io_checking = on;
}
bool IoChecking() {
  return State().io_checking;
}

uint16_t IoResult() {
  uint16_t result = State().io_result;
  State().io_result = 0;
  return result;
}

// IoResult clears the number before IoFail halts, so exit procedures that use files do not meet
// the same pending result again. The name is empty because only the number was stored.
bool IoPending() {
  SystemState& s = State();
  if (s.io_result == 0) return false;
  // A result left pending by an unchecked operation stops a checked one.
  if (s.io_checking) IoFail(IoResult(), {});
  return true;
}

// Number 0 counts as success, so callers can pass on an operation's outcome without testing it
// first.
void IoFail(uint16_t number, std::string_view file_name) {
  if (number == 0) return;
  SystemState& s = State();
  if (s.io_checking) {
    std::string line = "Runtime error " + std::to_string(number) + ": " + RunErrorText(number);
    if (!file_name.empty()) line += ": " + std::string(file_name);
    // A DOS name says little on the host: name the host file behind it as well.
    std::filesystem::path host;
    // A name that is already a host path needs no lookup, and a failed lookup just leaves the
    // shorter message.
    if (!file_name.empty() && !platform::dos_names::IsHostPath(file_name) &&
        TheDos().HostPathOf(file_name, host) == platform::DosError::kNone) {
      line += " (" + host.string() + ")";
    }
    platform::Halt(number, line);
  }
  // The first failure wins: while 2 is pending, a later 5 is dropped.
  if (s.io_result == 0) s.io_result = number;
}

uint8_t FileMode() {
  return State().file_mode;
}
void SetFileMode(uint8_t mode) {
  State().file_mode = mode;
}

// --- command line and environment ------------------------------------------------------

int ParamCount() {
  // Element 0 of the arguments is the program itself, so it is not counted.
  return static_cast<int>(platform::CurrentRun().args().size()) - 1;
}

std::string ParamStr(int index) {
  const auto& args = platform::CurrentRun().args();
  if (index < 0 || index >= static_cast<int>(args.size())) return {};
  std::string s = index == 0 ? TheDos().ProgramPath(args[0]) : args[static_cast<size_t>(index)];
  // A Pascal string holds at most 255 characters, so anything longer is cut.
  if (s.size() > 255) s.resize(255);
  return s;
}

std::string GetEnv(std::string_view name) {
  return TheDos().GetEnv(name).value_or(std::string{});
}

// --- standard output -------------------------------------------------------------------

namespace {
struct StandardOutput {
  std::string text;
};
}  // namespace

void WriteOutput(std::string_view text) {
  // The unconverted bytes are stored first, so OutputText has them whether or not the host's
  // output is written.
  platform::RunState<StandardOutput>().text += text;
  if (platform::CurrentRun().errors_captured()) return;
  std::string utf8;
  for (unsigned char c : text) {
    // Control characters (line ends, the bell) pass as they are.
    char16_t u = c < 0x20 || c == 0x7F ? char16_t{c} : platform::kCp437[c];
    // The characters of code page 437 lie below U+10000, so three bytes are enough. Byte 80h is
    // U+00C7 and becomes C3 87; the line character C4h is U+2500 and becomes E2 94 80.
    if (u < 0x80) {
      utf8 += static_cast<char>(u);
    } else if (u < 0x800) {
      utf8 += static_cast<char>(0xC0 | (u >> 6));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (u >> 12));
      utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}
void WriteOutputLn(std::string_view text) {
  WriteOutput(std::string(text) + '\n');
}
const std::string& OutputText() {
  return platform::RunState<StandardOutput>().text;
}
bool OutputIsTerminal() {
  return platform::CurrentRun().output_is_terminal();
}

// --- exit procedures -------------------------------------------------------------------

void AddExitProc(std::function<void()> proc) {
  platform::CurrentRun().AddExitProc(std::move(proc));
}
void ClearExitProcs() {
  platform::CurrentRun().ClearExitProcs();
}
int ExitCode() {
  return platform::CurrentRun().exit_code();
}
void SetExitCode(int code) {
  platform::CurrentRun().set_exit_code(code);
}

// --- heap ------------------------------------------------------------------------------

uint32_t MemAvail() {
  return Heap().FreeTotal();
}
uint32_t MaxAvail() {
  return Heap().LargestBlock();
}

std::optional<platform::HeapBlock> TryGetMem(uint32_t size) {
  return Heap().Allocate(size);
}

platform::HeapBlock GetMem(uint32_t size) {
  std::optional<platform::HeapBlock> block = TryGetMem(size);
  if (!block)
    platform::Halt(kErrHeapOverflow, "Runtime error 203: " + RunErrorText(kErrHeapOverflow));
  // This relies on Halt not returning, since reading an empty optional is undefined.
  return *block;
}

void FreeMem(platform::HeapBlock& block) {
  if (block.valid()) Heap().Free(block);
  // Clearing the caller's copy makes a second FreeMem on it do nothing; other copies of the block
  // keep their value.
  block = {};
}

uint32_t MarkHeap() {
  return Heap().Mark();
}
void ReleaseHeap(uint32_t mark) {
  Heap().Release(mark);
}

// The charge stores the heap's address, so the block goes back there and not to the heap of
// whichever run is current by then.
HeapCharge ChargeMem(uint32_t size) {
  return HeapCharge(&Heap(), GetMem(size));
}

std::optional<HeapCharge> TryChargeMem(uint32_t size) {
  std::optional<platform::HeapBlock> block = TryGetMem(size);
  if (!block) return std::nullopt;
  return HeapCharge(&Heap(), *block);
}

}  // namespace rtl
