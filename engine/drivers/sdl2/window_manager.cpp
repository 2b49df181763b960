// The window manager check (see window_manager.h). Xlib is the one SDL loaded for its X11
// driver, reached through SDL's loader, so the build links nothing of X11 and a machine without
// it still runs on Wayland.
#include "engine/drivers/sdl2/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace eng {

bool WindowManagerRunning(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (window == nullptr) { return true; }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) { return true; }
  Display* display = info.info.x11.display;
  void* xlib = SDL_LoadObject("libX11.so.6");
  if (xlib == nullptr) { return true; }
  auto* intern_atom = reinterpret_cast<decltype(&XInternAtom)>(SDL_LoadFunction(xlib, "XInternAtom"));
  auto* get_property =
      reinterpret_cast<decltype(&XGetWindowProperty)>(SDL_LoadFunction(xlib, "XGetWindowProperty"));
  auto* root_window =
      reinterpret_cast<decltype(&XDefaultRootWindow)>(SDL_LoadFunction(xlib, "XDefaultRootWindow"));
  auto* free_data = reinterpret_cast<decltype(&XFree)>(SDL_LoadFunction(xlib, "XFree"));
  bool running = true;
  if (intern_atom != nullptr && get_property != nullptr && root_window != nullptr && free_data != nullptr) {
    // Only if it exists: an atom nobody ever made cannot mark a window manager.
    const Atom check = intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
    running = false;
    if (check != None) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0;  // NOLINT(google-runtime-int): Xlib's own types
      unsigned long after = 0;  // NOLINT(google-runtime-int)
      unsigned char* data = nullptr;
      constexpr Atom kWindowType = 33;  // XA_WINDOW
      const int status = get_property(display, root_window(display), check, 0, 1, False, kWindowType, &type,
                                      &format, &count, &after, &data);
      running = status == Success && type == kWindowType && format == 32 && count == 1;
      if (data != nullptr) { free_data(data); }
    }
  }
  SDL_UnloadObject(xlib);  // SDL's own load keeps the library mapped
  return running;
#else
  (void)window;
  return true;
#endif
}

}  // namespace eng
