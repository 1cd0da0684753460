/*
 * Runs each viewer as a fixed list of steps that takes the text screen into graphics and back.
 * RunViewerFrame walks the list chosen by ViewerKind, doing the screen, window and mode steps
 * itself and calling the viewer's own ViewerSteps in between. Driver numbers, graphics path and
 * saved text screen share one GraphicsModeState, so RegisterGraphicsDrivers has to run before a
 * frame enters a SuperVGA mode. Modes entered through EnterGraphics are left with CloseGraph, and
 * those set through the BIOS with mode 3; in both cases the text screen goes back last.
 */
#include "viewers/graphics_mode.h"

#include "common/path_utils.h"
#include "common/text.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/console.h"
#include "rtl/graph.h"
#include "rtl/graph_drivers.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"
#include "viewers/stroked_text.h"

namespace viewers {

namespace {

// A driver's name and the mode its detection reports, whatever the hardware.
struct SvgaEntry {
  const char* name;
  int16_t detect_answer;
};
// In the order of SvgaDriver.
constexpr SvgaEntry kSvgaDrivers[kSvgaDriverCount] = {
    {"SVGA256", 0}, {"SVGA16", 5}, {"Twk256", 6}, {"Twk16", 6}, {"Svga32k", 4}, {"SvgaS3", 0},
};

using ImageFunction = std::span<const uint8_t> (*)();
constexpr ImageFunction kDriverImages[] = {
    rtl::EgaVgaDriverImage,  rtl::Svga256DriverImage, rtl::Svga16DriverImage,
    rtl::Svga32kDriverImage, rtl::Twk256DriverImage,  rtl::Twk16DriverImage,
    rtl::SvgaS3DriverImage,
};

// The frame leaves 27 columns inside; with an 8.3 name the text takes at most 8 + 12 + 3 = 23.
constexpr int kLoadingX1 = 24, kLoadingY1 = 18, kLoadingX2 = 52, kLoadingY2 = 20;
constexpr uint8_t kLoadingColor = 0x1F;  // white on blue
constexpr uint8_t kLoadingShadow = 0x07;
constexpr int kAbsoluteCorners = 3;  // window kind: the third and fourth values are x2, y2
constexpr uint16_t kCursorLines = 0x0607;

using S = FrameStep;
// Neither loads nor sounds tones: a file that cannot be played shows up as the result of kShow,
// after which the text screen is still put back.
constexpr FrameStep kFliSteps[] = {S::kSaveTextScreen, S::kSetMode13h, S::kShow, S::kSetMode3,
                                   S::kRestoreTextScreen};
// Loading comes before kSaveTextScreen, so a failed load has no mode or saved screen to undo, and
// the loading window is closed before the copy is made, which keeps it out of the restored screen.
constexpr FrameStep kScreenImageSteps[] = {
    S::kShowLoading, S::kLoad, S::kCloseLoading, S::kSaveTextScreen, S::kSetFileMode,      S::kDraw,
    S::kReadyTones,  S::kShow, S::kFree,         S::kSetMode3,       S::kRestoreTextScreen};
// Has no kLoad, so Load and Free are not called and no loading window appears.
constexpr FrameStep kPictureSteps[] = {S::kSaveTextScreen,   S::kStartKit, S::kDraw,
                                       S::kReadyTones,       S::kShow,     S::kSetMode3,
                                       S::kRestoreTextScreen};
constexpr FrameStep kStillImageSteps[] = {
    S::kShowLoading, S::kLoad, S::kCloseLoading, S::kSaveTextScreen, S::kEnterSvga256,
    S::kReadyTones,  S::kShow, S::kFree,         S::kCloseGraph,     S::kRestoreTextScreen};
// The tones sound before the mode switch here, while the text screen is still up.
constexpr FrameStep kBitPageSteps[] = {
    S::kShowLoading, S::kLoad, S::kCloseLoading, S::kSaveTextScreen, S::kReadyTones,
    S::kEnterVga640, S::kShow, S::kFree,         S::kCloseGraph,     S::kRestoreTextScreen};

// FrameOf indexes this table with the enum value and does not search it, so a row out of
// ViewerKind's order would give a viewer another one's steps.
constexpr ViewerFrame kFrames[] = {
    {ViewerKind::kFli, "0", kFliSteps},
    {ViewerKind::kScreenImage, "1", kScreenImageSteps},
    {ViewerKind::kPicture, "2", kPictureSteps},
    {ViewerKind::kStillImage, "3 4 9", kStillImageSteps},
    {ViewerKind::kBitPage, "8", kBitPageSteps},
};

}  // namespace

GraphicsModeState& GraphicsMode() {
  return platform::RunState<GraphicsModeState>();
}

// --- start-up -------------------------------------------------------------------------------

void RegisterGraphicsDrivers() {
  GraphicsModeState& s = GraphicsMode();
  for (size_t i = 0; i < kSvgaDriverCount; ++i) {
    // Copied into the closure by value, since the detection can be called after this loop
    // iteration has ended.
    int16_t answer = kSvgaDrivers[i].detect_answer;
    s.svga_drivers[i] = rtl::InstallDriver(kSvgaDrivers[i].name, [answer] { return answer; });
  }
  for (ImageFunction image : kDriverImages) rtl::RegisterDriverImage(image());
  rtl::GraphResult();  // the registrations' results are not examined
}

// The copy and its heap charge are dropped together, so a later RestoreTextScreen does nothing.
// The installed driver numbers stay.
void ResetGraphicsState() {
  GraphicsModeState& s = GraphicsMode();
  s.graphics_path.clear();
  s.saved_screen.clear();
  s.saved_screen_charge.Reset();
  ResetStrokedText();
}

void SetGraphicsPath(std::string_view path) {
  GraphicsMode().graphics_path = common::Cut(path, kMaxGraphicsPath);
}

// Gives 0 until RegisterGraphicsDrivers has stored the numbers, and EnterGraphics takes driver 0
// as a request for detection.
int16_t SvgaDriverNumber(SvgaDriver driver) {
  return GraphicsMode().svga_drivers[static_cast<size_t>(driver)];
}

// --- entering and leaving graphics ------------------------------------------------------------

void EnterGraphics(int16_t driver, int16_t mode) {
  // InitGraph takes both as variables it can write the detected pair into; the caller's values are
  // passed as copies and the outcome is dropped.
  int16_t graph_driver = driver, graph_mode = mode;
  rtl::InitGraph(graph_driver, graph_mode, GraphicsMode().graphics_path);
  rtl::GraphError result = rtl::GraphResult();
  if (result == rtl::GraphError::kOk) return;
  rtl::WriteLn(rtl::GraphErrorMsg(result));
  platform::Halt(0);
}

void SetVideoMode(uint8_t mode) {
  platform::Machine& pc = platform::Pc();
  platform::Regs r;
  // Function 0Fh returns the active page in BH, which the cursor calls below need. The position
  // must be read before the switch, because setting a mode sends the cursor home.
  r.ax = 0x0F00;
  pc.Int(0x10, r);
  uint8_t page = platform::Hi(r.bx);
  r = {};
  r.ax = 0x0300;
  r.bx = platform::Word(page, 0);
  pc.Int(0x10, r);
  uint16_t position = r.dx;

  r = {};
  // The high byte stays 0, which is the BIOS function that sets a mode.
  r.ax = mode;
  pc.Int(0x10, r);

  r = {};
  r.ax = 0x0200;
  r.bx = platform::Word(page, 0);
  r.dx = position;
  pc.Int(0x10, r);
  r = {};
  r.ax = 0x0100;
  r.cx = kCursorLines;
  pc.Int(0x10, r);
}

// --- the viewer frame -----------------------------------------------------------------------

void ShowLoading(std::string_view name) {
  toolkit::OpenColorWindow(kLoadingX1, kLoadingY1, kLoadingX2, kLoadingY2, "",
                           toolkit::kDoubleFrame, toolkit::kTitleTopCentre, kAbsoluteCorners,
                           kLoadingColor, kLoadingColor, kLoadingColor, kLoadingShadow, true);
  toolkit::FastWrite(2, 1, "Loading " + common::FileNameExtOf(name) + "...", rtl::TextAttr());
}

void SaveTextScreen() {
  GraphicsModeState& s = GraphicsMode();
  int rows = rtl::ScreenRows();
  // The old charge is released before the new one is taken, so two copies never count against the
  // heap at once. With 25 rows the charge is 25 x 160 + 4 = 4004 bytes.
  s.saved_screen_charge.Reset();
  s.saved_screen_charge = rtl::ChargeMem(static_cast<uint32_t>(rows) * 160 + 4);
  toolkit::SaveRect(1, 1, 80, rows, s.saved_screen);
}

void RestoreTextScreen() {
  GraphicsModeState& s = GraphicsMode();
  // The charge, not the vector, tells whether a copy is held; without one the screen is left
  // alone, so a second call is harmless.
  if (!s.saved_screen_charge.held()) return;
  toolkit::RestoreRect(1, 1, s.saved_screen);
  s.saved_screen.clear();
  s.saved_screen_charge.Reset();
}

void ReadyTones() {
  for (unsigned hz : {1000u, 2000u}) {
    rtl::Sound(hz);
    rtl::Delay(50);
    rtl::NoSound();
  }
}

std::span<const ViewerFrame> ViewerFrames() {
  return kFrames;
}

const ViewerFrame& FrameOf(ViewerKind kind) {
  return kFrames[static_cast<size_t>(kind)];
}

// Steps run strictly in table order, and the two early returns, no VGA and a failed load, both
// come before any mode change.
uint16_t RunViewerFrame(ViewerKind kind, ViewerSteps& steps) {
  if (!toolkit::IsVga()) return kViewerNoVga;
  uint16_t result = kViewerDone;
  bool loading_open = false;
  for (FrameStep step : FrameOf(kind).steps) {
    switch (step) {
      case S::kShowLoading:
        ShowLoading(steps.FileName());
        loading_open = true;
        break;
      case S::kLoad:
        if (steps.Load() != kViewerDone) {
          // The kCloseLoading step is not reached after a failure, so the window is closed here.
          if (loading_open) toolkit::CloseWindow();
          return kViewerLoadError;
        }
        break;
      case S::kCloseLoading:
        toolkit::CloseWindow();
        loading_open = false;
        break;
      case S::kSaveTextScreen:
        SaveTextScreen();
        break;
      case S::kEnterSvga256:
        EnterGraphics(SvgaDriverNumber(SvgaDriver::kSvga256), 0);
        break;
      case S::kEnterVga640:
        EnterGraphics(rtl::kVgaDriver, rtl::kVga640x480);
        break;
      case S::kSetFileMode:
        SetVideoMode(steps.FileVideoMode());
        break;
      case S::kSetMode13h:
        SetVideoMode(0x13);
        break;
      case S::kStartKit:
        steps.StartKit();
        break;
      case S::kDraw:
        steps.Draw();
        break;
      case S::kReadyTones:
        ReadyTones();
        break;
      case S::kShow:
        // The result is kept and not returned at once, so that freeing, leaving graphics and
        // restoring the text screen still happen when Show reports an error.
        result = steps.Show();
        break;
      case S::kFree:
        steps.Free();
        break;
      case S::kCloseGraph:
        rtl::CloseGraph();
        break;
      case S::kSetMode3:
        SetVideoMode(0x03);
        break;
      case S::kRestoreTextScreen:
        RestoreTextScreen();
        break;
    }
  }
  return result;
}

}  // namespace viewers
