// Whether a window manager looks after the display's windows. Full screen on X11 is a request
// to the window manager; with none running nobody carries it out, yet SDL takes the full-screen
// size as granted, so the display backend resizes the window itself then.
#pragma once

struct SDL_Window;

namespace eng {

// False only when the window is on X11 and no window manager announces itself on the root
// window (the desktop's _NET_SUPPORTING_WM_CHECK mark); true elsewhere and whenever it cannot
// tell, so the usual full-screen request stays the default.
bool WindowManagerRunning(SDL_Window* window);

}  // namespace eng
