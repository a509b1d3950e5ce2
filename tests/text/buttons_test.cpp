// Buttons: what each wait answers for clicks, keys, the wheel, time-outs and the button area; the hover
// pictures of every kind read back from screenshots; the switches of btndef; the dialect of later scripts
// in a title loop; and the errors.
#include <gtest/gtest.h>

#include <string>

#include "core/engine_state.h"
#include "core/script_reader.h"
#include "graphics/surface.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"
#include "text/buttons.h"

namespace vantrelle {
namespace {

using testing::GameFolder;
using testing::InProcessEngine;

// Three image buttons: 1 at (100,100) 50×30, 2 at (300,100), and 3 overlapping the right part of 1.
constexpr const char* kThreeButtons =
    "btndef \"b.bmp\"\nbtn 1,100,100,50,30,0,0\nbtn 2,300,100,50,30,0,30\nbtn 3,130,100,50,30,0,0\n";

// The picture of the hover images: rows 0..29 red, rows 30..59 green.
void WriteHoverPicture(const GameFolder& game) {
    // In kThreeButtons, button 2 takes its picture from row 30 and so shows green, while 1 and 3
    // start at row 0 and show red. The colour on screen therefore tells which region was drawn.
    testing::WriteBmp(game, "b.bmp", 50, 60, [](int, int y) { return y < 30 ? 0xFF0000 : 0x00FF00; });
}
// A sprite of two cells of 40 × 20: cell 0 blue, cell 1 green; the top-left pixel of each cell magenta
// and a magenta square at (20..29, 5..14) of each cell.
void WriteSpritePicture(const GameFolder& game) {
    testing::WriteBmp(game, "s.bmp", 80, 20, [](int x, int y) {
        // Folding x into 0..39 gives both cells the same magenta pixels: picture x 62 becomes 22,
        // inside the square.
        const int cx = x % 40;
        // The corner pixel matters for sprites loaded with `:l`: their transparent colour is that
        // of the top-left pixel, so the magenta square becomes a hole that clicks can miss.
        if ((cx == 0 && y == 0) || (cx >= 20 && cx < 30 && y >= 5 && y < 15)) return 0xFF00FF;
        return x < 40 ? 0x0000FF : 0x00FF00;
    });
}

// What a test needs from one engine run. `status` starts at -1 so that it does not look like a
// successful exit, and `shot` stays unloaded unless a screenshot was named and could be read.
struct RunResult {
    int status = -1;
    std::string vars;
    std::string errors;
    testing::Screenshot shot;
};

// Runs `body` (then `end`) with the fixture pictures in the folder; `shot` names a screenshot the events
// take, which is read back.
RunResult RunButtons(const std::string& body, const std::string& events, const std::string& define = "",
                     const std::string& shot = "") {
    // Each call builds its own folder and runs the engine afresh, so no variable or button carries
    // over from one case to the next. The pictures and the script have to be written before the
    // engine starts.
    GameFolder game;
    WriteHoverPicture(game);
    WriteSpritePicture(game);
    // `define` lands between *define and game, which is where switches such as usewheel belong.
    // The closing `end` lets a body stop right after its wait.
    game.Write("0.txt", "*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
    testing::EngineRunOptions options;
    options.events = events;
    // The tests read their answers from this dump with DumpedNumber, so without it no variable
    // could be checked.
    options.dumpVars = true;
    options.maxTimeMs = 30000;
    const testing::EngineRun run = testing::RunEngineHeadless(game, options);
    RunResult r;
    r.status = run.exitStatus;
    r.vars = run.varsText;
    r.errors = run.stderrText;
    // Read back here because `game`, and the folder path it gives, goes out of scope on return.
    if (!shot.empty()) r.shot = testing::ReadScreenshot(game.FullPath(shot));
    return r;
}

// One row of a table of waits: `define` comes last with a default, so rows that need no switch can
// leave it out.
struct ResultCase {
    const char* what;
    std::string body;
    const char* events;
    int expected;
    const char* define = "";
};

// Each case waits once with `btnwait %0` (unless its body says otherwise) and expects %0.
TEST(ButtonsRun, WaitsAnswerWhatEndedThem) {
    // The click points tell the buttons apart. Button 1 covers x 100..149 and button 3 x 130..179,
    // so 140,110 lies in both, 110,110 in button 1 alone and 310,110 in button 2 alone. With
    // usewheel the answers -2 and -3 mean the wheel, which is why a time-out then answers -5
    // instead of -2.
    const std::string three = kThreeButtons;
    // Each `+n` counts from the event before it: `+600 move`, `+20 click` clicks at 620 ms. The
    // wait begins near 505 ms, as the getbtntimer test shows with a click at 905 reading 400, so
    // events from 600 on fall inside it. An event placed much earlier would come before the
    // buttons are waited for.
    const ResultCase cases[] = {
        {"a click on a button", three + "btnwait %0", "+600 move 110 110\n+20 click\n", 1},
        {"a click without a move first", three + "btnwait %0", "+600 click 310 110\n", 2},
        {"a click outside all buttons", three + "btnwait %0", "+600 move 10 10\n+20 click\n", 0},
        {"of two overlapping buttons the later wins", three + "btnwait %0", "+600 click 140 110\n", 3},
        {"a button numbered 0 answers 0", "btn 0,100,100,50,30,0,0\nbtnwait %0", "+600 click 110 110\n", 0},
        {"maskbtn 3: buttons numbered up to 3 are neither hit nor returned", three + "maskbtn 3\nbtnwait %0",
         "+600 click 310 110\n", 0},
        {"maskbtn 2: the unmasked button over a masked one", three + "maskbtn 2\nbtnwait %0", "+600 click 140 110\n", 3},
        {"maskbtn 2: a masked button alone", three + "maskbtn 2\nbtnwait %0", "+600 click 110 110\n", 0},
        {"the right button", three + "btnwait %0", "+600 rclick\n", -1},
        {"a time-out", three + "btntime 1000\nbtnwait %0", "", -2},
        {"btntimer is btntime", three + "btntimer 300\nbtnwait %0", "", -2},
        {"a time-out with usewheel", three + "btntime 1000\nbtnwait %0", "", -5, "usewheel"},
        {"the wheel turned away with usewheel", three + "btnwait %0", "+600 wheel 120\n", -2, "usewheel"},
        {"the wheel turned towards with usewheel", three + "btnwait %0", "+600 wheel -120\n", -3, "usewheel"},
        {"the wheel without usewheel", three + "btnwait %0", "+600 wheel 120\n+20 click 110 110\n", 1},
        {"btnarea 400: the pointer above y 400", three + "btnarea 400\nbtnwait %0", "+600 move 10 450\n+20 move 10 390\n", -4},
        {"btnarea -200: the pointer below y 200", three + "btnarea -200\nbtnwait %0", "+600 move 10 150\n+20 move 10 250\n", -4},
        {"Esc with useescspc", three + "btnwait %0", "+600 key Escape\n", -10, "useescspc"},
        {"Space with useescspc", three + "btnwait %0", "+600 move 110 110\n+20 key space\n", -11, "useescspc"},
        {"Space with useescspc and spclclk is a click", three + "spclclk\nbtnwait %0", "+600 move 110 110\n+20 key space\n", 1,
         "useescspc"},
        {"Space without useescspc is a click", three + "btnwait %0", "+600 move 110 110\n+20 key space\n", 1},
        {"Esc without useescspc is nothing", three + "btnwait %0", "+600 key Escape\n+20 click 110 110\n", 1},
        {"Return is a click", three + "btnwait %0", "+600 move 310 110\n+20 key Return\n", 2},
        {"getenter reports Return", three + "getenter\nbtnwait %0", "+600 move 310 110\n+20 key Return\n", -19},
        {"getpage reports PageUp", three + "getpage\nbtnwait %0", "+600 key PageUp\n", -12},
        {"getpage reports PageDown", three + "getpage\nbtnwait %0", "+600 key PageDown\n", -13},
        {"getpageup leaves PageDown alone", three + "getpageup\nbtnwait %0", "+600 key PageDown\n+20 key PageUp\n", -12},
        {"getinsert", three + "getinsert\nbtnwait %0", "+600 key Insert\n", -50},
        {"getzxc: Z", three + "getzxc\nbtnwait %0", "+600 key z\n", -51},
        {"getzxc: X", three + "getzxc\nbtnwait %0", "+600 key x\n", -52},
        {"getzxc: C", three + "getzxc\nbtnwait %0", "+600 key c\n", -53},
        {"gettab", three + "gettab\nbtnwait %0", "+600 key Tab\n", -20},
        {"getfunction: F1", three + "getfunction\nbtnwait %0", "+600 key F1\n", -21},
        {"getfunction: F12", three + "getfunction\nbtnwait %0", "+600 key F12\n", -32},
        {"getcursor: Up", three + "getcursor\nbtnwait %0", "+600 key Up\n", -40},
        {"getcursor: Right", three + "getcursor\nbtnwait %0", "+600 key Right\n", -41},
        {"getcursor: Down", three + "getcursor\nbtnwait %0", "+600 key Down\n", -42},
        {"getcursor: Left", three + "getcursor\nbtnwait %0", "+600 key Left\n", -43},
        {"keys not asked for are not reported", three + "btnwait %0", "+600 key F1\n+20 key Insert\n+20 click 110 110\n", 1},
        {"btndef resets the key reports", three + "getinsert\nbtndef clear\nbtn 1,100,100,50,30,0,0\nbtnwait %0",
         "+600 key Insert\n+20 click 110 110\n", 1},
        {"Down without getcursor goes to the first button, then the next", three + "btnwait %0",
         "+600 key Down\n+200 key Down\n+200 key Return\n", 2},
        {"Up without getcursor goes to the last button", three + "btnwait %0", "+600 key Up\n+200 key Return\n", 3},
        {"btndown: the press ends the wait", three + "btndown 1\nbtnwait %0", "+600 move 310 110\n+20 down 310 110\n", 2},
        {"escoutcursor moves the pointer off a hovered button", three + "btn 9,0,0,20,20,0,0\nescoutcursor 5,5\nbtnwait %0",
         "+600 move 310 110\n+20 key Escape\n+50 click\n", 9, "useescspc"},
        {"escoutcursor over no button is Esc", three + "escoutcursor 5,5\nbtnwait %0", "+600 move 10 300\n+20 key Escape\n", -10,
         "useescspc"},
        {"delbtn takes a button off the screen", three + "delbtn 2\nbtnwait %0", "+600 click 310 110\n", 0},
        {"btncancel forgets the last buttons", three + "btncancel 1\nbtnwait %0", "+600 click 140 110\n", 1},
        {"btnwait forgets its buttons after a choice", three + "btnwait %1\nbtnwait %0",
         "+600 click 110 110\n+50 click 110 110\n", 0},
        {"btnwait2 keeps its buttons", three + "btnwait2 %1\nbtnwait2 %0", "+600 click 110 110\n+50 click 110 110\n", 1},
        {"btnwait keeps its buttons after the right button", three + "btnwait %1\nbtnwait %0",
         "+600 rclick\n+50 click 110 110\n", 1},
    };
    for (const ResultCase& c : cases) {
        const RunResult r = RunButtons(c.body, c.events, c.define);
        // A failed run stops the whole test here, since its variables would say nothing about the
        // wait. A wrong answer below is only recorded, and the remaining rows still run.
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.errors;
        EXPECT_EQ(testing::DumpedNumber(r.vars, 0), c.expected) << c.what;
    }
}

TEST(ButtonsRun, EnterHeldWhenTheWaitStartsIsNotReported) {
    // Return goes down during the wait before the buttons and comes up in theirs; only the next press counts.
    const RunResult r = RunButtons(std::string(kThreeButtons) + "getenter\nwait 100\nbtnwait %0\ngetbtntimer %1",
                                   "+550 keydown Return\n+250 keyup Return\n+200 key Return\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // Neither the key going down at 550 ms nor its release at 800 ms may answer; -19 has to come
    // from the full press at 1000 ms.
    EXPECT_EQ(testing::DumpedNumber(r.vars, 0), -19);
    // `wait 100` moves the start of the button wait from about 505 to about 605 ms, so the press
    // at 1000 ms reads about 395. Had the release at 800 ms ended the wait, the timer would read
    // about 195.
    EXPECT_GE(testing::DumpedNumber(r.vars, 1), 390) << r.vars;
}

TEST(ButtonsRun, GetbtntimerTellsTheTimeOfTheLastWait) {
    const RunResult clicked = RunButtons(std::string(kThreeButtons) + "btnwait %0\ngetbtntimer %1", "+905 click 110 110\n");
    // The click comes at 905 ms and the wait starts near 505, which gives about 400. The margin of
    // 6 ms allows for the exact moment the script reaches the wait.
    EXPECT_NEAR(testing::DumpedNumber(clicked.vars, 1), 400, 6) << clicked.vars;
    const RunResult timedOut = RunButtons(std::string(kThreeButtons) + "btntime 700\nbtnwait %0\ngetbtntimer %1", "");
    // A time-out is compared exactly, since its length is the limit itself and does not depend on
    // when the wait began.
    EXPECT_EQ(testing::DumpedNumber(timedOut.vars, 1), 700) << timedOut.vars;
}

TEST(ButtonsRun, TextbtnwaitEndsInSkipAndAutomaticModes) {
    // The skip key and automatic mode end the wait with 0, the same answer as a click beside the
    // buttons, while a real click on a button still answers its number.
    const ResultCase cases[] = {
        {"the skip key", std::string(kThreeButtons) + "textbtnwait %0\nmov %1,1", "+600 keydown Control\n", 0},
        {"automatic mode", std::string(kThreeButtons) + "textbtnwait %0\nmov %1,1", "+600 menu 40019\n", 0},
        {"a click on a button", std::string(kThreeButtons) + "textbtnwait %0\nmov %1,1", "+600 click 310 110\n", 2},
    };
    for (const ResultCase& c : cases) {
        // Automatic mode has to be enabled in the define block before the menu event can switch it
        // on, so `automode` is passed for all three rows.
        const RunResult r = RunButtons(c.body, c.events, "automode");
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.errors;
        EXPECT_EQ(testing::DumpedNumber(r.vars, 0), c.expected) << c.what;
        // %1 is set by the statement after the wait. It shows that the script went on, which an
        // answer of 0 in %0 does not show by itself.
        EXPECT_EQ(testing::DumpedNumber(r.vars, 1), 1) << c.what;
    }
}

// ---- hover pictures

TEST(ButtonsRun, ImageButtonShowsItsRegionOfTheButtonPicture) {
    // The shot a.png is taken 20 ms after the move onto button 2, so the hover picture has been
    // drawn. The pointer then goes to button 1 before the click, and the answer is 1 although the
    // picture read back shows button 2.
    const RunResult r = RunButtons(std::string(kThreeButtons) + "btnwait %0",
                                   "+600 move 310 110\n+20 shot a.png\n+10 move 110 110\n+20 shot b.png\n+10 click\n", "",
                                   "a.png");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_TRUE(r.shot.Loaded());
    EXPECT_EQ(r.shot.Rgb(310, 110), 0x00FF00u) << "button 2 shows rows 30..59 of the picture";
    // Button 2 starts at (300,100) and is 50 × 30, so (349,129) is its last pixel and x 350 the
    // first column outside.
    EXPECT_EQ(r.shot.Rgb(349, 129), 0x00FF00u);
    EXPECT_EQ(r.shot.Rgb(350, 110), 0x000000u) << "and nothing beyond its rectangle";
    EXPECT_EQ(r.shot.Rgb(110, 110), 0x000000u) << "button 1 is not hovered";
    EXPECT_EQ(testing::DumpedNumber(r.vars, 0), 1);
}

TEST(ButtonsRun, LeavingAnImageButtonPutsTheSceneBack) {
    const RunResult r = RunButtons(std::string(kThreeButtons) + "btnwait %0",
                                   "+600 move 310 110\n+20 move 10 10\n+20 shot a.png\n+10 click\n", "", "a.png");
    // Loaded() is asserted first because Rgb on an empty shot would read outside its vector.
    ASSERT_TRUE(r.shot.Loaded()) << r.errors;
    // The script draws no background, so black is the scene that must come back. Green here would
    // mean that the hover picture stayed after the pointer left.
    EXPECT_EQ(r.shot.Rgb(310, 110), 0x000000u);
}

TEST(ButtonsRun, SpriteButtonShowsItsSecondCell) {
    const char* body = "lsp 10,\":c/2,0,3;s.bmp\",100,100\nprint 1\nspbtn 10,5\nbtnwait %0";
    // The pointer at (105,102) is over the sprite, which `:c/2` splits into two cells of 40 × 20
    // placed at (100,100).
    const RunResult hovered = RunButtons(body, "+600 move 105 102\n+20 shot a.png\n+10 click\n", "", "a.png");
    ASSERT_EQ(hovered.status, 0) << hovered.errors;
    ASSERT_TRUE(hovered.shot.Loaded());
    // The sampled point is (10,2) within the cell, clear of the magenta corner and square, so it
    // shows the plain cell colour: blue for cell 0, green for cell 1.
    EXPECT_EQ(hovered.shot.Rgb(110, 102), 0x00FF00u);
    EXPECT_EQ(testing::DumpedNumber(hovered.vars, 0), 5);
    // The same body with one more move before the shot: the sprite must return to cell 0 once the
    // pointer has left it.
    const RunResult left = RunButtons(body, "+600 move 105 102\n+20 move 10 10\n+20 shot a.png\n+10 click\n", "", "a.png");
    EXPECT_EQ(left.shot.Rgb(110, 102), 0x0000FFu) << "back at cell 0";
}

TEST(ButtonsRun, ExtendedButtonRunsItsStringOverTheDefault) {
    // Sprites 1 and 2 are the hover picture; 10 is the button. The default shows 1 and hides 2; the
    // button's string hides 1 and shows 2 at its second cell.
    const char* body =
        "lsp 1,\":c/2,0,3;s.bmp\",300,300\nlsp 2,\":c/2,0,3;s.bmp\",400,300\nlsp 10,\":c/2,0,3;s.bmp\",100,100\nprint 1\n"
        "exbtn_d \"P1 C2\"\nexbtn 10,7,\"C1 P2,1\"\nbtnwait %0";
    // No pointer move comes before the shot, so only the exbtn_d string has been applied. The
    // click afterwards is there to end the wait and let the script finish.
    const RunResult rest = RunButtons(body, "+600 shot a.png\n+10 click 105 102\n", "", "a.png");
    ASSERT_EQ(rest.status, 0) << rest.errors;
    // Sprites 1 and 2 are both sampled 10 right and 2 down from their corners at (300,300) and
    // (400,300), so the same cell colours apply to both.
    EXPECT_EQ(rest.shot.Rgb(310, 302), 0x0000FFu) << "the default shows sprite 1";
    EXPECT_EQ(rest.shot.Rgb(410, 302), 0x000000u) << "and hides sprite 2";
    // Hovering runs \"C1 P2,1\" over the default: C hides a sprite, P shows one, and the number
    // after the comma picks the cell, here cell 1, which is green.
    const RunResult hovered = RunButtons(body, "+600 move 105 102\n+20 shot a.png\n+10 click\n", "", "a.png");
    EXPECT_EQ(hovered.shot.Rgb(310, 302), 0x000000u) << "the button's string hides sprite 1";
    EXPECT_EQ(hovered.shot.Rgb(410, 302), 0x00FF00u) << "and shows sprite 2 at cell 1";
    EXPECT_EQ(hovered.shot.Rgb(110, 102), 0x00FF00u) << "the button's own sprite shows its second cell";
    EXPECT_EQ(testing::DumpedNumber(hovered.vars, 0), 7);
}

TEST(ButtonsRun, CellcheckButtonsNeedTwoCells) {
    const char* body =
        "lsp 10,\"s.bmp\",100,100\nlsp 11,\":c/2,0,3;s.bmp\",300,100\ncellcheckspbtn 10,1\ncellcheckspbtn 11,2\n"
        "spbtn 12,3\nbtnwait %0\nbtnwait %1";
    // Sprite 10 is loaded without `:c/2` and has a single cell, sprite 11 has two. The first click
    // falls on sprite 10 and the second, at (305,105), on sprite 11. Sprite 12 was never loaded,
    // and naming it in spbtn must not stop the script.
    const RunResult r = RunButtons(body, "+600 click 110 105\n+50 click 305 105\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(testing::DumpedNumber(r.vars, 0), 0) << "one cell: no button";
    // The first wait answered 0, and that leaves the buttons in place. This is why the second
    // btnwait still finds button 2 without a new definition; after a chosen button the table would
    // be empty.
    EXPECT_EQ(testing::DumpedNumber(r.vars, 1), 2);
}

TEST(ButtonsRun, TransbtnMissesTransparentPixels) {
    const char* body = "lsp 10,\":l/2,0,3;s.bmp\",100,100\nprint 1\ntransbtn\nspbtn 10,5\nbtnwait %0\nbtnwait %1";
    // (122, 108) is in the magenta square of the cell, (105, 102) on the picture.
    const RunResult r = RunButtons(body, "+600 click 122 108\n+50 click 105 102\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // The click is (22,8) within the cell, inside the square at 20..29, 5..14. Its colour equals
    // the top-left pixel, so with transbtn it counts as a click beside the button.
    EXPECT_EQ(testing::DumpedNumber(r.vars, 0), 0);
    // (5,2) within the cell is opaque blue, so the same button is hit. Together the two answers
    // show that the hit test goes by pixel and not by rectangle.
    EXPECT_EQ(testing::DumpedNumber(r.vars, 1), 5);
}

TEST(ButtonsRun, CaptionButtonsOfACustomSelection) {
    const char* body =
        "csel \"■■\",*a,\"■■\",*b\n*customsel\ncselbtn 0,1,100,100\ncselbtn 1,2,100,200\nselectbtnwait %0\nend\n*a\n*b";
    // The pointer stops at (110,205), on the caption placed at (100,200), so one shot holds a
    // hovered and an unhovered caption.
    const RunResult r = RunButtons(body, "+600 move 110 205\n+20 shot a.png\n+10 click\n", "", "a.png");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_TRUE(r.shot.Loaded());
    // The captions are made of ■, whose solid body lets a single sampled pixel give the text
    // colour; an ordinary letter could leave that point empty.
    EXPECT_EQ(r.shot.Rgb(110, 110), 0xAAAAAAu) << "caption 0 in the normal colour";
    EXPECT_EQ(r.shot.Rgb(110, 210), 0xFFFFFFu) << "the hovered caption in the highlighted colour";
    // The answer is the second argument of cselbtn, 2, and not the caption's index 1.
    EXPECT_EQ(testing::DumpedNumber(r.vars, 0), 2);
}

TEST(ButtonsRun, TbtnwaitUnderlinesTheTextButton) {
    // The text button covers the two cells from x 21 on the first line: 21 … 72, rows 16 … 43.
    const char* body = "<1あい>\ntbtnwait %0";
    const RunResult r = RunButtons(body, "+700 move 30 20\n+20 shot a.png\n+10 click\n", "", "a.png");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_TRUE(r.shot.Loaded());
    // The first line starts at row 16 and lines are 28 rows apart, so the next one starts at row
    // 44 and the underline lies on row 42.
    EXPECT_EQ(r.shot.Rgb(21, 16 + 28 - 2), 0xFFFF40u) << "the underline two pixels above the next line";
    EXPECT_EQ(r.shot.Rgb(71, 16 + 28 - 2), 0xFFFF40u);
    // x 72 is the first column past the button: 71 still carries the underline and 72 does not.
    EXPECT_NE(r.shot.Rgb(72, 16 + 28 - 2), 0xFFFF40u);
    EXPECT_NE(r.shot.Rgb(30, 16 + 28 - 1), 0xFFFF40u) << "one pixel high";
    EXPECT_EQ(testing::DumpedNumber(r.vars, 0), 1);
}

TEST(ButtonsRun, TbtnwaitAnswersTheRightButtonAndEmptiesTheTable) {
    // The second wait is clicked at (30,20), where the text button was, so an answer of 0 can only
    // mean that it is gone. This differs from btnwait, which keeps its buttons after a right
    // click.
    const RunResult r = RunButtons("<1あい>\ntbtnwait %0\ntbtnwait %1", "+700 rclick\n+50 click 30 20\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(testing::DumpedNumber(r.vars, 0), -1);
    EXPECT_EQ(testing::DumpedNumber(r.vars, 1), 0) << "the text buttons were forgotten after the first wait";
}

// ---- the dialect of later scripts

TEST(ButtonsRun, BexecTitleLoop) {
    // Each pass rebuilds the buttons, waits in bexec and counts itself in %2. A button made by btn
    // answers its bare number and one made by bsp answers S and the sprite number, both as
    // strings. The answers \"-1\", \"0\" and \"7\" jump back to *title; \"S201\" matches none of
    // those and falls through to the end.
    const char* body =
        "*title\n"
        "bclear\n"
        "lsp 200,\":l/2,0,3;s.bmp\",100,100\n"
        "lsp 201,\":l/2,0,3;s.bmp\",100,200\n"
        "print 1\n"
        "btrans\n"
        "bsp 200\n"
        "bsp 201\n"
        "btn 7,400,400,50,30,0,0\n"
        "bexec $0\n"
        "mov %2,%2+1\n"
        "if $0 == \"-1\" goto *title\n"
        "if $0 == \"0\" goto *title\n"
        "if $0 == \"7\" mov %3,1:goto *title\n"
        "if $0 == \"S201\" mov %0,201\n";
    // A right click, a click on a transparent pixel, the image button, then sprite 201.
    const RunResult r = RunButtons(body, "+600 rclick\n+50 click 122 208\n+50 click 410 410\n+50 click 105 202\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // The four events give \"-1\", \"0\", \"7\" and \"S201\" in turn. The second click is (22,8)
    // within sprite 201, in the magenta square, and btrans makes it miss.
    EXPECT_EQ(testing::DumpedNumber(r.vars, 0), 201) << r.vars;
    // Four passes, one for each event: a lost or doubled answer would change the count even if the
    // last answer were right.
    EXPECT_EQ(testing::DumpedNumber(r.vars, 2), 4);
    EXPECT_EQ(testing::DumpedNumber(r.vars, 3), 1);
}

TEST(ButtonsRun, BspAnswersItsSpriteEvenForSpriteZero) {
    // The S keeps sprite 0 apart from a click on nothing, which answers \"0\". Without a cell
    // prefix the sprite is the full 80 × 20 picture, so (105,105) is on it.
    const RunResult r = RunButtons("lsp 0,\"s.bmp\",100,100\nbsp 0\nbexec $0\nif $0 == \"S0\" mov %0,1", "+600 click 105 105\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(testing::DumpedNumber(r.vars, 0), 1) << r.vars;
}

// ---- the commands in-process

bool RunStatement(InProcessEngine& engine, const std::string& statement, bool defineBlock = false) {
    // Runs one statement without a script loop: the text becomes the whole script, its first token
    // is read as the command name, and the dispatcher takes the arguments from what follows.
    // Engine state persists between calls on the same engine, so a test can build it up statement
    // by statement.
    engine.SetScriptUtf8(statement + "\n");
    EngineState& s = engine.state();
    // True means that no error was raised. After a false result the caller can read the text from
    // ErrorCaption and ErrorMessage.
    return !engine.FailsWithError([&] {
        TokenBuffer name;
        ReadToken(s, name);
        DispatchCommand(s, name, defineBlock);
    });
}

TEST(ButtonCommands, BtndefClearKeepsThePictureAndAnEmptyNameReleasesIt) {
    InProcessEngine engine;
    GameFolder game;
    EngineState& s = engine.state();
    // The folder has to be set before btndef runs, as the picture name is looked up there.
    s.gameFolder = game.Path();
    WriteHoverPicture(game);
    ASSERT_TRUE(RunStatement(engine, "btndef \"b.bmp\""));
    ASSERT_TRUE(RunStatement(engine, "btn 1,0,0,10,10,0,0"));
    // The time-out, mask, transparency and key report are all moved off their defaults first;
    // otherwise the checks after the clear would pass without any reset.
    ASSERT_TRUE(RunStatement(engine, "btntime 500"));
    ASSERT_TRUE(RunStatement(engine, "maskbtn 4"));
    ASSERT_TRUE(RunStatement(engine, "transbtn"));
    ASSERT_TRUE(RunStatement(engine, "getfunction"));
    // Checked before the clear so that the later false is known to be a change.
    EXPECT_TRUE(s.window.functionKeysReported);
    ASSERT_TRUE(RunStatement(engine, "btndef clear"));
    EXPECT_FALSE(s.buttons.image.Empty());
    EXPECT_EQ(s.buttons.imageName, "b.bmp");
    EXPECT_EQ(s.buttons.count, 0);
    // -1 is the value for no time-out, the same one btntime accepts from a script.
    EXPECT_EQ(s.buttons.timeOut, -1);
    // A mask covers button numbers up to its value, so -1 covers none, whereas 0 would still hide
    // a button numbered 0.
    EXPECT_EQ(s.buttons.mask, -1);
    EXPECT_FALSE(s.buttons.transparentHit);
    EXPECT_FALSE(s.buttons.keys.function);
    EXPECT_FALSE(s.window.functionKeysReported) << "F10 goes back to the menu bar";
    ASSERT_TRUE(RunStatement(engine, "bclear"));
    EXPECT_FALSE(s.buttons.image.Empty()) << "bclear is btndef clear";
    ASSERT_TRUE(RunStatement(engine, "btndef \"\""));
    EXPECT_TRUE(s.buttons.image.Empty());
    EXPECT_EQ(s.buttons.imageName, "");
}

TEST(ButtonCommands, BadInputIsReported) {
    // The messages are compared in full, including the command name they carry: btnwait2 reports
    // itself as btnwait and selectbtnwait as textbtnwait, while btntime2 keeps its own name. The
    // range rows sit at the edges: 1000 and -1 are the nearest sprite numbers outside 0..999, and
    // -2 is the first time refused, since -1 means no time-out.
    const struct {
        const char* statement;
        const char* caption;
        const char* message;
        bool defineBlock = false;
    } cases[] = {
        {"btnwait 1", "構文エラー", "btnwaitの第一引数は数字変数です。"},
        {"btnwait2 $1", "構文エラー", "btnwaitの第一引数は数字変数です。"},
        {"textbtnwait 1", "構文エラー", "textbtnwaitの第一引数は数字変数です。"},
        {"selectbtnwait 1", "構文エラー", "textbtnwaitの第一引数は数字変数です。"},
        {"tbtnwait 1", "構文エラー", "tbtnwaitの第一引数は数字変数です。"},
        {"getbtntimer 1", "構文エラー", "getbtntimerの第一引数は数字変数です。"},
        {"bexec %1", "構文エラー", "bexecの第一引数は文字変数です。"},
        {"spbtn 1000,1", "エラー", "スプライト番号1000が範囲（0～999）外です。"},
        {"exbtn -1,1,\"C1\"", "エラー", "スプライト番号-1が範囲（0～999）外です。"},
        {"bsp 5000", "エラー", "スプライト番号5000が範囲（0～999）外です。"},
        {"btntime -2", "エラー", "btntimeの時間-2は使えません（0以上のミリ秒、または-1で時間切れなし）。"},
        {"btntime2 -100", "エラー", "btntime2の時間-100は使えません（0以上のミリ秒、または-1で時間切れなし）。"},
    };
    for (const auto& c : cases) {
        // A new engine for each row, so that an error text left by an earlier statement cannot
        // satisfy the checks below.
        InProcessEngine engine;
        EXPECT_FALSE(RunStatement(engine, c.statement, c.defineBlock)) << c.statement;
        EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.statement;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.statement;
    }
}

TEST(ButtonCommands, The256thButtonIsAnError) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    // The same button number is defined each time, and every definition still takes its own place
    // in the table. The limit is on entries, not on distinct numbers.
    for (int i = 0; i < kMaxButtons; ++i) ASSERT_TRUE(RunStatement(engine, "btn 1,0,0,1,1,0,0")) << i;
    EXPECT_FALSE(RunStatement(engine, "btn 1,0,0,1,1,0,0"));
    EXPECT_EQ(engine.ErrorCaption(), "エラー");
    EXPECT_EQ(engine.ErrorMessage(), "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？");
    // The refused definition must leave the count at the limit; a count one higher would point
    // past the table.
    EXPECT_EQ(s.buttons.count, kMaxButtons);
    // Cancelling more buttons than there are empties the table and stops at 0 instead of going
    // negative.
    ASSERT_TRUE(RunStatement(engine, "btncancel 1000"));
    EXPECT_EQ(s.buttons.count, 0);
    // Plain subtraction would turn 0 - (-5) into 5 and bring back five old entries.
    ASSERT_TRUE(RunStatement(engine, "btncancel -5"));
    EXPECT_EQ(s.buttons.count, 0) << "a negative count brings no forgotten button back";
}

TEST(ButtonsRun, ABadExtendedButtonStringIsReported) {
    // No events are sent, so the faulty string in exbtn_d has to end the run by itself.
    const RunResult r = RunButtons("lsp 10,\"s.bmp\",100,100\nexbtn_d \"Q1\"\nexbtn 10,1,\"C1\"\nbtnwait %0", "");
    EXPECT_NE(r.status, 0);
    // On standard error the caption stands in square brackets before the message, so one search
    // checks both.
    EXPECT_NE(r.errors.find("[エラー] 拡張ボタン指定が間違っています。"), std::string::npos) << r.errors;
}

// ---- transparency of sprite pixels

TEST(IsTransparentAt, FollowsTheTransparencyMode) {
    Surface s;
    // The 4 × 2 picture is split into two cells 2 pixels wide: cell 0 is x 0..1 and cell 1 is x
    // 2..3.
    ASSERT_TRUE(s.CreateBlank(4, 2, 24));
    s.cellCount = 2;
    // `set` takes coordinates of the whole picture, while IsTransparentAt counts x from the left
    // edge of the cell. Bytes go in as blue, green, red.
    const auto set = [&](int x, int y, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t* p = s.Row(y) + size_t(x) * 3;
        p[0] = b, p[1] = g, p[2] = r;
    };
    set(0, 0, 1, 2, 3);  // top-left
    set(3, 0, 9, 9, 9);  // top-right
    set(1, 1, 1, 2, 3);  // cell 0
    set(2, 1, 9, 9, 9);  // cell 1, x 0
    s.cell = 0;
    s.transMode = ModeLeftUp;
    // Pixel (1,1) has the colour of the top-left pixel; (0,1) was left blank and differs.
    EXPECT_TRUE(IsTransparentAt(s, 1, 1));
    EXPECT_FALSE(IsTransparentAt(s, 0, 1));
    s.transMode = ModeRightUp;
    s.cell = 1;
    // Cell 1 with x 0 is picture column 2, where the colour 9,9,9 equals the top-right pixel.
    EXPECT_TRUE(IsTransparentAt(s, 0, 1)) << "cell 1 starts at x 2";
    // The fourth argument names the cell and overrides s.cell, which is 1 here. In cell 0 this
    // pixel is 1,2,3 and no longer matches the top-right colour.
    EXPECT_TRUE(IsTransparentAt(s, 1, 1, 0) == false);
    s.transMode = ModeKeyColour;
    s.keyBlue = 1, s.keyGreen = 2, s.keyRed = 3;
    EXPECT_TRUE(IsTransparentAt(s, 1, 1, 0));
    s.transMode = ModeCopy;
    EXPECT_FALSE(IsTransparentAt(s, 0, 0));
    s.transMode = ModeLeftUp;
    // Column 2 exists in the picture but not in a cell 2 wide, so the bound is the cell's width.
    EXPECT_FALSE(IsTransparentAt(s, 2, 0)) << "outside the cell";
    EXPECT_FALSE(IsTransparentAt(s, 0, -1));
    s.cell = 7;
    // Cell 7 is taken as cell 1, which makes x 1 picture column 3: 9,9,9 against the top-left
    // 1,2,3.
    EXPECT_FALSE(IsTransparentAt(s, 1, 0)) << "a cell past the end is the last cell";
    EXPECT_TRUE(IsTransparentAt(s, 1, 1, 0));
}

TEST(IsTransparentAt, AlphaPicturesUseTheirMask) {
    Surface s;
    ASSERT_TRUE(s.CreateBlank(4, 1, 24));  // one cell: picture 2 wide, mask 2 wide
    s.transMode = ModeAlpha;
    // An alpha picture keeps its mask in the right half, so the mask for x 0 is in column 2. 241
    // and 240 lie on either side of the limit.
    s.Row(0)[2 * 3] = 241;  // mask of x 0: above 240
    s.Row(0)[3 * 3] = 240;  // mask of x 1
    EXPECT_TRUE(IsTransparentAt(s, 0, 0));
    EXPECT_FALSE(IsTransparentAt(s, 1, 0));
}

TEST(IsTransparentAt, PalettePicturesCompareTheIndex) {
    Surface s;
    ASSERT_TRUE(s.CreateBlank(2, 1, 8));
    s.paletteEntries = 256;
    // Resizing leaves all palette entries equal, so indices 5 and 6 have the same colour. The
    // false for x 1 below can therefore come only from comparing indices.
    s.palette.resize(256);
    s.Row(0)[0] = 5;
    s.Row(0)[1] = 6;
    s.transMode = ModeLeftUp;
    EXPECT_TRUE(IsTransparentAt(s, 0, 0));
    EXPECT_FALSE(IsTransparentAt(s, 1, 0));
    s.paletteEntries = 16;
    // This pixel is the top-left one itself and matched a moment ago, so the palette size alone
    // makes the difference.
    EXPECT_FALSE(IsTransparentAt(s, 0, 0)) << "palettes of other sizes are never transparent";
}

}  // namespace
}  // namespace vantrelle
