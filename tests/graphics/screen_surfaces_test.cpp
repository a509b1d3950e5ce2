// The window picture's overlay: put back over what is copied under it, cut to the window on every side.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/screen_surfaces.h"
#include "tests/support/scene_engine.h"

namespace vantrelle {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

TEST(WindowOverlay, LiesOverWhatIsCopiedUnderItWithinTheWindow) {
    struct Case {
        int x, y, width, height;
    } cases[] = {
        {100, 80, 50, 40},      // inside
        {-20, -10, 60, 30},     // over the top left corner
        {600, 450, 200, 100},   // past the bottom right corner
        {0, 0, 800, 600},       // larger than the window
        {700, 100, 50, 50},     // wholly outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        testing::SceneEngine g;
        EngineState& s = g.state();
        std::vector<uint8_t> red(size_t(c.width) * size_t(c.height) * 3);
        for (size_t i = 0; i < red.size(); i += 3) red[i + 2] = 0xFF;
        s.surfaces.overlay = WindowOverlay{red, c.x, c.y, c.width, c.height};
        s.surfaces.display.Fill(kGreen);
        CopyWholeToWindow(s, s.surfaces.display);
        UpdateWindow(s);
        const Surface& w = s.surfaces.window;
        for (int y = 0; y < w.height; y += 7)
            for (int x = 0; x < w.width; x += 7) {
                const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                ASSERT_EQ(testing::SceneEngine::At(w, x, y), inside ? kRed : kGreen) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace vantrelle
