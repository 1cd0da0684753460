// The window on a real X server (a private Xvfb): a screenshot of the root window taken
// with ImageMagick's import must show exactly the in-process picture, scaled into the
// window's 4:3 box by the nearest-centre rule, pixel for pixel. Text mode with the 50-line
// font at a fractional scale, mode 13h with a test pattern at whole factors (5 and 6).
// Skipped when Xvfb or import is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/sdl_display.h"
#include "platform/machine/machine.h"
#include "platform/video/snapshot.h"
#include "platform/video/video_output.h"

// Under LeakSanitizer: the session-bus library that SDL's X11 video opens keeps a read
// buffer to the end of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace hosts {
namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A private X server; the display number is the one it reports through -displayfd.
class Xvfb {
 public:
  Xvfb(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      std::string fd = std::to_string(fds[1]);
      std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
};

// The root window as import writes it in PPM (P6, maximum 255).
bool Screenshot(const std::string& display, Shot& shot) {
  std::string command = "import -display " + display + " -window root -depth 8 ppm:- 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return false;
  std::string data;
  char buffer[65536];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) data.append(buffer, n);
  pclose(p);
  std::istringstream header(data);
  std::string magic;
  int max = 0;
  header >> magic >> shot.width >> shot.height >> max;
  if (magic != "P6" || max != 255 || shot.width <= 0 || shot.height <= 0) return false;
  size_t at = static_cast<size_t>(header.tellg()) + 1;
  size_t count = static_cast<size_t>(shot.width) * shot.height;
  if (data.size() < at + count * 3) return false;
  shot.rgb.resize(count);
  for (size_t i = 0; i < count; ++i) {
    auto c = [&](int k) {
      return static_cast<uint32_t>(static_cast<uint8_t>(data[at + i * 3 + k]));
    };
    shot.rgb[i] = c(0) << 16 | c(1) << 8 | c(2);
  }
  return true;
}

// What a window of w x h at the screen's origin must show: the picture in the largest
// centred 4:3 box, each box pixel the source pixel under its centre, black around it.
std::vector<uint32_t> Expected(const platform::GraphicsView& picture, int w, int h) {
  int bw = w, bh = w * 3 / 4;
  if (bh > h) {
    bh = h;
    bw = h * 4 / 3;
  }
  int bx = (w - bw) / 2, by = (h - bh) / 2;
  std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < bh; ++y) {
    int sy = (2 * y + 1) * picture.height / (2 * bh);
    for (int x = 0; x < bw; ++x) {
      int sx = (2 * x + 1) * picture.width / (2 * bw);
      out[static_cast<size_t>(by + y) * w + bx + x] =
          picture.rgb[static_cast<size_t>(sy) * picture.width + sx];
    }
  }
  return out;
}

// Shows the machine's picture in a w x h window at the origin and compares the screen with
// `expected` until they agree (the first frames can precede the window's mapping).
void ExpectWindowShows(const std::string& display, platform::Machine& machine, int w, int h,
                       const std::vector<uint32_t>& expected) {
  WindowHost host;
  std::string error;
  ASSERT_TRUE(OpenSdlDisplay(machine, host, error, {w, h, 0, 0})) << error;
  int mismatches = -1;
  std::string first;
  for (int attempt = 0; attempt < 30 && mismatches != 0; ++attempt) {
    host.display->Present(machine);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host.display->Present(machine);
    Shot shot;
    ASSERT_TRUE(Screenshot(display, shot));
    ASSERT_GE(shot.width, w);
    ASSERT_GE(shot.height, h);
    mismatches = 0;
    first.clear();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t got = shot.rgb[static_cast<size_t>(y) * shot.width + x];
        uint32_t want = expected[static_cast<size_t>(y) * w + x];
        if (got == want) continue;
        if (mismatches++ == 0) {
          char text[96];
          std::snprintf(text, sizeof text, "(%d, %d): %06X, expected %06X", x, y, got, want);
          first = text;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "first at " << first;
}

class XvfbWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("import")) GTEST_SKIP() << "needs Xvfb and ImageMagick's import";
    xvfb_ = std::make_unique<Xvfb>(1600, 1200);
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

  std::unique_ptr<Xvfb> xvfb_;
};

std::unique_ptr<platform::Machine> MakeMachine(const std::string& settings) {
  platform::MachineProfile profile;
  std::string error;
  EXPECT_TRUE(platform::ParseMachineProfile(settings, profile, error)) << error;
  return std::make_unique<platform::Machine>(profile, platform::ClockMode::kVirtual);
}

TEST_F(XvfbWindow, TextModeWithTheFiftyLineFont) {
  auto m = MakeMachine("rows=50");
  // Every character in every colour pair, some blinking, the cursor at (10, 3).
  for (uint32_t cell = 0; cell < 80 * 50; ++cell) {
    m->memory().Write8(0xB8000 + cell * 2, static_cast<uint8_t>(cell));
    m->memory().Write8(0xB8000 + cell * 2 + 1, static_cast<uint8_t>(cell * 7 + cell / 80));
  }
  platform::Regs r;
  r.ax = 0x0200;
  r.dx = 0x030A;
  m->Int(0x10, r);
  platform::GraphicsView picture;
  m->video_output()->Render(picture);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 400);
  ExpectWindowShows(xvfb_->display(), *m, 960, 720, Expected(picture, 960, 720));
}

TEST_F(XvfbWindow, Mode13hTestPatternAtWholeFactors) {
  auto m = MakeMachine("");
  platform::Regs r;
  r.ax = 0x0013;
  m->Int(0x10, r);
  // A DAC of distinct colours, loaded through the ports; diagonal bands and a frame.
  m->Out8(0x3C8, 0);
  for (int i = 0; i < 256; ++i) {
    m->Out8(0x3C9, static_cast<uint8_t>(i >> 2));
    m->Out8(0x3C9, static_cast<uint8_t>(i & 63));
    m->Out8(0x3C9, static_cast<uint8_t>((i * 7) & 63));
  }
  for (uint32_t y = 0; y < 200; ++y) {
    for (uint32_t x = 0; x < 320; ++x) {
      bool frame = x == 0 || y == 0 || x == 319 || y == 199;
      m->memory().Write8(0xA0000 + y * 320 + x, static_cast<uint8_t>(frame ? 255 : (x ^ y) + y));
    }
  }
  platform::IndexedPicture snapshot;
  ASSERT_TRUE(platform::SnapshotIndexed(*m, snapshot));
  platform::GraphicsView picture;
  picture.width = snapshot.width;
  picture.height = snapshot.height;
  for (int y = 0; y < snapshot.height; ++y) {
    for (int x = 0; x < snapshot.width; ++x) picture.rgb.push_back(snapshot.Rgb(x, y));
  }
  ExpectWindowShows(xvfb_->display(), *m, 1600, 1200, Expected(picture, 1600, 1200));
}

}  // namespace
}  // namespace hosts
