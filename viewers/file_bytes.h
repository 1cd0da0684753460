#pragma once
// Whole files read into host memory for the picture decoders, which take a file's bytes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "rtl/system_files.h"

namespace viewers {

// Up to max_bytes of the named file, with the run time's I/O checking off for the while (it
// is put back as it was). Returns the run time's error number: 0 when the file was read, 2
// when it does not exist, and so on.
uint16_t ReadFileQuietly(std::string_view name, uint32_t max_bytes, std::vector<uint8_t>& bytes);

// All of an open file from its start, under whatever I/O checking is in force.
void ReadWholeFile(rtl::File& file, std::vector<uint8_t>& bytes);

}  // namespace viewers
