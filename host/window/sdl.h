// SDL as the window host uses it. SDL's own header gives the types and constants;
// its functions are called through a table that is filled only when the window
// host starts, by loading SDL's shared library then. A headless run so never loads
// SDL, nor the dozens of display, sound and input libraries SDL pulls in, and
// starts about as fast as a program that does nothing.
//
// Every file of the window host includes this header instead of <SDL.h>, and then
// calls SDL_Xxx(...) as usual: the names below stand for the table's entries.
#pragma once

#include "host/window/sdl_functions.h"

#define SDL_CreateRenderer ::vexa::sdl::loaded.SDL_CreateRenderer
#define SDL_CreateTexture ::vexa::sdl::loaded.SDL_CreateTexture
#define SDL_CreateWindow ::vexa::sdl::loaded.SDL_CreateWindow
#define SDL_DestroyRenderer ::vexa::sdl::loaded.SDL_DestroyRenderer
#define SDL_DestroyTexture ::vexa::sdl::loaded.SDL_DestroyTexture
#define SDL_DestroyWindow ::vexa::sdl::loaded.SDL_DestroyWindow
#define SDL_GetCurrentVideoDriver ::vexa::sdl::loaded.SDL_GetCurrentVideoDriver
#define SDL_GetDisplayBounds ::vexa::sdl::loaded.SDL_GetDisplayBounds
#define SDL_GetDisplayUsableBounds ::vexa::sdl::loaded.SDL_GetDisplayUsableBounds
#define SDL_GetError ::vexa::sdl::loaded.SDL_GetError
#define SDL_GetRendererOutputSize ::vexa::sdl::loaded.SDL_GetRendererOutputSize
#define SDL_GetWindowDisplayIndex ::vexa::sdl::loaded.SDL_GetWindowDisplayIndex
#define SDL_GetWindowFlags ::vexa::sdl::loaded.SDL_GetWindowFlags
#define SDL_GetWindowPosition ::vexa::sdl::loaded.SDL_GetWindowPosition
#define SDL_GetWindowSize ::vexa::sdl::loaded.SDL_GetWindowSize
#define SDL_GetWindowWMInfo ::vexa::sdl::loaded.SDL_GetWindowWMInfo
#define SDL_Init ::vexa::sdl::loaded.SDL_Init
#define SDL_PollEvent ::vexa::sdl::loaded.SDL_PollEvent
#define SDL_PushEvent ::vexa::sdl::loaded.SDL_PushEvent
#define SDL_QueryTexture ::vexa::sdl::loaded.SDL_QueryTexture
#define SDL_Quit ::vexa::sdl::loaded.SDL_Quit
#define SDL_RenderClear ::vexa::sdl::loaded.SDL_RenderClear
#define SDL_RenderCopy ::vexa::sdl::loaded.SDL_RenderCopy
#define SDL_RenderFillRect ::vexa::sdl::loaded.SDL_RenderFillRect
#define SDL_RenderPresent ::vexa::sdl::loaded.SDL_RenderPresent
#define SDL_SetClipboardText ::vexa::sdl::loaded.SDL_SetClipboardText
#define SDL_SetHint ::vexa::sdl::loaded.SDL_SetHint
#define SDL_SetRenderDrawColor ::vexa::sdl::loaded.SDL_SetRenderDrawColor
#define SDL_SetTextureScaleMode ::vexa::sdl::loaded.SDL_SetTextureScaleMode
#define SDL_SetWindowFullscreen ::vexa::sdl::loaded.SDL_SetWindowFullscreen
#define SDL_SetWindowPosition ::vexa::sdl::loaded.SDL_SetWindowPosition
#define SDL_SetWindowSize ::vexa::sdl::loaded.SDL_SetWindowSize
#define SDL_SetWindowTitle ::vexa::sdl::loaded.SDL_SetWindowTitle
#define SDL_SetRenderTarget ::vexa::sdl::loaded.SDL_SetRenderTarget
#define SDL_ShowSimpleMessageBox ::vexa::sdl::loaded.SDL_ShowSimpleMessageBox
#define SDL_StartTextInput ::vexa::sdl::loaded.SDL_StartTextInput
#define SDL_UpdateTexture ::vexa::sdl::loaded.SDL_UpdateTexture
#define SDL_WaitEventTimeout ::vexa::sdl::loaded.SDL_WaitEventTimeout
#define SDL_getenv ::vexa::sdl::loaded.SDL_getenv
