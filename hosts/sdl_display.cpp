#include "hosts/sdl_display.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "hosts/picture_scaler.h"
#include "hosts/sdl_keys.h"
#include "platform/machine.h"
#include "platform/video_output.h"

namespace hosts {

namespace {

using platform::InputEvent;

// The window, its renderer and the events read from it; shared by the display and the
// input source, closed when both are gone.
class SdlWindow {
 public:
  ~SdlWindow();
  bool Open(const WindowOptions& options, std::string& error);

  // Reads every pending window event into the queue.
  void Pump();
  // Draws the picture of `video` when it differs from what the window shows.
  void Show(const platform::VideoOutput& video);

  std::deque<InputEvent> events;

 private:
  void Key(const SDL_KeyboardEvent& e);
  void Mouse(InputEvent::Kind kind, int x, int y, uint8_t sdl_button);
  void Push(const InputEvent& e);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool video_started_ = false;
  bool redraw_ = true;
  bool quit_sent_ = false;
  platform::GraphicsView view_, shown_;
  Box box_;
  // What the shown picture is, for the mouse: text cells or graphics pixels.
  bool text_ = true;
  int cols_ = 80, rows_ = 25;
};

SdlWindow::~SdlWindow() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open(const WindowOptions& options, std::string& error) {
  // The launcher's terminal session owns the signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SNX_DISPLAY: sdl cannot open a window: ") + SDL_GetError();
    return false;
  }
  video_started_ = true;
  int w = options.width, h = options.height;
  if (w <= 0 || h <= 0) {
    w = 640;
    h = 480;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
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
  window_ = SDL_CreateWindow("Sonaxis", x, y, w, h, SDL_WINDOW_RESIZABLE);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = std::string("SNX_DISPLAY: sdl cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

void SdlWindow::Push(const InputEvent& e) {
  // Pointer moves that the program has not taken yet are superseded by the newest one.
  if (e.kind == InputEvent::Kind::kMouseMove && !events.empty() &&
      events.back().kind == InputEvent::Kind::kMouseMove) {
    events.back() = e;
    return;
  }
  events.push_back(e);
}

void SdlWindow::Key(const SDL_KeyboardEvent& e) {
  uint16_t mod = e.keysym.mod;
  if (e.keysym.sym == SDLK_RETURN && (mod & KMOD_ALT)) {
    if (!e.repeat) {
      bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      redraw_ = true;
    }
    return;
  }
  uint16_t word = 0;
  if (SdlKeyWord(e.keysym.sym, mod, word)) {
    InputEvent k;
    k.kind = InputEvent::Kind::kKey;
    k.key_word = word;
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
  while (SDL_PollEvent(&e)) {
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
        if (!SdlSuppressesText(static_cast<uint16_t>(SDL_GetModState()))) {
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

void SdlWindow::Show(const platform::VideoOutput& video) {
  video.Render(view_);
  int out_w = 0, out_h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
  Box box = FitFourByThree(out_w, out_h);
  bool same_box = box.x == box_.x && box.y == box_.y && box.w == box_.w && box.h == box_.h;
  if (!redraw_ && same_box && view_.width == shown_.width && view_.height == shown_.height &&
      view_.rgb == shown_.rgb) {
    return;
  }
  text_ = video.IsText();
  if (text_) {
    platform::TextView t = video.Text();
    cols_ = std::max(t.cols, 1);
    rows_ = std::max(t.rows, 1);
  }
  if (box.w > 0 && box.h > 0 && (!texture_ || texture_w_ != box.w || texture_h_ != box.h)) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 box.w, box.h);
    texture_w_ = texture_ ? box.w : 0;
    texture_h_ = texture_ ? box.h : 0;
    if (texture_) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  void* pixels = nullptr;
  int pitch = 0;
  if (texture_ && SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
    ScalePicture(view_, static_cast<uint32_t*>(pixels), box.w, box.h, pitch / 4);
    SDL_UnlockTexture(texture_);
    SDL_Rect dst{box.x, box.y, box.w, box.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
  std::swap(view_, shown_);
  box_ = box;
  redraw_ = false;
}

class SdlDisplay : public platform::Display {
 public:
  explicit SdlDisplay(std::shared_ptr<SdlWindow> window) : window_(std::move(window)) {}
  void Present(platform::Machine& machine) override {
    window_->Pump();
    if (platform::VideoOutput* video = machine.video_output()) window_->Show(*video);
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
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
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
  if (platform::VideoOutput* video = machine.video_output()) window->Show(*video);
  return true;
}

}  // namespace hosts
