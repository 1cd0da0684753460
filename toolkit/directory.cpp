#include "toolkit/directory.h"

#include <algorithm>

#include "common/path_utils.h"
#include "common/text.h"
#include "platform/dos/dos.h"
#include "platform/machine/run.h"

namespace toolkit {

namespace {

using platform::DosError;

platform::Dos& TheDos() {
  return platform::Pc().Get<platform::Dos>();
}

// Everything a search can find except volume labels.
constexpr uint8_t kAttrEntries = platform::kAttrAnyFile & ~platform::kAttrVolume;
constexpr int kNameColumn = 13;
constexpr int kSizeColumn = 9;
constexpr int kDateColumn = 13;
constexpr int kTimeColumn = 11;

// Diskette drives: bits 6-7 of the equipment word + 1, when bit 0 says there are any.
int DisketteDrives() {
  platform::Regs regs;
  platform::Pc().Int(0x11, regs);
  return (regs.ax & 1) != 0 ? ((regs.ax >> 6) & 3) + 1 : 0;
}

// DOS knows the drive when a search for labels in its root does not fail with "path not
// found" (it ends with "no more files" on every drive that exists).
bool DriveExists(char letter) {
  platform::FindData find;
  const std::string root = std::string(1, letter) + ":\\*.*";
  return TheDos().FindFirst(root, platform::kAttrVolume, find) != DosError::kPathNotFound;
}

int Digits(uint32_t n) {
  return static_cast<int>(std::to_string(n).size());
}

bool Wanted(const platform::FindData& entry, const std::string& mask) {
  if (entry.name == "." || (entry.attr & platform::kAttrVolume) != 0) return false;
  if (common::IsDirAttr(entry.attr)) return true;
  if (mask == kDirectoriesOnly) return false;
  std::string ext = common::FileExtOf(entry.name);
  if (!ext.empty()) ext.erase(0, 1);
  // The names of a host directory keep their letter case; the mask is compared in upper case.
  ext = common::UpperCase(common::PadRight(ext, 3));
  return mask.find("*.*") != std::string::npos || mask.find(ext) != std::string::npos;
}

}  // namespace

void ReadDirectory(std::string_view mask, CellTable& items, int& count) {
  const int rows = TableRows(items);
  for (int row = 1; row <= rows; ++row) PutCellText(items, row, 1, "");
  count = 0;
  auto add = [&](std::string_view name) {
    if (count >= rows) return false;  // the table is full: the rest is left out
    PutCellText(items, ++count, 1, name);
    return true;
  };

  const std::string upper_mask = common::UpperCase(mask);
  platform::Dos& dos = TheDos();
  platform::FindData entry;
  for (DosError e = dos.FindFirst("*.*", platform::kAttrAnyFile, entry); e == DosError::kNone;
       e = dos.FindNext(entry)) {
    if (Wanted(entry, upper_mask) && !add(entry.name)) return;
  }
  for (int i = 0; i < DisketteDrives(); ++i) {
    if (!add(std::string(1, static_cast<char>('A' + i)) + ":")) return;
  }
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (DriveExists(letter) && !add(std::string(1, letter) + ":")) return;
  }
}

EntryInfo LookUpEntry(std::string_view name) {
  EntryInfo info;
  if (common::IsDriveEntry(name)) {
    info.kind = EntryKind::kDrive;
    info.found = true;
    return info;
  }
  if (name == "..") {
    info.kind = EntryKind::kParent;
    info.found = true;
    return info;
  }
  platform::FindData entry;
  if (name.empty() || TheDos().FindFirst(name, kAttrEntries, entry) != DosError::kNone) return info;
  info.found = true;
  info.kind = common::IsDirAttr(entry.attr) ? EntryKind::kDirectory : EntryKind::kFile;
  info.size = entry.size;
  info.date = entry.stamp.date;
  info.time = entry.stamp.time;
  return info;
}

std::string FileLineColumns(std::string_view name, uint8_t column_bits) {
  if ((column_bits & 7) == 0) return common::PadRight(name, kNameColumn);
  const EntryInfo info = LookUpEntry(name);
  const bool stamped =
      info.found && (info.kind == EntryKind::kFile || info.kind == EntryKind::kDirectory);
  const platform::DosDateTime stamp{info.date, info.time};
  std::string line = common::PadRight(name, kNameColumn);
  if ((column_bits & 1) != 0) {
    switch (info.kind) {
      case EntryKind::kDrive:
        line += "  <drive>";
        break;
      case EntryKind::kDirectory:
      case EntryKind::kParent:
        line += "    <dir>";
        break;
      case EntryKind::kFile:
        // A size of ten digits takes the room it needs rather than lose one.
        line += info.found ? common::PadLeft(std::to_string(info.size),
                                             std::max(kSizeColumn, Digits(info.size)))
                           : common::Spaces(kSizeColumn);
        break;
    }
  }
  if ((column_bits & 2) != 0) {
    line += stamped ? "   " + common::StampDateText(stamp) : common::Spaces(kDateColumn);
  }
  if ((column_bits & 4) != 0) {
    line += stamped ? "   " + common::StampTimeText(stamp) : common::Spaces(kTimeColumn);
  }
  return line;
}

bool ChangeToEntry(std::string_view entry) {
  platform::Dos& dos = TheDos();
  if (common::IsDriveEntry(entry)) {
    const int drive = common::DriveNumber(entry);
    return drive >= 1 && drive <= 26 &&
           dos.SetCurrentDrive(static_cast<uint8_t>(drive - 1)) == DosError::kNone;
  }
  return !entry.empty() && dos.ChangeDir(entry) == DosError::kNone;
}

}  // namespace toolkit
