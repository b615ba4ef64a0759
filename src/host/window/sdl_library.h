// SDL2 loaded when a window is opened, not when the program starts: the terminal host never
// pays for loading SDL and the libraries it stands on (sound, Wayland, D-Bus and more, some ten
// milliseconds at every start), and the program runs in a terminal where SDL is not installed.
#pragma once

#include <SDL.h>

namespace host::window {

// The SDL functions the window host calls (SDL_BlitSurface is SDL_UpperBlit).
// clang-format off
#define BIORHYTHM_SDL_FUNCTIONS(X)                                                        \
    X(SetHint) X(Init) X(Quit) X(GetError) X(GetCurrentVideoDriver) X(RegisterEvents)     \
    X(PushEvent) X(PollEvent) X(WaitEvent) X(WaitEventTimeout) X(GetModState)            \
    X(GetDisplayUsableBounds) X(CreateWindow) X(DestroyWindow) X(ShowWindow)             \
    X(SetWindowMinimumSize) X(GetWindowSize) X(SetWindowFullscreen) X(GetWindowSurface) \
    X(UpdateWindowSurface) X(UpdateWindowSurfaceRects) X(CreateRGBSurfaceWithFormatFrom) \
    X(FreeSurface) X(UpperBlit) X(ShowSimpleMessageBox)
// clang-format on

struct Sdl {
#define BIORHYTHM_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    BIORHYTHM_SDL_FUNCTIONS(BIORHYTHM_SDL_MEMBER)
#undef BIORHYTHM_SDL_MEMBER
};

// SDL2's functions, the library loaded on the first call. Throws std::runtime_error saying
// why when it cannot be loaded.
const Sdl& sdl();

}  // namespace host::window
