// Fuzz harness of the text viewer's line reader, which takes any file the viewer is given.
// The first four bytes choose its read buffer (byte 0), piece size (byte 1) and mark span
// (bytes 2 and 3), small so that every boundary of the counting (a CR at the end of a read
// or a piece, a mark due inside a piece) falls inside a short input; a first byte of FFh
// keeps the viewer's sizes.
// The rest is the file. The reader must agree with a plain split of the same bytes: the
// line count, every line read in order, the end, and every line reached by GoToLine.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text_viewer.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/testing/temp_dir.h"

namespace {

using engine::TextLines;

// CR LF, a lone CR or a lone LF ends a line; Ctrl-Z ends the text; a last line without a
// line end counts; the kept part of a line is its first kMaxLine characters.
std::vector<std::string> SplitLines(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, std::min(end - start, TextLines::kMaxLine)));
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::testing::TempDir dir;
  static platform::Machine machine(platform::MachineProfile{}, platform::ClockMode::kVirtual);
  static bool mapped = machine.Get<platform::Dos>().MapDrive('C', dir.path());
  if (!mapped || size < 4) return 0;
  const bool viewer_sizes = data[0] == 0xFF;
  const uint32_t buffer = 1 + data[0];
  const uint32_t piece = 1 + data[1] % 64;
  const uint32_t span = 1 + data[3] + 256 * (data[2] % 4);
  const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
  dir.WriteFile("INPUT.TXT", text);
  const std::vector<std::string> expected = SplitLines(text);
  const auto count = static_cast<int32_t>(expected.size());

  platform::ProgramRun run(machine, {"C:\\FUZZ.EXE"});
  run.CaptureErrors(true);
  const platform::RunOutcome outcome = platform::RunProgram(run, [&] {
    TextLines lines = viewer_sizes ? TextLines() : TextLines(buffer, span, piece);
    lines.Open("C:\\INPUT.TXT");
    if (lines.line_count() != count) std::abort();
    std::string line;
    for (int32_t n = 1; n <= count; ++n) {
      if (lines.Eof()) std::abort();
      lines.ReadLine(line);
      if (line != expected[n - 1]) std::abort();
    }
    if (!lines.Eof()) std::abort();
    lines.ReadLine(line);
    if (!line.empty()) std::abort();

    // Backwards, so that every jump starts from a later position than it lands on; a long
    // file is sampled, so that one input stays quick, and its first lines are all taken.
    const int32_t step = std::max<int32_t>(1, count / 512);
    for (int32_t n = count + 1; n >= 0; n -= n > step ? step : 1) {
      lines.GoToLine(n);
      lines.ReadLine(line);
      const int32_t at = std::max(n, 1);
      if (line != (at > count ? std::string() : expected[at - 1])) std::abort();
    }
    lines.Close();
    return 0;
  });
  // Opening, counting and every read succeed on any file.
  if (outcome.exit_code != 0 || outcome.aborted) std::abort();
  return 0;
}
