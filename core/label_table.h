// The label table (every `*label` of the script in image order, with an O(1) name index beside it) and the
// name logs (passed labels, opened files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrelle {

struct EngineState;

inline constexpr int kMaxLabels = 10000;

struct Label {
    std::string name;      // lower-cased, without '*'
    int32_t position = 0;  // where execution continues after a jump
};

// Hash and equality that let the maps below be searched with a string_view, so a lookup allocates nothing.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

class LabelTable {
public:
    void Clear();
    // Appends a label; returns false when the name is already present.
    bool Add(std::string_view lowerName, int32_t position);
    // The index of the label named `lowerName`, or -1. O(1).
    int Find(std::string_view lowerName) const;
    int Count() const { return int(labels_.size()); }
    const Label& At(int index) const { return labels_[size_t(index)]; }
    // Whether label `index` was added to the label log in the log's `generation` (NameLog::Generation), so
    // that a jump to it need not add it again: a log only loses names when it is cleared.
    bool Logged(int index, uint32_t generation) const { return logged_[size_t(index)] == generation; }
    void SetLogged(int index, uint32_t generation) { logged_[size_t(index)] = generation; }

private:
    std::vector<Label> labels_;
    std::vector<uint32_t> logged_;  // per label: the log generation it was added in, 0 for none
    std::unordered_map<std::string, int, NameHash, NameEqual> index_;
};

// A list of names kept once each, in the order added: the passed-label log and the opened-file log.
// Names are stored upper-cased with '/' turned into '\'; lookups normalise the same way.
class NameLog {
public:
    static constexpr int kMaxNames = 10000;
    void Clear();
    // Adds the normalised name unless present or the log is full.
    void Add(std::string_view name);
    bool Contains(std::string_view name) const;
    int Count() const { return int(names_.size()); }
    // Starts at 1 and changes at every Clear, the only way a log loses names.
    uint32_t Generation() const { return generation_; }
    const std::string& At(int index) const { return names_[size_t(index)]; }

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, int, NameHash, NameEqual> index_;
    uint32_t generation_ = 1;
};

// Scans the whole image and fills state.labels; reports duplicate labels and more than 10000 labels.
void BuildLabelTable(EngineState& state);

// Sets ScriptPos to the label and records it as passed; reports a missing label with the name as given.
// Returns the label's number in the label table.
int JumpToLabel(EngineState& state, std::string_view name);

// The same for the label numbered `number` in the label table (0 <= number < Count()), which exists.
void JumpToLabelNumber(EngineState& state, int number);
// Records the label numbered `number` as passed (adds its name to the label log).
void LogLabelNumber(EngineState& state, int number);

// True when the label was passed (run through or jumped to).
bool LabelPassed(const EngineState& state, std::string_view name);

}  // namespace vantrelle
