#include "hosts/sdl_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "hosts/host_keys.h"
#include "hosts/picture_scaler.h"
#include "hosts/sdl_keys.h"
#include "hosts/sdl_library.h"
#include "platform/machine/machine.h"
#include "platform/video/video_output.h"

namespace hosts {

namespace {

using platform::InputEvent;

// The window, its surface and the events read from it; shared by the display and the
// input source, closed when both are gone.
class SdlWindow {
 public:
  ~SdlWindow();
  bool Open(const WindowOptions& options, std::string& error);

  // Reads every pending window event into the queue.
  void Pump();
  // Draws the picture of `video` when it differs from what the window shows: not even
  // rendered while the video output's change count stays and no blink is due.
  void Show(const platform::VideoOutput& video, int64_t now_ns);
  int64_t next_blink_ns() const { return next_blink_ns_; }
  // Sleeps until a window event arrives or `ms` milliseconds have passed.
  void WaitForEvent(int ms) { sdl_->WaitEventTimeout(nullptr, ms); }

  std::deque<InputEvent> events;
  static constexpr size_t kMaxEvents = 256;

 private:
  void Key(const SDL_KeyboardEvent& e);
  void Mouse(InputEvent::Kind kind, int x, int y, uint8_t sdl_button);
  void Push(const InputEvent& e);

  // A blink of the cursor alone (nothing else changed, no blinking characters): only its
  // row is rendered and drawn; false when that does not apply.
  bool ShowCursorBlink(const platform::VideoOutput& video, int64_t now_ns);
  // Draws picture rows [first, last] (all of them, and the black around the box, when
  // full) into the window surface and shows them.
  void Draw(SDL_Surface* surface, const Box& box, bool full, int first, int last);

  const SdlLibrary* sdl_ = nullptr;  // set once the library is loaded
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's, as last drawn into
  std::vector<uint32_t> staging_;   // for window surfaces of another pixel format
  bool video_started_ = false;
  bool redraw_ = true;
  bool quit_sent_ = false;
  uint64_t shown_changes_ = 0;  // the change count of the picture shown
  int64_t next_blink_ns_ = platform::kNever;
  platform::GraphicsView view_, shown_;
  Box box_;
  // What the shown picture is, for the mouse: text cells or graphics pixels.
  bool text_ = true;
  int cols_ = 80, rows_ = 25;
};

SdlWindow::~SdlWindow() {
  if (!sdl_) return;
  if (window_) sdl_->DestroyWindow(window_);
  if (video_started_) sdl_->QuitSubSystem(SDL_INIT_VIDEO);
  // The last user of SDL also lets go of what it set up besides (its session bus link).
  if (sdl_->WasInit(SDL_INIT_EVERYTHING) == 0) sdl_->Quit();
}

bool SdlWindow::Open(const WindowOptions& options, std::string& error) {
  // Without a graphical session SDL would settle for a driver that shows nothing; a chosen
  // SDL_VIDEODRIVER (the tests' dummy driver) is taken as it is.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    error = "SNX_DISPLAY: sdl needs a graphical session (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  sdl_ = LoadSdl(error);
  if (!sdl_) {
    error = "SNX_DISPLAY: sdl " + error;
    return false;
  }
  // The launcher's terminal session owns the signals.
  sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window system's own framebuffer (shared memory on X11) rather than a hidden 3D
  // renderer: the pixels arrive as drawn, and without a GPU it is several times faster.
  sdl_->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl_->InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SNX_DISPLAY: sdl cannot open a window: ") + sdl_->GetError();
    return false;
  }
  video_started_ = true;
  int w = options.width, h = options.height;
  if (w <= 0 || h <= 0) {
    w = 640;
    h = 480;
    SDL_Rect usable;
    if (sdl_->GetDisplayUsableBounds(0, &usable) == 0) {
      for (int k : {3, 2}) {
        if (640 * k <= usable.w * 9 / 10 && 480 * k <= usable.h * 9 / 10) {
          w = 640 * k;
          h = 480 * k;
          break;
        }
      }
    }
  }
  int x = options.x >= 0 ? options.x : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  int y = options.y >= 0 ? options.y : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  window_ = sdl_->CreateWindow("Sonaxis", x, y, w, h, SDL_WINDOW_RESIZABLE);
  if (!window_ || !sdl_->GetWindowSurface(window_)) {
    error = std::string("SNX_DISPLAY: sdl cannot open a window: ") + sdl_->GetError();
    return false;
  }
  sdl_->StartTextInput();
  return true;
}

void SdlWindow::Push(const InputEvent& e) {
  // Pointer moves that the program has not taken yet are superseded by the newest one.
  if (e.kind == InputEvent::Kind::kMouseMove && !events.empty() &&
      events.back().kind == InputEvent::Kind::kMouseMove) {
    events.back() = e;
    return;
  }
  // A program that reads no input (or a run driven by a script) leaves the window's events
  // unread; beyond a screenful of typing ahead they are dropped.
  if (events.size() >= kMaxEvents) return;
  events.push_back(e);
}

void SdlWindow::Key(const SDL_KeyboardEvent& e) {
  uint16_t mod = e.keysym.mod;
  if (e.keysym.sym == SDLK_RETURN && (mod & KMOD_ALT)) {
    if (!e.repeat) {
      bool full = (sdl_->GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      sdl_->SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      redraw_ = true;
    }
    return;
  }
  if ((e.keysym.sym == SDLK_PAUSE && (mod & KMOD_CTRL)) || e.keysym.sym == SDLK_CANCEL) {
    InputEvent b;
    b.kind = InputEvent::Kind::kBreak;
    Push(b);
    return;
  }
  uint16_t word = 0;
  if (SdlKeyWord(e.keysym.sym, mod, word)) {
    InputEvent k;
    k.kind = InputEvent::Kind::kKey;
    k.key_word = word;
    ApplyHostKeys(k);
    Push(k);
  }
}

void SdlWindow::Mouse(InputEvent::Kind kind, int x, int y, uint8_t sdl_button) {
  if (shown_.width <= 0 || shown_.height <= 0 || box_.w <= 0 || box_.h <= 0) return;
  InputEvent m;
  m.kind = kind;
  int px = SourceCoordinate(x - box_.x, box_.w, shown_.width);
  int py = SourceCoordinate(y - box_.y, box_.h, shown_.height);
  if (text_) {
    m.in_cells = true;
    m.x = std::clamp(px * cols_ / shown_.width, 0, cols_ - 1) + 1;
    m.y = std::clamp(py * rows_ / shown_.height, 0, rows_ - 1) + 1;
  } else {
    m.in_cells = false;
    m.x = px * 640 / shown_.width;
    m.y = py;
  }
  switch (sdl_button) {
    case SDL_BUTTON_RIGHT:
      m.button = InputEvent::Button::kRight;
      break;
    case SDL_BUTTON_MIDDLE:
      m.button = InputEvent::Button::kMiddle;
      break;
    default:
      m.button = InputEvent::Button::kLeft;
  }
  Push(m);
}

void SdlWindow::Pump() {
  SDL_Event e;
  while (sdl_->PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        if (!quit_sent_) {
          InputEvent q;
          q.kind = InputEvent::Kind::kQuit;
          events.push_back(q);
          quit_sent_ = true;
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
          redraw_ = true;
        }
        break;
      case SDL_KEYDOWN:
        Key(e.key);
        break;
      case SDL_TEXTINPUT:
        if (!SdlSuppressesText(static_cast<uint16_t>(sdl_->GetModState()))) {
          for (uint16_t word : SdlTextKeyWords(e.text.text)) {
            InputEvent k;
            k.kind = InputEvent::Kind::kKey;
            k.key_word = word;
            Push(k);
          }
        }
        break;
      case SDL_MOUSEMOTION:
        Mouse(InputEvent::Kind::kMouseMove, e.motion.x, e.motion.y, 0);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        Mouse(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::kMouseDown
                                            : InputEvent::Kind::kMouseUp,
              e.button.x, e.button.y, e.button.button);
        break;
      default:
        break;
    }
  }
}

void SdlWindow::Show(const platform::VideoOutput& video, int64_t now_ns) {
  uint64_t changes = video.ChangeCount();
  if (!redraw_ && changes != 0 && changes == shown_changes_ && now_ns < next_blink_ns_) return;
  SDL_Surface* surface = sdl_->GetWindowSurface(window_);  // a new one after a resize
  if (!surface) return;
  if (!redraw_ && changes != 0 && changes == shown_changes_ && text_ && surface == surface_ &&
      ShowCursorBlink(video, now_ns)) {
    return;
  }
  video.Render(view_);
  shown_changes_ = changes;
  next_blink_ns_ = video.NextBlinkNs(now_ns);
  Box box = FitFourByThree(surface->w, surface->h);
  bool full = redraw_ || surface != surface_ || box.x != box_.x || box.y != box_.y ||
              box.w != box_.w || box.h != box_.h || view_.width != shown_.width ||
              view_.height != shown_.height || view_.rgb.size() != shown_.rgb.size();
  int first = 0, last = view_.height - 1;
  if (!full) {
    // The band of rows that changed.
    auto row_differs = [&](int y) {
      size_t at = static_cast<size_t>(y) * view_.width;
      return !std::equal(view_.rgb.begin() + at, view_.rgb.begin() + at + view_.width,
                         shown_.rgb.begin() + at);
    };
    while (first <= last && !row_differs(first)) ++first;
    if (first > last) return;
    while (!row_differs(last)) --last;
  }
  text_ = video.IsText();
  if (text_) {
    platform::TextView t = video.Text();
    cols_ = std::max(t.cols, 1);
    rows_ = std::max(t.rows, 1);
  }
  Draw(surface, box, full, first, last);
  std::swap(view_, shown_);
  surface_ = surface;
  box_ = box;
  redraw_ = false;
}

bool SdlWindow::ShowCursorBlink(const platform::VideoOutput& video, int64_t now_ns) {
  platform::TextView t = video.Text();
  if (t.blink || !t.cursor_visible || t.rows <= 0 || shown_.height % t.rows != 0) return false;
  // Only the cursor's row of the picture shown changes: render and draw that band.
  std::swap(view_, shown_);
  video.RenderRows(view_, t.cursor_row, t.cursor_row);
  int h = view_.height / t.rows;
  Draw(surface_, box_, false, t.cursor_row * h, t.cursor_row * h + h - 1);
  std::swap(view_, shown_);
  next_blink_ns_ = video.NextBlinkNs(now_ns);
  return true;
}

void SdlWindow::Draw(SDL_Surface* surface, const Box& box, bool full, int first, int last) {
  int y_begin = 0, y_end = box.h;
  if (!full) DestinationRows(first, last, view_.height, box.h, y_begin, y_end);
  if (y_begin >= y_end && !full) return;
  uint32_t format = surface->format->format;
  bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(surface) && sdl_->LockSurface(surface) != 0) return;
  if (full) std::memset(surface->pixels, 0, static_cast<size_t>(surface->pitch) * surface->h);
  auto* base = static_cast<uint8_t*>(surface->pixels);
  if (direct) {
    auto* origin = reinterpret_cast<uint32_t*>(base + int64_t{box.y} * surface->pitch) + box.x;
    int pitch = surface->pitch / 4;
    ScalePicture(view_, origin, box.w, box.h, pitch, y_begin, y_end);
    if (format == SDL_PIXELFORMAT_ARGB8888) {
      for (int y = y_begin; y < y_end; ++y) {
        for (int x = 0; x < box.w; ++x) origin[int64_t{y} * pitch + x] |= 0xFF000000u;
      }
    }
  } else {
    // Scaled as 0x00RRGGBB, then converted into the window's own format.
    staging_.resize(static_cast<size_t>(box.w) * box.h);
    ScalePicture(view_, staging_.data(), box.w, box.h, box.w, y_begin, y_end);
    int bytes = surface->format->BytesPerPixel;
    sdl_->ConvertPixels(box.w, y_end - y_begin, SDL_PIXELFORMAT_RGB888,
                        &staging_[static_cast<size_t>(y_begin) * box.w], box.w * 4, format,
                        base + int64_t{box.y + y_begin} * surface->pitch + box.x * bytes,
                        surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) sdl_->UnlockSurface(surface);
  if (full) {
    sdl_->UpdateWindowSurface(window_);
  } else {
    SDL_Rect band{box.x, box.y + y_begin, box.w, y_end - y_begin};
    sdl_->UpdateWindowSurfaceRects(window_, &band, 1);
  }
}

class SdlDisplay : public platform::Display {
 public:
  explicit SdlDisplay(std::shared_ptr<SdlWindow> window) : window_(std::move(window)) {}
  void Present(platform::Machine& machine) override {
    window_->Pump();
    if (platform::VideoOutput* video = machine.video_output()) {
      window_->Show(*video, machine.now_ns());
    }
  }
  int64_t NextPresentNs(const platform::Machine&) const override {
    return window_->next_blink_ns();
  }

 private:
  std::shared_ptr<SdlWindow> window_;
};

class SdlInput : public platform::InputSource {
 public:
  explicit SdlInput(std::shared_ptr<SdlWindow> window) : window_(std::move(window)) {}

  bool Take(int64_t, InputEvent& event) override {
    window_->Pump();
    if (window_->events.empty()) return false;
    event = window_->events.front();
    window_->events.pop_front();
    return true;
  }
  int64_t NextDueNs(int64_t now_ns) const override {
    return window_->events.empty() ? platform::kNever : now_ns;
  }
  bool Exhausted() const override { return false; }
  void WaitForInput(int64_t timeout_ns) override {
    window_->Pump();
    if (!window_->events.empty() || timeout_ns <= 0) return;
    int64_t ms = std::clamp<int64_t>((timeout_ns + 999'999) / 1'000'000, 1, 1000);
    window_->WaitForEvent(static_cast<int>(ms));
  }

 private:
  std::shared_ptr<SdlWindow> window_;
};

}  // namespace

bool OpenSdlDisplay(platform::Machine& machine, WindowHost& host, std::string& error,
                    const WindowOptions& options) {
  auto window = std::make_shared<SdlWindow>();
  if (!window->Open(options, error)) return false;
  host.display = std::make_unique<SdlDisplay>(window);
  host.input = std::make_unique<SdlInput>(window);
  if (platform::VideoOutput* video = machine.video_output()) window->Show(*video, machine.now_ns());
  return true;
}

}  // namespace hosts
