// The text window: its geometry, background tint and image, the composition of the text layer with both
// shadows, the page operations, DrawString on the grid, at pixels and in menu mode, and the commands.
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/mul_table.h"
#include "tests/text/pixel_fixtures.h"
#include "graphics/screen_surfaces.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"
#include "text/lookback.h"

namespace vantrelle {
namespace {

using testing::GameFolder;
using testing::InProcessEngine;
using testing::Sjis;

using testing::Bgr;
using testing::PixelAt;

// The input is 0xRRGGBB while Bgr stores blue first, so the lowest byte becomes b: 0x326488 gives
// b 0x88, g 0x64, r 0x32. Expected values written as Bgr literals therefore read backwards
// compared with the hex colour passed to FillScreen.
Bgr FromRgb(uint32_t rgb) { return {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)}; }

// A state with screen surfaces and the text layer, the text window at its reset values.
class TextWindowTest : public ::testing::Test {
protected:
    // The text layer is created at the screen's size, so a coverage coordinate in these tests is
    // also a screen pixel. A failed ASSERT here keeps the test body from running on a layer that
    // was not created.
    void SetUp() override {
        EngineState& s = state();
        CreateScreenSurfaces(s);
        ASSERT_TRUE(s.textLayer.Create(s.screen.width, s.screen.height));
        s.text.defineFace = s.text.gameFace = Sjis("ＭＳ ゴシック");
        ResetTextWindow(s);
        // Text mode, texthide and the erase setting go back to their struct defaults. Tests that
        // depend on one of them set it themselves.
        s.textOutput = TextOutputState{};
    }
    EngineState& state() { return engine.state(); }
    TextWindow& window() { return state().textWindow; }
    // The scene, the background and the display all one colour.
    void FillScreen(uint32_t rgb) {
        // The window surface and the text layer are not touched, so a test that loops over cases
        // has to clear the layer separately or the text of the previous case is composed again.
        for (Surface* s : {&state().surfaces.scene, &state().surfaces.background, &state().surfaces.display})
            s->Fill(rgb);
    }
    // All four edges are inclusive: a right edge of 299 means that column 299 still belongs to the
    // window and column 300 does not. This differs from the half-open ranges that CoverageIn and
    // CoveredPixels take.
    void SetWindowRect(int left, int top, int right, int bottom) {
        window().windowLeft = left, window().windowTop = top, window().windowRight = right, window().windowBottom = bottom;
    }
    // One run of the define block and the game block `body` (false after a script error).
    bool Run(const std::string& define, const std::string& body) {
        // Several tests call Run more than once on the same engine, so a restart request left by
        // an earlier run must not carry over into this one.
        state().life.restartRequested = false;
        return engine.RunGame(define, body);
    }
    // Tests that compare real glyph ink skip themselves when this is false, since the ink
    // thresholds and the empty-cell checks assume that the characters can be drawn.
    bool HasJapaneseFace() { return state().glyphs.Fonts().HasJapaneseFace(); }
    // Whether the text layer has coverage anywhere in [x0, x1) × [y0, y1).
    bool CoverageIn(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (state().textLayer.coverage.At(x, y) != 0) return true;
        return false;
    }
    // Any nonzero coverage counts, so faint edge pixels weigh as much as solid ones. That makes
    // two counts over nested boxes comparable: equal counts mean no ink at all lies between the
    // two boxes.
    int CoveredPixels(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += state().textLayer.coverage.At(x, y) != 0;
        return n;
    }

    // GoogleTest builds a new fixture for each test, so engine state does not leak between tests.
    // Within a test it does persist, which is why the loops over cases put back the fields they
    // check.
    InProcessEngine engine;
};

// ---- geometry

TEST_F(TextWindowTest, CellPositionFollowsTheGridRubyAndVerticalWriting) {
    struct Case {
        bool vertical, ruby;
        int column, line, x, y;
    };
    // textX 21, textY 16, pitch 30 × 34, font 26 × 26, 23 cells per line.
    const Case cases[] = {
        {false, false, 0, 0, 21, 16},
        {false, false, 3, 2, 21 + 90, 16 + 68},
        {false, true, 3, 2, 21 + 90, 16 + 68 + 8},            // ruby room above every line
        {true, false, 0, 0, 21 + 22 * 30, 16},                 // the first column is the rightmost
        {true, false, 4, 1, 21 + 21 * 30, 16 + 4 * 34},
        {true, true, 4, 1, 21 + 21 * 30 - 4, 16 + 4 * 34},     // ruby room right of every column
    };
    // The two pitches differ from each other and from the 26-pixel font, so a mix-up of the axes
    // shows. The gaps are 30 - 26 = 4 and 34 - 26 = 8, which are the expected ruby shifts: 8 down
    // in horizontal writing, 4 left in vertical writing.
    window().pitchX = 30;
    window().pitchY = 34;
    for (const Case& c : cases) {
        window().vertical = c.vertical;
        window().rubyOn = c.ruby;
        int x = 0, y = 0;
        CellPosition(state(), c.column, c.line, x, y);
        EXPECT_EQ(x, c.x) << c.vertical << c.ruby << " " << c.column << "," << c.line;
        EXPECT_EQ(y, c.y) << c.vertical << c.ruby << " " << c.column << "," << c.line;
    }
}

TEST_F(TextWindowTest, WindowRectIsCutToTheScreen) {
    // Left -5 is raised to 0 and right 700 is lowered to 639, the last column of the screen.
    // Bottom 479 is already the last row and stays as it is.
    SetWindowRect(-5, 10, 700, 479);
    ASSERT_TRUE(WindowRect(state()));
    const ClipRect r = *WindowRect(state());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 639);
    EXPECT_EQ(r.bottom, 479);
    // Left 640 is one past the last column, so nothing remains after cutting and the result is
    // empty rather than a rectangle of no width.
    SetWindowRect(640, 0, 700, 100);
    EXPECT_FALSE(WindowRect(state()));
    SetWindowRect(100, 50, 99, 60);  // right before left
    EXPECT_FALSE(WindowRect(state()));
}

// ---- background and composition

TEST_F(TextWindowTest, TheWindowColourMultipliesTheBackgroundInsideTheWindowOnly) {
    // The three channels differ, so a swap of red and blue in the multiplication gives a wrong
    // pixel. With a grey background such a swap would go unnoticed.
    const uint32_t background = 0x4080C0;
    struct Case {
        int32_t colour;
        uint32_t inside;
    };
    const Case cases[] = {
        {0x999999, uint32_t(Mul(0x99, 0x40)) << 16 | uint32_t(Mul(0x99, 0x80)) << 8 | Mul(0x99, 0xC0)},
        {0xFFFFFF, background},  // white leaves the background untouched
        {0x000000, 0x000000},    // black makes it black
        {0xFF8000, uint32_t(0x40) << 16 | uint32_t(Mul(0x80, 0x80)) << 8 | 0},
    };
    SetWindowRect(100, 50, 299, 149);
    for (const Case& c : cases) {
        // The scene is the surface composed onto, so without the refill each case would start from
        // the picture the previous one left behind.
        FillScreen(background);
        window().windowColour = c.colour;
        // Cleared in each round, so that the check after composing proves this call set the flag
        // and not an earlier case.
        window().windowShown = false;
        Surface& scene = state().surfaces.scene;
        ComposeTextWindow(state(), scene, std::nullopt);
        EXPECT_TRUE(window().windowShown);
        // Both extreme corners are sampled because the rectangle is inclusive. The next loop takes
        // one point just outside each side: column 99, column 300, row 49 and row 150.
        for (auto [x, y] : {std::pair{100, 50}, {299, 149}, {200, 100}})
            EXPECT_EQ(PixelAt(scene, x, y), FromRgb(c.inside)) << std::hex << c.colour << " at " << x << "," << y;
        for (auto [x, y] : {std::pair{99, 50}, {300, 100}, {100, 49}, {200, 150}})
            EXPECT_EQ(PixelAt(scene, x, y), FromRgb(background)) << std::hex << c.colour << " at " << x << "," << y;
    }
}

TEST_F(TextWindowTest, ComposingWithAClipPaintsOnlyTheWindowPartInsideIt) {
    FillScreen(0xFFFFFF);
    SetWindowRect(100, 50, 299, 149);
    window().windowColour = 0x000000;
    Surface& scene = state().surfaces.scene;
    // The clip is inclusive like the window. Window 100..299 by 50..149 and clip 0..150 by 0..80
    // meet in 100..150 by 50..80, so (150, 80) is the last painted pixel and its right and lower
    // neighbours stay white.
    ComposeTextWindow(state(), scene, ClipRect{0, 0, 150, 80});
    EXPECT_EQ(PixelAt(scene, 150, 80), FromRgb(0));
    EXPECT_EQ(PixelAt(scene, 100, 50), FromRgb(0));
    EXPECT_EQ(PixelAt(scene, 151, 80), FromRgb(0xFFFFFF));
    EXPECT_EQ(PixelAt(scene, 150, 81), FromRgb(0xFFFFFF));
    EXPECT_EQ(PixelAt(scene, 99, 50), FromRgb(0xFFFFFF));
    // A clip beside the window paints nothing and does not show it.
    window().windowShown = false;
    // The clip starts at column 400, past the window's right edge 299, so the two do not meet. The
    // shown flag must then stay false, because nothing of the window has reached the picture.
    ComposeTextWindow(state(), scene, ClipRect{400, 0, 500, 100});
    EXPECT_FALSE(window().windowShown);
}

TEST_F(TextWindowTest, TheWindowImageIsDrawnAtTheWindowPositionWithinTheRectangle) {
    FillScreen(0x000000);
    Surface& image = window().windowImage;
    ASSERT_TRUE(image.CreateBlank(20, 10, 24));
    image.FillRect(0, 0, 10, 10, 0x0000FF);   // left half red (COLORREF)
    image.FillRect(10, 0, 20, 10, 0xFF0000);  // right half blue
    image.transMode = ModeCopy;
    // A colour of -1 selects the image as background instead of a tint; the image form of
    // setwindow leaves the same value.
    window().windowColour = -1;
    SetWindowRect(30, 40, 49, 49);
    Surface& scene = state().surfaces.scene;
    // The image is anchored at the window's corner (30, 40), not at the clip. Clip columns 35..44
    // therefore show image columns 5..14: x 35 falls in the red half and x 44 in the blue half.
    // Anchoring at the clip would show red at x 44 as well.
    ComposeTextWindow(state(), scene, ClipRect{35, 40, 44, 49});
    EXPECT_EQ(PixelAt(scene, 35, 45), FromRgb(0xFF0000));
    EXPECT_EQ(PixelAt(scene, 44, 45), FromRgb(0x0000FF));
    EXPECT_EQ(PixelAt(scene, 34, 45), FromRgb(0));  // left of the clip
    EXPECT_EQ(PixelAt(scene, 45, 45), FromRgb(0));  // right of the clip: nothing drawn past it
    EXPECT_TRUE(window().windowShown);
}

// Drawing a cell onto the display and recomposing the window from the text layer over the same background
// must give the same picture, with either shadow, and the composition follows the pixel formulas.
TEST_F(TextWindowTest, RecomposingTheTextLayerReproducesTheDrawnText) {
    struct Case {
        const char* name;
        bool shadow, offsetSet;
        int dx, dy;
    };
    const Case cases[] = {
        {"no shadow", false, false, 0, 0},
        {"shadow right", true, false, 0, 0},
        {"offset shadow", true, true, 3, 2},
        {"offset under the text", true, true, 1, 0},
    };
    // Two cells side by side with full, partial and empty coverage.
    GlyphCoverage glyph{4, 3, {255, 128, 0, 60, 0, 255, 200, 0, 17, 0, 255, 255}};
    for (const Case& c : cases) {
        FillScreen(0x326488);  // (r 0x32, g 0x64, b 0x88)
        state().textLayer.Clear();
        // White leaves the background unchanged, so any difference between the two surfaces comes
        // from the text or its shadow and not from the tint.
        window().windowColour = 0xFFFFFF;
        window().shadow = c.shadow;
        window().shadowOffsetSet = c.offsetSet;
        window().shadowDx = c.dx;
        window().shadowDy = c.dy;
        SetWindowRect(0, 0, 639, 479);
        // The style has to be taken after the shadow fields are set. BlendGlyph receives no engine
        // state, so the shadow switch and offset reach it through this style.
        const GlyphStyle style = TextWindowStyle(state());
        // The second cell starts at 40 + 4 = 44, directly beside the first. The first cell's
        // default shadow falls into the second cell's left column: coverage 255 at (43, 32)
        // darkens (44, 32), where the second cell then blends its own coverage of 17. The drawing
        // order is therefore part of the result.
        BlendGlyph(glyph, style, 40, 30, {30, 220, 90}, state().surfaces.display, state().textLayer);
        BlendGlyph(glyph, style, 44, 30, {255, 255, 255}, state().surfaces.display, state().textLayer);
        // No glyph was drawn onto the scene, so the text that appears there is rebuilt from the
        // text layer alone.
        ComposeTextWindow(state(), state().surfaces.scene, std::nullopt);
        // The cells cover 40..47 by 30..32 and the farthest offset shadow ends at (50, 34). The
        // compared box leaves a margin around both, so stray pixels are found too.
        for (int y = 25; y < 40; ++y)
            for (int x = 35; x < 55; ++x)
                ASSERT_EQ(PixelAt(state().surfaces.scene, x, y), PixelAt(state().surfaces.display, x, y))
                    << c.name << " at " << x << "," << y;
    }
    // The formulas on one pixel: full white text, and its default shadow one pixel right.
    FillScreen(0xC8C8C8);
    state().textLayer.Clear();
    window().shadowOffsetSet = false;
    window().shadow = 1;
    TextLayer& layer = state().textLayer;
    // The layer stores colours already multiplied by the coverage, in blue, green, red order.
    // Composing then adds them to the background weighted by 255 - 128 = 127, without multiplying
    // the text colour a second time.
    layer.coverage.Row(60)[50] = 128;
    uint8_t* colour = layer.colour.Row(60) + 50 * 3;
    colour[0] = Mul(40, 128), colour[1] = Mul(80, 128), colour[2] = Mul(160, 128);
    ComposeTextWindow(state(), state().surfaces.scene, std::nullopt);
    EXPECT_EQ(PixelAt(state().surfaces.scene, 50, 60),
              (Bgr{uint8_t(Mul(200, 127) + Mul(40, 128)), uint8_t(Mul(200, 127) + Mul(80, 128)),
                   uint8_t(Mul(200, 127) + Mul(160, 128))}));
    // There is no coverage at x 51, so the shadow is seen alone: the background keeps the weight
    // 127 left over by the text pixel on its left. The next two checks show that the shadow
    // reaches neither a second pixel to the right nor the row below.
    EXPECT_EQ(PixelAt(state().surfaces.scene, 51, 60), (Bgr{Mul(200, 127), Mul(200, 127), Mul(200, 127)}));
    EXPECT_EQ(PixelAt(state().surfaces.scene, 52, 60), (Bgr{200, 200, 200}));
    EXPECT_EQ(PixelAt(state().surfaces.scene, 50, 61), (Bgr{200, 200, 200}));
}

TEST_F(TextWindowTest, TheOffsetShadowIsCastBeforeAnyTextIsComposed) {
    FillScreen(0xC8C8C8);
    window().windowColour = 0xFFFFFF;
    // The shadow switch itself stays at its reset value, and the expected shade at (56, 64)
    // depends on that value being on.
    window().shadowOffsetSet = true;
    window().shadowDx = 3;
    window().shadowDy = 2;
    TextLayer& layer = state().textLayer;
    // Text at (53, 62) lies where the shadow of (50, 60) falls.
    layer.coverage.Row(60)[50] = 255;
    layer.coverage.Row(62)[53] = 128;
    uint8_t* c = layer.colour.Row(62) + 53 * 3;
    c[0] = c[1] = c[2] = Mul(100, 128);
    // Pixel (50, 60) has coverage 255, so its shadow scales (53, 62) by 255 - 255 = 0 and makes it
    // black. The text there then adds its stored colour to black. If the shadow were cast after
    // the text, that pixel would end up black.
    ComposeTextWindow(state(), state().surfaces.scene, std::nullopt);
    const uint8_t v = Mul(100, 128);  // the shadow made the pixel black, then the text went over it
    EXPECT_EQ(PixelAt(state().surfaces.scene, 53, 62), (Bgr{v, v, v}));
    EXPECT_EQ(PixelAt(state().surfaces.scene, 51, 60), (Bgr{200, 200, 200}));  // no shadow to the right
    // This is the shadow of the half-covered pixel: (53, 62) plus the offset (3, 2) is (56, 64),
    // and the background there keeps 255 - 128 = 127.
    const uint8_t shade = Mul(200, 127);
    EXPECT_EQ(PixelAt(state().surfaces.scene, 56, 64), (Bgr{shade, shade, shade}));
}

// The tint is read at (10, 10), away from the text, and the text at (50, 60), so the two parts are
// judged separately.
TEST_F(TextWindowTest, TextModeAndTextHideDecideWhatIsComposed) {
    struct Case {
        int textMode;
        bool hidden, forDrawText;
        bool tinted, text;
    };
    const Case cases[] = {
        {1, false, false, true, true},
        {0, false, false, false, false},  // text mode 0: the window is not composed at all
        {1, true, false, true, false},    // texthide: the background only
        {0, true, true, true, true},      // drawtext composes it whatever the switches say
    };
    for (const Case& c : cases) {
        FillScreen(0xC8C8C8);
        state().textLayer.Clear();
        state().textLayer.coverage.Row(60)[50] = 255;
        uint8_t* colour = state().textLayer.colour.Row(60) + 50 * 3;
        colour[0] = colour[1] = colour[2] = 255;
        window().windowColour = 0x808080;
        state().textOutput.textMode = c.textMode;
        state().textOutput.textHidden = c.hidden;
        ComposeTextWindow(state(), state().surfaces.scene, std::nullopt, c.forDrawText);
        const uint8_t tint = Mul(0x80, 200);
        EXPECT_EQ(PixelAt(state().surfaces.scene, 10, 10), c.tinted ? (Bgr{tint, tint, tint}) : (Bgr{200, 200, 200}))
            << c.textMode << c.hidden << c.forDrawText;
        const Bgr text{255, 255, 255};
        // Full white coverage gives pure white. Without the text this pixel is either the tint or
        // the plain 200, so comparing with white is enough to tell whether the text was composed.
        EXPECT_EQ(PixelAt(state().surfaces.scene, 50, 60) == text, c.text) << c.textMode << c.hidden << c.forDrawText;
    }
}

// ---- glyphs

TEST_F(TextWindowTest, RenderGlyphDrawsInsideItsCellWithTheWindowFont) {
    if (!HasJapaneseFace()) GTEST_SKIP() << "no Japanese font is installed";
    FillScreen(0x000000);
    window().fontWidth = 20;
    window().fontHeight = 24;
    // With a shadow the display would also depend on neighbouring coverage. Without one, each
    // pixel depends on its own coverage alone.
    window().shadow = 0;
    const std::string cell = Sjis("漢");
    RenderGlyph(state(), 100, 200, uint8_t(cell[0]), uint8_t(cell[1]), {255, 255, 255});
    // The exact amount of ink depends on the installed font, so 40 is just a lower bound that an
    // empty or nearly empty cell fails. The next check counts again in a box 10 pixels larger on
    // each side; an equal count means nothing was drawn outside the cell.
    EXPECT_GT(CoveredPixels(100, 200, 120, 224), 40);
    EXPECT_EQ(CoveredPixels(90, 190, 130, 234), CoveredPixels(100, 200, 120, 224));
    // The display shows the same coverage in white.
    const GlyphCoverage expected = state().glyphs.Rasterize(TextWindowStyle(state()), uint8_t(cell[0]), uint8_t(cell[1]));
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 20; ++i) {
            // White text over black leaves nothing of the background, so the grey level on the
            // display equals the coverage value itself.
            const uint8_t a = expected.At(i, j);
            ASSERT_EQ(state().textLayer.coverage.At(100 + i, 200 + j), a);
            ASSERT_EQ(PixelAt(state().surfaces.display, 100 + i, 200 + j), (Bgr{a, a, a}));
        }
}

// ---- page operations

TEST_F(TextWindowTest, NewLineFeedsTheLookbackAndRefusesToPassTheLastLine) {
    window().lineCount = 3;
    state().text.cursor = TextCursor{5, 1};
    NewLine(state());
    EXPECT_EQ(state().text.cursor.column, 0);
    EXPECT_EQ(state().text.cursor.line, 2);
    EXPECT_EQ(state().lookback.current, "\n");
    EXPECT_TRUE(engine.FailsWithError([&] { NewLine(state()); }));
    EXPECT_EQ(engine.ErrorCaption(), "エラー");
    EXPECT_EQ(engine.ErrorMessage(), "文字が枠をはみ出してしまいました。");
}

TEST_F(TextWindowTest, AWrapWithIndentStartsTheNextLineAtTheIndentColumn) {
    window().indent = 2;
    window().charsPerLine = 10;
    // With ten cells per line the columns run from 0 to 9, so column 10 is the state after a full
    // line, just before the wrap.
    state().text.cursor = TextCursor{10, 0};
    NewLine(state());
    // ApplyIndent comes after NewLine because NewLine sets the column to 0, which would undo the
    // indent. The indent is also logged, as one full-width space per column, so the lookback shows
    // the same layout as the page.
    ApplyIndent(state());
    EXPECT_EQ(state().text.cursor.column, 2);
    EXPECT_EQ(state().text.cursor.line, 1);
    EXPECT_EQ(state().lookback.current, "\n" + Sjis("　　"));
    int x = 0, y = 0;
    CellPosition(state(), state().text.cursor.column, state().text.cursor.line, x, y);
    EXPECT_EQ(x, 21 + 2 * 26);
    EXPECT_EQ(y, 16 + 28);
    // No indent: the column stays and nothing is logged.
    window().indent = 0;
    state().text.cursor.column = 0;
    ApplyIndent(state());
    EXPECT_EQ(state().text.cursor.column, 0);
    EXPECT_EQ(state().lookback.current, "\n" + Sjis("　　"));
}

TEST_F(TextWindowTest, ClearTextPageEmptiesThePageAndTakesTheGameFace) {
    for (bool shown : {false, true}) {
        state().text.cursor = TextCursor{4, 3};
        state().textLayer.coverage.Row(20)[30] = 99;
        // Colour takes three bytes per pixel, so index 90 is the first byte of pixel 30, the pixel
        // whose coverage was set on the line above.
        state().textLayer.colour.Row(20)[90] = 99;
        state().text.gameFace = "game";
        state().text.currentFace = "other";
        // A direction change is held as a request until the page is cleared, since cells already
        // drawn were laid out in the old direction. The clear must copy the request into the
        // active flag.
        window().verticalRequested = true;
        window().vertical = false;
        window().windowShown = shown;
        window().composeWindow = false;
        ClearTextPage(state());
        EXPECT_EQ(state().text.cursor.column, 0);
        EXPECT_EQ(state().text.cursor.line, 0);
        EXPECT_EQ(state().textLayer.coverage.At(30, 20), 0);
        EXPECT_EQ(state().textLayer.colour.Row(20)[90], 0);
        EXPECT_EQ(state().text.currentFace, "game");
        EXPECT_TRUE(window().vertical);
        EXPECT_EQ(window().windowShown, shown);
        EXPECT_EQ(window().composeWindow, shown);  // a shown window is put back at once, empty
    }
}

// An erase setting of 0 keeps the window unless the call forces it. The last case has no window on
// screen: the call then does nothing, so composeWindow stays true although windowShown is false.
TEST_F(TextWindowTest, HideTextWindowObeysTheEraseSetting) {
    struct Case {
        bool shown;
        int eraseSetting;
        bool force;
        bool hidden;
    };
    const Case cases[] = {
        {true, 1, false, true}, {true, 0, false, false}, {true, 0, true, true}, {false, 1, false, false}};
    for (const Case& c : cases) {
        window().windowShown = c.shown;
        window().composeWindow = true;
        state().textOutput.eraseSetting = c.eraseSetting;
        HideTextWindow(state(), c.force);
        EXPECT_EQ(window().windowShown, c.shown && !c.hidden) << c.eraseSetting << c.force;
        EXPECT_EQ(window().composeWindow, !c.hidden) << c.eraseSetting << c.force;
    }
}

// ---- DrawString

TEST_F(TextWindowTest, DrawStringAtAPixelPositionStartsThereAndNeverWraps) {
    if (!HasJapaneseFace()) GTEST_SKIP() << "no Japanese font is installed";
    window().charsPerLine = 2;
    // Negative values are pixel positions with the sign turned round: -100 and -200 mean x 100 and
    // y 200. Zero and positive values are cells on the grid.
    int column = -100, line = -200;
    const int count = DrawString(state(), Sjis("漢漢漢漢"), column, line, 0xFFFFFF);
    EXPECT_EQ(count, 0);  // pixel positions count no cells
    // Four cells in a row from x 100 at y 200, nothing before x 100 or on another row.
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_GT(CoveredPixels(100 + cell * 26, 200, 126 + cell * 26, 226), 40) << cell;
    EXPECT_FALSE(CoverageIn(0, 190, 100, 240));
    EXPECT_FALSE(CoverageIn(0, 226, 640, 480));
    EXPECT_FALSE(CoverageIn(0, 0, 640, 200));
    // What was drawn reached the window picture: fully covered pixels are white there.
    int white = 0;
    for (int y = 200; y < 226; ++y)
        for (int x = 100; x < 126; ++x)
            if (state().textLayer.coverage.At(x, y) == 255) {
                EXPECT_EQ(PixelAt(state().surfaces.window, x, y), (Bgr{255, 255, 255})) << x << "," << y;
                ++white;
            }
    // Without this count the loop would also pass if no pixel were fully covered, as the colour
    // check inside it would never run.
    EXPECT_GT(white, 20);
}

TEST_F(TextWindowTest, DrawStringOnTheGridWrapsByTheLineBreakingRules) {
    if (!HasJapaneseFace()) GTEST_SKIP() << "no Japanese font is installed";
    // In these cases a string that wraps returns the full line length of 4, even where the
    // line-breaking rule leaves the last cell of the first line empty. A string that stays on one
    // line returns the number of cells it used.
    struct Case {
        const char* text;
        int count, column, line;
        std::vector<std::pair<int, int>> inkCells;   // (column, line) cells drawn
        std::vector<std::pair<int, int>> emptyCells;
    };
    const Case cases[] = {
        // Four cells a line: the fifth goes to the next line; the end of the string steps to the next line.
        {"漢漢漢漢漢漢", 4, 0, 2, {{0, 0}, {3, 0}, {0, 1}, {1, 1}}, {{2, 1}}},
        // 「 would be the last cell: it moves down with the character after it.
        {"漢漢漢「漢", 4, 0, 2, {{0, 0}, {2, 0}, {0, 1}, {1, 1}}, {{3, 0}}},
        // The last cell is followed by 。: both go down.
        {"漢漢漢漢。", 4, 0, 2, {{0, 0}, {2, 0}, {0, 1}, {1, 1}}, {{3, 0}}},
        // Blanks are skipped; a final half-width character has a cell of its own, and the end steps down.
        {"漢 \t漢a", 3, 0, 1, {{0, 0}, {1, 0}, {2, 0}}, {{3, 0}}},
        // A half-width character before a two-byte one takes a cell alone: the next one is not misread.
        {"a漢", 2, 0, 1, {{0, 0}, {1, 0}}, {{2, 0}}},
    };
    window().charsPerLine = 4;
    for (const Case& c : cases) {
        // The cases draw into the same cells, so leftover ink would satisfy the ink checks and
        // break the empty-cell checks.
        state().textLayer.Clear();
        // Both are passed by reference: they give the start and receive the position after the
        // string, which is the beginning of the line below the last one drawn.
        int column = 0, line = 0;
        const int count = DrawString(state(), Sjis(c.text), column, line, 0xFFFFFF);
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(column, c.column) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        // The bounds follow the reset grid: origin (21, 16), pitch 26 by 28, cells of 26 by 26.
        // Cell (0, 1), for example, is checked in columns 21..46 and rows 44..69.
        for (auto [col, ln] : c.inkCells)
            EXPECT_TRUE(CoverageIn(21 + col * 26, 16 + ln * 28, 47 + col * 26, 42 + ln * 28)) << c.text << " " << col << "," << ln;
        for (auto [col, ln] : c.emptyCells)
            EXPECT_FALSE(CoverageIn(21 + col * 26, 16 + ln * 28, 47 + col * 26, 42 + ln * 28)) << c.text << " " << col << "," << ln;
    }
}

TEST_F(TextWindowTest, DrawStringLeavesOutCellsOutsideTheWindow) {
    if (!HasJapaneseFace()) GTEST_SKIP() << "no Japanese font is installed";
    // The third cell would cover 73..98. It starts inside the window but passes the right edge at
    // 80, so it is left out whole and not cut.
    SetWindowRect(0, 0, 80, 479);  // room for the first two cells (21..46, 47..72) only
    int column = 0, line = 0;
    DrawString(state(), Sjis("漢漢漢"), column, line, 0xFFFFFF);
    EXPECT_TRUE(CoverageIn(47, 16, 73, 42));
    EXPECT_FALSE(CoverageIn(73, 0, 640, 480));
    // The position still moves to the next line, as if the missing cell had been drawn.
    EXPECT_EQ(column, 0);
    EXPECT_EQ(line, 1);
}

TEST_F(TextWindowTest, DrawStringInMenuModeTintsTheScreenOnceAndUsesTheMenuFont) {
    if (!HasJapaneseFace()) GTEST_SKIP() << "no Japanese font is installed";
    FillScreen(0xC8C8C8);
    state().waits.menuMode = true;
    window().menuWindow.colour = 0x808080;
    // The menu window has its own font size and pitch. They differ from the text window's 26 and
    // 28, so ink found at 16 and 18 pixel steps shows which settings were used.
    window().menuWindow.fontWidth = window().menuWindow.fontHeight = 16;
    window().menuWindow.pitchX = window().menuWindow.pitchY = 18;
    window().charsPerLine = 2;
    int column = -300, line = -100;
    DrawString(state(), Sjis("漢漢漢"), column, line, 0xFFFFFF);
    EXPECT_TRUE(window().menuBackgroundPainted);
    EXPECT_TRUE(window().windowShown);
    EXPECT_TRUE(window().composeWindow);
    const uint8_t tint = Mul(0x80, 200);
    EXPECT_EQ(PixelAt(state().surfaces.scene, 5, 5), (Bgr{tint, tint, tint}));
    // The tint goes to the scene as well as the display. With the scene alone it would not be
    // visible yet; with the display alone a later redraw from the scene would lose it.
    EXPECT_EQ(PixelAt(state().surfaces.display, 5, 5), (Bgr{tint, tint, tint}));
    // 16-pixel cells every 18 pixels.
    for (int cell = 0; cell < 3; ++cell) EXPECT_TRUE(CoverageIn(300 + cell * 18, 100, 316 + cell * 18, 116)) << cell;
    EXPECT_FALSE(CoverageIn(300, 116, 400, 130));
    // A second string does not tint again; on the grid it does not wrap either.
    column = 0, line = 0;
    // Tinting again would multiply the already darkened pixel by 0x80 once more. The
    // menuBackgroundPainted flag set by the first string marks the tint as done.
    const int count = DrawString(state(), Sjis("漢漢漢"), column, line, 0xFFFFFF);
    EXPECT_EQ(PixelAt(state().surfaces.scene, 5, 5), (Bgr{tint, tint, tint}));
    // Three cells are drawn, yet the count stops at the line length of 2. The third cell is found
    // at 21 + 2 * 18 = 57, still in the first row.
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(CoverageIn(21 + 2 * 18, 16, 21 + 3 * 18, 32));
    // A grid start is on the text window's own grid: cell (1, 1) is at (21 + 26, 16 + 28).
    column = 1, line = 1;
    DrawString(state(), Sjis("漢"), column, line, 0xFFFFFF);
    EXPECT_TRUE(CoverageIn(47, 44, 63, 60));
    // A start computed with the menu pitch would be (21 + 18, 16 + 18) = (39, 34). The empty strip
    // between that point and (47, 44) rules this out.
    EXPECT_FALSE(CoverageIn(39, 34, 47, 44));
}

// ---- whole runs

// What the window must show: `tint` over the window, and each cell blended in drawing order by the
// text and shadow formulas (white text), computed here independently of the engine.
class ExpectedPicture {
public:
    ExpectedPicture(int width, int height, Bgr fill) : width_(width), pixels_(size_t(width) * size_t(height), fill) {}
    Bgr& At(int x, int y) { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
    // Right and bottom are inclusive, so the script's window rectangle can be passed in unchanged.
    void Fill(int left, int top, int right, int bottom, Bgr colour) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) At(x, y) = colour;
    }
    // Cells have to be added in drawing order, because a shadow may fall into the neighbouring
    // cell and darken what is already there. There is no range check, so the cell together with
    // its shadow must lie inside the picture.
    void Cell(const GlyphCoverage& cov, int x0, int y0, bool shadow, bool offset, int dx, int dy) {
        const auto keep = [](Bgr& q, int k) { q = Bgr{Mul(q.b, k), Mul(q.g, k), Mul(q.r, k)}; };
        // The offset shadow is laid for the whole cell before any of its text, so it can darken
        // the background but never text of the same cell.
        if (shadow && offset)
            for (int j = 0; j < cov.height; ++j)
                for (int i = 0; i < cov.width; ++i)
                    if (cov.At(i, j) != 0) keep(At(x0 + i + dx, y0 + j + dy), 255 - cov.At(i, j));
        for (int j = 0; j < cov.height; ++j)
            for (int i = 0; i < cov.width; ++i) {
                const int a = cov.At(i, j);
                if (a == 0) continue;
                Bgr& p = At(x0 + i, y0 + j);
                // This is the blend for white text: the background weighted by 255 - a, plus a
                // itself. The sum is held at 255 so that rounding cannot wrap round in a byte.
                p = Bgr{uint8_t(std::min(255, Mul(p.b, 255 - a) + a)), uint8_t(std::min(255, Mul(p.g, 255 - a) + a)),
                        uint8_t(std::min(255, Mul(p.r, 255 - a) + a))};
                // The default shadow is cast during the scan from left to right, so the pixel to
                // the right is darkened before its own text is blended. After a pixel with
                // coverage 255 the next one is black, and coverage 128 there then gives 128. The
                // last column casts its shadow into the following cell.
                if (shadow && !offset) keep(At(x0 + i + 1, y0 + j), 255 - a);
            }
    }

private:
    int width_;
    std::vector<Bgr> pixels_;
};

TEST(TextWindowRun, TheWindowTintTextAndShadowsOnTheScreen) {
    GlyphRenderer renderer;
    if (!renderer.Fonts().HasJapaneseFace()) GTEST_SKIP() << "no Japanese font is installed";
    struct Case {
        const char* name;
        const char* windowColour;
        Bgr tint;           // the window over the background 0x4080C0
        int shadow;
        const char* shadedistance;
        int dx, dy;
    };
    const Bgr background = FromRgb(0x4080C0);
    const Case cases[] = {
        {"grey window, shadow right", "#999999", {Mul(0x99, 0xC0), Mul(0x99, 0x80), Mul(0x99, 0x40)}, 1, "", 0, 0},
        {"white window keeps the background", "#ffffff", background, 1, "", 0, 0},
        {"black window", "#000000", {0, 0, 0}, 1, "", 0, 0},
        {"offset shadow", "#999999", {Mul(0x99, 0xC0), Mul(0x99, 0x80), Mul(0x99, 0x40)}, 1, "shadedistance 3,4", 3, 4},
        {"offset set, shadow off", "#ff8000", {0, Mul(0x80, 0x80), 0x40}, 0, "shadedistance 3,4", 3, 4},
        {"no shadow", "#999999", {Mul(0x99, 0xC0), Mul(0x99, 0x80), Mul(0x99, 0x40)}, 0, "", 0, 0},
    };
    // Only the face is filled in. The style's defaults must therefore agree with the size of 26 by
    // 26 and the bold flag of 1 in the script's setwindow line, or the expected glyphs differ from
    // the drawn ones.
    GlyphStyle style;
    const std::string face = Sjis("ＭＳ ゴシック");
    style.face = face;
    const std::string text = Sjis("漢字");
    // Each of the two characters takes two bytes in Shift-JIS, so the second one begins at index
    // 2.
    const GlyphCoverage first = renderer.Rasterize(style, uint8_t(text[0]), uint8_t(text[1]));
    const GlyphCoverage second = renderer.Rasterize(style, uint8_t(text[2]), uint8_t(text[3]));
    for (const Case& c : cases) {
        GameFolder game;
        // shadedistance goes into the define block because it is refused in the game block. The
        // character spacing is 0, so the second cell starts at 110 + 26 = 136, and the text speed
        // of 0 is the same in each case.
        game.Write("0.txt", std::string("*define\n") + c.shadedistance + "\ngame\n*start\nbg #4080c0,1\n" +
                                "setwindow 110,60,7,3,26,26,0,2,0,1," + std::to_string(c.shadow) + "," +
                                c.windowColour + ",100,50,299,149\n漢字\nend\n");
        testing::EngineRunOptions options;
        options.screenshot = true;
        const testing::EngineRun run = RunEngineHeadless(game, options);
        ASSERT_EQ(run.exitStatus, 0) << c.name << ": " << run.stderrText;
        const testing::Screenshot shot = testing::ReadScreenshot(run.screenshotPath);
        ASSERT_TRUE(shot.Loaded()) << c.name;
        ExpectedPicture expected(640, 480, background);
        expected.Fill(100, 50, 299, 149, c.tint);
        expected.Cell(first, 110, 60, c.shadow != 0, c.shadedistance[0] != 0, c.dx, c.dy);
        expected.Cell(second, 136, 60, c.shadow != 0, c.shadedistance[0] != 0, c.dx, c.dy);
        int mismatches = 0;
        // The compared area is the window 100..299 by 50..149 with ten pixels around it, so a tint
        // that is one pixel too large is found as well.
        for (int y = 40; y < 160; ++y)
            for (int x = 90; x < 310; ++x) {
                const auto rgb = shot.At(x, y);
                const Bgr got{rgb[2], rgb[1], rgb[0]};
                // Every mismatch is counted, but just the first five of a case are printed, which
                // keeps a wholly wrong picture from flooding the log.
                if (got != expected.At(x, y) && ++mismatches <= 5)
                    ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << got << " expected " << expected.At(x, y);
            }
        EXPECT_EQ(mismatches, 0) << c.name;
    }
}

// ---- commands

class TextWindowCommandTest : public TextWindowTest {};

TEST_F(TextWindowCommandTest, SetwindowReadsTheColourFormAndEmptiesTheLookback) {
    state().lookback.pages.push_back("old page");
    state().lookback.current = "text";
    // The seventh and eighth numbers are gaps and not pitches: pitchX is 20 + 2 = 22 and pitchY is
    // 22 + 4 = 26.
    ASSERT_TRUE(Run("", "setwindow 10,20,15,8,20,22,2,4,0,1,0,#336699,5,6,600,400"));
    const TextWindow& w = window();
    EXPECT_EQ(w.textX, 10);
    EXPECT_EQ(w.textY, 20);
    EXPECT_EQ(w.charsPerLine, 15);
    EXPECT_EQ(w.lineCount, 8);
    EXPECT_EQ(w.fontWidth, 20);
    EXPECT_EQ(w.fontHeight, 22);
    EXPECT_EQ(w.pitchX, 22);
    EXPECT_EQ(w.pitchY, 26);
    EXPECT_EQ(w.textSpeed, 0);
    EXPECT_EQ(w.bold, 1);
    EXPECT_EQ(w.shadow, 0);
    EXPECT_EQ(w.windowColour, 0x336699);
    EXPECT_EQ(w.windowLeft, 5);
    EXPECT_EQ(w.windowTop, 6);
    EXPECT_EQ(w.windowRight, 600);
    EXPECT_EQ(w.windowBottom, 400);
    EXPECT_FALSE(w.windowShown);
    EXPECT_TRUE(state().lookback.pages.empty());
    EXPECT_TRUE(state().lookback.current.empty());
}

TEST_F(TextWindowCommandTest, Setwindow3KeepsTheLookback) {
    state().lookback.pages.push_back("old page");
    // The arguments are the same as in the setwindow test, so the surviving page is down to the
    // command alone.
    ASSERT_TRUE(Run("", "setwindow3 10,20,15,8,20,22,2,4,0,1,0,#336699,5,6,600,400"));
    EXPECT_EQ(window().windowColour, 0x336699);
    ASSERT_EQ(state().lookback.pages.size(), 1u);
}

TEST_F(TextWindowCommandTest, SetwindowImageFormTakesTheRectangleFromTheImage) {
    GameFolder game;
    testing::WriteSolidBmp(game, "win.bmp", 400, 100, 0x336699);
    // The image name in the script is looked up in this folder, so it has to be set before the
    // first Run.
    state().gameFolder = game.Path();
    struct Case {
        const char* specification;
        int right, bottom;
    };
    // The alpha form's picture is twice as wide as drawn.
    const Case cases[] = {{"\":c;win.bmp\"", 519, 459}, {"\":a;win.bmp\"", 319, 459}};
    // The edges are inclusive: the 400-pixel image at x 120 ends at 120 + 400 - 1 = 519, and the
    // 100 rows from 360 end at 459. In the alpha form half the width is drawn, giving 120 + 200 -
    // 1 = 319.
    for (const Case& c : cases) {
        window().windowColour = 0x999999;
        ASSERT_TRUE(Run("", std::string("setwindow 21,16,23,16,26,26,0,2,20,1,1,") + c.specification +
                                           ",120,360"))
            << engine.ErrorMessage();
        EXPECT_EQ(window().windowColour, -1);
        EXPECT_FALSE(window().windowImage.Empty());
        EXPECT_EQ(window().windowLeft, 120);
        EXPECT_EQ(window().windowTop, 360);
        EXPECT_EQ(window().windowRight, c.right) << c.specification;
        EXPECT_EQ(window().windowBottom, c.bottom) << c.specification;
    }
    // The colour form releases the image.
    ASSERT_TRUE(Run("", "setwindow 21,16,23,16,26,26,0,2,20,1,1,#ffffff,0,0,639,479"));
    EXPECT_TRUE(window().windowImage.Empty());
}

TEST_F(TextWindowCommandTest, SetwindowRefusesNegativeCellCounts) {
    for (const char* counts : {"-1,16", "23,-1", "-5,-5"}) {
        EXPECT_FALSE(Run("", std::string("setwindow 21,16,") + counts +
                                            ",26,26,0,2,20,1,1,#999999,0,0,639,479"))
            << counts;
        EXPECT_EQ(engine.ErrorCaption(), "エラー");
        EXPECT_EQ(engine.ErrorMessage(), "setwindowの縦横文字数指定が間違っています。");
    }
    // Zero is allowed.
    EXPECT_TRUE(Run("", "setwindow 21,16,0,0,26,26,0,2,20,1,1,#999999,0,0,639,479"));
}

TEST_F(TextWindowCommandTest, Setwindow2ChangesOnlyTheBackgroundAndShowsTheWindow) {
    FillScreen(0xC8C8C8);
    SetWindowRect(100, 100, 199, 199);
    ASSERT_TRUE(Run("", "setwindow2 #808080"));
    EXPECT_EQ(window().windowColour, 0x808080);
    EXPECT_TRUE(window().windowShown);
    EXPECT_EQ(window().windowRight, 199);
    const uint8_t tint = Mul(0x80, 200);
    // The display already carries the tint when the command returns; no later refresh is needed to
    // see it.
    EXPECT_EQ(PixelAt(state().surfaces.display, 150, 150), (Bgr{tint, tint, tint}));
}

TEST_F(TextWindowCommandTest, Setwindow2LaysEachNewColourOverTheSceneAlone) {
    // The scene is (200, 100, 50); each row gives the colours set one after the other and the pixel after the last.
    struct Case {
        const char* body;
        Bgr pixel;
    };
    const Case cases[] = {
        {"setwindow2 #808080", {25, 50, 100}},
        {"setwindow2 #808080:setwindow2 #ffffff", {50, 100, 200}},
        {"setwindow2 #808080:setwindow2 #ff0000", {0, 0, 200}},
        {"setwindow2 #ff0000:setwindow2 #ff0000", {0, 0, 200}},
    };
    for (const Case& c : cases) {
        // The expected pixels show that a new colour replaces the old one. Grey halves red from
        // 200 to 100, and white after it brings back 200; a tint laid over the previous tint would
        // have stayed at 100.
        FillScreen(0xC86432);
        SetWindowRect(100, 100, 199, 199);
        window().windowShown = window().composeWindow = true;  // as after a page of text
        ASSERT_TRUE(Run("", c.body)) << c.body;
        EXPECT_EQ(PixelAt(state().surfaces.display, 150, 150), c.pixel) << c.body;
        EXPECT_EQ(PixelAt(state().surfaces.display, 50, 50), (Bgr{50, 100, 200})) << c.body;
        EXPECT_TRUE(window().composeWindow) << c.body;  // later refreshes keep the window on screen
    }
}

TEST_F(TextWindowCommandTest, TateyokoWaitsForAnEmptyPage) {
    // Column 1 means that a character is already on the page, so the command may record the
    // request but not turn the direction yet.
    state().text.cursor = TextCursor{1, 0};
    ASSERT_TRUE(Run("", "tateyoko 1"));
    EXPECT_TRUE(window().verticalRequested);
    EXPECT_FALSE(window().vertical);
    ClearTextPage(state());
    EXPECT_TRUE(window().vertical);
    // On an empty page it takes effect at once.
    ASSERT_TRUE(Run("", "tateyoko 0"));
    EXPECT_FALSE(window().verticalRequested);
    EXPECT_FALSE(window().vertical);
}

TEST_F(TextWindowCommandTest, RubyonReadsItsOptionalSizeAndFace) {
    struct Case {
        const char* statement;
        int width, height;
        std::string face;
    };
    const Case cases[] = {
        {"rubyon", -1, -1, ""},
        {"rubyon  ;a comment", -1, -1, ""},
        {"rubyon:indent 3", -1, -1, ""},
        {"rubyon 10,12", 10, 12, ""},
        {"rubyon 10, 12, \"ＭＳ 明朝\"", 10, 12, Sjis("ＭＳ 明朝")},
    };
    for (const Case& c : cases) {
        // The fields start with values that no case expects, so a bare rubyon has to overwrite
        // them with -1 and an empty face instead of leaving the old settings in place.
        window().rubyOn = false;
        window().rubyWidth = window().rubyHeight = 7;
        window().rubyFace = "previous";
        ASSERT_TRUE(Run("", c.statement)) << c.statement << ": " << engine.ErrorMessage();
        EXPECT_TRUE(window().rubyOn) << c.statement;
        EXPECT_EQ(window().rubyWidth, c.width) << c.statement;
        EXPECT_EQ(window().rubyHeight, c.height) << c.statement;
        EXPECT_EQ(window().rubyFace, c.face) << c.statement;
    }
    EXPECT_EQ(window().indent, 3);  // the statement after "rubyon:" ran
    // Here rubyoff stands in the define block, while ResetsKeepWhatTheDefineBlockSet uses it in
    // the game block; both are accepted.
    ASSERT_TRUE(Run("rubyoff", ""));
    EXPECT_FALSE(window().rubyOn);
}

TEST_F(TextWindowCommandTest, DefineBlockSettingsAreStored) {
    ASSERT_TRUE(Run("shadedistance 2,-3\nlinkcolor 10,20,300\nwindowchip 5\nwindowchip 7\nzenkakko\n"
                               "defaultfont \"ＭＳ 明朝\"",
                               "setfont \"ＭＳ Ｐゴシック\"\nindent 2"))
        << engine.ErrorMessage();
    const TextWindow& w = window();
    EXPECT_TRUE(w.shadowOffsetSet);
    EXPECT_EQ(w.shadowDx, 2);
    EXPECT_EQ(w.shadowDy, -3);
    EXPECT_EQ(w.linkColour.r, 10);
    EXPECT_EQ(w.linkColour.g, 20);
    // Link colour parts are stored as bytes, so 300 is not refused or held at 255 but wraps to 300
    // - 256 = 44.
    EXPECT_EQ(w.linkColour.b, uint8_t(300));
    EXPECT_EQ(w.windowChips, (std::vector<int>{5, 7}));
    EXPECT_TRUE(state().text.zenkakko);
    EXPECT_EQ(state().text.defineFace, Sjis("ＭＳ 明朝"));
    EXPECT_EQ(state().text.gameFace, Sjis("ＭＳ Ｐゴシック"));
    EXPECT_EQ(w.indent, 2);
    // The new game face is used from the next page clear on.
    EXPECT_NE(state().text.currentFace, state().text.gameFace);
    ClearTextPage(state());
    EXPECT_EQ(state().text.currentFace, Sjis("ＭＳ Ｐゴシック"));
}

TEST_F(TextWindowCommandTest, ResetsKeepWhatTheDefineBlockSet) {
    // The game block changes ruby, indent and the window after the define block has run. The reset
    // must take back those changes while keeping the define block's values, so both blocks set
    // ruby, in opposite ways.
    ASSERT_TRUE(Run("shadedistance 2,3\nrubyon 10,12,\"face\"\nlinkcolor 1,2,3\nwindowchip 4",
                    "rubyoff\nindent 3\nsetwindow 5,5,10,10,20,20,0,0,0,0,0,#000000,0,0,100,100"));
    ResetTextWindow(state());
    const TextWindow& w = window();
    EXPECT_TRUE(w.shadowOffsetSet);
    EXPECT_EQ(w.shadowDx, 2);
    EXPECT_EQ(w.shadowDy, 3);
    EXPECT_TRUE(w.rubyOn);  // the game block's rubyoff is undone, the define block's rubyon stays
    EXPECT_EQ(w.rubyWidth, 10);
    EXPECT_EQ(w.rubyHeight, 12);
    EXPECT_EQ(w.rubyFace, "face");
    EXPECT_EQ(w.linkColour.b, 3);
    EXPECT_EQ(w.windowChips, std::vector<int>{4});
    EXPECT_EQ(w.indent, 0);
    EXPECT_EQ(w.textX, 21);
    EXPECT_EQ(w.windowColour, 0x999999);
    // This reset value is one past the last column of a 640-pixel screen; WindowRect cuts it to
    // 639 when the rectangle is used.
    EXPECT_EQ(w.windowRight, 640);
    // Ruby switched on in the game block alone is gone after a reset.
    window().defineRuby = {};
    // The ruby setting kept from the define block was emptied just before, so the coming reset has
    // nothing to restore and must switch ruby off.
    ASSERT_TRUE(Run("", "rubyon"));
    EXPECT_TRUE(window().rubyOn);
    ResetTextWindow(state());
    EXPECT_FALSE(window().rubyOn);
}

TEST_F(TextWindowCommandTest, CommandsAreRefusedInTheOtherBlock) {
    // Each pair holds the define block and the game block, with the command placed in the one
    // where it is not allowed.
    for (auto [define, body] : {std::pair{"setwindow2 #000000", ""}, {"", "shadedistance 1,1"}, {"", "zenkakko"}}) {
        EXPECT_FALSE(Run(define, body)) << define << body;
    }
}

}  // namespace
}  // namespace vantrelle
