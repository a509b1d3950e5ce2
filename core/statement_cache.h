// Command statements already read once, kept by the position of their statement in the script image: the
// name, where its arguments begin, which command it resolved to, and (for the common commands) the
// arguments as their handler read them. A statement run again (a loop body, a subroutine) reaches its
// handler, or the handler's kept-argument runner, without its name being read, hashed and looked up again.
// Label lines passed by the main loop are kept the same way, with the number of their label.
//
// What is kept depends on the image's bytes alone (names, positions, variable indices written as literals
// or numeric aliases, label numbers), never on values, so running from it gives exactly what reading the
// text gives; the dispatcher re-checks what can change (the user commands, the block) on every run. The
// cache lives in the script image and goes with it when the script is loaded again. It is direct-mapped
// with a fixed number of slots, so its memory is bounded (about 600 KB once used).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vantrelle {

struct EngineState;
struct CommandEntry;
struct KeptArguments;

// Runs a statement from its kept arguments and leaves scriptPos where the handler would have. A runner
// whose preconditions do not hold (a full stack, say) sets scriptPos to `argumentsAt` and calls its
// handler, which then reads afresh and reports what is wrong exactly as the first reading would.
using KeptRunner = void (*)(EngineState& state, const KeptArguments& kept);

// What a handler keeps of its arguments while its statement is read for the first time (see
// EngineState::keeping). `values` hold positions in the image and variable or label indices; their
// meaning belongs to the runner that the handler sets.
struct KeptArguments {
    static constexpr int kMaxValues = 16;
    KeptRunner run = nullptr;  // nullptr: the handler reads its arguments afresh each time
    int32_t argumentsAt = 0;   // scriptPos when the handler starts (after the name and its blanks)
    int32_t values[kMaxValues];

    void Keep(KeptRunner runner, std::initializer_list<int32_t> kept) {
        run = runner;
        int i = 0;
        for (int32_t v : kept) values[i++] = v;
    }
};

struct KeptStatement {
    static constexpr size_t kMaxName = 39;
    // What the statement is: a command resolved to a built-in or a user command, or a label line.
    enum class Target : uint8_t { Unresolved, BuiltIn, UserCommand, LabelLine };

    int32_t start = -1;  // -1: an empty slot
    int32_t end = 0;     // scriptPos after the name and the blanks after it
    // The user-command list's version when the target was resolved: a later `defsub` of this name wins.
    uint32_t userCommandsVersion = 0;
    Target target = Target::Unresolved;
    uint8_t length = 0;
    char name[kMaxName + 1] = {};  // as read (with a leading '_'), NUL-terminated
    const CommandEntry* entry = nullptr;  // Target::BuiltIn: the command (its block is checked at each run)
    int32_t label = 0;  // Target::UserCommand: the number of the routine's label; LabelLine: of the label
    KeptArguments arguments;

    std::string_view Name() const { return std::string_view(name, length); }
};

class StatementCache {
public:
    // The statement kept for `start`, or nullptr.
    KeptStatement* Find(int32_t start) {
        if (slots_.empty()) return nullptr;
        KeptStatement& entry = slots_[Slot(start)];
        return entry.start == start ? &entry : nullptr;
    }
    const KeptStatement* Find(int32_t start) const { return const_cast<StatementCache*>(this)->Find(start); }
    // Keeps the name of the statement at `start` (replacing whatever shared its slot) with nothing resolved
    // yet; nullptr for names longer than kMaxName, which are not kept.
    KeptStatement* Insert(int32_t start, int32_t end, std::string_view name) {
        if (name.size() > KeptStatement::kMaxName) return nullptr;
        if (slots_.empty()) slots_.resize(kSlots);
        KeptStatement& entry = slots_[Slot(start)];
        entry.start = start;
        entry.end = end;
        entry.target = KeptStatement::Target::Unresolved;
        entry.entry = nullptr;
        entry.arguments.run = nullptr;
        entry.length = uint8_t(name.size());
        std::memcpy(entry.name, name.data(), name.size());
        entry.name[name.size()] = '\0';
        return &entry;
    }
    // Forgets everything (the image's bytes were changed in place).
    void Clear() { slots_.clear(); }

private:
    static constexpr size_t kSlots = 4096;
    static size_t Slot(int32_t start) { return (uint32_t(start) * 2654435761u) >> 20; }
    std::vector<KeptStatement> slots_;
};

}  // namespace vantrelle
