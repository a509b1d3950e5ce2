// Text images (":s" specifications): their size by the font settings, one cell per colour of colour and
// coverage mask, the three styles, and the second colour shown through the sprite's second cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/command_table.h"
#include "core/startup.h"
#include "core/variables.h"
#include "graphics/image_loader.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/scene_engine.h"
#include "tests/support/screenshot.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

using testing::GameFolder;

// The scene engine with a loader of text-image specifications written in UTF-8.
class TextImageEngine : public testing::SceneEngine {
public:
    Surface Load(const std::string& utf8Spec) {
        Surface s;
        LoadImage(state(), s, platform::Utf8ToSjis(utf8Spec));
        return s;
    }
};

const uint8_t* Px(const Surface& s, int x, int y) { return s.Row(y) + size_t(x) * 3; }

// The most of each channel over the columns [left, left + width) of a surface.
struct Peak {
    int r = 0, g = 0, b = 0;
};
Peak PeakOf(const Surface& s, int left, int width) {
    Peak p;
    for (int y = 0; y < s.height; ++y)
        for (int x = left; x < left + width; ++x) {
            const uint8_t* q = Px(s, x, y);
            p.b = std::max<int>(p.b, q[0]), p.g = std::max<int>(p.g, q[1]), p.r = std::max<int>(p.r, q[2]);
        }
    return p;
}

TEST(TextImage, SizeFollowsTheFontSettings) {
    struct Case {
        const char* define;  // commands run first (in-process), or ""
        bool shadow;
        const char* spec;
        int width, height, cells;
    } cases[] = {
        // Size part: 4 bytes × advance 22 / 2, plus the shadow pixel; two colours double it twice.
        {"", true, ":s/20,24,2;#ff0000#00ff00ABCD", (4 * 22 / 2 + 1) * 2 * 2, 24, 2},
        {"", false, ":s/20,24,2;#ff0000ABCD", 4 * 22 / 2 * 2, 24, 1},
        // An advance below the width gains the difference back.
        {"", false, ":s/20,24,-4;#ff0000ABCD", (4 * 16 / 2 + 4) * 2, 24, 1},
        // Style 2 adds two pixels each way.
        {"", false, ":s/20,24,0,2;#ff0000AB", (20 + 2) * 2, 26, 1},
        // Without a size part: the text window's font (26 × 26, pitch 26 by default).
        {"", false, ":s#ffffffあいう", 3 * 26 * 2, 26, 1},
        // ... or spfont's, when it was given.
        {"spfont", false, ":s#ffffffあいう", 3 * 34 * 2, 30, 1},
    };
    for (const Case& c : cases) {
        TextImageEngine e;
        if (std::string(c.define) == "spfont") {
            e.engine.SetScriptUtf8("\"ＭＳ ゴシック\",30,30,4,2,0,0");
            DispatchCommand(e.state(), "spfont", true);
        }
        e.state().textWindow.shadow = c.shadow ? 1 : 0;
        const Surface s = e.Load(c.spec);
        EXPECT_EQ(s.width, c.width) << c.spec;
        EXPECT_EQ(s.height, c.height) << c.spec;
        EXPECT_EQ(s.cellCount, c.cells) << c.spec;
        EXPECT_EQ(s.transMode, ModeAlpha) << c.spec;
        EXPECT_TRUE(s.premultiplied) << c.spec;
        EXPECT_EQ(s.animMode, 3) << c.spec;
    }
}

TEST(TextImage, SmoothedColourAndMaskAddUpToFullCoverage) {
    // Without a shadow every pixel of the colour half holds T[colour][c] and the mask 255 − c: red plus
    // mask blue is 255 everywhere, and some pixels are fully inked.
    TextImageEngine e;
    e.state().textWindow.shadow = 0;
    const Surface s = e.Load(":s/24,24,0;#ff0000漢字");
    ASSERT_EQ(s.width, 96);
    const int cell = 48;
    int inked = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < cell; ++x) {
            const uint8_t* colour = Px(s, x, y);
            const uint8_t* mask = Px(s, x + cell, y);
            EXPECT_EQ(colour[0], 0);
            EXPECT_EQ(colour[1], 0);
            EXPECT_EQ(colour[2] + mask[0], 255) << x << "," << y;
            if (colour[2] == 255) ++inked;
        }
    EXPECT_GT(inked, 20);
}

TEST(TextImage, StyleTwoOutlinesInBlackAndShadowDarkensTheMask) {
    TextImageEngine e;
    e.state().textWindow.shadow = 0;
    // Outline: somewhere the mask is dark (opaque) where the colour half is black.
    const Surface outlined = e.Load(":s/24,24,0,2;#ffffff■");
    const int cell = outlined.width / 2;
    bool outline = false;
    for (int y = 0; y < outlined.height && !outline; ++y)
        for (int x = 0; x < cell && !outline; ++x)
            outline = Px(outlined, x, y)[0] == 0 && Px(outlined, x + cell, y)[0] < 64;
    EXPECT_TRUE(outline);
    // The plain style has no such pixel: its black is always transparent.
    const Surface plain = e.Load(":s/24,24,0,1;#ffffff■");
    const int plainCell = plain.width / 2;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plainCell; ++x)
            if (Px(plain, x, y)[0] == 0) EXPECT_GT(Px(plain, x + plainCell, y)[0], 191) << x << "," << y;
    // With the shadow, the smoothed mask is darker than the coverage alone right of the ink.
    e.state().textWindow.shadow = 1;
    const Surface shadowed = e.Load(":s/24,24,0;#ffffff■");
    const int sc = shadowed.width / 2;
    int shadowPixels = 0;
    for (int y = 0; y < shadowed.height; ++y)
        for (int x = 0; x < sc; ++x)
            if (Px(shadowed, x, y)[0] + Px(shadowed, x + sc, y)[0] < 250) ++shadowPixels;
    EXPECT_GT(shadowPixels, 10);
}

TEST(TextImage, SpacesAreSkippedWithoutMovingThePenAndStringVariablesGiveTheText) {
    TextImageEngine e;
    e.state().textWindow.shadow = 0;
    const Surface spaced = e.Load(":s/20,20,0;#ffffff AB");
    const Surface packed = e.Load(":s/20,20,0;#ffffffAB");
    // The width still counts every byte, but the ink is the same as without the space.
    EXPECT_EQ(spaced.width, 2 * 30);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(Px(spaced, x, y)[0], Px(packed, x, y)[0]) << x << "," << y;
    StrVar(e.state(), 5) = "AB";
    const Surface fromVariable = e.Load(":s/20,20,0;#ffffff$5");
    EXPECT_EQ(fromVariable.width, packed.width);
    EXPECT_EQ(fromVariable.pixels, packed.pixels);
}

TEST(TextImage, TheSecondColourShowsThroughTheSecondCell) {
    // A two-colour menu item over a white background: cell 0 shows red text, cell 1 green text.
    GameFolder game;
    const std::string body =
        "bg white,1\n"
        "lsp 1,\":s/32,32,0;#ff0000#00c000■■\",100,100\n"
        "print 1\n";
    for (int cell = 0; cell < 2; ++cell) {
        game.Write("0.txt", "*define\ngame\n*start\n" + body + (cell == 1 ? "cell 1,1\nprint 1\n" : "") + "end\n");
        testing::EngineRunOptions options;
        options.screenshot = true;
        const testing::EngineRun run = RunEngineHeadless(game, options);
        ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
        const testing::Screenshot shot = testing::ReadScreenshot(run.screenshotPath);
        ASSERT_TRUE(shot.Loaded());
        // The middle of the first ■: fully inked.
        EXPECT_EQ(shot.Rgb(116, 116), cell == 0 ? 0xFF0000u : 0x00C000u) << cell;
        EXPECT_EQ(shot.Rgb(90, 90), 0xFFFFFFu);
    }
}

}  // namespace
}  // namespace vantrelle
