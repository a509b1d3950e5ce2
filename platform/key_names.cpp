// The key names of the events file and the README, and their mapping to Key values.
#include <array>
#include <cstddef>

#include "platform/platform.h"

namespace vantrelle::platform {
namespace {

constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

// Indexed by Key value. Letters and digits are filled in by the loop below, the rest are spelled out.
constexpr std::array<std::string_view, kKeyCount> MakeNames() {
    std::array<std::string_view, kKeyCount> names{};
    names[int(Key::Return)] = "Return";
    names[int(Key::Escape)] = "Escape";
    names[int(Key::Space)] = "space";
    names[int(Key::Tab)] = "Tab";
    names[int(Key::Backspace)] = "Backspace";
    names[int(Key::Delete)] = "Delete";
    names[int(Key::Insert)] = "Insert";
    names[int(Key::Home)] = "Home";
    names[int(Key::End)] = "End";
    names[int(Key::Up)] = "Up";
    names[int(Key::Down)] = "Down";
    names[int(Key::Left)] = "Left";
    names[int(Key::Right)] = "Right";
    names[int(Key::PageUp)] = "PageUp";
    names[int(Key::PageDown)] = "PageDown";
    constexpr std::string_view kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                  "F7", "F8", "F9", "F10", "F11", "F12"};
    for (int i = 0; i < 12; ++i) names[int(Key::F1) + i] = kFunctionKeys[i];
    names[int(Key::Control)] = "Control";
    names[int(Key::Alt)] = "Alt";
    names[int(Key::Shift)] = "Shift";
    return names;
}

constexpr std::array<std::string_view, kKeyCount> kNames = MakeNames();

// One-character names live in these two strings so that KeyName can hand out views of them.
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "0123456789";

}  // namespace

Key KeyFromName(std::string_view name) {
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c >= 'a' && c <= 'z') return Key(int(Key::A) + (c - 'a'));
        if (c >= '0' && c <= '9') return Key(int(Key::Digit0) + (c - '0'));
        return Key::Unknown;
    }
    // Longer names are matched exactly, as the README spells them.
    for (std::size_t i = 1; i < kKeyCount; ++i) {
        if (!kNames[i].empty() && kNames[i] == name) return Key(static_cast<int>(i));
    }
    return Key::Unknown;
}

std::string_view KeyName(Key key) {
    const int k = static_cast<int>(key);
    if (k >= int(Key::A) && k <= int(Key::Z)) return kLetters.substr(k - int(Key::A), 1);
    if (k >= int(Key::Digit0) && k <= int(Key::Digit9)) return kDigits.substr(k - int(Key::Digit0), 1);
    if (k <= 0 || k >= int(Key::Count)) return {};
    return kNames[k];
}

}  // namespace vantrelle::platform
