// The X display behind the window, asked whether a window manager runs there, and
// watched for the ways it can go away: an X error
// (the window destroyed from outside gives BadWindow) or a lost connection (the X
// server ended). Xlib would print its own report and end the process at once;
// instead the failure is recorded here, and the window host ends the run with one
// line (`lost the display: ...`) through the runner like every other ending.
//
// Xlib is reached only through the copy SDL loaded (dlopen with RTLD_NOLOAD), so
// nothing links against it and a run that never opens a window never loads it.
#pragma once

#include <optional>
#include <string>

struct SDL_Window;

namespace vexa {

// Installs the handlers for the display of `window`, when SDL shows it through X11;
// does nothing for any other video driver.
void WatchX11Display(SDL_Window* window);

// Whether a window manager answers requests on the display of the window given to
// WatchX11Display (EWMH's _NET_SUPPORTING_WM_CHECK on the root window): without
// one nobody makes a window full screen when asked. True for any other video
// driver, where there is always one.
bool WindowManagerRunning();

// Why the display was lost ("X error BadWindow (invalid Window parameter)", "the
// connection to X server :1 was broken"), once it was; nothing may be asked of
// SDL or Xlib after that.
std::optional<std::string> LostDisplay();

}  // namespace vexa
