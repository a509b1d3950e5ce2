// The host paths of save slots and records: in the game folder (or its save folder) as games expect, or in a
// per-user folder when the game folder cannot be written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrelle {

struct EngineState;

// "name", or "<savedir>\name" when a save folder is set: the game-relative name of a file that lives in the
// save folder (slots, "gloval.sav", "kidoku.dat").
std::string InSaveFolder(const EngineState& state, std::string_view fileName);

// The host path to write the game-relative `name` to. The game folder when its folder can be written (a
// missing save folder is created); otherwise the same name under the game's per-user folder
// (platform::UserDataFolderFor), created as needed, announced once on stderr. Empty when neither works.
std::string RecordPathForWriting(EngineState& state, std::string_view name);

// The host path of an existing record `name`: the per-user folder's copy first (it is the newer one when the
// game folder is read-only), then the game folder's. std::nullopt when neither exists.
std::optional<std::string> RecordPathForReading(const EngineState& state, std::string_view name);

}  // namespace vantrelle
