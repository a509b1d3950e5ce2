// The CD drive dialog: the drives it offers and what its OK changes.
#include "shell/cd_drive_dialog.h"

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "platform/media_folders.h"
#include "platform/text_encoding.h"
#include "sound/cd_audio.h"

namespace vantrelle {

void RunCdDriveDialog(EngineState& state) {
    // The folders are kept as the file system names them; the list shows them converted for display.
    const std::vector<std::string> drives = platform::MountedMediaFolders();
    platform::Dialog dialog;
    dialog.caption = platform::Utf8ToSjis("ＣＤドライブ選択");
    platform::DialogField list;
    list.kind = platform::DialogField::Kind::List;
    list.dropDown = true;
    list.items.push_back(platform::Utf8ToSjis("デフォルト"));
    for (size_t i = 0; i < drives.size(); ++i) {
        list.items.push_back(platform::Utf8ToSjis(drives[i]));
        if (drives[i] == state.sound.cd.drive) list.value = int(i + 1);
    }
    dialog.fields.push_back(std::move(list));
    dialog.buttons = {"OK", platform::Utf8ToSjis("ｷｬﾝｾﾙ")};
    if (state.platform->ShowDialog(dialog) != 0) return;
    const int chosen = dialog.fields[0].value;
    if (chosen < 0 || size_t(chosen) > drives.size()) return;
    CdChangeDrive(state, chosen == 0 ? std::string() : drives[size_t(chosen - 1)]);
}

}  // namespace vantrelle
