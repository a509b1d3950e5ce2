// The table of built-in commands: each name with the block that accepts it and its handler.
// Each subsystem registers its own commands from its own source file; lookup by name is O(1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/name_map.h"

namespace vantrelle {

struct EngineState;

enum class CommandBlock : uint8_t { Define = 1, Game = 2, Both = 3 };

// A handler reads its own arguments from state.scriptPos and returns with scriptPos after them.
using CommandHandler = void (*)(EngineState& state);

struct CommandEntry {
    CommandBlock block = CommandBlock::Both;
    CommandHandler handler = nullptr;
};

// The hash of a command name, computed once per statement and shared by the dispatcher's two lookups.
constexpr uint32_t HashCommandName(std::string_view name) { return HashName(name); }

class CommandTable {
public:
    // Adds a command; names are lower-case literals with static storage. A name registered twice keeps
    // the first entry (the command index relies on this to fill only the names still missing).
    void Register(std::string_view name, CommandBlock block, CommandHandler handler) {
        entries_.Insert(name, HashCommandName(name), CommandEntry{block, handler});
    }
    const CommandEntry* Find(std::string_view name) const { return Find(name, HashCommandName(name)); }
    const CommandEntry* Find(std::string_view name, uint32_t hash) const { return entries_.Find(name, hash); }
    bool Empty() const { return entries_.Count() == 0; }
    size_t Count() const { return entries_.Count(); }

private:
    NameMap<std::string_view, CommandEntry> entries_;
};

// The user commands that `defsub` registered: lower-case names, each calling the label of the same name.
// Emptied at every initialisation.
class UserCommands {
public:
    void Clear() {
        names_.Clear();
        ++version_;
    }
    // Registering a name again changes nothing: the first registration stands.
    void Add(std::string_view lowerName) {
        if (names_.Insert(lowerName, HashCommandName(lowerName), true)) ++version_;
    }
    // Changes whenever the list does, so a dispatch resolved against one list is known to be stale.
    uint32_t Version() const { return version_; }
    bool Contains(std::string_view lowerName) const { return Contains(lowerName, HashCommandName(lowerName)); }
    bool Contains(std::string_view lowerName, uint32_t hash) const { return names_.Find(lowerName, hash) != nullptr; }

private:
    NameMap<std::string, bool> names_;
    uint32_t version_ = 0;
};

// Fills state.commands with every built-in command of every subsystem. Called once at process start.
void RegisterAllCommands(EngineState& state);

// Runs the command statement `name` (lower-cased, without a leading '_' removed yet) in the current block:
// a user command first (unless the name begins with '_'), then a built-in command accepted in this block,
// then, in the game block, a voice shortcut; anything else is a script error. scriptPos stands at the
// statement's arguments.
void DispatchCommand(EngineState& state, std::string_view name, bool defineMode);

// Runs the command statement at scriptPos (its first byte is a letter or '_'): reads its name, or takes the
// statement kept from an earlier reading (core/statement_cache.h), and dispatches it as DispatchCommand
// does. Called by the main loop for every command statement.
void RunCommandStatement(EngineState& state, bool defineMode);

// Registration hooks, each defined in the file that holds those commands. RegisterAllCommands calls them
// in this order; the command index comes last and fills every name not registered by then.
void RegisterLifecycleCommands(CommandTable& table);    // core/lifecycle_commands.cpp
void RegisterVariableCommands(CommandTable& table);     // core/variable_commands.cpp
void RegisterConditionCommands(CommandTable& table);    // core/condition_commands.cpp
void RegisterControlFlowCommands(CommandTable& table);  // core/control_flow.cpp
void RegisterDataCommands(CommandTable& table);         // core/data_commands.cpp
void RegisterSystemCommands(CommandTable& table);       // core/system_commands.cpp
void RegisterImageCommands(CommandTable& table);  // graphics/image_commands.cpp
void RegisterArchiveCommands(CommandTable& table);  // graphics/archive_commands.cpp
void RegisterWindowCommands(CommandTable& table);  // shell/window_commands.cpp
void RegisterSceneCommands(CommandTable& table);         // graphics/scene_commands.cpp
void RegisterEffectCommands(CommandTable& table);        // graphics/effect_commands.cpp
void RegisterSpriteCommands(CommandTable& table);        // graphics/sprite_commands.cpp
void RegisterFilterCommands(CommandTable& table);        // graphics/filter_commands.cpp
void RegisterDrawingCommands(CommandTable& table);       // graphics/drawing_commands.cpp
void RegisterAuthoringCommands(CommandTable& table);     // graphics/authoring_commands.cpp
void RegisterTextWindowCommands(CommandTable& table);    // text/text_window_commands.cpp
void RegisterTextOutputCommands(CommandTable& table);    // text/text_output_commands.cpp
void RegisterInputCommands(CommandTable& table);         // text/input_commands.cpp
void RegisterRightClickCommands(CommandTable& table);    // text/right_click_commands.cpp
void RegisterLookbackCommands(CommandTable& table);
void RegisterLookbackSpriteCommands(CommandTable& table);  // text/lookback_sprites.cpp      // text/lookback_commands.cpp
void RegisterRecordCommands(CommandTable& table);        // persist/persistent_records.cpp
void RegisterSaveCommands(CommandTable& table);          // persist/save_commands.cpp
void RegisterSelectionCommands(CommandTable& table);     // text/selection_commands.cpp
void RegisterButtonCommands(CommandTable& table);        // text/button_commands.cpp
void RegisterMenuCustomizationCommands(CommandTable& table);  // shell/menu_customization.cpp
void RegisterPluginCommands(CommandTable& table);         // plugin/plugin_commands.cpp
void RegisterDialectCommands(CommandTable& table);       // core/dialect_commands.cpp
void RegisterSoundCommands(CommandTable& table);         // sound/sound_commands.cpp
void RegisterMovieCommands(CommandTable& table);         // sound/movie_commands.cpp
void RegisterDialogCommands(CommandTable& table);        // shell/dialog_commands.cpp
void RegisterCommandIndex(CommandTable& table);         // core/command_index.cpp

}  // namespace vantrelle
