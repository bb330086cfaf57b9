// Loading SDL when the window host starts. The library is opened by its run-time
// name, the one Debian's libsdl2-2.0-0 package installs; it stays loaded until the
// process ends (SDL keeps threads and handlers of its own).
#include <dlfcn.h>

#include "host/window/sdl_functions.h"

namespace vexa::sdl {

Functions loaded;

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

// The function called `name` in `library`, or null with `why` set.
void* Symbol(void* library, const char* name, std::string& why) {
  void* found = dlsym(library, name);
  if (found == nullptr) why = std::string(kLibrary) + " has no " + name;
  return found;
}

}  // namespace

bool Load(std::string& why) {
  static bool done = false;
  if (done) return true;
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    why = "SDL2 cannot be loaded (" + std::string(error != nullptr ? error : kLibrary) + ")";
    return false;
  }
  Functions functions;
#define VEXA_SDL_LOOKUP(name)                                                               \
  functions.name = reinterpret_cast<decltype(functions.name)>(Symbol(library, #name, why)); \
  if (functions.name == nullptr) return false;
  VEXA_SDL_FUNCTIONS(VEXA_SDL_LOOKUP)
#undef VEXA_SDL_LOOKUP
  loaded = functions;
  done = true;
  return true;
}

}  // namespace vexa::sdl
