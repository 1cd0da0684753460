// The harness itself: a program started on a fresh machine sees the screen it was given,
// its sound, port traffic and files land where the test can read them, and a bad profile
// is reported as the launcher would.
#include "harness/harness.h"

#include <gtest/gtest.h>

#include "platform/dos/dos.h"

namespace harness {
namespace {

using platform::Pc;
using platform::Regs;

// Gives 0 for Esc and 1 for another key: the BIOS returns the scan code in AH and the character in
// AL, and Esc is 01h with 1Bh.
int WaitForKey() {
  Regs r;  // AH = 00h: wait for a key
  Pc().Int(0x16, r);
  return r.ax == 0x011B ? 0 : 1;
}

TEST(Harness, ABadProfileIsReportedInTheLaunchersWords) {
  TestRun run("video=hercules");
  EXPECT_FALSE(run.ok());
  // rfind from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(run.setup_error().rfind("SNX_MACHINE: ", 0), 0u) << run.setup_error();
  EXPECT_NE(run.setup_error().find("video"), std::string::npos);
}

TEST(Harness, TheProgramStartsOnTheGivenScreenAndItIsReadBack) {
  platform::ScreenFile in;
  in.rows = 50;
  in.cursor_col = 7;
  in.cursor_row = 40;
  in.cursor_start = 0;
  in.cursor_end = 7;
  in.bright_backgrounds = true;
  in.chars.assign(80 * 50, ' ');
  in.attrs.assign(80 * 50, 0x07);
  const std::string hello = "Hello \xC9\xCD\xBB";
  for (size_t i = 0; i < hello.size(); ++i) {
    // Index 80 is the first cell of row 2, so the text fills columns 1 to 9 there.
    in.chars[80 + i] = static_cast<uint8_t>(hello[i]);
    in.attrs[80 + i] = 0x9E;
  }
  TestRun run;
  run.SetScreen(in);
  ASSERT_TRUE(run.SetKeys("Esc"));
  EXPECT_EQ(run.Run(WaitForKey), 0);

  platform::ScreenFile out = run.Screen();
  EXPECT_EQ(out.rows, 50);
  EXPECT_TRUE(out.bright_backgrounds);
  EXPECT_EQ(out.chars, in.chars);
  EXPECT_EQ(out.attrs, in.attrs);
  // Each box character takes three bytes in UTF-8, so the nine cells are 6 + 9 = 15 bytes here but
  // 9 in Chars.
  EXPECT_EQ(run.Text(2).substr(0, 15), "Hello ╔═╗");
  EXPECT_EQ(run.Chars(2).substr(0, 9), hello);
  // Twenty digits are ten cells: the nine written with 9Eh, then one still at the fill value 07h.
  EXPECT_EQ(run.Attr(2).substr(0, 20), "9E9E9E9E9E9E9E9E9E07");
  Cursor c = run.CursorState();
  EXPECT_EQ(c.col, 7);
  EXPECT_EQ(c.row, 40);
  EXPECT_EQ(c.start, 0);
  EXPECT_EQ(c.end, 7);
}

TEST(Harness, EveryRowCountOfAScreenIsSetUp) {
  for (int rows : {25, 28, 43, 50}) {
    platform::ScreenFile in;
    in.rows = rows;
    in.chars.assign(80 * rows, 'r');
    in.attrs.assign(80 * rows, 0x17);
    TestRun run;
    run.SetScreen(in);
    // No script is set, so the key wait ends the run with 250; the screen is still readable
    // afterwards.
    EXPECT_EQ(run.Run(WaitForKey), 250);
    platform::ScreenFile out = run.Screen();
    EXPECT_EQ(out.rows, rows);
    EXPECT_EQ(out.chars, in.chars) << rows;
  }
}

TEST(Harness, SoundAndPortTrafficAreCaptured) {
  TestRun run;
  run.RecordPorts();
  run.Run([] {
    platform::Machine& m = Pc();
    // The division truncates to 1193 (04A9h), sent as A9h then 04h; the timer then gives about
    // 1000.15 Hz, inside the tolerance of 5.
    constexpr uint16_t kDivisor = 1193182 / 1000;
    m.Out8(0x43, 0xB6);  // channel 2, low then high byte, square wave
    m.Out8(0x42, kDivisor & 0xFF);
    m.Out8(0x42, kDivisor >> 8);
    // Bits 0 and 1 gate channel 2 and connect it to the speaker; reading the port first keeps the
    // other bits as they were.
    m.Out8(0x61, m.In8(0x61) | 0x03);
    m.Wait(100 * platform::kNsPerMs);
    m.Out8(0x61, m.In8(0x61) & ~0x03);
    m.Wait(50 * platform::kNsPerMs);
    return 0;
  });
  auto tones = platform::testing::FindTones(run.Sound());
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].hz, 1000, 5);
  EXPECT_NEAR(tones[0].end_s - tones[0].start_s, 0.1, 0.01);
  bool saw_mode_write = false;
  for (const platform::PortAccess& a : run.ports()) {
    saw_mode_write |= a.write && a.port == 0x43 && a.value == 0xB6;
  }
  EXPECT_TRUE(saw_mode_write);
}

TEST(Harness, FilesOnTemporaryDrives) {
  TestRun run;
  TempDrive& c = run.AddDrive('C');
  c.dir.WriteFile("Data/In.TXT", "ping");
  ASSERT_TRUE(run.ok()) << run.setup_error();
  run.Run([] {
    auto& dos = Pc().Get<platform::Dos>();
    uint16_t in = 0, out = 0;
    uint8_t buffer[8] = {};
    uint32_t count = 0;
    // The path differs in case from the Data/In.TXT made on the host, so this also checks that
    // names match regardless of case.
    if (dos.Open("c:\\DATA\\in.txt", platform::AccessMode::kRead, in) != platform::DosError::kNone)
      return 1;
    dos.Read(in, buffer, count);
    dos.Close(in);
    if (dos.Create("C:\\Out.txt", 0, out) != platform::DosError::kNone) return 2;
    // Only the bytes read go out: count is 4 for "ping", not the buffer's 8.
    dos.Write(out, std::span<const uint8_t>(buffer, count), count);
    dos.Close(out);
    return 0;
  });
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(c.dir.ReadFile("Out.txt"), "ping");
}

TEST(Harness, WithoutAScriptTheFirstWaitForAKeyEndsTheRun) {
  TestRun run;
  EXPECT_EQ(run.Run(WaitForKey), 250);
  EXPECT_EQ(run.errors(), "input script exhausted\n");
}

}  // namespace
}  // namespace harness
