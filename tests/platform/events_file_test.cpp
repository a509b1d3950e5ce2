// The events file parser: what each good line schedules, and the exact message for each bad one.
#include "platform/headless/events_file.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/game_folder.h"

namespace vantrelle::platform::headless {
namespace {

using vantrelle::testing::GameFolder;
using vantrelle::testing::Sjis;

// The parser's results are checked here as plain strings. ParseEvents turns script text into a
// flat list of ScriptedEvent items; Describe renders one item in a fixed notation and DescribeAll
// joins the items, so that one table row can state everything a line becomes. Bad lines are held
// to their exact message, which starts with the file name and line number. Two tests go through
// LoadEventsFile with files on disk, and the last one calls the UTF-8 helpers directly.
std::string ButtonName(MouseButton b) { return b == MouseButton::Left ? "left" : b == MouseButton::Right ? "right" : "middle"; }

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when an answer is added. A value outside the four cases ends at "?", which matches no expected
// string in the tables.
std::string AnswerName(MessageBoxAnswer a) {
    switch (a) {
        case MessageBoxAnswer::Yes: return "yes";
        case MessageBoxAnswer::No: return "no";
        case MessageBoxAnswer::Ok: return "ok";
        case MessageBoxAnswer::Cancel: return "cancel";
    }
    return "?";
}

// One scheduled item as a short line, so that a table can state what a line of the file becomes.
std::string Describe(const ScriptedEvent& s) {
    // The delay belongs to the item, not to the line of the file: the second half of a click shows
    // its own "+0", as in "+100 down left @; +0 up left @".
    std::string d = "+" + std::to_string(s.delayMs) + " ";
    // Answers, shots and debug window actions keep their data in the ScriptedEvent itself, so they
    // return before s.event is looked at.
    if (s.kind == ScriptedEvent::Kind::Answer) return d + "answer " + AnswerName(s.answer);
    if (s.kind == ScriptedEvent::Kind::Shot) return d + "shot " + s.path;
    if (s.kind == ScriptedEvent::Kind::DebugWindow) {
        switch (s.debugAction) {
            case ScriptedEvent::DebugAction::StepOn: return d + "debugstep on";
            case ScriptedEvent::DebugAction::StepOff: return d + "debugstep off";
            case ScriptedEvent::DebugAction::Close: return d + "debugclose";
        }
    }
    const Event& e = s.event;
    // "@" stands for an item whose line gave no coordinates, such as "+100 click". The string is
    // built for all event types, but just the mouse cases below print it.
    const std::string at = s.atPointer ? "@" : std::to_string(e.x) + " " + std::to_string(e.y);
    switch (e.type) {
        case Event::Type::MouseDown: return d + "down " + ButtonName(e.button) + " " + at;
        case Event::Type::MouseUp: return d + "up " + ButtonName(e.button) + " " + at;
        case Event::Type::MouseMove: return d + "move " + at;
        case Event::Type::Wheel: return d + "wheel " + std::to_string(e.wheel) + " " + at;
        // The name comes from the stored key, not from the spelling in the file, so "+9 key A" is
        // described as "keydown a".
        case Event::Type::KeyDown: return d + "keydown " + std::string(KeyName(e.key));
        case Event::Type::KeyUp: return d + "keyup " + std::string(KeyName(e.key));
        case Event::Type::Char: {
            char hex[16];
            // %04X pads short values and lets long ones grow: 0x61 becomes "U+0061" and 0x1F600
            // becomes "U+1F600". Even eight hex digits with "U+" and the ending NUL take 11 of the
            // 16 bytes.
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(e.character));
            return d + "char " + hex;
        }
        case Event::Type::MenuCommand: return d + "menu " + std::to_string(e.command);
        case Event::Type::CloseRequest: return d + "quit";
        case Event::Type::DumpVariables: return d + "vars " + e.text;
        // The brackets make blanks and empty text visible: "+0 text" gives "[]", and a second
        // blank after the word gives "[ two blanks]".
        case Event::Type::TextInput: return d + "text [" + e.text + "]";
        // An event type with no case above turns into text that matches no table row, so it fails
        // the comparison instead of passing unnoticed.
        default: return d + "unexpected event type";
    }
}

std::string DescribeAll(const std::vector<ScriptedEvent>& events) {
    std::string all;
    // The separator goes in front of an item once something is already there, so a single item has
    // none and an empty list gives "", the value expected for comment and blank lines.
    for (const ScriptedEvent& s : events) all += (all.empty() ? "" : "; ") + Describe(s);
    return all;
}

// Click, rclick and key each become a press that carries the delay and a release at +0. The rows
// also fix the edges: 4294967295 is accepted as a delay, the wheel amount may have a plus sign,
// one blank after "text" is the separator while a second belongs to the text, and text is stored
// as Shift-JIS. A '#' starts a comment even directly before a word.
TEST(EventsFile, GoodLines) {
    // The fields own their strings because one expected value is put together at run time from
    // Sjis("名前").
    const struct {
        std::string line;
        std::string expected;
    } cases[] = {
        {"+0 click 10 20", "+0 down left 10 20; +0 up left 10 20"},
        {"+100 click", "+100 down left @; +0 up left @"},
        {"+5 rclick 1 2", "+5 down right 1 2; +0 up right 1 2"},
        {"+5 rclick", "+5 down right @; +0 up right @"},
        {"+7 down -5 600", "+7 down left -5 600"},
        {"+7 up 3 4", "+7 up left 3 4"},
        {"+1 move 0 0", "+1 move 0 0"},
        {"+0 wheel 120", "+0 wheel 120 @"},
        {"+0 wheel -240", "+0 wheel -240 @"},
        {"+0 wheel +360", "+0 wheel 360 @"},
        {"+0 key Return", "+0 keydown Return; +0 keyup Return"},
        {"+9 key A", "+9 keydown a; +0 keyup a"},
        {"+3 keydown F5", "+3 keydown F5"},
        {"+4 keyup Shift", "+4 keyup Shift"},
        {"+0 char a", "+0 char U+0061"},
        {"+0 char space", "+0 char U+0020"},
        {"+0 char あ", "+0 char U+3042"},
        {"+0 char \xF0\x9F\x98\x80", "+0 char U+1F600"},
        {"+0 menu 40001", "+0 menu 40001"},
        {"+0 answer yes", "+0 answer yes"},
        {"+0 answer no", "+0 answer no"},
        {"+0 answer ok", "+0 answer ok"},
        {"+0 answer cancel", "+0 answer cancel"},
        {"+0 text hello world", "+0 text [hello world]"},
        {"+0 text  two blanks", "+0 text [ two blanks]"},
        {"+0 text 名前", "+0 text [" + Sjis("名前") + "]"},
        {"+0 text", "+0 text []"},
        {"+0 shot out.png", "+0 shot base/out.png"},
        {"+0 shot /abs/x.png", "+0 shot /abs/x.png"},
        {"+0 vars dump/v.txt", "+0 vars base/dump/v.txt"},
        {"+0 quit", "+0 quit"},
        {"+5 debugstep on", "+5 debugstep on"},
        {"+0 debugstep off", "+0 debugstep off"},
        {"+7 debugclose", "+7 debugclose"},
        {"   +2\tquit   # why we stop", "+2 quit"},
        {"+0 quit\r", "+0 quit"},
        {"+4294967295 quit", "+4294967295 quit"},
        {"+0 quit #comment", "+0 quit"},
        {"# only a comment", ""},
        {"   \t", ""},
    };
    for (const auto& c : cases) {
        std::vector<ScriptedEvent> events;
        std::string error;
        // The "base/" argument is put in front of relative file names: "out.png" becomes
        // "base/out.png", while "/abs/x.png" stays as it is. A row that fails to parse ends the
        // test here, as its list would not be worth comparing.
        ASSERT_TRUE(ParseEvents(c.line, "ev.txt", "base/", events, error)) << c.line << ": " << error;
        EXPECT_EQ(DescribeAll(events), c.expected) << c.line;
    }
}

// The rows go from the time to the event word to its arguments. 4294967296 is one more than the
// largest delay accepted above. Event words, answers and named keys are matched with their case,
// so "Click", "Yes" and "return" are refused. In "+0 char #" the '#' begins a comment, which
// leaves no character. The byte rows for char are a sequence cut short, an overlong form and an
// encoded surrogate (U+D800).
TEST(EventsFile, BadLinesNameFileLineAndProblem) {
    // The line must be a std::string: the last row gives the length 8 so that the NUL after the
    // seven characters of "+0 quit" is kept, where a C string would end before it.
    const struct {
        std::string line;
        std::string problem;
    } cases[] = {
        {"click", "bad time 'click' (expected +MS)"},
        {"100 click", "bad time '100' (expected +MS)"},
        {"+ click", "bad time '+' (expected +MS)"},
        {"+1x click", "bad time '+1x' (expected +MS)"},
        {"+-1 click", "bad time '+-1' (expected +MS)"},
        {"+4294967296 quit", "bad time '+4294967296' (expected +MS)"},
        {"+0", "missing event after the time"},
        {"+0 jump", "unknown event 'jump'"},
        {"+0 Click 1 2", "unknown event 'Click'"},
        {"+0 click 10", "click needs X Y or nothing"},
        {"+0 down", "down needs X Y"},
        {"+0 up 1", "up needs X Y"},
        {"+0 move 1 y", "bad coordinate 'y'"},
        {"+0 move 1.5 2", "bad coordinate '1.5'"},
        {"+0 move 99999999999 2", "bad coordinate '99999999999'"},
        {"+0 click 1 2 3", "too many arguments for click"},
        {"+0 wheel", "missing amount for wheel"},
        {"+0 wheel 0", "wheel needs a nonzero multiple of 120, not '0'"},
        {"+0 wheel 100", "wheel needs a nonzero multiple of 120, not '100'"},
        {"+0 wheel up", "wheel needs a nonzero multiple of 120, not 'up'"},
        {"+0 wheel 120 120", "too many arguments for wheel"},
        {"+0 key", "missing key name for key"},
        {"+0 key Enter", "unknown key name 'Enter'"},
        {"+0 keydown return", "unknown key name 'return'"},
        {"+0 keyup", "missing key name for keyup"},
        {"+0 key a b", "too many arguments for key"},
        {"+0 char", "missing character for char"},
        {"+0 char #", "missing character for char"},
        {"+0 char ab", "char needs one UTF-8 character or 'space', not 'ab'"},
        {"+0 char \xE3\x81", "char needs one UTF-8 character or 'space', not '\xE3\x81'"},
        {"+0 char \xC0\xA0", "char needs one UTF-8 character or 'space', not '\xC0\xA0'"},
        {"+0 char \xED\xA0\x80", "char needs one UTF-8 character or 'space', not '\xED\xA0\x80'"},
        {"+0 menu", "missing command number for menu"},
        {"+0 menu -1", "bad menu command '-1'"},
        {"+0 menu x1", "bad menu command 'x1'"},
        {"+0 answer", "missing answer"},
        {"+0 answer maybe", "answer needs yes, no, ok or cancel, not 'maybe'"},
        {"+0 answer Yes", "answer needs yes, no, ok or cancel, not 'Yes'"},
        {"+0 text \xFF", "text is not valid UTF-8"},
        {"+0 shot", "missing file name for shot"},
        {"+0 vars   ", "missing file name for vars"},
        {"+0 quit now", "too many arguments for quit"},
        {"+0 debugstep", "debugstep needs on or off, not ''"},
        {"+0 debugstep yes", "debugstep needs on or off, not 'yes'"},
        {"+0 debugstep on off", "too many arguments for debugstep"},
        {"+0 debugclose now", "too many arguments for debugclose"},
        {std::string("+0 quit\0", 8), "NUL byte in the line"},
    };
    for (const auto& c : cases) {
        std::vector<ScriptedEvent> events;
        std::string error;
        EXPECT_FALSE(ParseEvents(c.line, "dir/ev.txt", "dir/", events, error)) << c.line;
        // Each row is a file of its own, so the number is 1 throughout. The whole message is
        // compared, which means a change of wording in the parser has to be made here too.
        EXPECT_EQ(error, "dir/ev.txt:1: " + c.problem) << c.line;
    }
}

TEST(EventsFile, LineNumbersCountCommentsBlankLinesAndCrLf) {
    const std::string text = "# a script\r\n\r\n+10 click 1 2\r\n   \r\n+0 teleport\r\n+0 quit\r\n";
    std::vector<ScriptedEvent> events;
    std::string error;
    EXPECT_FALSE(ParseEvents(text, "run/events.txt", "run/", events, error));
    EXPECT_EQ(error, "run/events.txt:5: unknown event 'teleport'");
}

TEST(EventsFile, KeepsTheOrderOfTheFileAndItsLineNumbers) {
    // The text starts with a UTF-8 byte order mark, which has to be skipped or the first time
    // would not begin with '+'. The last line has no line end and must still be parsed.
    const std::string text = "\xEF\xBB\xBF+10 key Escape\n#\n+20 move 3 4\n+0 quit";
    std::vector<ScriptedEvent> events;
    std::string error;
    ASSERT_TRUE(ParseEvents(text, "e", "", events, error)) << error;
    // The delays 10, 0, 20, 0 stay in file order; the parser does not sort by them.
    EXPECT_EQ(DescribeAll(events), "+10 keydown Escape; +0 keyup Escape; +20 move 3 4; +0 quit");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].line, 1);
    EXPECT_EQ(events[1].line, 1);
    EXPECT_EQ(events[2].line, 3);
    EXPECT_EQ(events[3].line, 4);
}

TEST(EventsFile, FileArgumentsAreRelativeToTheEventsFilesFolder) {
    GameFolder folder;
    folder.WriteBytes("sub/events.txt", "+0 shot a.png\n+0 vars out/v.txt\n");
    std::vector<ScriptedEvent> events;
    std::string error;
    // Unlike ParseEvents, LoadEventsFile is given no base folder: it takes the folder from the
    // path of the events file, so both names land under "sub".
    ASSERT_TRUE(LoadEventsFile(folder.FullPath("sub/events.txt"), events, error)) << error;
    EXPECT_EQ(DescribeAll(events),
              "+0 shot " + folder.FullPath("sub/a.png") + "; +0 vars " + folder.FullPath("sub/out/v.txt"));
}

TEST(EventsFile, UnreadableFileIsNamedInTheError) {
    GameFolder folder;
    // This file is written so that the folder "sub" exists; the loop then uses the folder itself
    // as a path that cannot be read as a file.
    folder.WriteBytes("sub/x", "");
    for (const std::string& path : {folder.FullPath("missing.txt"), folder.FullPath("sub")}) {
        std::vector<ScriptedEvent> events;
        std::string error;
        EXPECT_FALSE(LoadEventsFile(path, events, error));
        // rfind with position 0 can match just at the start, so this is a prefix test. The reason
        // after the last colon is left open.
        EXPECT_EQ(error.rfind("cannot read the events file " + path + ": ", 0), 0u) << error;
    }
}

TEST(EventsFile, UnicodeChecks) {
    uint32_t cp = 0;
    EXPECT_TRUE(DecodeSingleUtf8("\xC3\xA9", cp));
    // The two bytes carry the bits 0x03 and 0x29, and (0x03 << 6) | 0x29 is 0xE9.
    EXPECT_EQ(cp, 0xE9u);
    EXPECT_FALSE(DecodeSingleUtf8("", cp));
    // These bytes would decode to 0x110000, the first value past the Unicode range.
    EXPECT_FALSE(DecodeSingleUtf8("\xF4\x90\x80\x80", cp));  // beyond U+10FFFF
    EXPECT_FALSE(DecodeSingleUtf8("\xE0\x80\x80", cp));      // overlong
    EXPECT_TRUE(IsValidUtf8("abc \xE3\x81\x82"));
    // The last character lacks its third byte, so a valid beginning is not enough; the next check
    // is a continuation byte with no lead byte before it.
    EXPECT_FALSE(IsValidUtf8("abc \xE3\x81"));
    EXPECT_FALSE(IsValidUtf8("\x80"));
}

}  // namespace
}  // namespace vantrelle::platform::headless
