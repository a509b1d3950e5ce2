// Letterbox placement of the game picture and the window <-> game mapping (pure arithmetic, no display).
#include "platform/sdl/picture_placement.h"

#include <gtest/gtest.h>

namespace vantrelle::platform {
namespace {

struct PlacementCase {
    const char* name;
    PixelSize game, window, drawable;
    PixelRect expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, Destination) {
    const PlacementCase& c = GetParam();
    PixelRect d = PicturePlacement::Compute(c.game, c.window, c.drawable).Destination();
    EXPECT_EQ(d.x, c.expected.x);
    EXPECT_EQ(d.y, c.expected.y);
    EXPECT_EQ(d.width, c.expected.width);
    EXPECT_EQ(d.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        PlacementCase{"same_size", {640, 480}, {640, 480}, {640, 480}, {0, 0, 640, 480}},
        PlacementCase{"wide_window_bars_left_right", {640, 480}, {1280, 720}, {1280, 720}, {160, 0, 960, 720}},
        PlacementCase{"tall_window_bars_top_bottom", {640, 480}, {800, 800}, {800, 800}, {0, 100, 800, 600}},
        PlacementCase{"smaller_window_shrinks", {640, 480}, {320, 240}, {320, 240}, {0, 0, 320, 240}},
        PlacementCase{"odd_fit_rounds", {400, 300}, {1001, 1000}, {1001, 1000}, {0, 124, 1001, 751}},
        PlacementCase{"hidpi_exact_double", {640, 480}, {640, 480}, {1280, 960}, {0, 0, 1280, 960}},
        PlacementCase{"hidpi_whole_scale_not_fractional", {640, 480}, {1000, 600}, {2000, 1200},
                      {360, 120, 1280, 960}},
        PlacementCase{"hidpi_below_one_falls_back_to_fit", {640, 480}, {300, 200}, {600, 400}, {33, 0, 533, 400}},
        PlacementCase{"minimized_window_identity", {640, 480}, {0, 0}, {0, 0}, {0, 0, 640, 480}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

struct MappingCase {
    int wx, wy;
    int gx, gy;
};

TEST(PicturePlacement, WindowToGameInLetterboxedWindow) {
    // 640x480 in 1280x720: the picture is 960x720 at x = 160, 1.5 window units per game pixel.
    PicturePlacement p = PicturePlacement::Compute({640, 480}, {1280, 720}, {1280, 720});
    const MappingCase cases[] = {
        {160, 0, 0, 0},       // first column of the picture
        {159, 0, -1, 0},      // the left bar lies left of the picture, unclamped
        {0, 0, -107, 0},      // far left of the bar
        {1119, 719, 639, 479},  // last column and row
        {1120, 0, 640, 0},    // the right bar
        {640, 360, 320, 240}, // the centre
        {161, 1, 1, 1},       // 1.5 units per pixel: the centres of units 161 and 162 both fall in pixel 1
        {162, 2, 1, 1},
        {163, 3, 2, 2},
    };
    for (const MappingCase& c : cases) {
        PixelPoint g = p.WindowToGame(c.wx, c.wy);
        EXPECT_EQ(g.x, c.gx) << "window " << c.wx << "," << c.wy;
        EXPECT_EQ(g.y, c.gy) << "window " << c.wx << "," << c.wy;
    }
}

TEST(PicturePlacement, WindowToGameOnHiDpiScreen) {
    // Window units are points: two drawable pixels each, and the picture is drawn at 2x into 1400x1000
    // drawable pixels, so the window units map one to one apart from the 30/10-point bars.
    PicturePlacement p = PicturePlacement::Compute({640, 480}, {700, 500}, {1400, 1000});
    EXPECT_EQ(p.Destination().x, 60);
    EXPECT_EQ(p.Destination().y, 20);
    const MappingCase cases[] = {{30, 10, 0, 0}, {29, 9, -1, -1}, {669, 489, 639, 479}, {330, 250, 300, 240}};
    for (const MappingCase& c : cases) {
        PixelPoint g = p.WindowToGame(c.wx, c.wy);
        EXPECT_EQ(g.x, c.gx) << "window " << c.wx << "," << c.wy;
        EXPECT_EQ(g.y, c.gy) << "window " << c.wx << "," << c.wy;
    }
}

TEST(PicturePlacement, ExtremePointerPositionsDoNotOverflow) {
    PicturePlacement p = PicturePlacement::Compute({640, 480}, {1280, 720}, {1280, 720});
    PixelPoint far = p.WindowToGame(2147483647, -2147483647 - 1);
    EXPECT_GT(far.x, 640);
    EXPECT_LT(far.y, 0);
    PixelPoint back = p.GameToWindow(2147483647, -2147483647 - 1);
    EXPECT_GT(back.x, 1280);
    EXPECT_LT(back.y, 0);
}

TEST(PicturePlacement, GameToWindowRoundTripsWheneverPixelsAreAtLeastOneUnit) {
    struct Setup {
        PixelSize window, drawable;
    };
    const Setup setups[] = {
        {{640, 480}, {640, 480}},     // 1:1
        {{1280, 720}, {1280, 720}},   // 1.5x with side bars
        {{1333, 1000}, {1333, 1000}}, // uneven scale
        {{700, 500}, {1400, 1000}},   // hi-DPI 2x with bars
        {{1000, 600}, {2000, 1200}},  // hi-DPI whole scale smaller than the fit
    };
    for (const Setup& s : setups) {
        PicturePlacement p = PicturePlacement::Compute({640, 480}, s.window, s.drawable);
        for (int g = -3; g < 643; ++g) {
            PixelPoint w = p.GameToWindow(g, g % 480);
            PixelPoint back = p.WindowToGame(w.x, w.y);
            ASSERT_EQ(back.x, g) << "window " << s.window.width << "x" << s.window.height;
            ASSERT_EQ(back.y, g % 480) << "window " << s.window.width << "x" << s.window.height;
        }
    }
}

TEST(PicturePlacement, BelowABandThePictureStartsUnderItAndTheBandMapsAbove) {
    struct Case {
        const char* name;
        PixelSize window, drawable;
        int inset;
        PixelRect expected;
    } cases[] = {
        {"window_taller_by_the_band", {640, 500}, {640, 500}, 20, {0, 20, 640, 480}},
        {"hidpi_band_doubles", {640, 500}, {1280, 1000}, 20, {0, 40, 1280, 960}},
        {"resized_letterboxed_below", {800, 520}, {800, 520}, 20, {66, 20, 667, 500}},
        {"no_band", {640, 480}, {640, 480}, 0, {0, 0, 640, 480}},
        {"band_fills_the_window", {640, 20}, {640, 20}, 20, {0, 20, 640, 480}},
    };
    for (const Case& c : cases) {
        PicturePlacement p = PicturePlacement::ComputeBelow({640, 480}, c.window, c.drawable, c.inset);
        PixelRect d = p.Destination();
        EXPECT_EQ(d.x, c.expected.x) << c.name;
        EXPECT_EQ(d.y, c.expected.y) << c.name;
        EXPECT_EQ(d.width, c.expected.width) << c.name;
        EXPECT_EQ(d.height, c.expected.height) << c.name;
    }

    PicturePlacement p = PicturePlacement::ComputeBelow({640, 480}, {640, 500}, {640, 500}, 20);
    EXPECT_EQ(p.WindowToGame(0, 20).y, 0);
    EXPECT_EQ(p.WindowToGame(0, 19).y, -1);  // the band lies above the picture
    EXPECT_EQ(p.WindowToGame(639, 499).y, 479);
    EXPECT_EQ(p.GameToWindow(5, 0).y, 20);
    PicturePlacement hiDpi = PicturePlacement::ComputeBelow({640, 480}, {640, 500}, {1280, 1000}, 20);
    for (int g = -3; g < 483; ++g) {
        PixelPoint w = hiDpi.GameToWindow(g % 640, g);
        PixelPoint back = hiDpi.WindowToGame(w.x, w.y);
        ASSERT_EQ(back.x, g % 640);
        ASSERT_EQ(back.y, g);
    }
}

}  // namespace
}  // namespace vantrelle::platform
