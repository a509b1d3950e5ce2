// Test support for core tests: an engine state on a headless platform, with a script image made from a
// string, so readers and loops can run in-process and their errors be inspected.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "platform/text_encoding.h"

namespace vantrelle::testing {

class InProcessEngine {
public:
    InProcessEngine() {
        std::string error;
        platform_ = platform::CreateHeadlessPlatform(platform::HeadlessOptions{}, error);
        state_ = std::make_unique<EngineState>();
        state_->platform = platform_.get();
        RegisterAllCommands(*state_);
    }

    EngineState& state() { return *state_; }

    // Makes the image one plain file 0.txt holding `sjis` (already Shift-JIS), positioned at `pos`.
    void SetScript(std::string_view sjis, int32_t pos = 0) {
        ScriptImage& image = state_->script;
        image = ScriptImage{};
        image.plainText = true;
        image.source = ScriptSource::PlainFiles;
        image.buffer.assign(sjis.begin(), sjis.end());
        image.fileEnd.fill(0);
        image.fileEnd[0] = int32_t(image.buffer.size());
        image.buffer.push_back('\n');
        for (int i = 1; i < 100; ++i) {
            image.fileEnd[size_t(i)] = int32_t(image.buffer.size());
            image.buffer.push_back('\n');
        }
        image.fileName[0] = "0.txt";
        image.length = int32_t(image.buffer.size());
        image.buffer.push_back('\0');
        for (int32_t i = 0; i < image.length; ++i)
            if (image.buffer[size_t(i)] == '\n') image.lineFeeds.push_back(i);
        state_->scriptPos = pos;
    }
    // The same from UTF-8 source text.
    void SetScriptUtf8(std::string_view utf8, int32_t pos = 0) { SetScript(platform::Utf8ToSjis(utf8), pos); }

    // Runs `define` as the define block, then the game block from *start: `body`, a `definereset` that
    // ends the run, then `routines` (labels the body calls). False when a script error ended the run.
    bool RunGame(const std::string& define, const std::string& body, const std::string& routines = "") {
        SetScriptUtf8("*define\n" + define + "\ngame\n*start\n" + body + "\ndefinereset\n" + routines);
        EngineState& s = *state_;
        return !FailsWithError([&] {
            BuildLabelTable(s);
            RunMainLoop(s, true);
            JumpToLabel(s, "start");
            RunMainLoop(s, false);
        });
    }

    // Loads `utf8` (whose game block starts at *start), switches the pretextgosub hook on with the label
    // *hook, and stands at *start, ready for RunMainLoop in the game block.
    void StartWithPretextHook(std::string_view utf8) {
        SetScriptUtf8(utf8);
        EngineState& s = *state_;
        BuildLabelTable(s);
        s.hooks.pretextgosubOn = true;
        std::snprintf(s.hooks.pretextgosubLabel, sizeof s.hooks.pretextgosubLabel, "hook");
        JumpToLabel(s, "start");
    }

    // Runs `body`; returns true when it ended the engine with a script error (the box text is then in
    // ErrorCaption()/ErrorMessage()/ErrorText(), as UTF-8).
    template <typename F>
    bool FailsWithError(F&& body) {
        try {
            body();
        } catch (const EngineExit& exit) {
            return exit.status == kExitScriptError;
        }
        return false;
    }
    std::string ErrorCaption() const { return platform::SjisToUtf8(state_->lastError.caption); }
    std::string ErrorMessage() const { return platform::SjisToUtf8(state_->lastError.message); }
    std::string ErrorText() const { return platform::SjisToUtf8(state_->lastError.text); }

private:
    std::unique_ptr<platform::Platform> platform_;
    std::unique_ptr<EngineState> state_;
};

}  // namespace vantrelle::testing
