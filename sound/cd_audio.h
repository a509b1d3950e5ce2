// CD audio: what the menu bar's CD switch and the window's timer ask of the CD player.
#pragma once

namespace vantrelle {

struct EngineState;

// The player switched CD audio back on (menu 40021): the current track, when there is one, plays again
// with its loop flag. Nothing plays CD audio yet, so there is never a current track.
void ResumeCdTrack(EngineState& state);
// The timer's CD duty (every 10 ms): a looping track that finished starts again from its beginning.
void CheckCdLoop(EngineState& state);

}  // namespace vantrelle
