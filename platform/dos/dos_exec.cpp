// Function 4B00h, load and execute: a child program on the same machine and in the same
// process, with its own prefix, environment and memory carved from the parent's free
// memory, and 4Dh, the child's exit code.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "platform/dos/dos_internal.h"
#include "platform/dos/program_files.h"
#include "platform/machine/run.h"

namespace platform {

namespace {

// One table serves the whole process, keyed by name in upper case. As a function-local static it
// is built on the first call, so a registration made during static initialization already finds it
// usable.
std::map<std::string, ProgramFile>& ProgramFiles() {
  static std::map<std::string, ProgramFile> files;
  return files;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

constexpr uint32_t kParagraph = 16;
constexpr uint32_t kPrefixBytes = 256;
constexpr uint32_t kMaxEnvironmentBytes = 32768;
constexpr size_t kMaxTailLength = 126;

// An address rounded this way divides by 16 into an exact segment number: 33 becomes 48, while 32
// stays 32.
uint32_t RoundUpParagraph(uint32_t bytes) {
  return (bytes + kParagraph - 1) / kParagraph * kParagraph;
}

// NAME=value strings, an empty string, the count word 1 and the program's full path: the
// environment block as DOS builds it for a child.
std::string EnvironmentBlock(const Dos::Environment& env, const std::string& program) {
  std::string block;
  for (const auto& [name, value] : env) {
    block += name;
    block += '=';
    block += value;
    block += '\0';
  }
  // Each pair brings its own zero and the list ends with one more, so an empty list needs this
  // extra zero to keep two in front of the count word.
  if (env.empty()) block += '\0';
  block += '\0';
  block += '\x01';
  block += '\0';
  block += program;
  block += '\0';
  return block;
}

std::vector<std::string> SplitTail(std::string_view tail) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    if (i > start) words.emplace_back(tail.substr(start, i - start));
  }
  return words;
}

// Stops at the zero byte or after max bytes, whichever comes first; text without a terminator
// comes back cut, with nothing to tell the caller so.
std::string ReadAsciz(const Memory& memory, uint32_t at, size_t max) {
  std::string text;
  for (size_t i = 0; i < max; ++i) {
    uint8_t c = memory.Read8(at + static_cast<uint32_t>(i));
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

}  // namespace

// Registering a name again, in any letter case, overwrites the earlier entry in place.
void RegisterProgramFile(std::string_view name, std::function<int()> main, uint32_t image_bytes) {
  ProgramFiles()[Upper(name)] = ProgramFile{std::move(main), image_bytes};
}

void UnregisterProgramFile(std::string_view name) {
  ProgramFiles().erase(Upper(name));
}

// The pointer leads into the table itself: it is valid until the name is unregistered, and a new
// registration of the name changes what it points at.
const ProgramFile* FindProgramFile(std::string_view name) {
  auto it = ProgramFiles().find(Upper(name));
  return it == ProgramFiles().end() ? nullptr : &it->second;
}

DosError Dos::Exec(std::string_view name, std::string_view tail, const Environment* env) {
  Resolved r;
  if (DosError error = Resolve(name, r); error != DosError::kNone) return error;
  if (r.device || !r.exists) return DosError::kFileNotFound;
  if (!S_ISREG(r.info.st_mode)) return DosError::kAccessDenied;
  // The host file only has to exist and be a regular file; its contents are not read. Its bare
  // file name, without the directory, selects the registered function to run.
  const ProgramFile* program = FindProgramFile(r.host.filename().string());
  if (!program) return DosError::kInvalidFormat;
  std::string full;
  FullPath(name, full);

  // The child's memory: environment block, prefix, image and heap, from the parent's
  // heap top (its free memory) to the top of conventional memory.
  const Environment& child_env = env ? *env : environment_;
  const std::string env_block = EnvironmentBlock(child_env, full);
  if (env_block.size() > kMaxEnvironmentBytes) return DosError::kInvalidEnvironment;
  const uint32_t memory_top = uint32_t{machine_.profile().conv_kb} * 1024;
  // The heap ends at the top of conventional memory, so its base follows from its capacity. What
  // lies above the parent's mark is free and goes to the child.
  const uint32_t heap_base = memory_top - heap_.capacity();
  const uint32_t env_at = RoundUpParagraph(heap_base + heap_.Mark());
  const uint32_t psp_at = env_at + RoundUpParagraph(static_cast<uint32_t>(env_block.size()));
  // The image is counted from the start of the prefix, so it can't be smaller than the prefix's
  // 256 bytes.
  const uint32_t image = std::max(program->image_bytes, kPrefixBytes);
  // The first test must come first: with psp_at above memory_top the unsigned subtraction would
  // wrap to a huge value and pass as enough room.
  if (psp_at > memory_top || memory_top - psp_at < image) {
    return DosError::kInsufficientMemory;
  }

  Memory& memory = machine_.memory();
  memory.WriteBlock(
      env_at, std::span(reinterpret_cast<const uint8_t*>(env_block.data()), env_block.size()));
  const uint16_t psp = static_cast<uint16_t>(psp_at / kParagraph);
  memory.Fill(psp_at, 0, kPrefixBytes);
  memory.Write8(psp_at, 0xCD);  // INT 20h
  memory.Write8(psp_at + 1, 0x20);
  memory.Write16(psp_at + 2, static_cast<uint16_t>(memory_top / kParagraph));
  memory.Write16(psp_at + 0x16, psp_segment_);  // the parent's prefix
  memory.Write16(psp_at + 0x2C, static_cast<uint16_t>(env_at / kParagraph));
  // With at most 126 characters the closing carriage return lands at 0x81 + 126 = 0xFF, the last
  // byte of the prefix; one more would spill into the image.
  const std::string tail_text(tail.substr(0, std::min(tail.size(), kMaxTailLength)));
  memory.Write8(psp_at + 0x80, static_cast<uint8_t>(tail_text.size()));
  memory.WriteBlock(psp_at + 0x81, std::span(reinterpret_cast<const uint8_t*>(tail_text.data()),
                                             tail_text.size()));
  memory.Write8(psp_at + 0x81 + static_cast<uint32_t>(tail_text.size()), '\r');

  // The parent's own state, put back when the child has ended.
  const DosHeap parent_heap = heap_;
  const uint32_t parent_image = image_bytes_;
  const uint16_t parent_psp = psp_segment_;
  const Environment parent_env = environment_;
  // This copy also raises the use count of each inherited file. Close and the loop after the run
  // rely on that to tell the parent's files from those the child opened.
  const std::vector<std::shared_ptr<OpenFile>> parent_handles = handles_;

  environment_ = child_env;
  psp_segment_ = psp;
  image_bytes_ = image;
  // The capacity is what remains above the child's image, so memory_top minus capacity gives the
  // end of that image again. An Exec made by the child computes its own heap base from this.
  heap_.Reset(memory_top - psp_at - image);

  std::vector<std::string> args{full};
  for (std::string& word : SplitTail(tail_text)) args.push_back(std::move(word));
  ProgramRun& parent = CurrentRun();
  ProgramRun child(machine_, std::move(args));
  child.CaptureErrors(parent.errors_captured());
  const std::function<int()> main = program->main;  // the table may change meanwhile
  RunOutcome outcome = RunProgram(child, main);

  // Files only the child held close; inherited ones stay open for the parent.
  for (auto& file : handles_) {
    if (file && file.use_count() == 1 && file->fd >= 0) ::close(file->fd);
  }
  handles_ = parent_handles;
  environment_ = parent_env;
  psp_segment_ = parent_psp;
  image_bytes_ = parent_image;
  heap_ = parent_heap;
  // The child's captured text goes to the parent line by line. The last character is dropped
  // first, so that a closing newline doesn't yield an extra empty line: "a\nb\n" gives the two
  // lines a and b.
  if (child.errors_captured() && !child.errors().empty()) {
    std::string_view lines = child.errors();
    lines.remove_suffix(1);
    size_t start = 0;
    while (start <= lines.size()) {
      size_t end = lines.find('\n', start);
      if (end == std::string_view::npos) end = lines.size();
      parent.WriteError(std::string(lines.substr(start, end - start)));
      start = end + 1;
    }
  }
  // Only the low byte of the exit code is kept, so 259 is stored as 3 and -1 as 255.
  child_exit_ = static_cast<uint16_t>(outcome.exit_code & 0xFF);
  // An aborted child ends the parent too, but only after the parent's handles, heap and prefix are
  // back in place.
  if (outcome.aborted) Abort(outcome.exit_code, {});
  return DosError::kNone;
}

// Reads the request from the caller's memory: the name at DS:DX and the parameter block at ES:BX,
// which starts with the environment's segment followed by the far pointer to the command tail.
// Exec does the rest.
DosError Dos::ExecFromBlock(const Regs& regs) {
  const Memory& memory = machine_.memory();
  const std::string name = ReadAsciz(memory, FarPtr{regs.ds, regs.dx}.Linear(), 128);
  const uint32_t block = FarPtr{regs.es, regs.bx}.Linear();
  const uint16_t env_segment = memory.Read16(block);
  // Far pointers are stored offset first, so the segment is the word at 4 and the offset the word
  // at 2.
  const FarPtr tail_at{memory.Read16(block + 4), memory.Read16(block + 2)};
  const uint8_t tail_length = memory.Read8(tail_at.Linear());
  std::string tail;
  for (uint32_t i = 0; i < std::min<uint32_t>(tail_length, kMaxTailLength); ++i) {
    const char c = static_cast<char>(memory.Read8(tail_at.Linear() + 1 + i));
    if (c == '\r') break;
    tail += c;
  }
  if (env_segment == 0) return Exec(name, tail);
  // A block of the caller's: NAME=value strings up to an empty one.
  Environment env;
  uint32_t at = uint32_t{env_segment} * kParagraph;
  const uint32_t end = at + kMaxEnvironmentBytes;
  while (at < end) {
    std::string entry = ReadAsciz(memory, at, end - at);
    if (entry.empty()) break;
    at += static_cast<uint32_t>(entry.size()) + 1;
    size_t eq = entry.find('=');
    // An entry without a name before the equals sign, or with no equals sign, is left out of the
    // child's environment.
    if (eq == std::string::npos || eq == 0) continue;
    env.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  // The empty string that closes the block was not found within 32768 bytes; a block that is
  // properly closed leaves the loop with at still below end.
  if (at >= end) return DosError::kInvalidEnvironment;
  return Exec(name, tail, &env);
}

// Reading the code clears it, so a second call without another child in between returns 0.
uint16_t Dos::TakeChildExitCode() {
  const uint16_t code = child_exit_;
  child_exit_ = 0;
  return code;
}

}  // namespace platform
