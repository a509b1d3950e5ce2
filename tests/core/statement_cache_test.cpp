// Statements run from what was kept of their first reading behave exactly as statements read afresh: the
// same variables, the same jumps, the same errors with the same file, line and excerpt.
#include "core/statement_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "tests/core/in_process_engine.h"

namespace vantrelle {
namespace {

using testing::InProcessEngine;

// Everything a run leaves that a script could see, as one comparable text.
std::string Outcome(InProcessEngine& engine, bool ok) {
    const EngineState& s = engine.state();
    std::string out = ok ? "ok" : "error " + engine.ErrorCaption() + " / " + engine.ErrorMessage() + " / " + engine.ErrorText();
    out += " at " + std::to_string(s.scriptPos) + "\n";
    for (int v = 0; v < 12; ++v) out += std::to_string(s.vars.num[size_t(v)]) + " ";
    for (int v = 0; v < 4; ++v) out += "[" + s.vars.str[size_t(v)] + "]";
    for (const ArrayVar& array : s.vars.arrays.arrays)
        for (int32_t e : array.elements) out += " " + std::to_string(e);
    out += " labels " + std::to_string(s.labelLog.Count()) + " depth " + std::to_string(s.callStack.depth);
    return out;
}

// How many statements of the image keep their arguments.
int KeptArgumentCount(const ScriptImage& image) {
    int count = 0;
    for (int32_t pos = 0; pos < image.length; ++pos)
        if (const KeptStatement* kept = image.statements.Find(pos); kept && kept->arguments.run) ++count;
    return count;
}

// Runs the same game twice: with statements kept, and with every statement and expression read afresh.
struct Pair {
    std::string kept;
    std::string fresh;
    int keptArguments = 0;  // statements of the first run that kept their arguments
};
Pair RunBoth(const std::string& define, const std::string& body, const std::string& routines) {
    InProcessEngine kept, fresh;
    fresh.state().freshReads = true;
    const bool keptOk = kept.RunGame(define, body, routines);
    const bool freshOk = fresh.RunGame(define, body, routines);
    return {Outcome(kept, keptOk), Outcome(fresh, freshOk), KeptArgumentCount(kept.state().script)};
}

// A random script of the statements that keep their arguments (and some that do not), with operands that
// read variables, indirections, array elements and aliases, and now and then a malformed one.
class ScriptMaker {
public:
    explicit ScriptMaker(uint32_t seed) : random_(seed) {}

    std::string Statement(int depth = 0) {
        if (Pick(40) == 0) return Malformed();
        switch (Pick(depth < 1 ? 20 : 16)) {
        case 0: return "mov " + NumTarget() + "," + Expression();
        case 1: return "mov $" + StrIndex() + "," + String();
        case 2: return "mov ?0[" + Index() + "][" + Index() + "]," + Expression();
        case 3: return Pick({"add ", "sub ", "mul ", "_add "}) + NumTarget() + "," + Expression();
        case 4: return Pick({"div ", "mod "}) + NumTarget() + "," + (Pick(4) ? std::to_string(1 + Pick(9)) : Expression());
        case 5: return "add $" + StrIndex() + "," + String();
        case 6: return Pick({"inc ", "dec "}) + NumTarget();
        case 7: return "cmp " + NumTarget() + "," + String() + "," + String();
        case 8: return "gosub *sub";
        case 9: return Pick(2) ? "twice " + Expression() : "three " + String() + ",%" + std::to_string(Pick(6)) + "," + Expression();
        case 10: return "mov3 %" + std::to_string(Pick(4)) + "," + Expression() + "," + Expression() + "," + Expression();
        case 11: return "mov " + NumTarget() + " , " + Expression();
        case 12: return "mov %" + std::to_string(Pick(6)) + "," + Expression();
        case 13: return "add %" + std::to_string(Pick(6)) + "," + Expression();
        case 14: return "goto *l" + std::to_string(nextLabel_) + ":" + Statement(depth + 1);
        case 15: return "if " + Conditions() + " goto *l" + std::to_string(nextLabel_);
        default: return Pick({"if ", "notif ", "if ", "IF\t"}) + Conditions() + " " + Statement(depth + 1);
        }
    }

    // A body of `lines` lines, each possibly followed by the label its forward jumps go to.
    std::string Body(int lines) {
        std::string body;
        for (int i = 0; i < lines; ++i) {
            body += Statement();
            body += Pick(3) == 0 ? ":" + Statement() : "";
            body += "\n*l" + std::to_string(nextLabel_++) + "\n";
        }
        return body;
    }

private:
    int Pick(int n) { return int(random_() % uint32_t(n)); }
    std::string Pick(std::initializer_list<const char*> choices) {
        return *(choices.begin() + Pick(int(choices.size())));
    }

    std::string NumTarget() { return Pick({"%0", "%1", "%2", "%3", "%4", "%v", "%%1", "% 2", "%k", "%5"}); }
    std::string StrIndex() { return Pick({"0", "1", "2", "3", "v", "%2"}); }
    std::string Index() { return Pick({"0", "1", "2", "%2", "k", "%9/2", "(%1 mod 3)", "%9-1", "1", "k-%9/3"}); }
    std::string Operand(int depth) {
        switch (Pick(depth < 2 ? 10 : 8)) {
        case 0: return std::to_string(Pick(20));
        case 1: return "-" + std::to_string(Pick(9));
        case 2: return "%" + std::to_string(Pick(6));
        case 3: return "%9";
        case 4: return Pick({"k", "v", "%k", "%%1"});
        case 5: return "?0[" + Index() + "][" + Index() + "]";
        case 6: return std::to_string(Pick(3));
        case 7: return "%" + std::to_string(Pick(4));
        default: return "(" + Expression(depth + 1) + ")";
        }
    }
    std::string Expression(int depth = 0) {
        std::string text = Operand(depth);
        const int more = Pick(3);
        for (int i = 0; i < more; ++i) {
            // Divisions mostly by a literal that is not 0, so that most runs go through.
            if (Pick(6) == 0) text += Pick({"/", " mod "}) + (Pick(4) ? std::to_string(1 + Pick(9)) : Operand(depth));
            else text += Pick({"+", "-", "*", " + "}) + Operand(depth);
        }
        return text;
    }
    std::string String() { return Pick({"\"ab\"", "\"\"", "$0", "$1", "$3", "s", "$v", "$%2", "\"b\"", "$ 2"}); }
    std::string Condition() {
        const std::string sign = Pick({"==", "=", "!=", "<>", "<", "<=", ">", ">="});
        switch (Pick(8)) {
        case 0: return String() + sign + String();
        case 1: return "lchk *sub";
        case 2: return "fchk \"a.bmp\"";
        default: return Expression() + " " + sign + " " + Expression();
        }
    }
    std::string Conditions() {
        std::string text = Condition();
        const int more = Pick(4) == 0 ? 1 + Pick(4) : 0;
        for (int i = 0; i < more; ++i) text += Pick({"&&", " && ", "&"}) + Condition();
        return text;
    }
    std::string Malformed() {
        return Pick({"add %0 5", "mov 5,1", "cmp $0,\"a\",\"b\"", "if %0 ! 1 mov %1,1", "mov %0,", "goto *nowhere",
                     "inc $0", "mov %4096,1", "add $0", "if \"a\"=%0 mov %1,1"});
    }

    std::mt19937 random_;
    int nextLabel_ = 0;
};

const char* const kDefine = "numalias k,2\nnumalias v,3\nstralias s,\"xy\"\ndim ?0[2][2]\nintlimit 5,-40,40\nintlimit 1,0,6\ndefsub twice\ndefsub three";
const char* const kRoutines =
    "*sub\nadd %7,1\nreturn\n*twice\ngetparam %8\nadd %6,%8*2\nreturn\n"
    "*three\ngetparam $2, i%10 ,%11\nadd $2,\"+\":add %6,%10+%11\nreturn\n";

TEST(StatementCache, KeptStatementsRunAsStatementsReadAfresh) {
    int errors = 0;
    int keptArguments = 0;
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        ScriptMaker maker(seed);
        const std::string body = "mov %1,1:mov $0,\"a\"\nfor %9=1 to 4\n" + maker.Body(4) + "next";
        const Pair outcome = RunBoth(kDefine, body, kRoutines);
        ASSERT_EQ(outcome.kept, outcome.fresh) << body;
        if (outcome.kept.rfind("error", 0) == 0) ++errors;
        keptArguments += outcome.keptArguments;
    }
    // Both the runs that end in an error and those that go through must be common for this to mean much.
    EXPECT_GT(keptArguments, 1500 * 4);
    EXPECT_GT(errors, 150);
    EXPECT_LT(errors, 1100);
}

// Which statements keep their arguments: those whose variable indices and labels are fixed text. The others
// are still dispatched without reading their names.
TEST(StatementCache, KeepsTheArgumentsOfStatementsWhoseTargetsAreFixedText) {
    struct Case {
        const char* statement;
        bool kept;
    } cases[] = {
        {"mov %1,%0*2", true},        {"mov %v,1", true},          {"mov %%0,1", false},
        {"mov $1,\"a\"", true},       {"mov $%0,\"a\"", false},    {"mov ?0[1][1],2", false},
        {"add %1,%0", true},          {"add $1,$0", true},         {"sub % 1 , 2", true},
        {"inc %1", true},             {"dec %%5", false},    {"cmp %1,$0,\"b\"", true},
        {"if %0==1 mov %2,1", true},  {"notif $0<\"b\" mov %2,1", true},
        {"if fchk \"a\" mov %2,1", false},
        {"goto *next", true},         {"goto $3", false},          {"gosub *r", true},
        {"mov3 %1,1,2,3", false},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        const std::string body = std::string("mov $3,\"*next\":mov %5,7\nfor %0=1 to 2\n") + c.statement + "\n*next\nnext";
        ASSERT_TRUE(engine.RunGame("dim ?0[1][1]\nnumalias v,3", body, "*r\nreturn\n")) << c.statement << ": " << engine.ErrorText();
        const ScriptImage& image = engine.state().script;
        const size_t at = std::string_view(image.Data(), size_t(image.length)).find(c.statement);
        const KeptStatement* kept = image.statements.Find(int32_t(at));
        ASSERT_NE(kept, nullptr) << c.statement;
        EXPECT_EQ(kept->target, KeptStatement::Target::BuiltIn) << c.statement;
        EXPECT_EQ(kept->arguments.run != nullptr, c.kept) << c.statement;
    }
}

// getparam keeps its own list when every index is fixed text; the caller's arguments are read each time.
TEST(StatementCache, GetparamKeepsItsOwnListOfFixedTargets) {
    struct Case {
        const char* list;
        const char* call;
        bool kept;
    } cases[] = {{"getparam %2, i%3,$1", "f %0*3,%1,\"x\"", true},
                 {"getparam %v,s%2", "f %0*3,$%0", true},
                 {"getparam %%0,%2", "f 1,2", false}};
    for (const auto& c : cases) {
        InProcessEngine engine;
        const std::string routine = std::string("*f\n") + c.list + "\nreturn\n";
        ASSERT_TRUE(engine.RunGame("numalias v,4\ndefsub f", std::string("for %0=1 to 2\n") + c.call + "\nnext", routine))
            << c.list << ": " << engine.ErrorText();
        const ScriptImage& image = engine.state().script;
        const size_t at = std::string_view(image.Data(), size_t(image.length)).find(c.list);
        const KeptStatement* kept = image.statements.Find(int32_t(at));
        ASSERT_NE(kept, nullptr) << c.list;
        EXPECT_EQ(kept->arguments.run != nullptr, c.kept) << c.list;
    }
}

// A `defsub` made after a statement was kept takes the statement over, as it would a statement read afresh;
// `_name` keeps the built-in command.
TEST(StatementCache, AUserCommandDefinedLaterTakesTheKeptStatementOver) {
    const std::string define = "for %0=1 to 3\nmov %1,%1+%0:_mov %2,%2+%0\nif %0==1 defsub mov\nnext";
    const std::string routines = "*mov\ngetparam %5,%6\nadd %3,100\nreturn\n";
    const Pair outcome = RunBoth(define, "", routines);
    EXPECT_EQ(outcome.kept, outcome.fresh);
    InProcessEngine engine;
    ASSERT_TRUE(engine.RunGame(define, "", routines)) << engine.ErrorText();
    EXPECT_EQ(engine.state().vars.num[1], 1);    // only the first round ran the built-in mov
    EXPECT_EQ(engine.state().vars.num[2], 6);    // _mov ran every round
    EXPECT_EQ(engine.state().vars.num[3], 200);  // the user command ran twice
}

// A statement kept in the define block is still checked against the block it runs in.
TEST(StatementCache, AKeptStatementIsCheckedAgainstTheBlockItRunsIn) {
    for (bool fresh : {false, true}) {
        InProcessEngine engine;
        engine.state().freshReads = fresh;
        EXPECT_FALSE(engine.RunGame("gosub *r:gosub *r", "gosub *r", "*r\ndefsub f:inc %0\nreturn\n"));
        EXPECT_EQ(engine.ErrorMessage(), "不正な命令\"defsub\"です。");
        EXPECT_EQ(engine.state().vars.num[0], 2);
    }
}

// What was kept belongs to the image it was read from: a new image with other statements at the same
// positions runs its own.
TEST(StatementCache, AnotherImageRunsItsOwnStatements) {
    InProcessEngine engine;
    ASSERT_TRUE(engine.RunGame("", "for %0=1 to 3\nadd %1,%0:goto *a\n*a\nnext", ""));
    ASSERT_EQ(engine.state().vars.num[1], 6);
    engine.state().life.restartRequested = false;
    ASSERT_TRUE(engine.RunGame("", "for %0=1 to 3\nadd %2,%0:goto *b\n*b\nnext", ""));
    EXPECT_EQ(engine.state().vars.num[2], 6);
    EXPECT_TRUE(LabelPassed(engine.state(), "b"));
}

// Full-width brackets turned into a tag change the image in place: what was kept is forgotten and read
// again, and the run goes as it goes with nothing kept.
TEST(StatementCache, BracketsRewrittenInTheImageLeaveTheRunAsItWas) {
    const std::string define = "zenkakko\npretextgosub *hook";
    const std::string body = "for %0=1 to 3\nadd $1,\"x\":add %1,%0\n【名前】は言った。\nnext";
    const std::string routines = "*hook\ngettag $2\nadd %3,1\nreturn\n";
    const Pair outcome = RunBoth(define, body, routines);
    EXPECT_EQ(outcome.kept, outcome.fresh);
    InProcessEngine engine;
    ASSERT_TRUE(engine.RunGame(define, body, routines)) << engine.ErrorText();
    EXPECT_EQ(engine.state().vars.num[1], 6);
    EXPECT_EQ(engine.state().vars.num[3], 3);
    EXPECT_EQ(platform::SjisToUtf8(engine.state().vars.str[2]), "名前");
}

// An error met by a kept statement shows the box a fresh reading shows: the same file, line and excerpt.
TEST(StatementCache, AKeptStatementReportsErrorsWhereAFreshReadingDoes) {
    const char* bodies[] = {
        "for %0=3 to 0 step -1\nadd %1,10/%0\nnext",
        "for %0=1 to 3\nif %0>0 && 6/(3-%0)>1 mov %1,1\nnext",
        "for %0=4093 to 4097\nmov %2,%%0\nnext",
        "for %0=0 to 3\nmov ?0[%0][0],1\nnext",
        "gosub *deep",
        "mov $0,\"*a\"\nfor %0=1 to 2\ngoto $0\n*a\nmov $0,\"*nowhere\"\nnext",
    };
    for (const char* body : bodies) {
        const Pair outcome = RunBoth("dim ?0[2][0]", body, "*deep\nfor %1=1 to 1\ngosub *deep\n");
        EXPECT_EQ(outcome.kept, outcome.fresh) << body;
        EXPECT_EQ(outcome.kept.rfind("error", 0), 0u) << body << ": " << outcome.kept;
    }
}

// While commands are traced, every statement goes through the dispatcher and the trace is complete.
TEST(StatementCache, TracedCommandsAreAllTraced) {
    std::string traces[2];
    for (bool fresh : {false, true}) {
        InProcessEngine engine;
        engine.state().freshReads = fresh;
        engine.state().options.trace = true;
        engine.state().debugTracing = true;
        ::testing::internal::CaptureStderr();
        const bool ok = engine.RunGame("numalias k,1", "for %0=1 to 3\nadd %1,%0+k:mov $0,$1\nnext", "");
        traces[fresh] = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << engine.ErrorText();
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_NE(traces[0].find("エイリアスkへアクセス"), std::string::npos) << traces[0];
}

}  // namespace
}  // namespace vantrelle
