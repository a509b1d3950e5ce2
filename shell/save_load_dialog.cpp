// The save/load dialog: its list of slots and the loop that keeps it open until a usable answer.
#include "shell/save_load_dialog.h"

#include <algorithm>
#include <vector>

#include "core/engine_state.h"
#include "platform/text_encoding.h"
#include "shell/main_window.h"
#include "text/right_click.h"

namespace vantrelle {

namespace {

constexpr int kOkButton = 0;

}  // namespace

int ChooseSlotInDialog(EngineState& state, bool save, std::string& slotName) {
    const int count = std::clamp(state.saves.slotCount, 0, kMaxSaveMenuSlots);
    std::vector<SaveSlotRow> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) rows.push_back(DescribeSaveSlot(state, i, count));

    platform::Dialog dialog;
    dialog.caption = platform::Utf8ToSjis(save ? "セーブメニュー" : "ロードメニュー");
    platform::DialogField list;
    list.kind = platform::DialogField::Kind::List;
    list.value = -1;  // nothing chosen until the player picks a row
    for (const SaveSlotRow& row : rows) list.items.push_back(row.label);
    dialog.fields.push_back(std::move(list));
    dialog.buttons = {platform::Utf8ToSjis(save ? "セーブ" : "ロード"), platform::Utf8ToSjis("ｷｬﾝｾﾙ")};
    dialog.defaultButton = kOkButton;

    while (true) {
        const int answer = state.platform->ShowDialog(dialog);
        if (answer == platform::kDialogUnanswered) {
            ConfirmClose(state);  // ends the engine on Yes
            return -1;
        }
        if (answer != kOkButton) return -1;
        const int chosen = dialog.fields[0].value;
        if (chosen < 0 || chosen >= count) continue;
        const SaveSlotRow& row = rows[size_t(chosen)];
        if (!save && !row.exists) {
            PlayMenuVoice(state, kVoiceEmptySlot);
            continue;
        }
        slotName = row.name;
        return chosen;
    }
}

}  // namespace vantrelle
