// A script's own menu bar: resetmenu, insertmenu (engine items, submenus, the font popup, depth),
// killmenu, deletemenu and their errors; the font menu's installed faces and choosing one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/menu_commands.h"
#include "shell/menu_customization.h"
#include "tests/shell/window_fixture.h"

namespace vantrelle {
namespace {

using platform::MenuItem;
using testing::MenuEvent;
namespace mc = menu_command;

// As the bar's labels are Shift-JIS, they are converted for comparison. The tests run menu
// commands in a define block and then read the tree in State().menu.bar; the last two also compare
// the font popup with State().menu.fontList, whose order gives the faces their command numbers.
std::string Label(const MenuItem& item) { return platform::SjisToUtf8(item.label); }

// "popup/item command" for every item, in the bar's order; a popup without items shows as "name/".
void Flatten(const std::vector<MenuItem>& items, const std::string& prefix, std::vector<std::string>& out) {
    for (const MenuItem& item : items) {
        // The popup flag is needed besides the children: an item inserted with "sub" is a popup
        // even while it is empty, and would otherwise be listed as a command.
        if (item.popup || !item.children.empty()) {
            if (item.children.empty()) out.push_back(prefix + Label(item) + "/");
            Flatten(item.children, prefix + Label(item) + "/", out);
            continue;
        }
        out.push_back(prefix + Label(item) + " " + std::to_string(item.command) + (item.checked ? " *" : ""));
    }
}

// Gives the tests the bar as text and a script error as one string, so that a whole outcome fits
// in one comparison.
class MenuCustomization : public testing::WindowFixture {
protected:
    std::vector<std::string> Bar() {
        std::vector<std::string> out;
        Flatten(State().menu.bar.items, "", out);
        return out;
    }
    // "caption|message" of the error the define block ends with, or "".
    std::string DefineError(std::string_view define) {
        // Caption and message are read only after a failure, so a define block that succeeds gives
        // "" and not the text of an earlier error.
        const bool failed = engine_.FailsWithError([&] { RunDefineBlock(define); });
        return failed ? engine_.ErrorCaption() + "|" + engine_.ErrorMessage() : "";
    }
};

TEST_F(MenuCustomization, ItemsGoToTheTopOfTheMenuTheDepthReaches) {
    Start();
    // Each insertion goes to the top, so the bar reads in reverse order of the script. Depth 1
    // means the submenu of the bar's top item, which is 設定 because it came last; 空 stays empty.
    // Depth 5 stops in 設定 as well, since its top item has no submenu to go down into. The engine
    // names are given in mixed case on purpose.
    RunDefineBlock("resetmenu\n"
                   "insertmenu \"終了\", END\n"
                   "insertmenu \"フル\", full\n"
                   "insertmenu \"空\", sub\n"
                   "insertmenu \"設定\", sub\n"
                   "insertmenu \"速度\", TextSpeed, 1\n"
                   "insertmenu \"遅く\", textslow, 1\n"
                   "insertmenu \"深く\", kidokuon, 5\n");  // deeper than the menu: its deepest level
    EXPECT_EQ(Bar(), (std::vector<std::string>{"設定/深く 40025", "設定/遅く 40014", "設定/速度 40030", "空/",
                                               "フル 40002", "終了 40001"}));
    EXPECT_TRUE(State().menu.textSpeedItem);
    EXPECT_TRUE(State().menu.rebuilt);
}

TEST_F(MenuCustomization, EveryEngineNameHasItsCommand) {
    // The order matters: the insertions follow it and the check below counts on it.
    const std::vector<std::pair<const char*, int>> names = {
        {"RESET", 40028}, {"END", 40001}, {"FULL", 40002}, {"WINDOW", 40003}, {"VERSION", 40005},
        {"SKIP", 40006}, {"AUTO", 40019}, {"CDDRIVE", 40020}, {"DWAVEVOLUME", 40024}, {"WAVEON", 40017},
        {"WAVEOFF", 40018}, {"CDON", 40021}, {"CDOFF", 40022}, {"TEXTSLOW", 40014}, {"TEXTMIDDLE", 40015},
        {"TEXTFAST", 40016}, {"CLICKDEF", 40008}, {"CLICKPAGE", 40007}, {"KIDOKUON", 40025},
        {"KIDOKUOFF", 40026}, {"TEXTSPEED", 40030}};
    Start();
    std::string define = "resetmenu\n";
    for (const auto& [name, command] : names) define += std::string("insertmenu \"x\", ") + name + "\n";
    RunDefineBlock(define);
    const std::vector<MenuItem>& items = State().menu.bar.items;
    // Fatal, because the loop below indexes the items by the number of names.
    ASSERT_EQ(items.size(), names.size());
    // The last name inserted is on top: with 21 names, RESET is found at index 20 and TEXTSPEED at
    // index 0.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(items[names.size() - 1 - i].command, names[i].second) << names[i].first;
}

TEST_F(MenuCustomization, KillmenuDeletesABarItemByPosition) {
    Start();
    // The bar is a, b, c when killmenu runs. Positions count from 0, so 1 takes b; 7 and -1 lie
    // outside the bar and are passed over without an error.
    RunDefineBlock("resetmenu\ninsertmenu \"c\", end\ninsertmenu \"b\", full\ninsertmenu \"a\", window\n"
                   "killmenu 1\nkillmenu 7\nkillmenu -1\n");
    EXPECT_EQ(Bar(), (std::vector<std::string>{"a 40003", "c 40001"}));
}

TEST_F(MenuCustomization, ErrorsEndTheGame) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"insertmenu \"x\", end", "エラー|resetmenuを使わないとメニューをカスタムできません。"},
        {"resetmenu\nresetmenu", "エラー|resetmenuは一度だけしか使えません。"},
        {"resetmenu\ninsertmenu \"x\", quit", "エラー|メニューカスタマイズ指定が間違っています。"},
    };
    for (const auto& [define, error] : cases) {
        Start();
        // The engine state outlives a case. Without a fresh menu state, the resetmenu of the
        // second case would make the first resetmenu of the third case count as a repeated one,
        // and the wrong error would come.
        State().menu = MenuBarState{};
        EXPECT_EQ(DefineError(define), error) << define;
    }
}

TEST_F(MenuCustomization, DeletemenuLeavesTheGameWithoutABar) {
    Start();
    RunDefineBlock("deletemenu");
    // The removal is a flag in the state, and the game must still start normally with it set.
    EXPECT_TRUE(State().menu.removed);
    EXPECT_TRUE(State().life.gameStarted);
}

// The installed fixed-pitch Japanese faces (the setup installs the IPA fonts): IPA Gothic is listed under
// its Japanese name, its proportional sibling is not.
TEST_F(MenuCustomization, TheFontPopupListsTheInstalledFacesAboveDefault) {
    Start();
    // 設定 is inserted after 終了 and so is at position 0; depth 1 then puts the font popup inside it.
    RunDefineBlock("resetmenu\ninsertmenu \"終了\", end\ninsertmenu \"設定\", sub\ninsertmenu \"字体\", font, 1\n");
    const MenuItem& settings = State().menu.bar.items.at(0);
    ASSERT_EQ(settings.children.size(), 1u);
    const MenuItem& fonts = settings.children[0];
    EXPECT_EQ(Label(fonts), "字体");
    const std::vector<std::string>& list = State().menu.fontList;
    // One more than the faces, for the default item, which comes last.
    ASSERT_EQ(fonts.children.size(), list.size() + 1);
    for (size_t k = 0; k < list.size(); ++k) {
        // A face's command is simply its index in fontList, so the two lists must keep the same
        // order.
        EXPECT_EQ(fonts.children[k].command, int(k));
        EXPECT_EQ(fonts.children[k].label, list[k]);
        // On Windows a leading '@' names the vertical-writing variant of a face.
        EXPECT_NE(list[k].front(), '@');
    }
    EXPECT_EQ(fonts.children.back().command, mc::kDefaultFont);
    const std::string gothic = platform::Utf8ToSjis("IPAゴシック");
    EXPECT_GE(FontMenuIndex(State(), gothic), 0);
    // A face that is not listed gives -1, which cannot be mistaken for an index.
    EXPECT_EQ(FontMenuIndex(State(), platform::Utf8ToSjis("IPA Pゴシック")), -1);

    // Choosing a face makes it the game's face and moves the mark.
    const int k = FontMenuIndex(State(), gothic);
    Deliver(MenuEvent(k));
    EXPECT_EQ(State().text.gameFace, gothic);
    // fonts is a reference into the live bar, so it shows the new mark; this holds as long as
    // choosing a face changes the items in place and does not rebuild the menu.
    EXPECT_TRUE(fonts.children[size_t(k)].checked);
    EXPECT_FALSE(Checked(mc::kDefaultFont));
    EXPECT_EQ(State().menu.currentFontItem, k);
}

TEST_F(MenuCustomization, TheStandardFontMenuListsTheFacesToo) {
    Start();
    const MenuItem* defaultItem = FindMenuItem(State().menu.bar, mc::kDefaultFont);
    ASSERT_NE(defaultItem, nullptr);
    EXPECT_FALSE(State().menu.fontList.empty());
    // Position 1 of the standard bar is the font popup: the installed faces and the default item.
    EXPECT_EQ(State().menu.bar.items.at(1).children.size(), State().menu.fontList.size() + 1);
}

}  // namespace
}  // namespace vantrelle
