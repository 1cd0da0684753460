#pragma once
// The file table as the distribution builder wrote it into the installer at build time
// (78 entries of 18 bytes; see install_archive.h for the layout).

#include <cstdint>
#include <span>

namespace setup {

std::span<const uint8_t> BuiltInFileTable();

}  // namespace setup
