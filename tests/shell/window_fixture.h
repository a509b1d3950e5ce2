// Test support for the window tests: an in-process engine whose headless platform plays an events file, with
// the game window created and shown, so that the window's handling can be driven as a player drives it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "core/label_table.h"
#include "core/main_loop.h"
#include "core/message_pump.h"
#include "shell/main_window.h"
#include "shell/menu_bar.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/game_folder.h"

namespace vantrelle::testing {

class WindowFixture : public ::testing::Test {
protected:
    EngineState& State() { return engine_.state(); }

    // Replaces the platform by one that plays `events` (the events file's text) and opens the window.
    void Start(std::string_view events = "") {
        folder_.WriteBytes("events.txt", events);
        platform::HeadlessOptions options;
        options.eventsFile = folder_.FullPath("events.txt");
        std::string error;
        platform_ = platform::CreateHeadlessPlatform(options, error);
        ASSERT_NE(platform_, nullptr) << error;
        State().platform = platform_.get();
        ASSERT_TRUE(CreateGameWindow(State()));
        ShowGameWindow(State());
    }

    // Lets `ms` of virtual time pass with the window handling every event that falls due.
    void Run(uint32_t ms) { WaitPumping(State(), ms); }

    // Sends one event straight to the window, as if the platform had delivered it, and lets the window
    // handle everything that waits, up to what the event itself posted (the clock stands still meanwhile).
    void Deliver(platform::Event event) {
        State().platform->PostEvent(std::move(event));
        while (PumpMessageNoSleep(State())) {
        }
    }

    // Runs the define block of `defineBlock` ("*define\n" and the game command added), as the
    // initialisation does.
    void RunDefineBlock(std::string_view defineBlock) {
        engine_.SetScriptUtf8("*define\n" + std::string(defineBlock) + "\ngame\n*start\n");
        BuildLabelTable(State());
        RunMainLoop(State(), true);
    }

    bool Checked(int command) {
        const platform::MenuItem* item = FindMenuItem(State().menu.bar, command);
        return item != nullptr && item->checked;
    }

    InProcessEngine engine_;
    GameFolder folder_;
    std::unique_ptr<platform::Platform> platform_;
};

inline platform::Event MenuEvent(int command) {
    platform::Event event;
    event.type = platform::Event::Type::MenuCommand;
    event.command = command;
    return event;
}

inline platform::Event CharEvent(uint32_t character) {
    platform::Event event;
    event.type = platform::Event::Type::Char;
    event.character = character;
    return event;
}

}  // namespace vantrelle::testing
