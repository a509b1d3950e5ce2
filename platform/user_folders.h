// Folders of the user's own, for the records of a game whose folder cannot be written (a game installed
// read-only), and the test that decides it.
#pragma once

#include <string>

namespace vantrelle::platform {

// True when `path` is an existing folder in which this process may create files.
bool IsWritableFolder(const std::string& path);
// The folder that keeps what Vantrelle writes for the game folder `gameFolder` when that folder cannot be
// written: $XDG_DATA_HOME/vantrelle/<folder name>-<8 hex digits of a hash of its absolute path> (default
// $XDG_DATA_HOME: ~/.local/share). Empty when neither XDG_DATA_HOME nor HOME is set. Not created.
std::string UserDataFolderFor(const std::string& gameFolder);
// Creates `path` and every missing folder above it (mode 0700 for the ones it makes). True when the
// folder exists afterwards.
bool MakeFolders(const std::string& path);

}  // namespace vantrelle::platform
