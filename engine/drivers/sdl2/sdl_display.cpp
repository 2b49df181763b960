// SDL2 window and offscreen surface, event translation into the engine's pointer, wheel and
// keys, pause and quit, and the letterboxed viewport kept up to date with the drawable's size.
#include "engine/drivers/sdl2/sdl_display.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <SDL.h>

#include "engine/core/engine.h"
#include "engine/drivers/sdl2/letterbox.h"
#include "engine/drivers/sdl2/loaded_libraries.h"
#include "engine/drivers/sdl2/window_manager.h"
#include "engine/log/log.h"
#include "engine/platform/app_options.h"

namespace eng {

namespace {

constexpr int kMaxSurfaceSide = 16384;

std::runtime_error SdlFailure(const std::string& what) {
  return std::runtime_error(what + ": " + SDL_GetError());
}

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

SdlDisplay::~SdlDisplay() { Close(); }

void SdlDisplay::Open(const DisplayOptions& options) {
  if (IsOpen()) { throw std::logic_error("display: already open"); }
  if (options.width <= 0 || options.height <= 0 || options.width > kMaxSurfaceSide ||
      options.height > kMaxSurfaceSide) {
    throw std::invalid_argument("display: size " + std::to_string(options.width) + " x " +
                                std::to_string(options.height) + " is outside 1.." +
                                std::to_string(kMaxSurfaceSide));
  }
  // The driver is chosen through the hint rather than the environment, so an offscreen run
  // never changes what a later window in the same process gets.
  // A window asks for a real desktop driver: left to itself, SDL falls back to an invisible
  // offscreen surface when no display answers. An explicit SDL_VIDEODRIVER still wins.
  if (options.offscreen) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  } else if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen != nullptr && *chosen != '\0') {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  } else {
    const char* x11 = std::getenv("DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 != nullptr && *x11 != '\0' ? "x11,wayland" : "wayland,x11");
  }
  // Touches come as finger events; the mouse copies SDL makes of them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw SdlFailure(options.offscreen ? "display: cannot start the offscreen video driver"
                                       : "display: cannot reach a display (DISPLAY=" + EnvText("DISPLAY") +
                                             ", WAYLAND_DISPLAY=" + EnvText("WAYLAND_DISPLAY") + ")");
  }
  video_initialised_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (options.offscreen && (driver == nullptr || std::string(driver) != "offscreen")) {
    const std::string in_use = driver != nullptr ? driver : "none";
    Close();
    throw std::runtime_error("display: an offscreen surface was asked for, but video already runs on \"" +
                             in_use + "\"");
  }

  // The EGL or GLX configuration is picked when the window is made, so the context's
  // attributes go first.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (options.resizable && !options.offscreen) { flags |= SDL_WINDOW_RESIZABLE; }
  const std::string title = options.title.empty() ? AppOptions::Current().title : options.title;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  if (window_ == nullptr) {
    const auto failure = SdlFailure("display: cannot create a " + std::to_string(options.width) + " x " +
                                    std::to_string(options.height) + " window");
    Close();
    throw failure;
  }
  KeepLoadedLibrariesMapped();  // the GL loader and driver came in with the window
  window_id_ = SDL_GetWindowID(window_);
  focused_ = true;
  minimised_ = false;
  paused_ = false;
  covering_display_ = false;
  owner_ = Owner::None;
  RefreshGeometry();
}

void SdlDisplay::Close() {
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    window_id_ = 0;
  }
  if (video_initialised_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_initialised_ = false;
  }
  window_size_ = drawable_size_ = {0, 0};
  viewport_ = {};
}

std::string SdlDisplay::VideoDriver() const {
  const char* driver = video_initialised_ ? SDL_GetCurrentVideoDriver() : nullptr;
  return driver != nullptr ? driver : "";
}

float SdlDisplay::DpiScale() const {
  if (window_size_.x <= 0) { return 1.0F; }
  return static_cast<float>(drawable_size_.x) / static_cast<float>(window_size_.x);
}

void SdlDisplay::RefreshGeometry() {
  if (window_ == nullptr) { return; }
  SDL_GetWindowSize(window_, &window_size_.x, &window_size_.y);
  SDL_GL_GetDrawableSize(window_, &drawable_size_.x, &drawable_size_.y);
  const AppOptions& app = AppOptions::Current();
  viewport_ = LetterboxViewport(drawable_size_, app.design_width, app.design_height);
}

void SdlDisplay::PollEvents(Engine& engine) {
  if (window_ == nullptr) { return; }
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) { HandleEvent(event, engine); }
  // Sizes are read every frame: a move to a screen of another density changes the drawable
  // without a resize of the window.
  RefreshGeometry();
  if (!viewport_.IsEmpty()) { engine.screen() = Screen{viewport_.width, viewport_.height}; }
}

void SdlDisplay::Present() {
  if (window_ != nullptr) { SDL_GL_SwapWindow(window_); }
}

void SdlDisplay::HandleEvent(const SDL_Event& event, Engine& engine) {
  if (window_ == nullptr) { return; }
  switch (event.type) {
    case SDL_QUIT:
      engine.Quit();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != window_id_) { break; }
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          engine.Quit();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimised_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimised_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          RefreshGeometry();
          break;
        default:
          break;
      }
      UpdatePause(engine);
      break;
    case SDL_MOUSEWHEEL:
      if (event.wheel.which == SDL_TOUCH_MOUSEID || event.wheel.windowID != window_id_) { break; }
      {
        // Steps as the wheel reports them; "flipped" (natural scrolling) is turned back, so a
        // positive y always means scroll up.
        const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0F : 1.0F;
        engine.input().AddWheel(
            {sign * static_cast<float>(event.wheel.x), sign * static_cast<float>(event.wheel.y)});
      }
      break;
    case SDL_KEYDOWN:
      if (event.key.windowID == window_id_ && event.key.repeat == 0) {
        const SDL_Keycode sym = event.key.keysym.sym;
        if (sym == SDLK_ESCAPE) {
          engine.input().PressKey(Key::Escape);
        } else if (sym >= SDLK_F1 && sym <= SDLK_F12) {
          engine.input().PressKey(static_cast<Key>(static_cast<int>(Key::F1) + (sym - SDLK_F1)));
        }
      }
      // F11 and Alt+Enter switch between the window and the desktop's full screen; the game
      // keeps its letterboxed aspect in both.
      if (event.key.windowID == window_id_ && event.key.repeat == 0 &&
          (event.key.keysym.sym == SDLK_F11 ||
           (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0))) {
        ToggleFullscreen();
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
          event.button.windowID != window_id_) {
        break;
      }
      {
        // Mouse positions are whole pixels of the window: aim at the pixel's centre.
        const glm::vec2 point{static_cast<float>(event.button.x) + 0.5F,
                              static_cast<float>(event.button.y) + 0.5F};
        if (event.type == SDL_MOUSEBUTTONDOWN) {
          if (owner_ == Owner::None) { PointerDown(point, Owner::Mouse, engine); }
        } else if (owner_ == Owner::Mouse) {
          PointerUp(point, engine);
        }
      }
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || event.motion.windowID != window_id_) { break; }
      if (owner_ == Owner::None || owner_ == Owner::Mouse) {
        PointerMove({static_cast<float>(event.motion.x) + 0.5F, static_cast<float>(event.motion.y) + 0.5F},
                    engine);
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (event.tfinger.windowID != 0 && event.tfinger.windowID != window_id_) { break; }
      // Finger positions are normalised to the window.
      const glm::vec2 point{event.tfinger.x * static_cast<float>(window_size_.x),
                            event.tfinger.y * static_cast<float>(window_size_.y)};
      if (event.type == SDL_FINGERDOWN) {
        if (owner_ == Owner::None && PointerDown(point, Owner::Finger, engine)) {
          finger_id_ = event.tfinger.fingerId;
        }
      } else if (owner_ == Owner::Finger && event.tfinger.fingerId == finger_id_) {
        if (event.type == SDL_FINGERUP) {
          PointerUp(point, engine);
        } else {
          PointerMove(point, engine);
        }
      }
      break;
    }
    default:
      break;
  }
}

void SdlDisplay::ToggleFullscreen() {
  if (covering_display_) {
    // Back from the window made to cover the display: where and how large it was before.
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_rect_.w, windowed_rect_.h);
    SDL_SetWindowPosition(window_, windowed_rect_.x, windowed_rect_.y);
    covering_display_ = false;
    RefreshGeometry();
    return;
  }
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full && !WindowManagerRunning(window_)) {
    // Nobody would carry out a full-screen request, while SDL would report the display's size
    // as granted and the picture would be cut to the corner of it that the window shows. The
    // window is moved and resized to the display's bounds instead: with no window manager the
    // X server does that at once and reports the true size.
    SDL_Rect bounds;
    const int index = SDL_GetWindowDisplayIndex(window_);
    if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0) {
      log::Warning(std::string("full screen could not be switched: ") + SDL_GetError());
      return;
    }
    SDL_GetWindowPosition(window_, &windowed_rect_.x, &windowed_rect_.y);
    SDL_GetWindowSize(window_, &windowed_rect_.w, &windowed_rect_.h);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    covering_display_ = true;
    log::Info("no window manager: full screen is the window resized to the display, " +
              std::to_string(bounds.w) + " x " + std::to_string(bounds.h));
    RefreshGeometry();
    return;
  }
  if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    log::Warning(std::string("full screen could not be switched: ") + SDL_GetError());
  }
  RefreshGeometry();
}

void SdlDisplay::UpdatePause(Engine& engine) {
  const bool paused = !focused_ || minimised_;
  if (paused == paused_) { return; }
  paused_ = paused;
  // A finger held while the window goes away would otherwise stay down for ever.
  if (paused) { ReleasePointer(engine); }
  engine.SetApplicationPaused(paused);
}

// Starts a press by who when the point lies on the game; a press in a bar is ignored.
bool SdlDisplay::PointerDown(glm::vec2 window_point, Owner who, Engine& engine) {
  const GamePoint game = WindowToGame(window_point, window_size_, drawable_size_, viewport_);
  if (!game.inside) { return false; }
  owner_ = who;
  last_position_ = game.position;
  engine.input().SetPointer(true, game.position);
  return true;
}

void SdlDisplay::PointerMove(glm::vec2 window_point, Engine& engine) {
  const GamePoint game = WindowToGame(window_point, window_size_, drawable_size_, viewport_);
  if (owner_ != Owner::None) {
    last_position_ = game.position;
    engine.input().SetPointer(true, game.position);
  } else if (game.inside) {
    last_position_ = game.position;
    engine.input().MovePointer(game.position);  // hover: the position without a press
  }
}

void SdlDisplay::PointerUp(glm::vec2 window_point, Engine& engine) {
  const GamePoint game = WindowToGame(window_point, window_size_, drawable_size_, viewport_);
  last_position_ = game.position;
  ReleasePointer(engine);
}

void SdlDisplay::ReleasePointer(Engine& engine) {
  if (owner_ == Owner::None) { return; }
  owner_ = Owner::None;
  engine.input().SetPointer(false, last_position_);
}

}  // namespace eng
