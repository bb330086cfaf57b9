#include "host/window/refusal_box.h"

#include <unistd.h>

#include <cstdlib>

#include "host/window/sdl.h"

namespace vexa {

void ShowRefusalBoxUnlessTerminal(const std::string& programName, const std::string& message) {
  if (isatty(STDERR_FILENO) == 1) return;
  // Without a display SDL would go looking for one, and a desktop's dialog
  // helper too: neither can show anything.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return;
  if (std::string why; !sdl::Load(why)) return;
  const std::string text = programName + " stopped: " + message;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, programName.c_str(), text.c_str(), nullptr);
}

}  // namespace vexa
