// The folders where removable media are mounted, as a desktop mounts them (where a game's disc may be).
#pragma once

#include <string>
#include <vector>

namespace vantrelle::platform {

// Every folder directly inside /media/$USER, /run/media/$USER and /mnt, in that order, each list sorted by
// name. Empty when none exists.
std::vector<std::string> MountedMediaFolders();

}  // namespace vantrelle::platform
