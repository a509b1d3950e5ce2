// The whole engine in a real window running a script that never waits: the window still takes its close
// button, and the engine ends as the player asked.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "core/process_entry.h"
#include "platform/sdl/sdl_platform.h"
#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

// The SDL backend whose message boxes answer Yes at once (the close question) instead of waiting for a
// player, counting what they were asked.
class AnsweringPlatform final : public SdlPlatform {
public:
    MessageBoxAnswer ShowMessageBox(std::string_view, std::string_view, MessageBoxButtons buttons,
                                    MessageBoxIcon) override {
        ++boxes;
        return buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::Yes : MessageBoxAnswer::Ok;
    }
    static inline std::atomic<int> boxes = 0;
};

std::unique_ptr<Platform> MakeAnsweringPlatform(const CommandLine&, std::string& error) {
    auto platform = std::make_unique<AnsweringPlatform>();
    if (!platform->Start(error)) return nullptr;
    return platform;
}

TEST(SdlBusyLoop, AScriptThatNeverWaitsStillTakesTheCloseButton) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "DISPLAY is not set";
    vantrelle::testing::GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\n*l\ngoto *l\n");

    // The close button, pressed again and again from outside until the engine is gone; a hang ends the
    // test run instead of stalling it.
    std::atomic<bool> done = false;
    // The first press comes a second after the window opened, when start-up's own waits are over and the
    // loop runs.
    std::thread closer([&] {
        const auto start = std::chrono::steady_clock::now();
        auto opened = start;
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (SDL_WasInit(SDL_INIT_EVENTS) == 0) opened = std::chrono::steady_clock::now();
            else if (std::chrono::steady_clock::now() - opened > std::chrono::seconds(1)) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) std::_Exit(99);
        }
    });
    const int status = RunVantrelle({game.Path()}, MakeAnsweringPlatform);
    done = true;
    closer.join();
    EXPECT_EQ(status, 0);
    EXPECT_GE(AnsweringPlatform::boxes.load(), 1);
}

}  // namespace
}  // namespace vantrelle::platform
