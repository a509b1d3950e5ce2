// The composed text of the error box: the message, the file and line, and the excerpt before the error.
#include "core/error_report.h"

#include <gtest/gtest.h>

#include "core/script_image.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::GameFolder;
using testing::InProcessEngine;

TEST(ComposeErrorText, ErrorOnTheFirstLineShowsOnlyThatLine) {
    InProcessEngine engine;
    engine.SetScript("mov %0,x\nsecond\n", 7);
    EXPECT_EQ(ComposeErrorText(engine.state(), "MSG"), "MSG\n\n0.txt line:1\nmov %0,");
}

TEST(ComposeErrorText, ShowsTheTwoLinesBeforeTheErrorLine) {
    InProcessEngine engine;
    const std::string script = "l1\nl2\nl3\nl4\nl5 here\n";
    engine.SetScript(script, int32_t(script.find("here")));
    // Rows l1 and l2 fall outside the two-line window, and the last row again ends at the
    // position, after the blank.
    EXPECT_EQ(ComposeErrorText(engine.state(), "MSG"), "MSG\n\n0.txt line:5\n\n|l3\n|l4\n>l5 ");
}

TEST(ComposeErrorText, NamesTheFileAsItWasLoaded) {
    GameFolder game;
    game.WriteBytes("0.txt", "a\n");
    game.WriteBytes("02.txt", "x\ny\nz err\n");
    InProcessEngine engine;
    engine.state().script = ReadScriptImage(game.Path());
    const std::string image(engine.state().script.Data(), size_t(engine.state().script.length));
    // Searching the loaded image gives the position as the engine counts it, across both files.
    engine.state().scriptPos = int32_t(image.find("err"));
    const std::string text = ComposeErrorText(engine.state(), "M");
    // The 17 bytes reach through the line number's line break; the name keeps its leading zero.
    EXPECT_EQ(text.substr(0, 17), "M\n\n02.txt line:3\n");
}

TEST(ComposeErrorText, AStatementAtTheFirstByteOfAFileIsInThatFile) {
    GameFolder game;
    game.WriteBytes("0.txt", "a\nb\n");
    game.WriteBytes("1.txt", "bad");
    InProcessEngine engine;
    engine.state().script = ReadScriptImage(game.Path());
    // One past the end recorded for 0.txt is the first byte of 1.txt. An off-by-one in the file
    // lookup would blame 0.txt here.
    engine.state().scriptPos = engine.state().script.fileEnd[0] + 1;
    EXPECT_EQ(ComposeErrorText(engine.state(), "M").substr(0, 15), "M\n\n1.txt line:1");
}

TEST(FormatMessage, InsertsShiftJisTextAndNumbers) {
    // %s takes Shift-JIS bytes, and %% yields a single percent sign.
    const SjisMessage m = FormatMessage("ラベル*%sは%d個%%", std::string_view("abc"), 3);
    EXPECT_EQ(platform::SjisToUtf8(m.bytes), "ラベル*abcは3個%");
}

}  // namespace
}  // namespace vantrelle
