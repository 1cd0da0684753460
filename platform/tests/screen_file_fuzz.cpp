// Fuzz entry for the screen file reader: any bytes must give a parsed screen or an error
// line, and a parsed screen must write out and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/video/screen_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::ScreenFile screen;
  std::string error;
  if (!platform::ParseScreenFile(text, screen, error)) return 0;
  platform::ScreenFile again;
  if (!platform::ParseScreenFile(platform::FormatScreenFile(screen), again, error) ||
      again.chars != screen.chars || again.attrs != screen.attrs) {
    std::abort();
  }
  return 0;
}
