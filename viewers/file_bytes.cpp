/*
 * Reads files into byte vectors through the run time: one function opens by name and returns an
 * error number, the other takes a file already open.
 */
#include "viewers/file_bytes.h"

#include <algorithm>

#include "rtl/system.h"

namespace viewers {

uint16_t ReadFileQuietly(std::string_view name, uint32_t max_bytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  bool checking = rtl::IoChecking();
  rtl::SetIoChecking(false);
  rtl::File file(name);
  file.Reset();
  uint16_t result = rtl::IoResult();
  if (result == 0) {
    bytes.resize(std::min(file.FileSize(), max_bytes));
    // BlockRead's count trims the buffer, so a short read leaves no padding.
    bytes.resize(file.BlockRead(bytes));
    result = rtl::IoResult();
    file.Close();
    rtl::IoResult();  // a failing close loses nothing that was read
  }
  if (result != 0) bytes.clear();
  rtl::SetIoChecking(checking);
  return result;
}

void ReadWholeFile(rtl::File& file, std::vector<uint8_t>& bytes) {
  file.Seek(0);
  bytes.resize(file.FileSize());
  file.BlockReadAll(bytes);
}

}  // namespace viewers
