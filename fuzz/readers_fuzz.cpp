// Fuzzes the argument readers and the expression and condition evaluator on random statements.
#include <cstddef>
#include <cstdint>

#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "fuzz/fuzz_engine.h"

using namespace vantrelle;

namespace {

// A few declarations so that aliases, arrays and variables are there to be read.
void Declare(EngineState& state) {
    state.aliases.numbers.emplace("n", 3);
    state.aliases.strings.emplace("s", "text");
    state.vars.num[1] = 7;
    state.vars.num[3] = -1;
    state.vars.str[2] = "*start";
    state.script = fuzzing::ImageFromBytes("?0[2][3] ?1");
    state.scriptPos = 0;
    DeclareArray(state);
    SkipBlanks(state);
    DeclareArray(state);
}

// Reads one value of the kind `selector` names at scriptPos.
void ReadOne(EngineState& state, uint8_t selector) {
    TokenBuffer buffer;
    switch (selector % 7) {
    case 0: {
        // A second reading of the same expression may come from the kept program: it must agree.
        const int32_t start = state.scriptPos;
        const int32_t first = ReadExpression(state);
        const int32_t end = state.scriptPos;
        state.scriptPos = start;
        if (ReadExpression(state) != first || state.scriptPos != end) __builtin_trap();
        break;
    }
    case 1: (void)ReadCondition(state, selector & 8); break;
    case 2: (void)ReadString(state); break;
    case 3: ReadLabel(state, buffer); break;
    case 4: (void)ReadNumber(state); break;
    case 5: ReadToken(state, buffer); break;
    case 6: ReadComma(state); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    EngineState* state = &fuzzing::FreshState();
    try {
        Declare(*state);
    } catch (const EngineExit&) {
        return 0;
    }
    const uint8_t selector = data[0];
    state->script = fuzzing::ImageFromBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    state->scriptPos = 0;
    try {
        // Read values one after another as commands do, as long as each read moves forward.
        for (int round = 0; round < 64 && state->script.At(state->scriptPos) != '\0'; ++round) {
            const int32_t before = state->scriptPos;
            ReadOne(*state, uint8_t(selector + round));
            if (state->scriptPos == before) ++state->scriptPos;
        }
    } catch (const EngineExit&) {
    }
    return 0;
}
