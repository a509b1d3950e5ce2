// The folders where removable media are mounted, as a desktop mounts them (where a game's disc may be).
#pragma once

#include <string>
#include <vector>

namespace vantrelle::platform {

// Every folder directly inside the mount roots, root by root, each root's folders sorted by name. The roots
// are /media/$USER, /run/media/$USER and /mnt, or, when the environment variable VANTRELLE_MEDIA_ROOTS is
// set, the folders it lists, separated by ':' (set and empty: no roots). Empty when none exists.
std::vector<std::string> MountedMediaFolders();

}  // namespace vantrelle::platform
