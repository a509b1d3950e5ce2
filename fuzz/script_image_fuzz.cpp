// Fuzzes joining script files, the mode line, building the label table, label jumps and error composition.
#include <cstddef>
#include <cstdint>

#include "core/error_report.h"
#include "core/label_table.h"
#include "fuzz/fuzz_engine.h"

using namespace vantrelle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Up to the first NUL byte is 0.txt, the rest 1.txt: the join and the file table see two files.
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t split = all.find('\0');
    const std::string_view first = all.substr(0, split);
    const std::string_view second = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
    ScriptImage image;
    image.fileEnd.fill(0);
    image.plainText = true;
    image.source = ScriptSource::PlainFiles;
    for (int i = 0; i < 100; ++i)
        AppendPlainFile(image, i, i == 0 ? &first : i == 1 && !second.empty() ? &second : nullptr, i == 0 ? "0.txt" : "1.txt");
    FinishScriptImage(image);

    EngineState* state = &fuzzing::FreshState();
    ApplyModeLine(std::string_view(image.Data(), size_t(image.length)), state->screen.width, state->screen.height,
                  state->globalBorder);
    state->script = std::move(image);
    try {
        BuildLabelTable(*state);
        for (int i = 0; i < state->labels.Count(); ++i) JumpToLabel(*state, state->labels.At(i).name);
    } catch (const EngineExit&) {
    }
    for (int32_t pos = 0; pos <= state->script.length; pos += 1 + pos / 3) {
        state->scriptPos = pos;
        (void)ComposeErrorText(*state, "m");
    }
    return 0;
}
