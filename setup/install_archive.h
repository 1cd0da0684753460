#pragma once
// The installer's table of the 78 files it can install and the copying of one entry out
// of its install-archive member.
//
// A member is the plain concatenation of one component's files in table order, named
// "SONAXSL." and the component as three digits, in the current directory (the diskette).
// An entry's offset in its member is the sum of the sizes of the earlier entries of the
// same component; nothing but the table is needed to find a file.
//
// The table (file_table.h) is stored the way the installer's data holds it: 18 bytes per
// entry, a length-prefixed lower-case 8.3 name in 13 bytes, the component, the size as a
// 32-bit little-endian number.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace setup {

constexpr int kFileTableEntries = 78;
constexpr size_t kFileTableEntryBytes = 18;
constexpr uint32_t kCopyChunkBytes = 4096;

struct FileEntry {
  std::string name;  // lower case, as stored
  uint8_t component = 0;
  uint32_t size = 0;
};

// Decodes stored table bytes; entries whose bytes are cut off are left out.
std::vector<FileEntry> DecodeFileTable(std::span<const uint8_t> bytes);
// The member of a component: "SONAXSL.004".
std::string MemberName(int component);
// Where entry k (1-based) starts in its member.
uint32_t EntryOffset(const std::vector<FileEntry>& table, int k);

// Installs entry k when its component is among the chosen ones, with the progress bar in
// the current window (the copy window); a short write shows the error box and aborts, Esc
// between two chunks aborts.
void CopyEntry(int k);

}  // namespace setup
