#pragma once
// How the viewers get into graphics and back: the graphics drivers registered with the
// graph library at start-up, the routine that enters a graph-library mode, the direct BIOS
// mode switch of the viewers that write video memory themselves, and the frame every viewer
// runs in (VGA test, loading window, saved text screen, ready tones, result code).
//
// The mode is fixed per function code:
//   "0"            FLI animation     SetVideoMode(13h)          back by SetVideoMode(3)
//   "1"            screen image      SetVideoMode(file's mode)  back by SetVideoMode(3)
//   "2"            PIC/PAL picture   the picture kit's start    back by SetVideoMode(3)
//   "3", "4", "9"  still images      EnterGraphics(SVGA256, 0)  back by rtl::CloseGraph
//   "8"            one-bit page      EnterGraphics(9, 2)        back by rtl::CloseGraph
//   "13"           about screen      EnterGraphics(9, 2)        back by rtl::CloseGraph
//
// The state is a record of the program run; the engine's start-up calls ResetGraphicsState
// and RegisterGraphicsDrivers once, before any function code is dispatched.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/system.h"

namespace viewers {

// Results of the viewer handlers.
constexpr uint16_t kViewerDone = 0;
constexpr uint16_t kViewerLoadError = 207;
constexpr uint16_t kViewerNoVga = 208;

constexpr size_t kMaxGraphicsPath = 255;

// The six SuperVGA drivers, in the order they are installed.
enum class SvgaDriver { kSvga256, kSvga16, kTwk256, kTwk16, kSvga32k, kSvgaS3 };
constexpr size_t kSvgaDriverCount = 6;

struct GraphicsModeState {
  // Where InitGraph looks for driver and font files: empty after start-up; the about
  // screen sets it to the program directory.
  std::string graphics_path;
  std::array<int16_t, kSvgaDriverCount> svga_drivers{};  // numbers the library gave
  std::vector<uint8_t> saved_screen;  // SaveTextScreen's copy, empty when none is held
  rtl::HeapCharge saved_screen_charge;
};
GraphicsModeState& GraphicsMode();

// --- start-up -------------------------------------------------------------------------------
// Installs the six SuperVGA drivers, each with a detection that ignores the hardware and
// answers a fixed mode (SVGA256 0, SVGA16 5, Twk256 6, Twk16 6, Svga32k 4, SvgaS3 0), keeps
// their numbers, then registers the seven driver images from memory (EGAVGA, SVGA256,
// SVGA16, SVGA32K, TWK256, TWK16, SVGAS3), so that no driver file is ever read. The
// results of the registrations are not examined.
void RegisterGraphicsDrivers();
// Empties the graphics path, forgets any saved text screen and puts the stroked text to its
// defaults (viewers/stroked_text.h).
void ResetGraphicsState();
void SetGraphicsPath(std::string_view path);  // cut to kMaxGraphicsPath
int16_t SvgaDriverNumber(SvgaDriver driver);

// --- entering and leaving graphics ------------------------------------------------------------
// InitGraph with driver, mode (driver 0: the library detects both) and the graphics path.
// When the library reports a failure, its message goes out as one line and the program ends
// at once with exit code 0, leaving the screen as it is.
void EnterGraphics(int16_t driver, int16_t mode);
// The BIOS mode switch: keeps the cursor where it was on the active page and sets its shape
// to lines 6-7.
void SetVideoMode(uint8_t mode);

// --- the viewer frame -----------------------------------------------------------------------
// Opens the loading window (24, 18)-(52, 20), white on blue with a shadow, showing
// "Loading NAME.EXT..." (the name without its directory). The caller closes it with
// toolkit::CloseWindow.
void ShowLoading(std::string_view name);
// Copies the whole 80-column text screen (rows x 160 + 4 bytes of heap) / puts it back and
// frees the copy. Running out of heap stops the program with the heap error.
void SaveTextScreen();
void RestoreTextScreen();
// 1000 Hz for 50 ms, then 2000 Hz for 50 ms.
void ReadyTones();

// The viewers, by how their frame runs.
enum class ViewerKind { kFli, kScreenImage, kPicture, kStillImage, kBitPage };

// What a viewer does inside the frame. The frame calls only the steps its kind lists.
class ViewerSteps {
 public:
  virtual ~ViewerSteps() = default;
  // The file shown in the loading window.
  virtual std::string FileName() const = 0;
  // Reads the file; kViewerDone or kViewerLoadError (after which nothing more is called).
  virtual uint16_t Load() { return kViewerDone; }
  // The BIOS mode the loaded file asks for (the screen image).
  virtual uint8_t FileVideoMode() const { return 0x13; }
  // The picture kit's own start of graphics.
  virtual void StartKit() {}
  // Puts the picture on the screen before the ready tones.
  virtual void Draw() {}
  // The viewer's loop until Esc; its result becomes the frame's (the FLI player's 207).
  virtual uint16_t Show() = 0;
  // Frees what Load took.
  virtual void Free() {}
};

// One step of a frame.
enum class FrameStep {
  kShowLoading,
  kLoad,  // on failure: the loading window closes, the frame returns 207
  kCloseLoading,
  kSaveTextScreen,
  kEnterSvga256,  // EnterGraphics(SVGA256, 0)
  kEnterVga640,   // EnterGraphics(9, 2)
  kSetFileMode,   // SetVideoMode(FileVideoMode())
  kSetMode13h,
  kStartKit,
  kDraw,
  kReadyTones,
  kShow,
  kFree,
  kCloseGraph,
  kSetMode3,
  kRestoreTextScreen,
};

struct ViewerFrame {
  ViewerKind kind;
  std::string_view codes;  // the function codes it serves, for reading
  std::span<const FrameStep> steps;
};
// The frame of each viewer kind, in the order of ViewerKind.
std::span<const ViewerFrame> ViewerFrames();
const ViewerFrame& FrameOf(ViewerKind kind);

// Runs a viewer in its frame: 208 at once without a VGA (nothing shown, nothing read),
// else the steps of its kind in order; the result is Show's, or 207 from a failed Load.
uint16_t RunViewerFrame(ViewerKind kind, ViewerSteps& steps);

}  // namespace viewers
