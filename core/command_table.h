// The table of built-in commands: each name with the block that accepts it and its handler.
// Each subsystem registers its own commands from its own source file; lookup by name is O(1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelle {

struct EngineState;

enum class CommandBlock : uint8_t { Define = 1, Game = 2, Both = 3 };

// A handler reads its own arguments from state.scriptPos and returns with scriptPos after them.
using CommandHandler = void (*)(EngineState& state);

struct CommandEntry {
    CommandBlock block = CommandBlock::Both;
    CommandHandler handler = nullptr;
};

// The hash of a command name, computed once per statement and shared by the dispatcher's two lookups
// (FNV-1a: names are a few bytes, so a byte loop beats a general-purpose hash).
constexpr uint32_t HashCommandName(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash;
}

// Both name tables probe linearly in a power-of-two array kept at most half full, so a lookup touches
// one or two slots and allocates nothing.
class CommandTable {
public:
    // Adds a command; names are lower-case literals with static storage. A name registered twice keeps
    // the first entry (the command index relies on this to fill only the names still missing).
    void Register(std::string_view name, CommandBlock block, CommandHandler handler);
    const CommandEntry* Find(std::string_view name) const { return Find(name, HashCommandName(name)); }
    const CommandEntry* Find(std::string_view name, uint32_t hash) const;
    bool Empty() const { return count_ == 0; }
    size_t Count() const { return count_; }

private:
    struct Slot {
        std::string_view name;
        CommandEntry entry;  // handler nullptr: a free slot
    };
    void Grow();
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// The user commands that `defsub` registered: lower-case names, each calling the label of the same name.
// Emptied at every initialisation.
class UserCommands {
public:
    void Clear();
    // Registering a name again changes nothing: the first registration stands.
    void Add(std::string_view lowerName);
    bool Contains(std::string_view lowerName) const { return Contains(lowerName, HashCommandName(lowerName)); }
    bool Contains(std::string_view lowerName, uint32_t hash) const { return count_ != 0 && Find(lowerName, hash); }

private:
    bool Find(std::string_view lowerName, uint32_t hash) const;
    struct Slot {
        std::string name;
        bool used = false;
    };
    void Grow();
    std::vector<Slot> slots_;
    size_t count_ = 0;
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
