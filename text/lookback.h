// The lookback: the pages of text already shown, which the player can read back.
#pragma once

namespace vantrelle {

struct EngineState;

// Closes the current lookback page (keeping it when it holds text) and starts a new one. Called when the
// text window is cleared: page waits, texec, selections, textclear, reset.
void StartLookbackPage(EngineState& state);

}  // namespace vantrelle
