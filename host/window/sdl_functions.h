// The SDL functions the window host calls, as a table of pointers filled when the
// window host starts (sdl.h explains why). Only sdl.cpp and sdl.h include this.
#pragma once

#include <SDL.h>
// Only the prototypes: the whole of it brings the X headers, whose macros (KeyPress,
// None, Status...) would clash with ours. x11_watch.cpp includes the whole first.
#define SDL_PROTOTYPES_ONLY
#include <SDL_syswm.h>
#undef SDL_PROTOTYPES_ONLY

#include <string>

// Every SDL function the window host uses. One more call of SDL in the window host
// means one more line here.
#define VEXA_SDL_FUNCTIONS(X)   \
  X(SDL_CreateRenderer)         \
  X(SDL_CreateTexture)          \
  X(SDL_CreateWindow)           \
  X(SDL_DestroyRenderer)        \
  X(SDL_DestroyTexture)         \
  X(SDL_DestroyWindow)          \
  X(SDL_GetCurrentVideoDriver)  \
  X(SDL_GetDisplayBounds)       \
  X(SDL_GetDisplayUsableBounds) \
  X(SDL_GetError)               \
  X(SDL_GetRendererOutputSize)  \
  X(SDL_GetWindowDisplayIndex)  \
  X(SDL_GetWindowFlags)         \
  X(SDL_GetWindowPosition)      \
  X(SDL_GetWindowSize)          \
  X(SDL_GetWindowWMInfo)        \
  X(SDL_Init)                   \
  X(SDL_PollEvent)              \
  X(SDL_PushEvent)              \
  X(SDL_QueryTexture)           \
  X(SDL_Quit)                   \
  X(SDL_RenderClear)            \
  X(SDL_RenderCopy)             \
  X(SDL_RenderFillRect)         \
  X(SDL_RenderPresent)          \
  X(SDL_SetClipboardText)       \
  X(SDL_SetHint)                \
  X(SDL_SetRenderDrawColor)     \
  X(SDL_SetTextureScaleMode)    \
  X(SDL_SetWindowFullscreen)    \
  X(SDL_SetWindowPosition)      \
  X(SDL_SetWindowSize)          \
  X(SDL_SetWindowTitle)         \
  X(SDL_SetRenderTarget)        \
  X(SDL_ShowSimpleMessageBox)   \
  X(SDL_StartTextInput)         \
  X(SDL_UpdateTexture)          \
  X(SDL_WaitEventTimeout)       \
  X(SDL_getenv)

namespace vexa::sdl {

struct Functions {
#define VEXA_SDL_POINTER(name) decltype(&::name) name = nullptr;
  VEXA_SDL_FUNCTIONS(VEXA_SDL_POINTER)
#undef VEXA_SDL_POINTER
};

// The table; all null until Load succeeds.
extern Functions loaded;

// Loads SDL's shared library and fills the table, once. False, with what went
// wrong in `why`, when the library or one of its functions cannot be had.
bool Load(std::string& why);

}  // namespace vexa::sdl
