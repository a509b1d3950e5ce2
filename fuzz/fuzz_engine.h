// Shared set-up of the fuzz targets: an engine state on a quiet headless platform, and a script image
// made from the fuzzer's bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/script_image.h"

namespace vantrelle::fuzzing {

// One platform for the whole fuzzing run; message boxes answer silently.
inline platform::Platform& QuietPlatform() {
    static std::unique_ptr<platform::Platform> instance = [] {
        platform::HeadlessOptions options;
        options.quietMessageBoxes = true;
        std::string error;
        return platform::CreateHeadlessPlatform(options, error);
    }();
    return *instance;
}

// One engine state for the whole run (building one costs more than most inputs); each input starts from
// the variables, logs and labels cleared.
inline EngineState& FreshState() {
    static std::unique_ptr<EngineState> state = [] {
        auto s = std::make_unique<EngineState>();
        s->platform = &QuietPlatform();
        RegisterAllCommands(*s);
        return s;
    }();
    EngineState& s = *state;
    s.vars.num.fill(0);
    for (auto& text : s.vars.str) text.clear();
    ClearVariableDefinitions(s);
    s.labels.Clear();
    s.labelLog.Clear();
    s.fileLog.Clear();
    s.callStack.depth = 0;
    s.expressionNesting = 0;
    s.screen = ScreenSize{};
    s.globalBorder = 200;
    return s;
}

// The bytes as one plain script file 0.txt, joined the way the loader joins files.
inline ScriptImage ImageFromBytes(std::string_view bytes) {
    ScriptImage image;
    image.fileEnd.fill(0);
    image.plainText = true;
    image.source = ScriptSource::PlainFiles;
    for (int i = 0; i < 100; ++i) AppendPlainFile(image, i, i == 0 ? &bytes : nullptr, "0.txt");
    FinishScriptImage(image);
    return image;
}

}  // namespace vantrelle::fuzzing
