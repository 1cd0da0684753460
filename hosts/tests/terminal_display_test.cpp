// The terminal display on a machine: nothing is sent while nothing changes, a terminal of
// 80 x 24 shows the rows that matter with marks, notices break at words, pictures come in
// 256 colours, and an idle program lets the host sleep until its next due event.
#include "hosts/terminal_display.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "hosts/terminal_writer.h"
#include "platform/machine/machine.h"

namespace hosts {
namespace {

// The bytes a display writes, read back from an in-memory file.
class Capture {
 public:
  Capture() : fd_(memfd_create("terminal", 0)) {}
  ~Capture() { close(fd_); }
  int fd() const { return fd_; }
  std::string Take() {
    off_t end = lseek(fd_, 0, SEEK_CUR);
    std::string out(static_cast<size_t>(end - taken_), '\0');
    if (pread(fd_, out.data(), out.size(), taken_) < 0) out.clear();
    taken_ = end;
    return out;
  }

 private:
  int fd_;
  off_t taken_ = 0;
};

class TerminalDisplayTest : public ::testing::Test {
 protected:
  TerminalDisplayTest() : machine_(platform::MachineProfile{}, platform::ClockMode::kVirtual) {}
  void Put(int col, int row, char ch) {  // 0-based
    machine_.memory().Write8(0xB8000 + (row * 80 + col) * 2, static_cast<uint8_t>(ch));
  }
  void SetMode(uint16_t mode) {
    platform::Regs r;
    r.ax = mode;
    machine_.Int(0x10, r);
  }
  void HideCursor() {
    platform::Regs r;
    r.ax = 0x0100;
    r.cx = 0x2000;
    machine_.Int(0x10, r);
  }
  Capture out_;
  platform::Machine machine_;
};

TEST_F(TerminalDisplayTest, NothingIsSentWhileNothingChanges) {
  TerminalDisplay display(out_.fd(), nullptr, ColorDepth::kTrue);
  display.Present(machine_);
  EXPECT_NE(out_.Take(), "");
  for (int i = 0; i < 3; ++i) display.Present(machine_);
  EXPECT_EQ(out_.Take(), "");
  Put(4, 2, 'x');
  display.Present(machine_);
  std::string sent = out_.Take();
  EXPECT_NE(sent.find("\x1b[3;5H"), std::string::npos) << sent;
  EXPECT_NE(sent.find('x'), std::string::npos);
  // A cursor moved by the program is a change too.
  platform::Regs r;
  r.ax = 0x0200;
  r.dx = 0x0A0A;
  machine_.Int(0x10, r);
  display.Present(machine_);
  EXPECT_NE(out_.Take().find("\x1b[11;11H"), std::string::npos);
}

TEST_F(TerminalDisplayTest, EightyByTwentyFourShowsTheRowsThatMatterWithMarks) {
  TerminalDisplay display(out_.fd(), nullptr, ColorDepth::k256);
  display.SetFixedSize(80, 24);
  HideCursor();
  Put(0, 0, 'T');
  display.Present(machine_);
  std::string sent = out_.Take();
  // The terminal is asked to grow once; meanwhile rows 1-24 show, row 25 is marked hidden.
  EXPECT_EQ(sent.find("\x1b[8;25;80t"), 0u) << sent;
  EXPECT_NE(sent.find("\xE2\x96\xBC"), std::string::npos);  // ▼
  EXPECT_EQ(sent.find("\x1b[25;"), std::string::npos);      // no row 25 in a 24-row terminal
  EXPECT_NE(sent.find('T'), std::string::npos);

  // A change on row 25 brings it in: row 1 is hidden now, marked at the top.
  Put(3, 24, 'S');
  display.Present(machine_);
  sent = out_.Take();
  EXPECT_EQ(sent.find("\x1b[8;25;80t"), std::string::npos);  // asked only once
  EXPECT_NE(sent.find("\xE2\x96\xB2"), std::string::npos);   // ▲
  EXPECT_NE(sent.find('S'), std::string::npos) << testing::PrintToString(sent);
  EXPECT_EQ(sent.find('T'), std::string::npos);

  // The visible cursor wins: on row 1 it brings the top back.
  platform::Regs r;
  r.ax = 0x0100;
  r.cx = 0x0607;
  machine_.Int(0x10, r);
  r.ax = 0x0200;
  r.dx = 0x0005;
  machine_.Int(0x10, r);
  display.Present(machine_);
  sent = out_.Take();
  EXPECT_NE(sent.find('T'), std::string::npos);
  EXPECT_NE(sent.find("\x1b[1;6H"), std::string::npos) << sent;
}

TEST_F(TerminalDisplayTest, ANarrowTerminalGetsTheNoticeBrokenAtWords) {
  TerminalDisplay display(out_.fd(), nullptr, ColorDepth::kTrue);
  display.SetFixedSize(30, 24);
  display.Present(machine_);
  std::string sent = out_.Take();
  EXPECT_NE(sent.find("This terminal is 30x24; the"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\x1b[2;1H\x1b[0mscreen needs 80x25. Enlarge\x1b"), std::string::npos)
      << sent;
  EXPECT_NE(sent.find("\x1b[3;1H\x1b[0mit, the program keeps running."), std::string::npos);
}

TEST_F(TerminalDisplayTest, PicturesIn256ColoursOrANotice) {
  SetMode(0x13);
  machine_.memory().Fill(0xA0000, 4, 320 * 200);  // red all over
  TerminalDisplay palette(out_.fd(), nullptr, ColorDepth::k256);
  palette.SetFixedSize(80, 24);
  palette.Present(machine_);
  std::string sent = out_.Take();
  EXPECT_NE(sent.find("\x1b[38;5;124m\x1b[48;5;124m\xE2\x96\x80"), std::string::npos);
  palette.Present(machine_);  // nothing changed: not even rendered again
  EXPECT_EQ(out_.Take(), "");

  TerminalDisplay sixteen(out_.fd(), nullptr, ColorDepth::k16);
  sixteen.SetFixedSize(80, 24);
  sixteen.Present(machine_);
  EXPECT_NE(out_.Take().find("needs SNX_DISPLAY=sdl"), std::string::npos);
}

// An input source that never has anything, recording how long the machine lets it wait.
struct SilentInput : platform::InputSource {
  std::vector<int64_t> waits;
  bool Take(int64_t, platform::InputEvent&) override { return false; }
  int64_t NextDueNs(int64_t) const override { return platform::kNever; }
  bool Exhausted() const override { return false; }
  void WaitForInput(int64_t timeout_ns) override {
    waits.push_back(timeout_ns);
    std::this_thread::sleep_for(std::chrono::nanoseconds(timeout_ns));
  }
};

struct BlinkingDisplay : platform::Display {
  int64_t next = platform::kNever;
  void Present(platform::Machine&) override {}
  int64_t NextPresentNs(const platform::Machine&) const override { return next; }
};

// Against a search of all 240 colours: the first of the nearest wins, so ties (115 lies
// halfway between the levels 95 and 135, 13 between 8 and 18) must go the same way.
TEST(NearestXterm256, MatchesASearchOfEveryColour) {
  const auto search = [](int r, int g, int b) {
    const int levels[6] = {0, 95, 135, 175, 215, 255};
    int best = 0, best_distance = 1 << 30;
    for (int i = 0; i < 240; ++i) {
      const int cr = i < 216 ? levels[i / 36] : 8 + 10 * (i - 216);
      const int cg = i < 216 ? levels[(i / 6) % 6] : cr, cb = i < 216 ? levels[i % 6] : cr;
      const int d = (r - cr) * (r - cr) + (g - cg) * (g - cg) + (b - cb) * (b - cb);
      if (d < best_distance) best = 16 + i, best_distance = d;
    }
    return best;
  };
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; g += 7) {
      for (int b : {0, 8, 13, 47, 95, 115, 128, 155, 200, 235, 255}) {
        const uint32_t rgb = static_cast<uint32_t>(r << 16 | g << 8 | b);
        ASSERT_EQ(NearestXterm256(rgb), search(r, g, b)) << std::hex << rgb;
      }
    }
  }
  for (int v = 0; v < 256; ++v) {
    ASSERT_EQ(NearestXterm256(static_cast<uint32_t>(v * 0x010101)), search(v, v, v)) << v;
  }
}

TEST(IdleMachine, TheHostSleepsUntilTheNextDueEventNotByAFixedPeriod) {
  platform::Machine machine(platform::MachineProfile{}, platform::ClockMode::kReal);
  SilentInput input;
  machine.SetInput(&input);
  // Up to the next tick (at once when one is due already), then from one tick to the next.
  for (int i = 0; i < 10 && input.waits.size() < 2; ++i) machine.Idle();
  ASSERT_EQ(input.waits.size(), 2u);
  // The next event is the BIOS timer tick, 55 ms apart (less what the tick itself took).
  EXPECT_GT(input.waits[1], 25 * platform::kNsPerMs);
  EXPECT_LE(input.waits[1], 55 * platform::kNsPerMs);
  // A display that draws a blink of its own wakes the host for it.
  BlinkingDisplay display;
  display.next = machine.now_ns() + 30 * platform::kNsPerMs;
  machine.SetDisplay(&display);
  machine.Idle();
  ASSERT_EQ(input.waits.size(), 3u);
  EXPECT_LE(input.waits[2], 30 * platform::kNsPerMs);
}

// What the terminal side of a pseudo terminal has received so far.
std::string ReadAvailable(int fd) {
  std::string out;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(TerminalSession, EveryMotionIsReportedOnceTheProgramPollsTheMouse) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    TerminalSession session;
    ASSERT_TRUE(session.Begin(slave, slave, {.raw_input = true, .screen = true, .mouse = true}));
    std::string taken = ReadAvailable(master);
    EXPECT_NE(taken.find("\x1b[?1002h"), std::string::npos);  // motion with a button held
    EXPECT_EQ(taken.find("\x1b[?1003h"), std::string::npos);  // not yet every motion
    TerminalInput input(slave, session.wake_fd(), &session);
    input.MousePolled();
    input.MousePolled();
    EXPECT_EQ(Count(ReadAvailable(master), "\x1b[?1003h"), 1u);
    session.End();
    EXPECT_NE(ReadAvailable(master).find("\x1b[?1003l"), std::string::npos);
  }
  close(slave);
  close(master);
}

}  // namespace
}  // namespace hosts
