// The menu bar's model: the standard items, check marks moved by the menu commands and by the script's
// menu_* commands, and the items the game block's start removes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shell/menu_commands.h"
#include "tests/shell/window_fixture.h"

namespace vantrelle {
namespace {

using platform::MenuBar;
using platform::MenuItem;
using testing::MenuEvent;
namespace mc = menu_command;

// Labels are kept in Shift-JIS, so they are turned to UTF-8 before being compared with the
// literals below. The tests look at the bar on three levels: as plain data from StandardMenuBar(),
// through RemoveAutoModeAndVolumeItems on a hand-made bar, and inside a started engine. There the
// commands arrive as menu events or script lines, and the marks are read back from
// State().menu.bar.
std::string Label(const MenuItem& item) { return platform::SjisToUtf8(item.label); }

// "popup/item" paths of every command item with its mark, in the bar's order.
void Flatten(const std::vector<MenuItem>& items, const std::string& prefix, std::vector<std::string>& out) {
    // Walks depth first with the path so far in the prefix. An item with children adds its label
    // to the path but gives no line, so a command or mark set on a popup itself would go
    // unnoticed; a popup with no children would be printed like a command item.
    for (const MenuItem& item : items) {
        if (!item.children.empty()) {
            Flatten(item.children, prefix + Label(item) + "/", out);
            continue;
        }
        out.push_back(prefix + Label(item) + " " + std::to_string(item.command) + (item.checked ? " *" : ""));
    }
}

// The tests compare this flat form because a failure then prints readable paths instead of nested
// items.
std::vector<std::string> Flatten(const MenuBar& bar) {
    std::vector<std::string> out;
    Flatten(bar.items, "", out);
    return out;
}

TEST(StandardMenuBar, HasEveryItemWithItsCommandAndMark) {
    // Comparing the vectors checks order and count as well as content, so an item added, moved or
    // lost fails here. A changed default must be changed in this list too: the " *" entries are
    // the marks the bar has before any setting is applied.
    const std::vector<std::string> expected = {
        "画面/フルスクリーン 40002",
        "画面/ウィンドウ 40003 *",
        "画面/ 0",  // a separator before the engine's own scaling items
        "画面/拡大：くっきり 40101 *",
        "画面/拡大：ドットのまま 40102",
        "画面/拡大：なめらか 40103",
        "フォント/デフォルト 40004",
        "表示形式/デフォルト 40008 *",
        "表示形式/一ページごと 40007",
        "文字速度/低速 40014",
        "文字速度/普通 40015 *",
        "文字速度/高速 40016",
        "ボリューム/オン 40017 *",
        "ボリューム/オフ 40018",
        "ボリューム/ボリューム 40024",
        "選択肢まで進む 40006",
        "オートモード 40019",
        "CD-DA/演奏ドライブ選択 40020",
        "CD-DA/CD-DA再生/オン 40021 *",
        "CD-DA/CD-DA再生/オフ 40022",
        "バージョン情報 40005",
        "終了 40001",
    };
    EXPECT_EQ(Flatten(StandardMenuBar()), expected);
}

TEST(RemoveAutoModeAndVolumeItems, TakesOnlyTheThirdItemOfTheFirstTenPopups) {
    MenuBar bar;
    // Builds a popup whose items differ only in their command numbers, so a position in the list
    // passed in is the position in the menu.
    auto popup = [](std::vector<int> commands) {
        MenuItem p;
        p.label = "p";
        for (int c : commands) {
            MenuItem item;
            item.label = "i";
            item.command = c;
            p.children.push_back(item);
        }
        return p;
    };
    bar.items.push_back(popup({1, 40024, 2}));  // second place: stays
    bar.items.push_back(popup({1, 2, 40024, 3}));
    // One-item popups fill the places up to ten. They have no third item, so the removal must also
    // cope with menus that are too short.
    for (int i = 0; i < 8; ++i) bar.items.push_back(popup({1}));
    bar.items.push_back(popup({1, 2, 40024}));  // the eleventh: not examined
    MenuItem autoMode;
    autoMode.label = "a";
    autoMode.command = 40019;
    // Auto mode sits on the bar itself, not in a popup. With it the bar has twelve entries; its
    // removal leaves eleven and moves the popup {1, 2, 40024, 3} from index 2 to 1 and the last
    // popup from index 11 to 10.
    bar.items.insert(bar.items.begin() + 1, autoMode);

    RemoveAutoModeAndVolumeItems(bar);
    ASSERT_EQ(bar.items.size(), 11u);
    EXPECT_EQ(bar.items[0].children.size(), 3u);
    ASSERT_EQ(bar.items[1].children.size(), 3u);
    // Command 3 has moved up into the place 40024 held, which shows that the right item was taken
    // and not just some item.
    EXPECT_EQ(bar.items[1].children[2].command, 3);
    EXPECT_EQ(bar.items[10].children.size(), 3u);
    // Only auto mode can be looked up this way: 40024 is still in the first and last popups, so a
    // search for it would succeed.
    EXPECT_EQ(FindMenuItem(bar, 40019), nullptr);
}

// Uses a live engine, because the items are removed and the marks set when the define block starts
// the game, not when the bar is built.
class MenuBarAtGame : public testing::WindowFixture {};

TEST_F(MenuBarAtGame, GameRemovesAutoModeAndVolumeUnlessAutomodeOrModeExt) {
    // The first two members are the input, kept is the expected outcome. Either the define command
    // or the flag alone is enough to keep both items.
    struct Case {
        const char* define;
        bool autoModeAllowed;
        bool kept;
    } cases[] = {{"", false, false}, {"mode_ext", false, true}, {"", true, true}};
    for (const Case& c : cases) {
        Start();
        // Must be set before the define block runs, since the block's end decides by it whether
        // the items stay.
        State().input.autoModeAllowed = c.autoModeAllowed;
        RunDefineBlock(c.define);
        // Without this, the two cases that keep the items would also pass if the game had never
        // started and the bar had never been touched.
        ASSERT_TRUE(State().life.gameStarted);
        EXPECT_EQ(FindMenuItem(State().menu.bar, mc::kAutoMode) != nullptr, c.kept) << c.define;
        EXPECT_EQ(FindMenuItem(State().menu.bar, mc::kVolume) != nullptr, c.kept) << c.define;
        // Everything else stays.
        EXPECT_NE(FindMenuItem(State().menu.bar, mc::kSoundOff), nullptr);
        EXPECT_NE(FindMenuItem(State().menu.bar, mc::kSkipToChoice), nullptr);
        // The cases share one engine state, so a setting made by one define block must not reach
        // the next case: a mode_ext left over would let the third case pass without its flag.
        ResetWindowSettings(State());
    }
}

TEST_F(MenuBarAtGame, AScriptsOwnBarGetsTheMarksOfTheCurrentSettings) {
    Start();
    // Stands in for resetmenu, which sets the same flag, so that the game's start takes the bar
    // for the script's own.
    State().menu.rebuilt = true;
    State().playerSettings.soundOn = false;
    State().playerSettings.speedChoice = 2;
    // A fresh standard bar has its marks on sound on and middle speed, the opposite of the
    // settings above. The checks can therefore pass only if the game's start moves the marks.
    State().menu.bar = StandardMenuBar();
    RunDefineBlock("");
    Run(20);
    EXPECT_TRUE(Checked(mc::kSoundOff));
    EXPECT_FALSE(Checked(mc::kSoundOn));
    EXPECT_TRUE(Checked(mc::kTextFast));
    EXPECT_FALSE(Checked(mc::kTextMiddle));
    // The standard bar comes without a mark on the default font, so this mark too was set later.
    EXPECT_TRUE(Checked(mc::kDefaultFont));
    EXPECT_EQ(State().menu.currentFontItem, mc::kDefaultFont);
    // The same empty define block removes this item from the engine's own bar in the test above;
    // the rebuilt flag makes the difference.
    EXPECT_NE(FindMenuItem(State().menu.bar, mc::kAutoMode), nullptr) << "a script's own bar keeps its items";
}

// Covers the two ways to a menu choice: an event as from the player's click, and a script command
// that posts the same choice.
class MenuCommands : public testing::WindowFixture {};

TEST_F(MenuCommands, ChoicesMoveTheMarksAndTheSettings) {
    // The rows run in order on one engine, each starting from what the row before left. The speed
    // goes slow, fast, middle, and sound is switched off before on, so each of these rows makes a
    // real change. The unchecked lists name the other items of the same group. The default font
    // comes twice because choosing an item that is already marked must keep its mark.
    struct Case {
        int command;
        std::vector<int> checked, unchecked;
        std::function<bool(const EngineState&)> holds;
    } cases[] = {
        {40014, {40014}, {40015, 40016}, [](const EngineState& s) { return s.playerSettings.speedChoice == 0; }},
        {40016, {40016}, {40014, 40015}, [](const EngineState& s) { return s.playerSettings.speedChoice == 2; }},
        {40015, {40015}, {40014, 40016}, [](const EngineState& s) { return s.playerSettings.speedChoice == 1; }},
        {40018, {40018}, {40017}, [](const EngineState& s) { return !s.playerSettings.soundOn; }},
        {40017, {40017}, {40018}, [](const EngineState& s) { return s.playerSettings.soundOn; }},
        {40007, {40007}, {40008}, [](const EngineState& s) { return s.playerSettings.pageAtATime; }},
        {40008, {40008}, {40007}, [](const EngineState& s) { return !s.playerSettings.pageAtATime; }},
        {40022, {40022}, {40021}, [](const EngineState& s) { return !s.playerSettings.cdAudioOn; }},
        {40021, {40021}, {40022}, [](const EngineState& s) { return s.playerSettings.cdAudioOn; }},
        {40026, {}, {}, [](const EngineState& s) { return !s.readSkipMode; }},
        {40025, {}, {}, [](const EngineState& s) { return s.readSkipMode; }},
        {40019, {}, {}, [](const EngineState& s) { return s.input.autoMode; }},
        {40006, {}, {}, [](const EngineState& s) { return s.input.skipMode; }},
        {40004, {40004}, {}, [](const EngineState& s) { return s.menu.currentFontItem == 40004; }},
        {40004, {40004}, {}, [](const EngineState& s) { return s.menu.currentFontItem == 40004; }},
        {40002, {40002}, {40003}, [](const EngineState& s) { return s.window.fullScreen; }},
        {40003, {40003}, {40002}, [](const EngineState& s) { return !s.window.fullScreen && !s.menu.hidden; }},
        {40102, {40102}, {40101, 40103},
         [](const EngineState& s) { return s.window.scaleFilter == platform::ScaleFilter::Nearest; }},
        {40103, {40103}, {40101, 40102},
         [](const EngineState& s) { return s.window.scaleFilter == platform::ScaleFilter::Linear; }},
        {40101, {40101}, {40102, 40103},
         [](const EngineState& s) { return s.window.scaleFilter == platform::ScaleFilter::Sharp; }},
        {40099, {}, {}, [](const EngineState&) { return true; }},  // no such item: nothing happens
    };
    Start();
    for (const Case& c : cases) {
        // A copy, not a reference: the delivery changes the live bar in place.
        const MenuBar before = State().menu.bar;
        Deliver(MenuEvent(c.command));
        for (int command : c.checked) EXPECT_TRUE(Checked(command)) << c.command << " marks " << command;
        for (int command : c.unchecked) EXPECT_FALSE(Checked(command)) << c.command << " unmarks " << command;
        EXPECT_TRUE(c.holds(State())) << c.command;
        // Rows with two empty lists are commands without a mark of their own, and the whole bar
        // must stay as it was. For 40099, whose condition is constantly true, this is the real
        // check.
        if (c.checked.empty() && c.unchecked.empty()) {
            EXPECT_EQ(Flatten(State().menu.bar), Flatten(before)) << c.command << " moves no mark";
        }
    }
}

TEST_F(MenuCommands, PageAtATimeIsRefusedWhileAnAutoClickTimeRuns) {
    Start();
    // The refused round comes first, while page-at-a-time is still off, so a wrongly accepted
    // command would show. The second round sends the same command and must succeed.
    for (const bool autoClick : {true, false}) {
        State().waits.autoClick = autoClick;
        Deliver(MenuEvent(mc::kClickPage));
        EXPECT_EQ(State().playerSettings.pageAtATime, !autoClick) << autoClick;
        EXPECT_EQ(Checked(mc::kClickPage), !autoClick) << autoClick;
        EXPECT_EQ(Checked(mc::kClickDefault), autoClick) << autoClick;
    }
}

TEST_F(MenuCommands, ScriptMenuCommandsChooseTheItemForThePlayer) {
    // The on/off pairs are ordered so that the second command undoes the first; menu_window, for
    // instance, is tried while full screen is on.
    struct Case {
        const char* command;
        std::function<bool(const EngineState&)> holds;
    } cases[] = {
        {"menu_full", [](const EngineState& s) { return s.window.fullScreen; }},
        {"menu_window", [](const EngineState& s) { return !s.window.fullScreen; }},
        {"menu_click_page", [](const EngineState& s) { return s.playerSettings.pageAtATime; }},
        {"menu_click_def", [](const EngineState& s) { return !s.playerSettings.pageAtATime; }},
        {"menu_cd_off", [](const EngineState& s) { return !s.playerSettings.cdAudioOn; }},
        {"menu_cd_on", [](const EngineState& s) { return s.playerSettings.cdAudioOn; }},
        {"menu_automode", [](const EngineState& s) { return s.input.autoMode; }},
    };
    Start();
    for (const Case& c : cases) {
        // The closing definereset lets the main loop return once the menu command is done. The
        // define block is there for the script's form only, since the run starts at *start.
        engine_.SetScriptUtf8("*define\ngame\n*start\n" + std::string(c.command) + "\ndefinereset\n");
        // The label table belongs to one script text, so it is rebuilt before the jump that looks
        // up "start" in it.
        BuildLabelTable(State());
        JumpToLabel(State(), "start");
        const uint32_t before = State().platform->Ticks();
        RunMainLoop(State(), false);
        EXPECT_TRUE(c.holds(State())) << c.command;
        // Half before and half after posting: about 150 ms each.
        EXPECT_EQ(State().platform->Ticks() - before, 300u) << c.command;
        // Left set by definereset; cleared so that the next script does not begin with a restart
        // pending.
        State().life.restartRequested = false;
    }
}

TEST_F(MenuCommands, MenuEndAsksBeforeClosing) {
    // The answer is queued ahead, because the question is asked in the middle of the main loop,
    // where the test cannot step in.
    Start("+0 answer yes\n");
    engine_.SetScriptUtf8("*define\ngame\n*start\nmenu_end\ndefinereset\n");
    BuildLabelTable(State());
    JumpToLabel(State(), "start");
    ::testing::internal::CaptureStderr();
    // Neither outcome of the loop leaves -1 in place of the normal status by chance: if the loop
    // returns without throwing, the last check fails.
    int status = -1;
    try {
        // A "yes" leaves the loop by an EngineExit exception, so the definereset after menu_end is
        // not reached.
        RunMainLoop(State(), false);
    } catch (const EngineExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[終了確認] 終了しますか？\n");
    EXPECT_EQ(status, kExitNormal);
}

TEST_F(MenuCommands, CaptionSetsTheTitle) {
    Start();
    // No jump here: the script runs from its top, since caption stands in the define block, ahead
    // of game.
    engine_.SetScriptUtf8("*define\ncaption \"物語 1\"\ngame\n*start\n");
    BuildLabelTable(State());
    RunMainLoop(State(), true);
    EXPECT_EQ(platform::SjisToUtf8(State().platform->Title()), "物語 1");
}

}  // namespace
}  // namespace vantrelle
