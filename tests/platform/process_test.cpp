// Splitting Windows-style command lines into argument vectors, and starting programs that cannot exist.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

TEST(SplitCommandLine, FollowsTheWindowsQuotingRules) {
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"  prog  a\tb  ", {"prog", "a", "b"}},
        {R"("C:\Program Files\x.exe" arg)", {R"(C:\Program Files\x.exe)", "arg"}},
        {R"(C:\dir\prog.exe a\b)", {R"(C:\dir\prog.exe)", R"(a\b)"}},  // backslashes alone are literal
        {R"(p "a b" c)", {"p", "a b", "c"}},
        {R"(p a"b c"d)", {"p", "ab cd"}},                 // quotes may begin inside an argument
        {R"(p \"a\")", {"p", R"("a")"}},                  // 2n+1 backslashes: a literal quote
        {R"(p \\"a b")", {"p", R"(\a b)"}},               // 2n backslashes: n of them, and the quote quotes
        {R"(p \\\"a)", {"p", R"(\"a)"}},
        {R"(p a\\b)", {"p", R"(a\\b)"}},
        {R"(p "a""b")", {"p", R"(a"b)"}},                 // a doubled quote inside quotes
        {R"(p "a""b c")", {"p", R"(a"b c)"}},
        {R"(p "")", {"p", ""}},                           // an empty quoted argument still counts
        {R"(p "open)", {"p", "open"}},
        {"p \x95\\\" x", {"p", "\x95\\ x"}},              // the second byte of 表 is no backslash
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(StartCommandLine, MissingProgramsAreNotStarted) {
    testing::GameFolder game;
    for (const char* line : {"", "no-such-program-anywhere", "sub\\missing arg", "/nonexistent/program"}) {
        EXPECT_EQ(StartCommandLine(game.Path(), line).pid, 0) << line;
    }
    // Nothing was started: waiting for it ends at once.
    EXPECT_EQ(WaitForProgramReply(StartedProgram{}, 1000), ProgramReply::Exited);
}

}  // namespace
}  // namespace vantrelle::platform
