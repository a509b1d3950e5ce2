// Expressions already read once, kept by their position in the script image as a short program, so a
// statement run again (a loop body, a subroutine) does not tokenise its expression again.
//
// Only expressions whose every operand is a literal, a numeric alias (constant once defined), a numeric
// variable named by a literal index (%12) or through one (%%12), or an element of an array named by a
// literal number whose indices are such expressions (arrays are never taken back), are kept, and only while
// reads are not traced. Running such a program gives exactly what reading the text gives; where reading
// could fail (a division by zero, an index outside its table or array) the program gives up and the text is
// read again, which reports it as the first reading would. The cache lives in the script image and
// goes with it when the script is loaded again. It is direct-mapped with a fixed number of slots, so its
// memory is bounded (about half a megabyte) and a script that runs each line once pays only a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrelle {

struct CompiledOp {
    // The two index kinds come last: the program runner tells them from the others by one comparison.
    enum Kind : uint8_t { Const, Var, Add, Sub, Mul, Div, Mod, Neg, Indirect, ArrayElement };
    Kind kind = Const;
    // Const: the value; Var: the variable index; Indirect: replaces an index by its variable; ArrayElement:
    // the array's number * 4096 + its place in the array table, replacing its indices by the element.
    int32_t value = 0;
};

class ExpressionCache {
public:
    static constexpr uint32_t kMaxOps = 16;  // longer programs are not kept
    struct Entry {
        int32_t start = -1;  // -1: an empty slot
        int32_t end = 0;     // scriptPos after the expression
        uint32_t opCount = 0;
        CompiledOp ops[kMaxOps];
    };

    // The program kept for the expression starting at `start`, or nullptr.
    const Entry* Find(int32_t start) const {
        if (slots_.empty()) return nullptr;
        const Entry& entry = slots_[Slot(start)];
        return entry.start == start ? &entry : nullptr;
    }
    // Keeps a program (replacing whatever shared its slot).
    void Insert(int32_t start, int32_t end, const CompiledOp* ops, uint32_t opCount) {
        if (opCount > kMaxOps) return;
        if (slots_.empty()) slots_.resize(kSlots);
        Entry& entry = slots_[Slot(start)];
        entry.start = start;
        entry.end = end;
        entry.opCount = opCount;
        for (uint32_t i = 0; i < opCount; ++i) entry.ops[i] = ops[i];
    }

    void Clear() { slots_.clear(); }

private:
    static constexpr size_t kSlots = 4096;
    static size_t Slot(int32_t start) { return (uint32_t(start) * 2654435761u) >> 20; }
    std::vector<Entry> slots_;
};

}  // namespace vantrelle
