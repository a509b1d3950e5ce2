// Test support for in-process text runs: the screen surfaces, the text layer, the scene and effect settings
// and the text window a display line needs, with the default face, on an engine without a window.
#pragma once

#include "core/engine_state.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "platform/text_encoding.h"
#include "text/text_window.h"

namespace vantrelle::testing {

inline void PrepareTextPage(EngineState& s) {
    CreateScreenSurfaces(s);
    s.textLayer.Create(s.screen.width, s.screen.height);
    ResetSceneSettings(s);
    ResetEffectSettings(s);
    s.text.defineFace = s.text.gameFace = s.text.currentFace = platform::Utf8ToSjis("ＭＳ ゴシック");
    ResetTextWindow(s);
}

}  // namespace vantrelle::testing
