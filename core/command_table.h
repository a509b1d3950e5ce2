// The table of built-in commands: each name with the block that accepts it and its handler.
// Each subsystem registers its own commands from its own source file; lookup by name is O(1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/label_table.h"

namespace vantrelle {

struct EngineState;

enum class CommandBlock : uint8_t { Define = 1, Game = 2, Both = 3 };

// A handler reads its own arguments from state.scriptPos and returns with scriptPos after them.
using CommandHandler = void (*)(EngineState& state);

struct CommandEntry {
    CommandBlock block = CommandBlock::Both;
    CommandHandler handler = nullptr;
};

class CommandTable {
public:
    // Adds a command; names are lower-case literals with static storage. A name registered twice keeps
    // the first entry (the registrations are ours, so this never happens outside tests).
    void Register(std::string_view name, CommandBlock block, CommandHandler handler);
    const CommandEntry* Find(std::string_view name) const;
    bool Empty() const { return entries_.empty(); }
    size_t Count() const { return entries_.size(); }

private:
    std::unordered_map<std::string_view, CommandEntry> entries_;
};

// The user commands that `defsub` registered: lower-case names, each calling the label of the same name.
// Emptied at every initialisation; lookup by name is O(1) and allocates nothing.
class UserCommands {
public:
    void Clear() { names_.clear(); }
    // Registering a name again changes nothing: the first registration stands.
    void Add(std::string_view lowerName) { names_.emplace(lowerName); }
    bool Contains(std::string_view lowerName) const {
        return !names_.empty() && names_.find(lowerName) != names_.end();
    }

private:
    std::unordered_set<std::string, NameHash, NameEqual> names_;
};

// Fills state.commands with every built-in command of every subsystem. Called once at process start.
void RegisterAllCommands(EngineState& state);

// Runs the command statement `name` (lower-cased, without a leading '_' removed yet) in the current block:
// a user command first (unless the name begins with '_'), then a built-in command accepted in this block,
// then, in the game block, a voice shortcut; anything else is a script error. scriptPos stands at the
// statement's arguments.
void DispatchCommand(EngineState& state, std::string_view name, bool defineMode);

// Registration hooks, each defined in the file that holds those commands. RegisterAllCommands calls them
// in this order; the command index comes last and fills every name not registered by then.
void RegisterLifecycleCommands(CommandTable& table);    // core/lifecycle_commands.cpp
void RegisterVariableCommands(CommandTable& table);     // core/variable_commands.cpp
void RegisterConditionCommands(CommandTable& table);    // core/condition_commands.cpp
void RegisterControlFlowCommands(CommandTable& table);  // core/control_flow.cpp
void RegisterDataCommands(CommandTable& table);         // core/data_commands.cpp
void RegisterSystemCommands(CommandTable& table);       // core/system_commands.cpp
void RegisterCommandIndex(CommandTable& table);         // core/command_index.cpp

}  // namespace vantrelle
