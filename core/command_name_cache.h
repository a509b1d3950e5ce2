// Command names already read once, kept by the position of their statement in the script image, so that a
// statement run again (a loop body, a subroutine) reaches the dispatcher without its name being read and
// lower-cased again.
//
// Reading a name depends on the image's bytes alone and can neither fail nor trace for names of up to
// kMaxName characters (longer ones are not kept), so the kept name and end position are exactly what
// reading gives. Like the expression cache it lives in the script image, goes with it when the script is
// loaded again, and is direct-mapped with a fixed number of slots (about 200 KB once used).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vantrelle {

class CommandNameCache {
public:
    static constexpr size_t kMaxName = 39;
    struct Entry {
        int32_t start = -1;  // -1: an empty slot
        int32_t end = 0;     // scriptPos after the name and the blanks after it
        uint8_t length = 0;
        char name[kMaxName + 1] = {};

        std::string_view Name() const { return std::string_view(name, length); }
    };

    // The name kept for the statement starting at `start`, or nullptr.
    const Entry* Find(int32_t start) const {
        if (slots_.empty()) return nullptr;
        const Entry& entry = slots_[Slot(start)];
        return entry.start == start ? &entry : nullptr;
    }
    // Keeps a name (replacing whatever shared its slot); longer names are not kept.
    void Insert(int32_t start, int32_t end, std::string_view name) {
        if (name.size() > kMaxName) return;
        if (slots_.empty()) slots_.resize(kSlots);
        Entry& entry = slots_[Slot(start)];
        entry.start = start;
        entry.end = end;
        entry.length = uint8_t(name.size());
        std::memcpy(entry.name, name.data(), name.size());
        entry.name[name.size()] = '\0';
    }

private:
    static constexpr size_t kSlots = 4096;
    static size_t Slot(int32_t start) { return (uint32_t(start) * 2654435761u) >> 20; }
    std::vector<Entry> slots_;
};

}  // namespace vantrelle
