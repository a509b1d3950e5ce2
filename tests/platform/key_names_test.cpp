// Key names of the events file: every key round-trips, letters ignore case, other names are exact.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace vantrelle::platform {
namespace {

// Checks that KeyName and KeyFromName undo each other for every key strictly between Unknown and
// Count, so a key added to the enum without a name fails here. The tables that follow pin the
// spellings scripts rely on and the names that must be refused.
TEST(KeyNames, EveryKeyHasANameThatMapsBack) {
    for (int k = int(Key::Unknown) + 1; k < int(Key::Count); ++k) {
        const std::string_view name = KeyName(Key(k));
        ASSERT_FALSE(name.empty()) << "key " << k;
        EXPECT_EQ(KeyFromName(name), Key(k)) << name;
    }
}

TEST(KeyNames, NamesTheEventsFileUses) {
    const struct {
        std::string_view name;
        Key key;
    } cases[] = {
        {"Return", Key::Return}, {"Escape", Key::Escape},   {"space", Key::Space},     {"Tab", Key::Tab},
        {"Up", Key::Up},         {"PageDown", Key::PageDown}, {"F1", Key::F1},        {"F12", Key::F12},
        {"Control", Key::Control}, {"Alt", Key::Alt},       {"Shift", Key::Shift},     {"a", Key::A},
        {"A", Key::A},           {"z", Key::Z},             {"Q", Key::Q},             {"0", Key::Digit0},
        {"9", Key::Digit9},
        // not keys
        {"", Key::Unknown},      {"return", Key::Unknown},  {"Space", Key::Unknown},   {"F13", Key::Unknown},
        {"F0", Key::Unknown},    {"ab", Key::Unknown},      {"?", Key::Unknown},       {" a", Key::Unknown},
        {"Enter", Key::Unknown},
    };
    // A name must match whole: " a" is not trimmed, "F0" and "F13" fall outside the function keys,
    // and "Enter" is no second name for Return.
    for (const auto& c : cases) EXPECT_EQ(KeyFromName(c.name), c.key) << "'" << c.name << "'";
}

TEST(KeyNames, LettersAreNamedInLowerCase) {
    EXPECT_EQ(KeyName(Key::A), "a");
    EXPECT_EQ(KeyName(Key::Digit7), "7");
    // The two ends of the enum may be passed in and give an empty name.
    EXPECT_EQ(KeyName(Key::Unknown), "");
    EXPECT_EQ(KeyName(Key::Count), "");
}

}  // namespace
}  // namespace vantrelle::platform
