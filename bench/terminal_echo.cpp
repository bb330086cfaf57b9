// terminal_echo X Y COUNT
//
// The time from a key to its echo on the screen of a terminal that shows the
// finder's prompt, under an X server: COUNT digits are typed as real key events
// (XTest), one at a time, and the screen's cell where each lands (the 8 x 14
// pixels above the cursor's underline, the first at X, Y of the root window,
// each next one 8 pixels on) is read back until it changes. Prints each time
// and their median, in milliseconds. Run by terminal_echo.sh.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// XTest's fake key event, from its library at run time (its headers are not
// needed for one call).
using FakeKeyEvent = int (*)(Display*, unsigned int keycode, Bool press, unsigned long delay);

std::vector<unsigned long> CellPixels(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 8, 14, AllPlanes, ZPixmap);
  std::vector<unsigned long> pixels;
  if (image == nullptr) return pixels;
  for (int row = 0; row < 14; ++row) {
    for (int column = 0; column < 8; ++column) pixels.push_back(XGetPixel(image, column, row));
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: terminal_echo X Y COUNT\n");
    return 2;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  Display* display = XOpenDisplay(nullptr);
  void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
  const auto fakeKey = xtest != nullptr
                           ? reinterpret_cast<FakeKeyEvent>(dlsym(xtest, "XTestFakeKeyEvent"))
                           : nullptr;
  if (display == nullptr || fakeKey == nullptr) {
    std::fprintf(stderr, "terminal_echo: no display or no XTest\n");
    return 2;
  }
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const int cellX = x + 8 * i;
    const std::vector<unsigned long> before = CellPixels(display, cellX, y);
    const KeyCode key = XKeysymToKeycode(display, static_cast<KeySym>(XK_0 + (i + 1) % 10));
    const Clock::time_point sent = Clock::now();
    fakeKey(display, key, True, 0);
    fakeKey(display, key, False, 0);
    XFlush(display);
    double ms = -1;
    while (Clock::now() - sent < std::chrono::seconds(2)) {
      if (CellPixels(display, cellX, y) != before) {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        break;
      }
    }
    times.push_back(ms);
    std::printf("key %d: %.1f ms\n", i + 1, ms);
    usleep(300000);
  }
  std::sort(times.begin(), times.end());
  std::printf("median %.1f ms, worst %.1f ms\n", times[times.size() / 2], times.back());
  XCloseDisplay(display);
  return times.front() < 0 ? 1 : 0;
}
