// The volume and text-speed dialogs: their fields, and what their answers change.
#include "shell/settings_dialogs.h"

#include <algorithm>

#include "core/engine_state.h"
#include "platform/text_encoding.h"
#include "sound/dsound_channels.h"
#include "sound/sound_channels.h"

namespace vantrelle {

namespace {

using platform::DialogField;

enum VolumeField { kVoice, kEffects, kMusic };

constexpr int kVolumeDialogWithoutMusicWidth = 140;

DialogField UprightSlider(const char* utf8Label, int attenuation, bool enabled) {
    DialogField field;
    field.kind = DialogField::Kind::Slider;
    field.label = platform::Utf8ToSjis(utf8Label);
    field.value = std::clamp(attenuation, 0, 100);
    field.vertical = true;
    field.enabled = enabled;
    return field;
}

// The sliders' positions become the attenuations of the voice channel, the effect channels and the two
// `loopbgm` channels. The music stream follows only when it plays music (not voices) and no movie has it;
// `closing` makes it follow always, as the dialog's last word.
void ApplyVolumes(EngineState& state, const platform::Dialog& dialog, bool closing) {
    SoundVolumes& volumes = state.sound.volumes;
    volumes.voiceAttenuation = dialog.fields[kVoice].value;
    volumes.seAttenuation = dialog.fields[kEffects].value;
    const int music = dialog.fields[kMusic].value;
    DsSetAttenuation(state, 0, volumes.voiceAttenuation);
    for (int ch = 1; ch < 50; ++ch) DsSetAttenuation(state, ch, volumes.seAttenuation);
    DsSetAttenuation(state, 50, music);
    DsSetAttenuation(state, 51, music);
    if (closing || !state.sound.mp3.voiceFlag) {
        state.sound.mixer->SetMusicBase(music);
        SetMusicAttenuation(state, music);
    }
}

}  // namespace

void RunVolumeDialog(EngineState& state) {
    const bool music = !state.window.volumeDialogWithoutMusic;
    platform::Dialog dialog;
    dialog.caption = platform::Utf8ToSjis("ボリュームの設定");
    dialog.fields.push_back(UprightSlider("ボイス", state.sound.volumes.voiceAttenuation, true));
    dialog.fields.push_back(UprightSlider("効果音", state.sound.volumes.seAttenuation, true));
    dialog.fields.push_back(UprightSlider("ＢＧＭ", state.sound.mixer->Music().baseAttenuation, music));
    dialog.buttons.push_back("OK");
    if (!music) dialog.width = kVolumeDialogWithoutMusicWidth;  // the music slider's column cut off
    dialog.onChange = [&state](const platform::Dialog& moved) { ApplyVolumes(state, moved, false); };
    state.platform->ShowDialog(dialog);
    ApplyVolumes(state, dialog, true);
}

void RunTextSpeedDialog(EngineState& state) {
    TextOutputState& output = state.textOutput;
    const int low = std::min(output.speedSliderMin, output.speedSliderMax);
    const int high = std::max(output.speedSliderMin, output.speedSliderMax);
    platform::Dialog dialog;
    dialog.caption = platform::Utf8ToSjis("文字表示設定");
    dialog.fields.push_back(platform::DialogLabel(platform::Utf8ToSjis("表示速度")));
    DialogField slider;
    slider.kind = DialogField::Kind::Slider;
    slider.minimum = low;
    slider.maximum = high;
    slider.value = std::clamp(state.textWindow.textSpeed, low, high);
    slider.leftEnd = platform::Utf8ToSjis("速い");
    slider.rightEnd = platform::Utf8ToSjis("遅い");
    dialog.fields.push_back(std::move(slider));
    dialog.buttons.push_back("OK");
    state.platform->ShowDialog(dialog);
    state.textWindow.textSpeed = dialog.fields[1].value;
    output.defaultSpeeds[0] = dialog.fields[1].value;
}

}  // namespace vantrelle
