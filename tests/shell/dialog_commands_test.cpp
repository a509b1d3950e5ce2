// The script's message boxes and input boxes, answered from the events file of whole headless runs.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"
#include "shell/input_box.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;

// Runs `body` in the game block (then `end`) with `events` and the variables dumped at exit.
EngineRun RunBody(const std::string& body, const std::string& events) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\n" + body + "\nend\n");
    EngineRunOptions options;
    options.events = events;
    options.maxTimeMs = 3000;
    options.dumpVars = true;
    return RunEngineHeadless(game, options);
}

// The dump holds string variables as their Shift-JIS bytes.
bool Dumped(const EngineRun& run, const std::string& utf8Line) {
    return run.varsText.find(platform::Utf8ToSjis(utf8Line)) != std::string::npos;
}

// The boxes the run showed, without the engine's own closing line.
std::string Shown(const EngineRun& run) { return run.stderrText.substr(0, run.stderrText.find("vantrelle:")); }

TEST(DialogCommands, InputBoxesStoreWhatWasTyped) {
    struct Case {
        const char* body;
        const char* events;
        const char* shown;
        const char* vars;
    } cases[] = {
        {"inputstr $1,\"名前は？\",10,1", "+600 text 五文字です\n",
         "[文字列入力] 名前は？ \"\"\n", "$1=五文字です\n"},
        // A sixth full-width character is two bytes too many; the box opens again and takes the next text.
        {"inputstr $1,\"名前は？\",10,1", "+600 text 六文字ですよ\n+0 text 五文字です\n",
         "[文字列入力] 名前は？ \"\"\n[文字列入力] 文字列が長すぎます。\n[文字列入力] 名前は？ \"六文字ですよ\"\n",
         "$1=五文字です\n"},
        {"inputstr $1,\"名前\",10,1", "+600 text abcd\n+0 text あい\n",
         "[文字列入力] 名前 \"\"\n[文字列入力] 全て全角文字で入力してください。\n[文字列入力] 名前 \"abcd\"\n",
         "$1=あい\n"},
        {"inputstr $1,\"名前\",10,0", "+600 text \n+0 text ab\n",
         "[文字列入力] 名前 \"\"\n[文字列入力] 文字列を入力してください。\n[文字列入力] 名前 \"\"\n", "$1=ab\n"},
        // Escape gives the default text back; without a default it is ignored.
        {"input $1,\"名前\",\"太郎\",10,0", "+600 answer cancel\n", "[文字列入力] 名前 \"太郎\"\n", "$1=太郎\n"},
        {"inputstr $1,\"名前\",10,0", "+600 answer cancel\n+0 text 花\n",
         "[文字列入力] 名前 \"\"\n[文字列入力] 名前 \"\"\n", "$1=花\n"},
        {"input $1,\"名前\",\"太郎\",10,0,200,100,150,20", "+600 text 次郎\n", "[文字列入力] 名前 \"太郎\"\n",
         "$1=次郎\n"},
    };
    for (const Case& c : cases) {
        const EngineRun run = RunBody(c.body, c.events);
        EXPECT_EQ(run.exitStatus, 0) << c.body << "\n" << run.stderrText;
        EXPECT_EQ(Shown(run), c.shown) << c.body;
        EXPECT_TRUE(Dumped(run, c.vars)) << c.body << "\n" << run.varsText;
    }
}

TEST(DialogCommands, NumberBoxTakesSignedDecimalsOnly) {
    struct Case {
        const char* typed;
        const char* shown;
        const char* vars;
    } cases[] = {
        {"-25", "", "%1=-25\n"},
        {"0", "", ""},  // %1 stays 0, which the dump leaves out
        {"", "", ""},
        {"2.5", "[数値入力] 数値を入力してください。\n[数値入力] 幾つ？ \"2.5\"\n", "%1=7\n"},
        {"+3", "[数値入力] 数値を入力してください。\n[数値入力] 幾つ？ \"+3\"\n", "%1=7\n"},
        {"3-", "[数値入力] 数値を入力してください。\n[数値入力] 幾つ？ \"3-\"\n", "%1=7\n"},
    };
    for (const Case& c : cases) {
        const EngineRun run = RunBody("mov %2,1:inputnum %1,\"幾つ？\"", std::string("+600 text ") + c.typed + "\n+0 text 7\n");
        EXPECT_EQ(run.exitStatus, 0) << c.typed << "\n" << run.stderrText;
        EXPECT_EQ(Shown(run), std::string("[数値入力] 幾つ？ \"\"\n") + c.shown) << c.typed;
        if (*c.vars) EXPECT_NE(run.varsText.find(c.vars), std::string::npos) << c.typed << "\n" << run.varsText;
        else EXPECT_EQ(run.varsText.find("%1="), std::string::npos) << c.typed << "\n" << run.varsText;
    }
}

TEST(DialogCommands, UnansweredInputBoxAsksToEnd) {
    // Nothing scripted for the box: as if the window were closed while it waited; the end is confirmed.
    const EngineRun run = RunBody("inputstr $1,\"名前\",10,0:mov %1,1", "");
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(Shown(run), "[文字列入力] 名前 \"\"\n[終了確認] 終了しますか？\n");
    EXPECT_EQ(run.varsText.find("%1="), std::string::npos) << run.varsText;
}

TEST(DialogCommands, MessageBoxesSetTheirVariable) {
    struct Case {
        const char* body;
        const char* answer;
        const char* shown;
        const char* vars;
    } cases[] = {
        {"mesbox \"こんにちは\",\"挨拶\"", "", "[挨拶] こんにちは\n", ""},
        {"yesnobox %1,\"続けますか\",\"確認\"", "yes", "[確認] 続けますか\n", "%1=1\n"},
        {"mov %1,5:yesnobox %1,\"続けますか\",\"確認\"", "no", "[確認] 続けますか\n", ""},
        {"okcancelbox %1,\"よろしいですか\",\"確認\"", "ok", "[確認] よろしいですか\n", "%1=1\n"},
        {"mov %1,5:okcancelbox %1,\"よろしいですか\",\"確認\"", "cancel", "[確認] よろしいですか\n", ""},
    };
    for (const Case& c : cases) {
        const EngineRun run = RunBody(c.body, *c.answer ? std::string("+600 answer ") + c.answer + "\n" : "");
        EXPECT_EQ(run.exitStatus, 0) << c.body << "\n" << run.stderrText;
        EXPECT_EQ(Shown(run), c.shown) << c.body;
        if (*c.vars) EXPECT_NE(run.varsText.find(c.vars), std::string::npos) << c.body << "\n" << run.varsText;
        else EXPECT_EQ(run.varsText.find("%1="), std::string::npos) << c.body << "\n" << run.varsText;
    }
}

TEST(DialogCommands, TextFieldEndsOnItsKeysAndClicks) {
    struct Case {
        const char* what;
        int fullWidth;
        const char* events;
        const char* text;  // what $1 holds at the end ("" when empty)
        int tab;           // the plug-in return number after it
        const char* boxes; // the boxes shown after the field opened
    } cases[] = {
        {"Return", 0, "+600 text abc\n+10 key Return\n", "abc", 0, ""},
        {"Tab", 0, "+600 text abc\n+10 key Tab\n", "abc", 1, ""},
        {"a click on the window", 0, "+600 text abc\n+10 click 300 300\n", "abc", 0, ""},
        {"a click in the field is the field's", 0, "+600 click 50 25\n+10 text xyz\n+10 key Return\n", "xyz", 0, ""},
        {"Space is typed, never a click", 0, "+600 key space\n+10 key Return\n", "初期", 0, ""},
        {"Escape empties, a second one ends", 0, "+600 key Escape\n+10 key Escape\n", "", 0, ""},
        {"Escape empties and the field goes on", 0, "+600 key Escape\n+10 text 新\n+10 key Return\n", "新", 0, ""},
        // The box answers OK by itself (the release of Return, not an answer, is next in the events).
        {"full width refused, then taken", 1, "+600 text 全角a\n+10 key Return\n+10 text 全角\n+10 key Tab\n",
         "全角", 1, "[文字列入力] 全て全角文字で入力してください。\n"},
        {"full width: an empty text ends", 1, "+600 key Escape\n+10 key Return\n", "", 0, ""},
        {"closing the window stores nothing", 0, "+600 text abc\n+10 quit\n", "初期", 0, "[終了確認] 終了しますか？\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EngineRun run = RunBody("mov $1,\"初期\":mov %1,7:textfield $1,10,20,200,40,16,16," +
                                          std::to_string(c.fullWidth) + ":getret %1:mov %2,1",
                                      c.events);
        EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
        EXPECT_EQ(Shown(run), std::string("[textfield] \"初期\"\n") + c.boxes);
        const bool ended = std::string(c.boxes).find("終了") == std::string::npos;
        EXPECT_EQ(run.varsText.find("%2=1\n") != std::string::npos, ended) << run.varsText;
        if (*c.text) EXPECT_TRUE(Dumped(run, std::string("$1=") + c.text + "\n")) << run.varsText;
        else EXPECT_EQ(run.varsText.find("$1="), std::string::npos) << run.varsText;
        // Cleared as the field opens, so the 7 never survives.
        const std::string number = c.tab ? "%1=1\n" : (ended ? "" : "%1=7\n");
        if (!number.empty()) EXPECT_NE(run.varsText.find(number), std::string::npos) << run.varsText;
        else EXPECT_EQ(run.varsText.find("%1="), std::string::npos) << run.varsText;
    }
}

TEST(DialogCommands, TextFieldKeepsTheCellAnimationRunning) {
    GameFolder game;
    testing::WriteBmp(game, "c.bmp", 20, 10, [](int x, int) { return x < 10 ? 0xFF0000 : 0x0000FF; });
    game.Write("0.txt", "*define\ngame\n*start\nlsp 1,\":c/2,100,0;c.bmp\",300,300:print 1\n"
                        "textfield $1,10,20,200,40,16,16,0\nend\n");
    EngineRunOptions options;
    options.events = "+600 shot a.png\n+50 shot b.png\n+50 shot c.png\n+50 shot d.png\n+50 key Return\n";
    options.maxTimeMs = 3000;
    const EngineRun run = RunEngineHeadless(game, options);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    bool red = false, blue = false;
    for (const char* shot : {"a.png", "b.png", "c.png", "d.png"}) {
        const testing::Screenshot picture = testing::ReadScreenshot(game.FullPath(shot));
        ASSERT_TRUE(picture.Loaded()) << shot;
        red = red || picture.Rgb(305, 305) == 0xFF0000;
        blue = blue || picture.Rgb(305, 305) == 0x0000FF;
    }
    EXPECT_TRUE(red && blue);  // both cells were shown while the field waited
}

TEST(InputBox, ScriptSizesInPointsBecomeDialogPixels) {
    struct Case {
        int box[4];        // box width and height, edit width and height, in points
        int dialog[2];     // the dialog's size in pixels
        int edit[2];       // the edit field's
        int margin;        // "決定" this far short of the right edge, on the field's row (0: a row of its own)
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0}, {0, 0}, 0},
        {{150, 60, 120, 24}, {200, 80}, {160, 32}, 27},
        {{200, 100, 0, 0}, {267, 133}, {0, 0}, 27},
        {{-5, 60, 120, -1}, {0, 80}, {160, 0}, 27},
    };
    for (const Case& c : cases) {
        InputBoxRequest request;
        request.maxBytes = -1;
        request.boxWidth = c.box[0];
        request.boxHeight = c.box[1];
        request.editWidth = c.box[2];
        request.editHeight = c.box[3];
        const platform::Dialog dialog = InputBoxDialog(request);
        SCOPED_TRACE(c.box[0]);
        EXPECT_EQ(platform::SjisToUtf8(dialog.caption), "数値入力");
        EXPECT_EQ(dialog.width, c.dialog[0]);
        EXPECT_EQ(dialog.height, c.dialog[1]);
        ASSERT_EQ(dialog.fields.size(), 2u);
        EXPECT_EQ(dialog.fields[1].width, c.edit[0]);
        EXPECT_EQ(dialog.fields[1].height, c.edit[1]);
        EXPECT_EQ(dialog.buttonsBesideEdit, c.margin);
    }
}

TEST(DialogCommands, WrongTargetsAreSyntaxErrors) {
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"inputstr %1,\"a\",10,0", "inputstrの第一引数は文字変数です。"},
        {"input %1,\"a\",\"b\",10,0", "inputの第一引数は文字変数です。"},
        {"inputnum $1,\"a\"", "inputnumの第一引数は数字変数です。"},
        {"yesnobox $1,\"a\",\"b\"", "yesnoboxの引数は数字変数です。"},
        {"okcancelbox $1,\"a\",\"b\"", "okcancelboxの引数は数字変数です。"},
        {"textfield %1,10,10,100,30,16,16,0", "[エラー] textfield命令の第一引数は文字列変数です"},
    };
    for (const Case& c : cases) {
        const EngineRun run = RunBody(c.body, "");
        EXPECT_NE(run.exitStatus, 0) << c.body;
        EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    }
}

}  // namespace
}  // namespace vantrelle
