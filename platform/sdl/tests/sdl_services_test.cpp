// The SDL backend's audio device (through SDL's silent dummy driver) and message boxes that cannot be shown.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace vantrelle::platform {
namespace {

// Runs the SDL backend's sound output and message boxes with nobody to hear or see them. The sound
// test counts the callbacks made on SDL's audio thread and checks that locking and closing the
// device stop them. The message box test hides the display from SDL for its scope, then compares
// the answers and the lines written to stderr. Both tests create a platform of their own and are
// skipped when DISPLAY is unset or empty.
bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// Waits for a condition another thread makes true; gives up after about five seconds.
template <class Done>
bool WaitFor(Done done) {
    // 500 sleeps of 10 ms make the five seconds; the last call of done() catches a condition met
    // during the final sleep.
    for (int i = 0; i < 500 && !done(); ++i) {
        SDL_Delay(10);
    }
    return done();
}

TEST(SdlAudio, CallbackFillsBuffersOfTheAskedFormatUntilClosed) {
    if (!HasDisplay()) {
        GTEST_SKIP() << "DISPLAY is not set";
    }
    // SDL reads this hint when it initialises audio, so it is set before the platform exists.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    std::string error;
    std::unique_ptr<Platform> platform = CreateSdlPlatform(error);
    ASSERT_NE(platform, nullptr) << error;

    // A format without channels and a missing callback are both refused with false.
    EXPECT_FALSE(platform->OpenAudio({22050, 0}, [](std::span<int16_t>) {}));
    EXPECT_FALSE(platform->OpenAudio({22050, 2}, nullptr));

    // Atomic because the callback writes them on another thread. It stores samples before raising
    // calls, so a test that sees calls move also sees a size.
    std::atomic<int> calls{0};
    std::atomic<size_t> samples{0};
    ASSERT_TRUE(platform->OpenAudio({22050, 2}, [&](std::span<int16_t> out) {
        samples = out.size();
        std::fill(out.begin(), out.end(), int16_t{1000});
        ++calls;
    }));
    ASSERT_TRUE(WaitFor([&] { return calls >= 2; }));
    EXPECT_EQ(samples.load(), 1024u * 2u);  // 1024 stereo frames of 16 bits per call

    // While locked, the callback cannot run.
    platform->LockAudio();
    // Read only after locking, so no callback can raise it in between. 1024 frames at 22050 Hz
    // last about 46 ms, so 150 ms would otherwise bring about three calls.
    int whileLocked = calls;
    SDL_Delay(150);
    EXPECT_EQ(calls, whileLocked);
    platform->UnlockAudio();
    EXPECT_TRUE(WaitFor([&] { return calls > whileLocked; }));

    // The callback refers to the locals calls and samples, so the device has to close while they
    // still exist.
    platform->CloseAudio();
    int afterClose = calls;
    SDL_Delay(150);
    EXPECT_EQ(calls, afterClose);
}

// Runs SDL without any display for the scope, restoring the environment afterwards.
class NoDisplay {
public:
    // The initialisers save both values before the body removes the variables.
    NoDisplay() : display_(Get("DISPLAY")), wayland_(Get("WAYLAND_DISPLAY")) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    }
    ~NoDisplay() {
        Restore("DISPLAY", display_);
        Restore("WAYLAND_DISPLAY", wayland_);
    }

private:
    static std::optional<std::string> Get(const char* name) {
        const char* v = std::getenv(name);
        // Copied into a string, since later changes to the environment may invalidate getenv's
        // pointer.
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        // A variable that was not set before stays unset.
        if (value) {
            setenv(name, value->c_str(), 1);
        }
    }
    std::optional<std::string> display_, wayland_;
};

TEST(SdlMessageBox, WithoutAScreenAnswersAsAcceptedAndStillWritesToStderr) {
    if (!HasDisplay()) {
        GTEST_SKIP() << "DISPLAY is not set";
    }
    // Declared before the platform, so the variables are gone when SDL starts and return only
    // after the platform is destroyed.
    NoDisplay noDisplay;
    std::string error;
    std::unique_ptr<Platform> platform = CreateSdlPlatform(error);
    ASSERT_NE(platform, nullptr) << error;

    const std::string text = "\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // 終了しますか？
    const std::string caption = "\x8F\x49\x97\xB9\x8A\x6D\x94\x46";                       // 終了確認
    struct Case {
        MessageBoxButtons buttons;
        MessageBoxIcon icon;
        MessageBoxAnswer expected;
    };
    const Case cases[] = {
        {MessageBoxButtons::YesNo, MessageBoxIcon::Question, MessageBoxAnswer::Yes},
        {MessageBoxButtons::OkCancel, MessageBoxIcon::Warning, MessageBoxAnswer::Ok},
        {MessageBoxButtons::Ok, MessageBoxIcon::Error, MessageBoxAnswer::Ok},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        MessageBoxAnswer answer = platform->ShowMessageBox(text, caption, c.buttons, c.icon);
        std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(written, "[終了確認] 終了しますか？\n");
    }
}

}  // namespace
}  // namespace vantrelle::platform
