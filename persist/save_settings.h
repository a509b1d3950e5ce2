// Where saves and records go, and the settings of the define block that name them.
#pragma once

#include <string>

namespace vantrelle {

struct SaveSettings {
    // `savedir`: the save folder, game-relative, Shift-JIS, without its trailing '\'; empty: the game folder.
    // Set by the define block or restored from the environment record.
    std::string saveFolder;
    // Game-relative names of the two logs ("Vantflog.dat", or "<savedir>\Vantflog.dat" after `savedir`).
    std::string fileLogName = "Vantflog.dat";
    std::string labelLogName = "Vantllog.dat";
    int slotCount = 9;              // `savenumber`: slots of the save and load menus
    std::string saveTitle;          // `savename` (Shift-JIS): "＜セーブ＞", "＜ロード＞", "しおり" by default
    std::string loadTitle;
    std::string slotLabel;
    bool labelLogKept = false;      // `labellog`: the label log is loaded after the define block and written back
    bool fallbackAnnounced = false; // the one stderr line about the per-user folder has been written
};

}  // namespace vantrelle
