// Asks the X window with the given name to close, as a window manager's close
// button does: a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind. The real-window
// tests run without a window manager, so they send it themselves. `xdotool
// windowclose` is another thing: it destroys the window from outside.
// Usage: close_window NAME   (exit status 1 when no window has that name)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

namespace {

// The window's name, as a plain or a UTF-8 string; empty for none.
std::string NameOf(Display* display, Window window) {
  XTextProperty property{};
  if (XGetWMName(display, window, &property) == 0 || property.value == nullptr) return {};
  std::string name;
  if (property.format == 8) {
    name.assign(reinterpret_cast<const char*>(property.value), property.nitems);
  }
  XFree(property.value);
  return name;
}

// The first window below `window` (itself included) named `name`, or 0.
Window Named(Display* display, Window window, const char* name) {
  if (NameOf(display, window) == name) return window;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) found = Named(display, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_window NAME\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "close_window: no display\n");
    return 2;
  }
  const Window window = Named(display, DefaultRootWindow(display), argv[1]);
  if (window == 0) {
    std::fprintf(stderr, "close_window: no window named %s\n", argv[1]);
    return 1;
  }
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &message);
  XCloseDisplay(display);
  return 0;
}
