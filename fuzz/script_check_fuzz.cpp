// Fuzzes the script checker of --check: any bytes as a script, checked against a folder that holds nothing.
#include <cstddef>
#include <cstdint>

#include "core/script_check.h"
#include "fuzz/fuzz_engine.h"

using namespace vantrelle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ScriptImage image = fuzzing::ImageFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<ScriptProblem> problems = CheckScript(image, fuzzing::FreshState().commands, "/nonexistent");
    for (const ScriptProblem& p : problems) {
        if (p.position < 0 || p.position > image.length) __builtin_trap();
        (void)LocateScriptPosition(image, p.position);
    }
    return 0;
}
