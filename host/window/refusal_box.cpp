#include "host/window/refusal_box.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "host/stop_signals.h"
#include "host/window/sdl.h"
#include "host/window/x11_watch.h"
#include "machine/stop.h"

namespace vexa {
namespace {

// SDL shows its box from a child process it forks, which has this one's signal
// handlers (a stop signal only records a stop there): it is killed outright.
void KillChildren() {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child = 0; children >> child;) kill(child, SIGKILL);
  }
}

// While the box waits to be dismissed, a stop signal still ends the process: the
// run is over and put back, only the box is left, and SDL's box cannot be cut short.
class EndBySignalMeanwhile {
 public:
  EndBySignalMeanwhile() : boxClosed_(eventfd(0, EFD_CLOEXEC)) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int stop : kStopSignals) sigaddset(&stopSignals, stop);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);  // for the watcher only
    watcher_ = std::thread([this] {
      pollfd wakers[] = {{.fd = StopSignalDescriptor(), .events = POLLIN, .revents = 0},
                         {.fd = boxClosed_, .events = POLLIN, .revents = 0}};
      while (StopSignal() == 0 && (wakers[1].revents & POLLIN) == 0) poll(wakers, 2, -1);
      if ((wakers[1].revents & POLLIN) != 0) return;
      KillChildren();
      EndBySignal(StopSignal());
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ~EndBySignalMeanwhile() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(boxClosed_, &one, sizeof one);
    watcher_.join();
    close(boxClosed_);
  }
  EndBySignalMeanwhile(const EndBySignalMeanwhile&) = delete;
  EndBySignalMeanwhile& operator=(const EndBySignalMeanwhile&) = delete;

 private:
  const int boxClosed_;
  std::thread watcher_;
};

}  // namespace

std::string WrappedForABox(const std::string& text, std::size_t columns) {
  std::string wrapped;
  std::size_t lineStart = 0;  // where the last line of `wrapped` begins
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      wrapped += '\n';
      lineStart = wrapped.size();
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    std::string_view word(text.data() + at, end - at);
    // A blank between two words on a line, or the break in its place.
    if (wrapped.size() > lineStart) {
      if (wrapped.size() - lineStart + 1 + word.size() <= columns) {
        wrapped += ' ';
      } else {
        wrapped += '\n';
        lineStart = wrapped.size();
      }
    }
    while (word.size() > columns) {
      std::size_t cut = word.rfind('/', columns - 1);
      cut = (cut == std::string_view::npos || cut == 0) ? columns : cut + 1;
      wrapped.append(word.substr(0, cut));
      wrapped += '\n';
      lineStart = wrapped.size();
      word.remove_prefix(cut);
    }
    wrapped.append(word);
    // The blank after a word is the separator written before the next one (an
    // empty word between two blanks keeps the second).
    at = end < text.size() && text[end] == ' ' ? end + 1 : end;
  }
  return wrapped;
}

void ShowRefusalBoxUnlessTerminal(const std::string& programName, const std::string& message) {
  if (isatty(STDERR_FILENO) == 1) return;
  // A display that went away shows no box; nor does a run being stopped.
  if (LostDisplay() || StopSignal() != 0) return;
  // Without a display SDL would go looking for one, and a desktop's dialog
  // helper too: neither can show anything.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return;
  if (std::string why; !sdl::Load(why)) return;
  // The box is as wide as its longest line: a long message would be wider than the screen.
  const std::string text = WrappedForABox(programName + " stopped: " + message, 72);
  const EndBySignalMeanwhile stoppable;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, programName.c_str(), text.c_str(), nullptr);
}

}  // namespace vexa
