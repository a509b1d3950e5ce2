// Loading the click-wait cursors and the default lookback buttons.
#include "text/click_cursors.h"

#include "core/engine_state.h"
#include "graphics/image_loader.h"

namespace vantrelle {

// Fills the two click cursors and the four lookback pictures kept in the engine state, passing
// each one to LoadOptionalImage; the cursors are replaced at every call, while lookback pictures
// already chosen are left alone.
void LoadClickCursors(EngineState& state) {
    static constexpr const char* kSpecs[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};
    for (int k = 0; k < 2; ++k) {
        ClickCursor& cursor = state.cursors.click[size_t(k)];
        // A fresh value clears what the last script set, so only the specification has to be
        // filled in here.
        cursor = ClickCursor{};
        cursor.spec = kSpecs[k];
        LoadOptionalImage(state, cursor.surface, cursor.spec);
    }
}

void LoadDefaultLookbackButtons(EngineState& state) {
    if (state.cursors.lookbackButtonsSet) return;
    static constexpr const char* kFiles[4] = {"uoncur.bmp", "uoffcur.bmp", "doncur.bmp", "doffcur.bmp"};
    for (int k = 0; k < 4; ++k) LoadOptionalImage(state, state.cursors.lookbackButtons[size_t(k)], kFiles[k]);
}

}  // namespace vantrelle
