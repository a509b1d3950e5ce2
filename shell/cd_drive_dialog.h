// The CD drive dialog of the menu bar ("演奏ドライブ選択", menu 40020).
#pragma once

namespace vantrelle {

struct EngineState;

// "ＣＤドライブ選択": a drop-down list of "デフォルト" (the game folder, the default drive) and the mounted
// media folders by path, the current drive chosen (デフォルト when it is none of them). OK makes the chosen
// entry the drive (empty for デフォルト), stops and closes the disc and plays the current track again from
// the new drive; Cancel, Escape or a window closing under the dialog change nothing.
void RunCdDriveDialog(EngineState& state);

}  // namespace vantrelle
