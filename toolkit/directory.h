#pragma once
// Directory lists for the scrolling lists' file modes: the entries of the current DOS
// directory in a CellTable of 12-character names, followed by the drives; the columns a
// file line shows; and the change of directory a list entry asks for.
//
// Names fit their cells: directory search gives every host name DOS could not hold as its
// 8.3 alias, and the alias opens the file as the long name does.

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/cell_table.h"

namespace toolkit {

constexpr uint16_t kDirectoryRows = 700;
constexpr uint16_t kDirectoryNameWidth = 12;
// The mask that lists directories and drives only.
inline constexpr std::string_view kDirectoriesOnly = "<DIR>";

// Blanks every row of items, then fills rows 1, 2, ... with the entries of the current
// directory in the order DOS returns them (without "." and volume labels): every
// directory, ".." too; a file when mask is not kDirectoriesOnly and, upper-cased, contains
// "*.*" or the file's extension (without the dot, blank-padded to 3 characters). Then one
// entry "A:", "B:" ... per diskette drive of the BIOS equipment word and one per letter C to
// Z that DOS knows as a drive. Stops when the table is full. count := rows filled.
void ReadDirectory(std::string_view mask, CellTable& items, int& count);

// What a list entry stands for.
enum class EntryKind : uint8_t { kFile, kDirectory, kParent, kDrive };
struct EntryInfo {
  EntryKind kind = EntryKind::kFile;
  bool found = false;  // the directory holds it (drive entries and ".." count as found)
  uint32_t size = 0;
  uint16_t date = 0;  // DOS packed date and time
  uint16_t time = 0;
};
// Looks the entry up in the current directory; a name that is not there (any more) is a
// file that was not found.
EntryInfo LookUpEntry(std::string_view name);

// The columns of a file line after its mark column (column bits: 1 size, 2 date, 4 time):
// the name padded to 13 characters, then "  <drive>", "    <dir>" or the size in 9
// characters; blanks or "   dd/mm/yyyy" (13); blanks or "   hh:mm:ss" (11). Drive entries
// and ".." have no date and time; a file that is not found has blank columns.
std::string FileLineColumns(std::string_view name, uint8_t column_bits);

// Makes entry ("..", a directory name or a drive entry "X:") the current directory (and
// drive). False, with nothing changed, when DOS refuses it.
bool ChangeToEntry(std::string_view entry);

}  // namespace toolkit
