// The graphics frame of the viewers on a fresh machine: each viewer kind's steps in their
// order and modes, the text screen with a framed window on it restored cell for cell after
// graphics, no VGA giving 208 without touching anything, a failed load, a failed graphics
// start ending the program, the drivers registered from memory, the BIOS mode switch and
// the ready tones.
#include "viewers/graphics_mode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "platform/machine/run.h"
#include "platform/testing/audio_capture.h"
#include "platform/video/screen_file.h"
#include "platform/video/snapshot.h"
#include "rtl/console.h"
#include "rtl/graph.h"
#include "rtl/system.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace viewers {
namespace {

uint8_t BiosMode() {
  return platform::Pc().memory().Read8(platform::kBdaBase + 0x49);
}

// The engine's start-up steps for graphics.
void StartGraphics() {
  ResetGraphicsState();
  RegisterGraphicsDrivers();
}

// A screen worth restoring: text on every row and a framed window with a shadow.
void FillScreen() {
  for (int row = 1; row <= rtl::ScreenRows(); ++row) {
    toolkit::PutStringAttr(1, row, "row " + std::to_string(row) + " of the desktop \xB0\xB1\xB2",
                           static_cast<uint8_t>(0x10 + row % 7));
  }
  toolkit::OpenColorWindow(10, 5, 60, 12, " Framed ", toolkit::kDoubleFrame,
                           toolkit::kTitleTopCentre, 3, 0x4E, 0x4F, 0x4A, 0x07, true);
  toolkit::FastWrite(2, 2, "inside the window", rtl::TextAttr());
  rtl::GotoXY(5, 3);
}

// A viewer that records what the frame asks of it and in which BIOS mode.
class RecordingViewer : public ViewerSteps {
 public:
  std::string FileName() const override { return "C:\\PICS\\SUNSET.GIF"; }
  uint16_t Load() override {
    // The loading window stands at (24, 18)-(52, 20) while the file is read.
    platform::ScreenFile s = platform::CaptureScreen(platform::Pc());
    std::string row19(s.chars.begin() + 18 * 80 + 24, s.chars.begin() + 18 * 80 + 51);
    loading_line = row19;
    loading_attr = s.Attr(26, 19);
    Log("load");
    return load_result;
  }
  uint8_t FileVideoMode() const override { return 0x12; }
  void StartKit() override { Log("kit"); }
  void Draw() override { Log("draw"); }
  uint16_t Show() override {
    Log("show");
    if (on_show) on_show();
    return show_result;
  }
  void Free() override { Log("free"); }

  void Log(const char* what) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%02X", BiosMode());
    log += std::string(log.empty() ? "" : " ") + what + "@" + mode;
  }

  std::string log;
  std::string loading_line;
  uint8_t loading_attr = 0;
  uint16_t load_result = kViewerDone;
  uint16_t show_result = kViewerDone;
  std::function<void()> on_show;
};

TEST(ViewerFrame, EachKindRunsItsStepsInItsModes) {
  struct Case {
    ViewerKind kind;
    const char* log;
  } cases[] = {
      {ViewerKind::kFli, "show@13"},
      {ViewerKind::kScreenImage, "load@03 draw@12 show@12 free@12"},
      {ViewerKind::kPicture, "kit@03 draw@03 show@03"},
      {ViewerKind::kStillImage, "load@03 show@13 free@13"},
      {ViewerKind::kBitPage, "load@03 show@12 free@12"},
  };
  for (const Case& c : cases) {
    harness::TestRun run;
    RecordingViewer viewer;
    uint16_t result = 1;
    run.Run([&] {
      StartGraphics();
      result = RunViewerFrame(c.kind, viewer);
      return 0;
    });
    EXPECT_EQ(result, kViewerDone);
    EXPECT_EQ(viewer.log, c.log) << FrameOf(c.kind).codes;
    if (FrameOf(c.kind).steps[0] == FrameStep::kShowLoading) {
      EXPECT_EQ(viewer.loading_line, " Loading SUNSET.GIF...     ") << FrameOf(c.kind).codes;
      EXPECT_EQ(viewer.loading_attr, 0x1F);
    }
    EXPECT_EQ(run.machine().memory().Read8(platform::kBdaBase + 0x49), 0x03);
    // Every viewer that reaches graphics sounds the ready tones, except the animation.
    auto tones = platform::testing::FindTones(run.Sound());
    size_t expected = c.kind == ViewerKind::kFli ? 0 : 2;
    ASSERT_EQ(tones.size(), expected) << FrameOf(c.kind).codes;
    if (expected) {
      EXPECT_NEAR(tones[0].hz, 1000, 20);
      EXPECT_NEAR(tones[1].hz, 2000, 40);
      EXPECT_NEAR(tones[0].end_s - tones[0].start_s, 0.050, 0.005);
      EXPECT_NEAR(tones[1].end_s - tones[1].start_s, 0.050, 0.005);
    }
  }
}

// A framed window on the text screen, mode 13h through EnterGraphics, drawing, and the
// text screen back cell for cell afterwards, in 25 and in 50 rows.
TEST(ViewerFrame, TheTextScreenComesBackCellForCell) {
  for (const char* profile : {"", "rows=50"}) {
    harness::TestRun run(profile);
    RecordingViewer viewer;
    platform::ScreenFile before, after;
    platform::IndexedPicture picture;
    uint32_t heap_before = 0, heap_during = 0, heap_after = 0;
    int windows = 0, windows_after = 0;
    viewer.on_show = [&] {
      heap_during = rtl::MemAvail();
      EXPECT_EQ(rtl::GetMaxX(), 319);
      EXPECT_EQ(rtl::GetMaxY(), 199);
      rtl::SetColor(4);
      rtl::SetFillStyle(rtl::FillPattern::kSolid, 9);
      rtl::Bar3D(20, 40, 200, 180, 10, true);
      platform::Pc().memory().Write8(0xA0000 + 320 * 199 + 319, 0x2A);  // as the viewer does
      platform::SnapshotIndexed(platform::Pc(), picture);
    };
    run.Run([&] {
      StartGraphics();
      FillScreen();
      windows = toolkit::WindowCount();
      before = platform::CaptureScreen(platform::Pc());
      heap_before = rtl::MemAvail();
      EXPECT_EQ(RunViewerFrame(ViewerKind::kStillImage, viewer), kViewerDone);
      heap_after = rtl::MemAvail();
      windows_after = toolkit::WindowCount();
      after = platform::CaptureScreen(platform::Pc());
      toolkit::CloseWindow();
      return 0;
    });
    EXPECT_EQ(run.exit_code(), 0) << run.errors();
    ASSERT_EQ(picture.mode, 0x13) << profile;
    EXPECT_EQ(picture.colors[100 * 320 + 100], 9);
    EXPECT_EQ(picture.colors[40 * 320 + 20], 4);
    EXPECT_EQ(picture.colors[199 * 320 + 319], 0x2A);
    // While graphics is on, the saved screen (rows x 160 + 4 bytes) is held on the heap.
    EXPECT_GE(heap_before - heap_during, static_cast<uint32_t>(before.rows * 160 + 4));
    EXPECT_EQ(heap_after, heap_before);

    EXPECT_EQ(windows_after, windows);
    EXPECT_EQ(after.mode, before.mode) << profile;
    EXPECT_EQ(after.rows, before.rows) << profile;
    EXPECT_EQ(after.chars, before.chars) << profile;
    EXPECT_EQ(after.attrs, before.attrs) << profile;
  }
}

TEST(ViewerFrame, WithoutVgaEveryViewerReturns208AndTouchesNothing) {
  for (const ViewerFrame& frame : ViewerFrames()) {
    harness::TestRun run("video=ega");
    ASSERT_TRUE(run.ok()) << run.setup_error();
    RecordingViewer viewer;
    std::vector<uint8_t> text_before, text_after;
    uint32_t heap_before = 0, heap_after = 0;
    uint16_t result = 0;
    run.Run([&] {
      StartGraphics();
      FillScreen();
      platform::Memory& mem = platform::Pc().memory();
      text_before.resize(0x8000);
      mem.ReadBlock(0xB8000, text_before);
      heap_before = rtl::MemAvail();
      result = RunViewerFrame(frame.kind, viewer);
      heap_after = rtl::MemAvail();
      text_after.resize(0x8000);
      mem.ReadBlock(0xB8000, text_after);
      return 0;
    });
    EXPECT_EQ(result, kViewerNoVga) << frame.codes;
    EXPECT_EQ(viewer.log, "") << frame.codes;
    EXPECT_EQ(text_after, text_before) << frame.codes;
    EXPECT_EQ(heap_after, heap_before) << frame.codes;
    EXPECT_TRUE(platform::testing::FindTones(run.Sound()).empty()) << frame.codes;
  }
}

TEST(ViewerFrame, AFailedLoadClosesTheLoadingWindowAndReturns207) {
  for (ViewerKind kind : {ViewerKind::kStillImage, ViewerKind::kBitPage}) {
    harness::TestRun run;
    RecordingViewer viewer;
    viewer.load_result = kViewerLoadError;
    platform::ScreenFile before, after;
    uint16_t result = 0;
    run.Run([&] {
      StartGraphics();
      FillScreen();
      before = platform::CaptureScreen(platform::Pc());
      result = RunViewerFrame(kind, viewer);
      after = platform::CaptureScreen(platform::Pc());
      return 0;
    });
    EXPECT_EQ(result, kViewerLoadError);
    EXPECT_EQ(viewer.log, "load@03");
    EXPECT_EQ(after.chars, before.chars);
    EXPECT_EQ(after.attrs, before.attrs);
  }
}

TEST(ViewerFrame, TheAnimationsResultIsTheFrames) {
  harness::TestRun run;
  RecordingViewer viewer;
  viewer.show_result = kViewerLoadError;  // the player could not play the file
  uint16_t result = 0;
  run.Run([&] {
    StartGraphics();
    result = RunViewerFrame(ViewerKind::kFli, viewer);
    return 0;
  });
  EXPECT_EQ(result, kViewerLoadError);
  EXPECT_EQ(viewer.log, "show@13");
  EXPECT_EQ(run.machine().memory().Read8(platform::kBdaBase + 0x49), 0x03);
}

TEST(EnterGraphics, AFailingStartPrintsTheLibrarysMessageAndEndsWithZero) {
  harness::TestRun run("video=ega");
  bool after_enter = false;
  int code = run.Run([&] {
    StartGraphics();
    rtl::ClrScr();
    EnterGraphics(rtl::kVgaDriver, rtl::kVga640x480);
    after_enter = true;
    return 5;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(after_enter);
  EXPECT_EQ(run.Text(1).substr(0, 30), "Graphics hardware not detected");
  EXPECT_EQ(run.CursorState().row, 2);
}

TEST(EnterGraphics, EveryModeWorksFromMemoryWithAnEmptyPath) {
  harness::TestRun run;  // no drive at all: no driver file could be read
  run.Run([&] {
    StartGraphics();
    EXPECT_EQ(GraphicsMode().graphics_path, "");
    EnterGraphics(SvgaDriverNumber(SvgaDriver::kSvga256), 0);
    EXPECT_EQ(BiosMode(), 0x13);
    rtl::CloseGraph();
    EnterGraphics(rtl::kVgaDriver, rtl::kVga640x480);
    EXPECT_EQ(BiosMode(), 0x12);
    EXPECT_EQ(rtl::GetMaxY(), 479);
    rtl::CloseGraph();
    // Detection: the first installed driver answers mode 0.
    EnterGraphics(rtl::kDetect, 0);
    EXPECT_EQ(BiosMode(), 0x13);
    rtl::CloseGraph();
    return 0;
  });
  EXPECT_EQ(run.exit_code(), 0) << run.Text(1);
}

TEST(RegisterGraphicsDrivers, KeepsTheNumbersInTheOrderOfInstallation) {
  harness::TestRun run;
  run.Run([&] {
    StartGraphics();
    for (size_t i = 0; i < kSvgaDriverCount; ++i) {
      EXPECT_EQ(SvgaDriverNumber(static_cast<SvgaDriver>(i)),
                rtl::kFirstInstalledDriver + static_cast<int16_t>(i));
    }
    // The detection answers, seen through the library: SVGA16 answers 5, past its modes.
    int16_t driver = SvgaDriverNumber(SvgaDriver::kSvga16), mode = 5;
    rtl::InitGraph(driver, mode, "");
    EXPECT_EQ(rtl::GraphResult(), rtl::GraphError::kInvalidMode);
    EXPECT_EQ(rtl::GraphResult(), rtl::GraphError::kOk);  // registration left no result
    SetGraphicsPath(std::string(300, 'D'));
    EXPECT_EQ(GraphicsMode().graphics_path.size(), kMaxGraphicsPath);
    ResetGraphicsState();
    EXPECT_EQ(GraphicsMode().graphics_path, "");
    return 0;
  });
}

TEST(SetVideoMode, KeepsTheCursorAndSetsItsShape) {
  harness::TestRun run;
  run.Run([&] {
    rtl::GotoXY(12, 7);
    toolkit::SetCursorShape(toolkit::kCursorHidden);
    SetVideoMode(0x13);
    EXPECT_EQ(BiosMode(), 0x13);
    SetVideoMode(0x03);
    return 0;
  });
  harness::Cursor c = run.CursorState();
  EXPECT_EQ(c.col, 12);
  EXPECT_EQ(c.row, 7);
  EXPECT_EQ(c.start, 6);
  EXPECT_EQ(c.end, 7);
}

TEST(SaveTextScreen, RestoringWithNothingSavedDoesNothing) {
  harness::TestRun run;
  run.Run([&] {
    FillScreen();
    platform::ScreenFile before = platform::CaptureScreen(platform::Pc());
    RestoreTextScreen();
    SaveTextScreen();
    rtl::ClrScr();
    RestoreTextScreen();
    RestoreTextScreen();  // the copy is gone after the first
    platform::ScreenFile after = platform::CaptureScreen(platform::Pc());
    EXPECT_EQ(after.chars, before.chars);
    return 0;
  });
}

}  // namespace
}  // namespace viewers
