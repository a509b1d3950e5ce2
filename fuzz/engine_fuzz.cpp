// Fuzz target: the whole engine on a script made from the input, headless: the initialisation with the
// define block, then the game block from *start, until `end`, an error box or 60 ms of the script's virtual
// time (about 60,000 statements). Message boxes answer silently. Nothing outside the fuzzer's own folder is
// touched: every file write is refused, and the commands that start programs or remove files do nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "core/command_table.h"
#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/startup.h"
#include "platform/file_writer.h"
#include "platform/platform.h"
#include "platform/temp_folder.h"
#include "shell/main_window.h"

using namespace vantrelle;

namespace {

// A folder of the fuzzer's own for the game, the temporary folders and the per-user records.
const std::string& FuzzFolder() {
    static const std::string folder = [] {
        platform::TempFolder made;
        std::string error;
        if (!made.Create(error)) std::abort();
        std::string path = made.Path();
        path.pop_back();
        // Kept for the whole run, removed with everything in it when the fuzzer exits.
        static platform::TempFolder kept;
        kept = std::move(made);
        setenv("TMPDIR", path.c_str(), 1);
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_DATA_HOME", path.c_str(), 1);
        return path;
    }();
    return folder;
}

// Stand-ins for what reaches outside: they read their arguments as the real commands do and act not.
void ReadStringOnly(EngineState& state) { ReadString(state); }
void ReadWinexecArguments(EngineState& state) {
    ReadString(state);
    ReadComma(state);
    ReadExpression(state);
}

void WriteScript(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const std::string& folder = FuzzFolder();
    WriteScript(folder + "/0.txt", data, size);

    platform::HeadlessOptions options;
    options.quietMessageBoxes = true;
    options.maxTimeMs = 505 + 60;  // start-up takes 505 ms of virtual time
    std::string error;
    std::unique_ptr<platform::Platform> platform = platform::CreateHeadlessPlatform(options, error);
    platform->Faults().refuseWrites = true;

    auto state = std::make_unique<EngineState>();
    state->platform = platform.get();
    state->gameFolder = folder;
    state->commands.Register("winexec", CommandBlock::Both, ReadWinexecArguments);
    state->commands.Register("shell", CommandBlock::Both, ReadStringOnly);
    state->commands.Register("fileremove", CommandBlock::Both, ReadStringOnly);
    state->commands.Register("savedir", CommandBlock::Define, ReadStringOnly);
    RegisterAllCommands(*state);
    try {
        if (state->tempFolder.Create(error) && CreateGameWindow(*state)) RunInitialisation(*state);
    } catch (const EngineExit&) {
    } catch (const std::bad_alloc&) {
    }
    state->tempFolder.Remove();
    return 0;
}
