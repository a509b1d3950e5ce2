// The volume and text-speed dialogs of the menu bar, answered from the events file.
#include <gtest/gtest.h>

#include <string>

#include "shell/menu_bar.h"
#include "tests/shell/window_fixture.h"

namespace vantrelle {
namespace {

namespace mc = menu_command;
using testing::MenuEvent;

// A dialog runs to its end inside the delivery of its menu command, so its answers are queued
// beforehand with Start. What it showed on opening is read from the captured stderr, and what it
// changed from the engine state. Start keeps that state, so settings made by one case must be set
// again or cleared for the next.
class SettingsDialogs : public testing::WindowFixture {};

TEST_F(SettingsDialogs, VolumeSlidersSetTheThreeAttenuations) {
    // The texts answer the sliders in the order voice, effects, music. With delbgmvol the music
    // slider takes no value, so the third text has no effect and the music stays at 7.
    struct Case {
        const char* define;
        const char* events;
        int voice, effects, music;
    } cases[] = {
        {"", "+0 text 30\n+0 text 40\n+0 text 50\n", 30, 40, 50},
        // A position beyond the slider's range is no position: that slider stays where it was.
        {"", "+0 text 30\n+0 text 101\n+0 text 0\n", 30, 5, 0},
        // Escape closes it too, keeping what the sliders show.
        {"", "+0 text 1\n+0 text 2\n+0 text 3\n+0 answer cancel\n", 1, 2, 3},
        {"delbgmvol", "+0 text 30\n+0 text 40\n+0 text 50\n", 30, 40, 7},
    };
    for (const Case& c : cases) {
        RunDefineBlock(c.define);
        Start(c.events);
        // Three different starting values, so a slider that keeps its value can be told from one
        // that took a neighbour's: the 5 expected in the second case is the old effects value.
        State().sound.volumes.voiceAttenuation = 0;
        State().sound.volumes.seAttenuation = 5;
        State().sound.mixer->SetMusicBase(7);
        State().sound.mixer->SetMusicAttenuation(7);
        ::testing::internal::CaptureStderr();
        Deliver(MenuEvent(mc::kVolume));
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown, "[ボリュームの設定] ボイス 0 効果音 5 ＢＧＭ 7\n") << c.events;
        const SoundState& sound = State().sound;
        EXPECT_EQ(sound.volumes.voiceAttenuation, c.voice) << c.events;
        EXPECT_EQ(sound.volumes.seAttenuation, c.effects) << c.events;
        EXPECT_EQ(sound.mixer->Music().baseAttenuation, c.music) << c.events;
        EXPECT_EQ(sound.mixer->Music().attenuation, c.music) << c.events;
        // The values must also reach the sound bank: entry 0 follows the voice slider, entries 1
        // and 49 the effects slider, and entry 51 the music.
        EXPECT_EQ(sound.bank.attenuation[0], c.voice) << c.events;
        EXPECT_EQ(sound.bank.attenuation[1], c.effects) << c.events;
        EXPECT_EQ(sound.bank.attenuation[49], c.effects) << c.events;
        EXPECT_EQ(sound.bank.attenuation[51], c.music) << c.events;
        // Set by delbgmvol and not undone by Start.
        State().window.volumeDialogWithoutMusic = false;
    }
}

TEST_F(SettingsDialogs, TextSpeedSliderSetsTheSpeedWithinItsRange) {
    // With OK alone the slider's position is still stored, and that position lies within the
    // range: a speed of 90 with the range 10 to 60 becomes 60.
    struct Case {
        int low, high, speed;
        const char* events;
        int expected;
    } cases[] = {
        {0, 100, 20, "+0 text 70\n", 70},
        {10, 60, 20, "+0 text 70\n", 20},  // beyond the range: the slider stays
        {10, 60, -1, "+0 answer ok\n", 10}, // the speed menu's -1 shows as the slider's left end
        {10, 60, 90, "+0 answer ok\n", 60},
    };
    for (const Case& c : cases) {
        Start(c.events);
        State().textOutput.speedSliderMin = c.low;
        State().textOutput.speedSliderMax = c.high;
        State().textWindow.textSpeed = c.speed;
        ::testing::internal::CaptureStderr();
        Deliver(MenuEvent(mc::kTextSpeed));
        const std::string shown = ::testing::internal::GetCapturedStderr();
        // rfind with position 0 matches only at the start of the text, so this checks the heading
        // and leaves the number open.
        EXPECT_EQ(shown.rfind("[文字表示設定] 表示速度 ", 0), 0u) << shown;
        EXPECT_EQ(State().textWindow.textSpeed, c.expected) << c.events;
        // The chosen speed also replaces the first default speed, not just the current one.
        EXPECT_EQ(State().textOutput.defaultSpeeds[0], c.expected) << c.events;
    }
}

}  // namespace
}  // namespace vantrelle
