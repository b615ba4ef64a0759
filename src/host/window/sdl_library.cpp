// Loading SDL2 on first use.
#include "host/window/sdl_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace host::window {

namespace {

// The runtime library's name (Debian's libsdl2-2.0-0), as the linker would have recorded it.
constexpr const char* library_name = "libSDL2-2.0.so.0";

Sdl load() {
    // Never closed: SDL keeps threads and handlers of its own until the process ends.
    void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        throw std::runtime_error(std::string("cannot load SDL2 (") + library_name +
                                 "): " + (reason ? reason : "not found"));
    }
    Sdl s;
    const char* missing = nullptr;
#define BIORHYTHM_SDL_LOAD(name)                                               \
    s.name = reinterpret_cast<decltype(s.name)>(dlsym(library, "SDL_" #name)); \
    if (!s.name && !missing) missing = "SDL_" #name;
    BIORHYTHM_SDL_FUNCTIONS(BIORHYTHM_SDL_LOAD)
#undef BIORHYTHM_SDL_LOAD
    if (missing) {
        throw std::runtime_error(std::string("SDL2 is too old: it has no ") + missing);
    }
    return s;
}

}  // namespace

const Sdl& sdl() {
    static const Sdl loaded = load();
    return loaded;
}

}  // namespace host::window
