// Set-up shared by the window tests: the SDL backend on the test's display, with its main window shown.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/sdl/sdl_platform.h"

namespace vantrelle::platform::testing {

// Whether the tests have a display to open windows on (scripts/test gives them Xvfb).
inline bool TestDisplayPresent() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// The SDL backend with the software renderer (its presented frames stay readable) and a shown main window
// of `width` × `height` game pixels at (x, y). Null, with the reason in `error`, when either cannot be made.
inline std::unique_ptr<SdlPlatform> OpenShownWindow(int width, int height, int x, int y, std::string& error) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    std::unique_ptr<Platform> made = CreateSdlPlatform(error);
    if (!made) return nullptr;
    std::unique_ptr<SdlPlatform> platform(static_cast<SdlPlatform*>(made.release()));
    if (!platform->CreateMainWindow(width, height, x, y)) {
        error = "the main window could not be created";
        return nullptr;
    }
    platform->ShowWindow(true);
    return platform;
}

}  // namespace vantrelle::platform::testing
