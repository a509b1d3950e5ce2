// A map from short names (commands, user commands) to values: open addressing with linear probing in a
// power-of-two table kept at most half full, so a lookup touches one or two slots and allocates nothing.
// The caller computes the hash once (HashName) and may use it for several maps.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantrelle {

// FNV-1a: names are a few bytes, so a byte loop beats a general-purpose hash.
constexpr uint32_t HashName(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash;
}

// `Key` holds the name: std::string_view for names with static storage, std::string for the script's own.
template <typename Key, typename Value>
class NameMap {
public:
    // Inserts unless the name is present; the first insertion stands. Returns whether it was inserted.
    bool Insert(std::string_view name, uint32_t hash, const Value& value) {
        if (Find(name, hash)) return false;
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = Slot{Key(name), value, hash, true};
        ++count_;
        return true;
    }
    const Value* Find(std::string_view name, uint32_t hash) const {
        if (count_ == 0) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (!slot.used) return nullptr;
            if (slot.hash == hash && std::string_view(slot.name) == name) return &slot.value;
        }
    }
    void Clear() {
        slots_.clear();
        count_ = 0;
    }
    size_t Count() const { return count_; }

private:
    struct Slot {
        Key name{};
        Value value{};
        uint32_t hash = 0;
        bool used = false;
    };
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        count_ = 0;
        for (Slot& slot : old)
            if (slot.used) Insert(slot.name, slot.hash, slot.value);
    }
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

}  // namespace vantrelle
