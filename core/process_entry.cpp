// The process entry and the exit actions that every way out of the engine runs.
#include "core/process_entry.h"

#include <cstdio>
#include <exception>
#include <new>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_check.h"
#include "core/startup.h"
#include "core/variable_dump.h"
#include "persist/persistent_records.h"
#include "platform/files.h"
#include "platform/termination_signals.h"
#include "platform/text_encoding.h"
#include "shell/main_window.h"
#include "shell/menu_commands.h"
#include "sound/sound_device.h"

namespace vantrelle {

namespace {

// The game folder: the one named, else the current directory when it holds a script, else the
// executable's folder. Ends start-up when the folder is missing or holds no script.
std::string ResolveGameFolder(const CommandLine& options) {
    std::string folder = options.gameDir;
    if (folder.empty()) folder = FolderHoldsScript(".") ? "." : platform::ExecutableFolder();
    if (!platform::IsDirectory(folder)) FailStartup("the game folder " + folder + " does not exist or is not a folder");
    auto canonical = platform::CanonicalPath(folder);
    if (!canonical) FailStartup("the game folder " + folder + " cannot be read");
    if (!FolderHoldsScript(*canonical))
        FailStartup("the folder " + *canonical + " holds no script (0.txt … 99.txt, vantrel.dat or vantrel.zat)");
    return *canonical;
}

// Refuses a second engine on the same game folder, as the player would otherwise corrupt its saves.
void TakeInstanceLock(EngineState& state) {
    if (state.instanceLock.Acquire(state.gameFolder) != platform::InstanceLock::Result::HeldByOther) {
        platform::RemoveOldLockFiles(platform::OldLockFolders());
        return;
    }
    state.platform->ShowMessageBox(platform::Utf8ToSjis("同時に二つ実行しないでください"), platform::Utf8ToSjis("起動エラー"),
                                   platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error);
    throw EngineExit{kExitBadStart};
}

// Runs one exit action; memory running out in one (a dump of huge variables) must not keep the others, the
// records above all, from running.
template <typename Action>
void RunGuarded(const char* what, Action action) {
    try {
        action();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vantrelle: not enough memory for the %s\n", what);
    }
}

void RunExitActions(EngineState& state) {
    if (!state.platform) return;
    RunGuarded("screenshot", [&] {
        if (!state.options.screenshotPath.empty() && !state.platform->SaveScreenshot(state.options.screenshotPath))
            std::fprintf(stderr, "vantrelle: cannot write the screenshot %s\n", state.options.screenshotPath.c_str());
    });
    RunGuarded("variable dump", [&] {
        if (!state.options.dumpVarsPath.empty()) WriteVariableDump(state, state.options.dumpVarsPath);
    });
    RunGuarded("movie", [&] { MovieRelease(state); });
    RunGuarded("audio output", [&] { CloseSoundDevice(state); });
    RunGuarded("records", [&] { PersistAll(state); });
    state.tempFolder.Remove();
    state.instanceLock.Release();
}

// Memory ran out somewhere in a command (or in loading): the allocation that failed has been unwound, so
// there is room again for the error box, which names the statement and ends the engine as every script
// error does. Returns the exit status.
int ReportOutOfMemory(EngineState& state) {
    try {
        ReportError(state, "実行時エラー", "メモリが足りません。");
    } catch (const EngineExit& exit) {
        return exit.status;
    } catch (const std::bad_alloc&) {
        std::fputs("vantrelle: not enough memory, even for the error box\n", stderr);
    }
    return kExitScriptError;
}

int RunEngine(EngineState& state, const CommandLine& options, PlatformFactory makePlatform) {
    state.gameFolder = ResolveGameFolder(options);
    std::string error;
    std::unique_ptr<platform::Platform> platform = makePlatform(options, error);
    if (!platform) FailStartup(error);
    // After the platform, whose libraries may have put handlers of their own in place.
    platform::CatchTerminationSignals();
    state.platform = platform.get();
    int status = kExitNormal;
    try {
        TakeInstanceLock(state);
        if (!state.tempFolder.Create(error)) FailStartup("cannot make the temporary folder: " + error);
        RegisterAllCommands(state);
        if (!CreateGameWindow(state)) FailStartup("cannot open the game window");
        ChooseScaleFilter(state, options.scale == "nearest" ? platform::ScaleFilter::Nearest
                                 : options.scale == "linear" ? platform::ScaleFilter::Linear
                                                             : platform::ScaleFilter::Sharp);
        RunInitialisation(state);
    } catch (const EngineExit& exit) {
        status = exit.status;
    } catch (const std::bad_alloc&) {
        status = ReportOutOfMemory(state);
    }
    RunExitActions(state);
    state.platform = nullptr;
    return status;
}

}  // namespace

int RunVantrelle(const std::vector<std::string>& args, PlatformFactory makePlatform) {
    CommandLine options;
    std::string error;
    if (!ParseCommandLine(args, options, error)) {
        std::fprintf(stderr, "vantrelle: %s\n%s", error.c_str(), UsageText());
        return kExitBadStart;
    }
    if (options.help) {
        std::fputs(UsageText(), stdout);
        return kExitNormal;
    }
    if (options.version) {
        std::printf("Vantrelle Version 2.49\nbuild %s\n", VANTRELLE_BUILD_VERSION);
        return kExitNormal;
    }
    if (options.check) {
        try {
            return CheckGameScript(ResolveGameFolder(options), stdout) == 0 ? kExitNormal : kExitScriptError;
        } catch (const EngineExit& exit) {
            return exit.status;
        }
    }
    // The state is large (variables, stacks, tables): it lives on the heap, one per process.
    auto state = std::make_unique<EngineState>();
    state->options.headless = options.headless;
    state->options.trace = options.trace;
    state->options.lenient = options.lenient;
    state->debugTracing = options.trace;
    state->options.screenshotPath = options.screenshotPath;
    state->options.dumpVarsPath = options.dumpVarsPath;
    state->options.audioOutPath = options.audioOutPath;
    try {
        return RunEngine(*state, options, makePlatform);
    } catch (const EngineExit& exit) {
        return exit.status;
    }
}

}  // namespace vantrelle
