// The player's settings dialogs of the menu bar: the volumes and the text speed.
#pragma once

namespace vantrelle {

struct EngineState;

// "ボリュームの設定": three upright sliders, voice, effects and music, their top full volume. The volumes
// follow the sliders while they move and are set once more when the dialog closes. After `delbgmvol` the
// music slider is shown but cannot move.
void RunVolumeDialog(EngineState& state);

// "文字表示設定": one slider over the range `settextspeed` gave (fast at the left). On closing, the text
// speed and the dialog's default speed become its position.
void RunTextSpeedDialog(EngineState& state);

}  // namespace vantrelle
