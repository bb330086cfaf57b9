// The X error handlers. The whole of SDL_syswm.h comes before sdl.h (which takes
// only its prototypes), so that SDL_SysWMinfo names the X display.
#include "host/window/x11_watch.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <string_view>

#include "host/window/sdl.h"
#include "machine/stop.h"

namespace vexa {
namespace {

// The reason, written once by the first handler that runs (on the thread that
// called into Xlib) and read after a stop check or an SDL call returned.
char lostReason[256] = "";
std::atomic<bool> lost{false};

using GetErrorText = int (*)(Display*, int, char*, int);
using DisplayString = char* (*)(Display*);
using InternAtom = Atom (*)(Display*, const char*, Bool);
using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                  unsigned long*, unsigned long*, unsigned char**);
using Free = int (*)(void*);
using DefaultRootWindow = Window (*)(Display*);
GetErrorText getErrorText = nullptr;
DisplayString displayString = nullptr;
InternAtom internAtom = nullptr;
GetWindowProperty getWindowProperty = nullptr;
Free xFree = nullptr;
DefaultRootWindow defaultRootWindow = nullptr;
Display* watched = nullptr;  // the window's display, when SDL shows it through X11

void RecordLoss() {
  lost.store(true, std::memory_order_release);
  RequestHostEvents();  // the host ends the run at the next stop check
}

// Any X error that reaches us: SDL handles the ones it expects with handlers of its
// own. Xlib's default would end the process; this one notes the first and returns.
extern "C" int OnXError(Display* display, XErrorEvent* error) {
  if (lost.load(std::memory_order_acquire)) return 0;
  char text[160] = "";
  if (getErrorText != nullptr) getErrorText(display, error->error_code, text, sizeof text);
  std::snprintf(lostReason, sizeof lostReason, "X error %s", text[0] != '\0' ? text : "?");
  RecordLoss();
  return 0;
}

// The connection broke. Xlib has already marked the display unusable; it calls
// the exit handler after this one, which returns too, so control comes back to
// the caller of Xlib and then to the window host.
extern "C" int OnXConnectionLost(Display* display) {
  if (lost.load(std::memory_order_acquire)) return 0;
  const char* name = displayString != nullptr ? displayString(display) : nullptr;
  std::snprintf(lostReason, sizeof lostReason, "the connection to X server %s was broken",
                name != nullptr && name[0] != '\0' ? name : "?");
  RecordLoss();
  return 0;
}

extern "C" void OnXConnectionExit(Display*, void*) {}

}  // namespace

void WatchX11Display(SDL_Window* window) {
  if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11") return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  const auto symbol = [xlib](const char* name) { return dlsym(xlib, name); };
  const auto setErrorHandler =
      reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(symbol("XSetErrorHandler"));
  const auto setIOErrorHandler =
      reinterpret_cast<XIOErrorHandler (*)(XIOErrorHandler)>(symbol("XSetIOErrorHandler"));
  const auto setIOErrorExitHandler =
      reinterpret_cast<void (*)(Display*, XIOErrorExitHandler, void*)>(
          symbol("XSetIOErrorExitHandler"));
  getErrorText = reinterpret_cast<GetErrorText>(symbol("XGetErrorText"));
  displayString = reinterpret_cast<DisplayString>(symbol("XDisplayString"));
  internAtom = reinterpret_cast<InternAtom>(symbol("XInternAtom"));
  getWindowProperty = reinterpret_cast<GetWindowProperty>(symbol("XGetWindowProperty"));
  xFree = reinterpret_cast<Free>(symbol("XFree"));
  defaultRootWindow = reinterpret_cast<DefaultRootWindow>(symbol("XDefaultRootWindow"));
  watched = info.info.x11.display;
  // SDL's own handler only puts back a display mode it changed, which full screen
  // on the desktop never does.
  if (setErrorHandler != nullptr) setErrorHandler(OnXError);
  // Without the exit handler (libX11 before 1.7; Debian 12 has 1.8) Xlib still ends
  // the process after a lost connection, though without its report.
  if (setIOErrorHandler != nullptr) setIOErrorHandler(OnXConnectionLost);
  if (setIOErrorExitHandler != nullptr) {
    setIOErrorExitHandler(info.info.x11.display, OnXConnectionExit, nullptr);
  }
}

bool WindowManagerRunning() {
  if (watched == nullptr || internAtom == nullptr || getWindowProperty == nullptr ||
      xFree == nullptr || defaultRootWindow == nullptr || lost.load(std::memory_order_acquire)) {
    return true;
  }
  // Only looked up, never made: a display where no manager ever ran has no such atom.
  const Atom check = internAtom(watched, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* value = nullptr;
  const int status = getWindowProperty(watched, defaultRootWindow(watched), check, 0, 1, False,
                                       XA_WINDOW, &type, &format, &count, &left, &value);
  if (value != nullptr) xFree(value);
  return status == Success && type == XA_WINDOW && count == 1;
}

std::optional<std::string> LostDisplay() {
  if (!lost.load(std::memory_order_acquire)) return std::nullopt;
  return std::string(lostReason);
}

}  // namespace vexa
