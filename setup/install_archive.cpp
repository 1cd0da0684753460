/*
 * Turns the stored table into entries and copies single entries out of their archive member to the
 * installation directory. CopyEntry drives the work: it checks the number and the chosen
 * components, finds the offset with EntryOffset, then moves the data in chunks while ShowProgress
 * redraws the bar. It takes the table and directory from the shared setup state and draws in the
 * window its caller opened. Failure and Esc do not return to the caller, since both end in
 * AbortSetup.
 */
#include "setup/install_archive.h"

#include <array>
#include <cmath>

#include "common/format.h"
#include "common/path_utils.h"
#include "common/text.h"
#include "rtl/console.h"
#include "rtl/system_files.h"
#include "setup/setup_state.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace setup {

namespace {

constexpr int kBarLength = 50;
constexpr uint8_t kBarAttr = 0x70;
constexpr uint8_t kPercentAttr = 0x5F;

// Halves away from zero, as the progress figures round.
int Rounded(double x) {
  return static_cast<int>(std::lround(x));
}

// Works out bar and percentage separately from the same share: 4096 of 10000 bytes is 0.4096, so
// the bar is 20 cells (20.48) and the text 41%.
void ShowProgress(uint32_t copied, uint32_t size) {
  const double share = static_cast<double>(copied) / size;
  const int bar = Rounded(share * kBarLength);
  toolkit::FastWrite(10, 4, common::FillString('\xB1', bar), kBarAttr);
  toolkit::FastWrite(29, 6, common::IntToStr(Rounded(share * 100)) + "% Complete", kPercentAttr);
}

void ShowCopyError(const FileEntry& entry) {
  // These two closes match the two windows CopyDisk opens around CopyEntry; a change there must be
  // made here too.
  toolkit::CloseWindow();  // the copy window
  toolkit::CloseWindow();  // the info window under it
  toolkit::SetColors(0x1F1F1F07, 0, 0x4E00);
  ShowBox(20, 5, 40,
          {"-", "An error occurred while copying", "the file: " + entry.name, "-",
           "Maybe your disk is full, or some", "similar I/O write error.", "-",
           "Installation cannot be completed.", "Try to remove the problem, then",
           "run SETUP again.", "-", "Press <Enter> to exit.", "-", "-"},
          true);
  toolkit::CloseWindow();
  AbortSetup();
}

}  // namespace

std::vector<FileEntry> DecodeFileTable(std::span<const uint8_t> bytes) {
  std::vector<FileEntry> table;
  for (size_t at = 0; at + kFileTableEntryBytes <= bytes.size(); at += kFileTableEntryBytes) {
    FileEntry e;
    // The name field has room for 12 characters after its length byte. The cap keeps a larger
    // length from reading into the component and size bytes.
    const size_t length = std::min<size_t>(bytes[at], 12);
    e.name.assign(reinterpret_cast<const char*>(bytes.data() + at + 1), length);
    e.component = bytes[at + 13];
    // Low byte first: 10 27 00 00 in hex gives 0x2710, a size of 10000.
    e.size = uint32_t{bytes[at + 14]} | uint32_t{bytes[at + 15]} << 8 |
             uint32_t{bytes[at + 16]} << 16 | uint32_t{bytes[at + 17]} << 24;
    table.push_back(std::move(e));
  }
  return table;
}

std::string MemberName(int component) {
  return "SONAXSL." + common::IntToStrZero(component, 3);
}

// Needs k from 1 to the table's size, which CopyEntry checks first. With components 1, 2, 1 and
// sizes 100, 50, 30, entry 3 starts at 100, as entry 2 lies in another member.
uint32_t EntryOffset(const std::vector<FileEntry>& table, int k) {
  uint32_t offset = 0;
  for (int i = 1; i < k && i <= static_cast<int>(table.size()); ++i) {
    if (table[static_cast<size_t>(i - 1)].component ==
        table[static_cast<size_t>(k - 1)].component) {
      offset += table[static_cast<size_t>(i - 1)].size;
    }
  }
  return offset;
}

void CopyEntry(int k) {
  SetupState& s = Setup();
  // A number outside the table is ignored, so the caller's fixed ranges also work with a shorter
  // table.
  if (k < 1 || k > static_cast<int>(s.file_table.size())) return;
  const FileEntry& entry = s.file_table[static_cast<size_t>(k - 1)];
  if (!ComponentChosen(entry.component)) return;
  const uint32_t offset = EntryOffset(s.file_table, k);

  rtl::ClrScr();
  toolkit::FastWrite(22, 2, "Copying file : " + common::UpperCase(entry.name), rtl::TextAttr());
  toolkit::FastWrite(10, 4, common::FillString('\xDB', kBarLength), kBarAttr);

  rtl::File member(MemberName(entry.component));
  // Mode 0 opens the member for reading only, so a write-protected diskette will do.
  rtl::SetFileMode(0);
  member.Reset();
  member.Seek(offset);
  rtl::File target(common::AddBackslash(s.install_dir) + entry.name);
  target.Rewrite();

  std::array<uint8_t, kCopyChunkBytes> buffer{};
  uint32_t copied = 0;
  int64_t remaining = entry.size;
  uint32_t read = 0, written = 0;
  // remaining is signed because it ends below zero: 10000 goes to 5904, 1808 and then -2288, after
  // chunks of 4096, 4096 and 1808. A size of 8192 reaches 0 and takes one more pass with n = 0,
  // which copies nothing.
  do {
    const auto n = static_cast<uint32_t>(std::min<int64_t>(remaining, kCopyChunkBytes));
    ShowProgress(copied, entry.size);
    read = written = 0;
    if (n > 0) {
      read = member.BlockRead(std::span(buffer).first(n));
      // Writes n bytes whatever was read, so a short read also makes the two counts differ and
      // ends in the error box, just as a full disk does.
      written = target.BlockWrite(std::span<const uint8_t>(buffer).first(n));
      // Any key waiting here is consumed, and one other than Esc is dropped.
      if (rtl::KeyPressed() && rtl::ReadKey() == 27) AbortSetup();
    }
    copied += read;
    remaining -= kCopyChunkBytes;
  } while (written == read && remaining >= 0);

  toolkit::FastWrite(10, 4, common::FillString('\xB1', kBarLength), kBarAttr);
  toolkit::FastWrite(29, 6, "100% Complete", kPercentAttr);
  if (written != read) ShowCopyError(entry);
  target.Close();
  member.Close();
}

}  // namespace setup
