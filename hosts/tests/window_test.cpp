// The window display without a screen to show it on (SDL's dummy video driver): how keys,
// text and the mouse of the window reach the machine, closing the window, the 4:3 box and
// the scaling, and the PNG snapshots of SNX_SNAPSHOTS.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/picture_scaler.h"
#include "hosts/sdl_display.h"
#include "hosts/sdl_keys.h"
#include "hosts/snapshots.h"
#include "hosts/tests/child_process.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/testing/temp_dir.h"
#include "platform/video/snapshot.h"
#include "platform/video/video_output.h"

namespace hosts {
namespace {

using platform::InputEvent;

// A parse failure is recorded with EXPECT, not ASSERT, so the machine is still built from whatever
// the profile holds and the caller's test goes on.
std::unique_ptr<platform::Machine> MakeMachine(const std::string& settings = "") {
  platform::MachineProfile profile;
  std::string error;
  EXPECT_TRUE(platform::ParseMachineProfile(settings, profile, error)) << error;
  return std::make_unique<platform::Machine>(profile, platform::ClockMode::kVirtual);
}

// The mode is 8 bits wide, so the assignment clears AH: int 10h sees function 0, set video mode,
// with the mode in AL.
void SetMode(platform::Machine& m, uint8_t mode) {
  platform::Regs r;
  r.ax = mode;
  m.Int(0x10, r);
}

// --- pure parts -------------------------------------------------------------------------

TEST(WindowBox, FourByThreeCentredInAnyWindow) {
  // The largest 4:3 box is centred and the spare space halved. 1920 x 1080: height 1080 allows
  // width 1440, and the 480 columns left give x = 240. 800 x 800: width 800 allows height 600, so
  // y = 100. 1601 x 1200 leaves one column, which halves to 0. A window without width gives an
  // empty box.
  struct Row {
    int w, h;
    Box box;
  } rows[] = {
      {640, 480, {0, 0, 640, 480}},   {1920, 1080, {240, 0, 1440, 1080}},
      {800, 800, {0, 100, 800, 600}}, {1601, 1200, {0, 0, 1600, 1200}},
      {0, 480, {0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    Box b = FitFourByThree(r.w, r.h);
    EXPECT_EQ(b.x, r.box.x) << r.w << "x" << r.h;
    EXPECT_EQ(b.y, r.box.y) << r.w << "x" << r.h;
    EXPECT_EQ(b.w, r.box.w) << r.w << "x" << r.h;
    EXPECT_EQ(b.h, r.box.h) << r.w << "x" << r.h;
  }
}

TEST(WindowBox, ScalingRepeatsPixelsAndPicksCentres) {
  platform::GraphicsView src;
  src.width = 3;
  src.height = 2;
  src.rgb = {1, 2, 3, 4, 5, 6};
  // The fill value occurs nowhere in the source, so an output pixel that was skipped shows up in
  // the comparison.
  std::vector<uint32_t> out(6 * 4, 0xDEAD);
  ScalePicture(src, out.data(), 6, 4, 6);                                    // factors 2 and 2
  EXPECT_EQ(out, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3,  //
                                        4, 4, 5, 5, 6, 6, 4, 4, 5, 5, 6, 6}));
  // 3 -> 4 columns: centres 0.375, 1.125, 1.875, 2.625 of the source; 2 -> 1 rows: the
  // centre 1.0 is row 1.
  std::vector<uint32_t> wide(5, 0xDEAD);  // pitch 5: one pixel left alone
  // The centres cut down to columns 0, 1, 1, 2, and source row 1 holds 4, 5, 6, which gives 4, 5,
  // 5, 6. The last argument is the pitch in pixels; the fifth pixel lies beyond the width of 4 and
  // must keep its fill.
  ScalePicture(src, wide.data(), 4, 1, 5);
  EXPECT_EQ(wide, (std::vector<uint32_t>{4, 5, 5, 6, 0xDEAD}));
  // Positions outside the output are clamped to the source's edges: with 3 source pixels, -5 gives
  // 0 and 99 gives 2.
  EXPECT_EQ(SourceCoordinate(-5, 4, 3), 0);
  EXPECT_EQ(SourceCoordinate(99, 4, 3), 2);
}

TEST(WindowKeys, PressesAndTextBecomeBiosKeyWords) {
  struct Row {
    SDL_Keycode key;
    uint16_t mod;
    // False means that the press yields no key word because the character comes as a text event.
    // Keypad 8 shows both sides: 4800h as the cursor key, nothing with Num Lock on, where it types
    // a digit. A word for both events would enter the key twice.
    bool has_word;
    uint16_t word;
  } rows[] = {
      {SDLK_F1, KMOD_NONE, true, 0x3B00},        {SDLK_RETURN, KMOD_NONE, true, 0x1C0D},
      {SDLK_KP_ENTER, KMOD_NONE, true, 0x1C0D},  {SDLK_ESCAPE, KMOD_NONE, true, 0x011B},
      {SDLK_TAB, KMOD_LSHIFT, true, 0x0F00},     {SDLK_HOME, KMOD_LCTRL, true, 0x7700},
      {SDLK_a, KMOD_LALT, true, 0x1E00},         {SDLK_y, KMOD_RCTRL, true, 0x1519},
      {SDLK_1, KMOD_LALT, true, 0x7800},         {SDLK_KP_8, KMOD_NONE, true, 0x4800},
      {SDLK_KP_8, KMOD_NUM, false, 0},           {SDLK_a, KMOD_NONE, false, 0},
      {SDLK_a, KMOD_LSHIFT, false, 0},           {SDLK_SPACE, KMOD_NONE, false, 0},
      {SDLK_a, KMOD_RALT | KMOD_MODE, false, 0},
  };
  for (const Row& r : rows) {
    uint16_t word = 0;
    EXPECT_EQ(SdlKeyWord(r.key, r.mod, word), r.has_word) << r.key << " mod " << r.mod;
    if (r.has_word) {
      EXPECT_EQ(word, r.word) << r.key << " mod " << r.mod;
    }
  }
  // Each word is the scan code in the high byte and the code page 437 character in the low byte:
  // 'a' is 1E61h. The two UTF-8 bytes of the e acute become one character, 82h, with scan code 0
  // as no key is known for it. The three bytes of the euro sign yield nothing, and the '!' after
  // it still arrives.
  EXPECT_EQ(SdlTextKeyWords("aZ \xC3\xA9\xE2\x82\xAC!"),
            (std::vector<uint16_t>{0x1E61, 0x2C5A, 0x3920, 0x0082, 0x0221}))
      << "the euro sign has no code page 437 byte";
  // Ctrl combinations already gave their word at the key press, so text is suppressed. Right Alt
  // with Mode (AltGr) and Shift compose characters that arrive only as text, so there it must
  // pass.
  EXPECT_TRUE(SdlSuppressesText(KMOD_LCTRL));
  EXPECT_FALSE(SdlSuppressesText(KMOD_RALT | KMOD_MODE));
  EXPECT_FALSE(SdlSuppressesText(KMOD_LSHIFT));
}

// --- the window on the dummy driver ------------------------------------------------------

class DummyWindow : public ::testing::Test {
 protected:
  // The driver name has to be in the environment before SDL's video starts. If opening fails, the
  // ASSERT ends SetUp and the test body does not run.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    machine_ = MakeMachine();
    std::string error;
    // 640 x 480 is itself 4:3, so the picture's box fills the window with no border; the mouse
    // test's arithmetic depends on that.
    ASSERT_TRUE(OpenSdlDisplay(*machine_, host_, error, {640, 480, 0, 0})) << error;
    machine_->SetDisplay(host_.display.get());
    machine_->SetInput(host_.input.get());
  }
  // The machine holds plain pointers into host_, so they are taken back before host_ is emptied.
  // TearDown also runs after a failed SetUp, hence the test for a machine.
  void TearDown() override {
    if (machine_) {
      machine_->SetDisplay(nullptr);
      machine_->SetInput(nullptr);
    }
    host_ = {};
  }
  // SDL copies the event into its queue, so the local may go away. A failing ASSERT leaves only
  // this function, not the calling test.
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static SDL_Event KeyDown(SDL_Keycode key, uint16_t mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
  }
  static SDL_Event Button(int x, int y, uint8_t button) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    return e;
  }
  // Takes events until the input has none left, so a test sees the extra ones as well as those it
  // expects.
  std::vector<InputEvent> Drain() {
    std::vector<InputEvent> got;
    InputEvent e;
    while (host_.input->Take(0, e)) got.push_back(e);
    return got;
  }

  // Declared before host_, so it is destroyed after it: the display was opened on this machine.
  std::unique_ptr<platform::Machine> machine_;
  WindowHost host_;
};

TEST_F(DummyWindow, KeysAndTextArriveInOrderAltEnterStaysInTheWindow) {
  Push(KeyDown(SDLK_F10, KMOD_NONE));
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "q");
  Push(text);
  Push(KeyDown(SDLK_RETURN, KMOD_LALT));  // full screen, no key
  Push(KeyDown(SDLK_x, KMOD_LALT));
  std::vector<InputEvent> got = Drain();
  // Four events went in and three come out, because Alt-Enter is used up by the window. The text's
  // 'q' keeps its place between the two keys.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].key_word, 0x4400);
  EXPECT_EQ(got[1].key_word, 0x1071);
  EXPECT_EQ(got[2].key_word, 0x2D00);

  // Through the machine: int 16h reads the window's key.
  Push(KeyDown(SDLK_DOWN, KMOD_NONE));
  platform::Regs r;
  machine_->Int(0x16, r);
  EXPECT_EQ(r.ax, 0x5000);
}

TEST_F(DummyWindow, MouseGivesCellsInTextAndVirtualPixelsInGraphics) {
  // A click's position is worked out from the picture on show, so one has to be presented before
  // the first click.
  host_.display->Present(*machine_);
  // Text 640 x 400 in a 640 x 480 box: window y 130 is picture line 108, row 7.
  Push(Button(100, 130, SDL_BUTTON_LEFT));
  // The first click is still undrained when the mode changes, yet it must be reported in cells, by
  // the text picture it was made on.
  SetMode(*machine_, 0x13);
  host_.display->Present(*machine_);
  // 320 x 200 in 640 x 480: x 100 is pixel 50 (virtual 100), y 130 is line 54.
  Push(Button(100, 130, SDL_BUTTON_RIGHT));
  std::vector<InputEvent> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, InputEvent::Kind::kMouseDown);
  EXPECT_TRUE(got[0].in_cells);
  EXPECT_EQ(got[0].x, 13);
  EXPECT_EQ(got[0].y, 7);
  EXPECT_FALSE(got[1].in_cells);
  EXPECT_EQ(got[1].x, 100);
  EXPECT_EQ(got[1].y, 54);
  EXPECT_EQ(got[1].button, InputEvent::Button::kRight);
}

TEST_F(DummyWindow, ClosingTheWindowEndsTheProgramThroughItsExitProcedures) {
  platform::ProgramRun run(*machine_, {"TEST.EXE"});
  bool exit_proc_ran = false;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  platform::RunOutcome outcome = platform::RunProgram(run, [&] {
    // Registered before the wait, because the loop below has no exit of its own; the close has to
    // leave it from inside Int.
    platform::CurrentRun().AddExitProc([&] { exit_proc_ran = true; });
    while (true) {
      platform::Regs r;
      platform::Pc().Int(0x16, r);  // waits for a key; the close comes instead
    }
    // Not reached. It gives the lambda its int result, and since it differs from the expected exit
    // code 0, a normal return could not pass for a close.
    return 1;
  });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(outcome.aborted);
  EXPECT_TRUE(exit_proc_ran);
}

TEST(WindowOpen, WithoutAGraphicalSessionItSaysSo) {
  // The DummyWindow tests leave this variable set in the process, and with the dummy driver the
  // window would open without a session.
  unsetenv("SDL_VIDEODRIVER");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  setenv("DISPLAY", "", 1);
  unsetenv("WAYLAND_DISPLAY");
  auto m = MakeMachine();
  WindowHost host;
  std::string error;
  EXPECT_FALSE(OpenSdlDisplay(*m, host, error));
  EXPECT_EQ(error.rfind("SNX_DISPLAY: sdl needs a graphical session", 0), 0u) << error;
  setenv("DISPLAY", display.c_str(), 1);

  // Through the launcher: one line and status 64, as for any setting it cannot honour, and
  // nothing done yet: no sound file made.
  platform::testing::TempDir dir;
  auto r = testing::RunChild(SNX_LAUNCH_PROBE, {},
                             {{"SNX_DISPLAY", "sdl"},
                              {"SNX_AUDIO", "wav:" + (dir / "run.wav").string()},
                              {"DISPLAY", ""},
                              {"WAYLAND_DISPLAY", ""},
                              {"SDL_VIDEODRIVER", ""}});
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.err,
            "SNX_DISPLAY: sdl needs a graphical session (DISPLAY and WAYLAND_DISPLAY are not "
            "set)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "run.wav"));
}

// Where SDL2 or libpng cannot be loaded (a file that is no library, a library without the
// functions called) the window, host sound and snapshots are refused like any setting
// that cannot be honoured: one line, status 64, and no crash. A run that uses none of
// them never loads them.
TEST(WindowOpen, WithoutAUsableLibraryTheSettingIsRefused) {
  platform::testing::TempDir dir;
  // Only no_functions gets the macro's value. empty_file stays an empty string, which the loop
  // reads as "create a file of no length" instead of copying one.
  const std::string empty_file, no_functions = SNX_LIBRARY_STAND_IN;
  for (const std::string& fixture : {empty_file, no_functions}) {
    for (const char* name : {"libSDL2-2.0.so.0", "libpng16.so.16"}) {
      // The second round finds the first round's files here, and copy_file fails on an existing
      // target.
      std::filesystem::remove(dir / name);
      if (fixture.empty()) {
        // The temporary stream creates the file and closes it at the end of the statement.
        std::ofstream{dir / name};
      } else {
        std::filesystem::copy_file(fixture, dir / name);
      }
    }
    struct Setting {
      const char* display;
      const char* audio;
      std::string snapshots;
      // Null marks the run that uses neither library; it must end with status 0 although both
      // files are unusable.
      const char* line;
    };
    const Setting settings[] = {
        {"sdl", "null", "", "SNX_DISPLAY: sdl cannot load SDL2: "},
        {"headless", "host", "", "SNX_AUDIO: host cannot load SDL2: "},
        {"headless", "null", dir.path().string(), "SNX_SNAPSHOTS: cannot load libpng: "},
        {"headless", "null", "", nullptr}};
    for (const Setting& s : settings) {
      // A child process is needed because the dynamic loader reads LD_LIBRARY_PATH when a process
      // starts. The directory is searched before the system's, so the unusable files are found
      // first.
      auto r = testing::RunChild(SNX_LAUNCH_PROBE, {},
                                 {{"LD_LIBRARY_PATH", dir.path().string()},
                                  {"SDL_VIDEODRIVER", "dummy"},
                                  {"SNX_DISPLAY", s.display},
                                  {"SNX_AUDIO", s.audio},
                                  {"SNX_SNAPSHOTS", s.snapshots},
                                  {"SNX_KEYS", "Esc"}});
      SCOPED_TRACE(std::string(s.line ? s.line : "a run without them") + " with " +
                   (fixture.empty() ? "an empty file" : fixture));
      if (!s.line) {
        EXPECT_EQ(r.status, 0) << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 64);
      // Only the start is compared, as the loader's own reason follows and differs between the two
      // fixtures.
      EXPECT_EQ(r.err.rfind(s.line, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

// --- snapshots --------------------------------------------------------------------------

struct PngPixels {
  int width = 0, height = 0;
  // One byte per pixel, row by row without padding: pixel (x, y) is at y * width + x.
  std::vector<uint8_t> indices;
  std::vector<uint8_t> colormap;  // RGB triples
};

bool ReadIndexedPng(const std::filesystem::path& path, PngPixels& out) {
  png_image image;
  // libpng's simplified interface requires a zeroed structure with the version set before reading
  // begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be set before the size macros below, which compute the buffer sizes from it.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.indices.resize(PNG_IMAGE_SIZE(image));
  out.colormap.resize(PNG_IMAGE_COLORMAP_SIZE(image));
  // A row stride of 0 means tightly packed rows. On failure here the buffers are already resized,
  // so the caller must check the result before using them.
  return png_image_finish_read(&image, nullptr, out.indices.data(), 0, out.colormap.data()) != 0;
}

TEST(Snapshots, OneFilePerChangedGraphicsPictureNoneInText) {
  platform::testing::TempDir dir;
  auto m = MakeMachine();
  SnapshotWriter writer(dir.path());
  EXPECT_FALSE(writer.Take(*m)) << "text mode";
  SetMode(*m, 0x13);
  // Fills row 5 with the low byte of x, so that pixel (200, 5) has colour 200, while row 6 stays
  // 0.
  for (uint32_t x = 0; x < 320; ++x) m->memory().Write8(0xA0000 + 320 * 5 + x, uint8_t(x));
  EXPECT_TRUE(writer.Take(*m));
  EXPECT_FALSE(writer.Take(*m)) << "unchanged";
  // Port 3C8h selects the DAC entry and three writes to 3C9h load its red, green and blue. They
  // are 6 bits each, so 63 reads back as 255 in the PNG.
  m->Out8(0x3C8, 7);  // a palette change is a change
  for (int i = 0; i < 3; ++i) m->Out8(0x3C9, 63);
  EXPECT_TRUE(writer.Take(*m));
  SetMode(*m, 0x03);
  EXPECT_FALSE(writer.Take(*m));
  SetMode(*m, 0x12);
  EXPECT_TRUE(writer.Take(*m)) << "a graphics mode again counts as new";
  EXPECT_EQ(writer.files_written(), 3);

  PngPixels first, third;
  // Numbering starts at 0001, so this is the picture after the palette change; pixels and DAC 7
  // can both be checked in it.
  ASSERT_TRUE(ReadIndexedPng(dir.path() / "0002.png", first));
  ASSERT_EQ(first.width, 320);
  ASSERT_EQ(first.height, 200);
  EXPECT_EQ(first.indices[320 * 5 + 200], 200);
  EXPECT_EQ(first.indices[320 * 6 + 200], 0);
  // Eight entries of three bytes make sure that the read of entry 7 stays inside the vector.
  ASSERT_GE(first.colormap.size(), 8u * 3);
  EXPECT_EQ(first.colormap[7 * 3], 255) << "DAC 7 as changed";
  EXPECT_EQ(first.colormap[1 * 3 + 2], 0xAA) << "DAC 1 blue";
  ASSERT_TRUE(ReadIndexedPng(dir.path() / "0003.png", third));
  EXPECT_EQ(third.width, 640);
  EXPECT_EQ(third.height, 480);
}

TEST(Snapshots, TheIdleHookWritesWhileTheProgramWaitsForAKey) {
  platform::testing::TempDir dir;
  auto m = MakeMachine();
  InstallSnapshots(*m, dir.path());
  SetMode(*m, 0x13);
  m->memory().Write8(0xA0000, 15);
  // Five idle rounds over one unchanged picture must leave a single file.
  for (int i = 0; i < 5; ++i) m->PumpInput(true);  // no input source: it idles
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "0001.png"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "0002.png"));
}

}  // namespace
}  // namespace hosts
