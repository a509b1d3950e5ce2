// The whole engine in a real window skipping read text with the skip key held: the window's picture reaches
// the screen at most once a display refresh, however many glyphs and pages are drawn in between.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/process_entry.h"
#include "platform/sdl/sdl_platform.h"
#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

// The SDL backend with the skip key (Control) held down in a focused window, as a player skipping holds it;
// when it goes it leaves behind how often it presented and its refresh interval.
class HeldSkipKeyPlatform final : public SdlPlatform {
public:
    struct Record {
        uint64_t presents = 0;
        double frameIntervalMs = 0;
    };
    explicit HeldSkipKeyPlatform(Record& record) : record_(record) {}
    ~HeldSkipKeyPlatform() override {
        record_.presents = PresentCount();
        record_.frameIntervalMs = FrameIntervalMs();
    }
    bool IsKeyDown(Key key) const override { return key == Key::Control || SdlPlatform::IsKeyDown(key); }
    bool HasFocus() const override { return true; }

private:
    Record& record_;
};

HeldSkipKeyPlatform::Record g_record;  // written by the platform the engine destroys on its way out

std::unique_ptr<Platform> MakeHeldSkipKeyPlatform(const CommandLine&, std::string& error) {
    auto platform = std::make_unique<HeldSkipKeyPlatform>(g_record);
    if (!platform->Start(error)) return nullptr;
    return platform;
}

// `pages` pages of three lines of 20 full-width characters, each page ended by a page wait, then `end`.
std::string PagesScript(int pages) {
    std::string script = "*define\ngame\n*start\n";
    for (int page = 0; page < pages; ++page) {
        for (int line = 0; line < 3; ++line) script += "あいうえおかきくけこさしすせそたちつてと" + std::string(line == 2 ? "\\" : "@") + "\n";
    }
    return script + "end\n";
}

TEST(SdlSkipPresents, SkippingAHundredPagesPresentsAtMostOnceADisplayRefresh) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "DISPLAY is not set";
    vantrelle::testing::GameFolder game;
    game.Write("0.txt", PagesScript(100));

    const auto start = std::chrono::steady_clock::now();
    const int status = RunVantrelle({game.Path()}, MakeHeldSkipKeyPlatform);
    const double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    ASSERT_EQ(status, 0);
    ASSERT_GT(g_record.frameIntervalMs, 0.0);
    // 6000 glyphs and 100 page clears; the start-up's own repaints (showing the window, the menu bar) are the margin.
    const double framesElapsed = elapsedMs / g_record.frameIntervalMs;
    EXPECT_LE(double(g_record.presents), framesElapsed + 8) << "elapsed " << elapsedMs << " ms";
    EXPECT_GE(g_record.presents, 1u);
}

}  // namespace
}  // namespace vantrelle::platform
