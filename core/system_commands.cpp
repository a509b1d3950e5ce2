// The commands that reach outside the script: the registry and profile files, whole files, file tests and
// simple file operations, other programs, the tag of a pretextgosub call, plug-in results, the debug marker.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_table.h"
#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/message_pump.h"
#include "core/profile_reader.h"
#include "core/script_reader.h"
#include "core/sjis.h"
#include "graphics/archive_lookup.h"
#include "platform/file_writer.h"
#include "platform/files.h"
#include "platform/process.h"
#include "plugin/layer_plugins.h"
#include "sound/sound_channels.h"

namespace vantrelle {

namespace {

constexpr std::string_view kSyntaxError = "構文エラー";

// ---- registry, profiles, files

// There is no registry on this platform: every key fails to open, which gives the empty string.
void CommandGetreg(EngineState& state) {
    std::string& target = ReadStrVarTarget(state, kSyntaxError, "getregの第一引数は文字変数です。", TargetIndex::Expression);
    ReadComma(state);
    ReadString(state);  // the key
    ReadComma(state);
    ReadString(state);  // the value's name
    target.clear();
}

void CommandGetini(EngineState& state) {
    std::string& target = ReadStrVarTarget(state, kSyntaxError, "getiniの第一引数は文字変数です。", TargetIndex::Expression);
    ReadComma(state);
    const std::string_view file = ReadString(state);
    ReadComma(state);
    const std::string_view section = ReadString(state);
    ReadComma(state);
    const std::string_view key = ReadString(state);
    std::vector<uint8_t> bytes;
    std::string value;
    if (platform::ReadGameFile(state.gameFolder, file, bytes)) {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        value = ReadProfileString(text, section, key);
    }
    target = std::move(value);
}

void CommandReadfile(EngineState& state) {
    std::string& target = ReadStrVarTarget(state, kSyntaxError, "readfileの第一引数は文字変数です。");
    ReadComma(state);
    const std::string_view name = ReadString(state);
    std::vector<uint8_t> bytes;
    if (!platform::ReadGameFile(state.gameFolder, name, bytes) && !ReadArchivedFile(state, name, bytes)) return;
    // The variable holds text: it ends at the file's first NUL.
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    CheckStringLength(state, size_t(end - bytes.begin()));
    target.assign(bytes.begin(), end);
}

void CommandFileexist(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, "エラー", "fileexistの第一引数は数字変数です。");
    ReadComma(state);
    const std::string_view name = ReadString(state);
    target = platform::GameFileExists(state.gameFolder, name) || ArchiveHasFile(state, name) ? 1 : 0;
}

void CommandLabelexist(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, "エラー", "labelexistの第一引数は数字変数です。");
    ReadComma(state);
    TokenBuffer label;
    ReadLabel(state, label);
    // A label given as a string keeps its case; the table holds lower-cased names.
    for (char* c = label; *c != '\0'; ++c) {
        if (IsSjisLeadByte(uint8_t(*c)) && c[1] != '\0') ++c;
        else *c = char(AsciiLower(uint8_t(*c)));
    }
    target = state.labels.Find(label) >= 0 ? 1 : 0;
}

// Creates the file or empties it; a failure is not the script's concern and is not reported.
void CommandFilecreate(EngineState& state) {
    const std::string_view name = ReadString(state);
    std::string error;
    platform::WriteFileAtomically(platform::GamePathForWriting(state.gameFolder, name), std::string_view(), error,
                                  &state.platform->Faults());
}

void CommandFileremove(EngineState& state) {
    const std::string_view name = ReadString(state);
    if (auto path = platform::ResolveGamePath(state.gameFolder, name)) platform::RemoveFile(*path);
}

// ---- other programs

// Pumps the window's events until the program hands control back. SIGUSR1 from it continues the script,
// SIGUSR2 ends the engine; its exit continues too, as nothing could hand control back after it.
void WaitForProgram(EngineState& state, platform::StartedProgram program) {
    while (true) {
        PumpMessage(state);
        // The pause between pumps is spent watching for the reply, so that a signal ends it at once.
        const platform::ProgramReply reply = platform::WaitForProgramReply(program, 10);
        if (reply == platform::ProgramReply::End) {
            FinalizeLayerPlugins(state);
            throw EngineExit{kExitNormal};
        }
        if (reply != platform::ProgramReply::None) return;
        // The headless clock is virtual: it advances here too, so that --max-time bounds the wait.
        if (state.platform->IsHeadless()) EngineSleep(state, 10);
    }
}

void CommandWinexec(EngineState& state) {
    const std::string commandLine(ReadString(state));
    ReadComma(state);
    const int32_t wait = ReadExpression(state);
    StopCdAudio(state);
    StopWaveChannel(state);
    platform::ForgetProgramReplies();
    // A program that cannot be started is not reported; waiting for it ends at once.
    const platform::StartedProgram program = platform::StartCommandLine(state.gameFolder, commandLine);
    if (wait != 0) WaitForProgram(state, program);
}

void CommandShell(EngineState& state) { platform::OpenWithDesktop(state.gameFolder, ReadString(state)); }

// ---- the tag of a pretextgosub call: [value/value/...]

// A text value: blanks skipped, then the bytes up to '/', ']' or the end of the image.
void ReadTagText(const EngineState& state, int32_t& pos, std::string& out) {
    const ScriptImage& image = state.script;
    while (IsBlank(image.At(pos))) ++pos;
    out.clear();
    while (true) {
        const uint8_t b = image.At(pos);
        if (b == '/' || b == ']' || b == '\0') return;
        if (IsSjisLeadByte(b) && image.At(pos + 1) != '\0') {
            out.append(image.Data() + pos, 2);
            pos += 2;
        } else {
            out += char(b);
            ++pos;
        }
    }
}

// A number value read at the tag position with the script's own number reader.
int32_t ReadTagNumber(EngineState& state, int32_t& pos) {
    const int32_t statementPos = state.scriptPos;
    state.scriptPos = pos;
    const int32_t value = ReadNumber(state);
    pos = state.scriptPos;
    state.scriptPos = statementPos;
    return value;
}

// Steps over the '/' between two values; true when the tag ended (at ']', or at the end of the image).
bool TagEnded(const EngineState& state, int32_t& pos) {
    const ScriptImage& image = state.script;
    while (IsBlank(image.At(pos))) ++pos;
    if (image.At(pos) == '/') {
        ++pos;
        while (IsBlank(image.At(pos))) ++pos;
        return false;
    }
    return image.At(pos) == ']' || image.At(pos) == '\0';
}

void CommandGettag(EngineState& state) {
    CallStack& stack = state.callStack;
    // The return position of the pretextgosub call is the tag's position; without a subroutine frame on top
    // there is no tag.
    const bool haveFrame = stack.depth > 0 && stack.entries[size_t(stack.depth - 1)] > 0;
    int32_t pos = haveFrame ? stack.entries[size_t(stack.depth - 1)] : 0;
    if (pos > state.script.length) pos = state.script.length;
    bool ended = true;
    if (haveFrame && state.script.At(pos) == '[') {
        ++pos;
        ended = false;
    }
    while (true) {
        const uint8_t kind = SkipBlanks(state);
        if (kind != '$' && kind != '%') ReportError(state, "エラー", "gettag指定が間違っています。");
        ++state.scriptPos;
        const int32_t index = ReadNumber(state);
        if (kind == '$') {
            std::string& target = StrVar(state, index);
            if (ended) target.clear();
            else ReadTagText(state, pos, target);
        } else {
            int32_t& target = NumVar(state, index);
            target = ended ? 0 : ReadTagNumber(state, pos);
        }
        if (!ended) ended = TagEnded(state, pos);
        if (SkipBlanks(state) != ',') break;
        ReadComma(state);
    }
    if (!haveFrame) return;
    // `return` continues after the tag (and after the second ']' of a rewritten full-width bracket).
    while (state.script.At(pos) == ']') ++pos;
    stack.entries[size_t(stack.depth - 1)] = pos;
}

// ---- plug-in results, the debug marker

void CommandGetret(EngineState& state) {
    switch (SkipBlanks(state)) {
    case '%': {
        ++state.scriptPos;
        NumVar(state, ReadNumber(state)) = state.pluginResults.number;
        ApplyIntLimits(state);
        return;
    }
    case '?':
        ReadArrayElementRef(state) = state.pluginResults.number;
        return;
    case '$':
        ++state.scriptPos;
        StrVar(state, ReadNumber(state)) = state.pluginResults.text;
        return;
    default:
        ReportError(state, kSyntaxError, "getretの第一引数は数字／文字変数／配列です。");
    }
}

void CommandChkdbg(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, "chkdbgの第一引数は数字変数です。");
    target = platform::GameFileExists(state.gameFolder, "58201743") ? 1 : 0;
}

}  // namespace

void RegisterSystemCommands(CommandTable& table) {
    table.Register("getreg", CommandBlock::Both, CommandGetreg);
    table.Register("getini", CommandBlock::Both, CommandGetini);
    table.Register("readfile", CommandBlock::Both, CommandReadfile);
    table.Register("fileexist", CommandBlock::Game, CommandFileexist);
    table.Register("labelexist", CommandBlock::Game, CommandLabelexist);
    table.Register("filecreate", CommandBlock::Both, CommandFilecreate);
    table.Register("fileremove", CommandBlock::Both, CommandFileremove);
    table.Register("winexec", CommandBlock::Both, CommandWinexec);
    table.Register("shell", CommandBlock::Both, CommandShell);
    table.Register("gettag", CommandBlock::Both, CommandGettag);
    table.Register("getret", CommandBlock::Game, CommandGetret);
    table.Register("chkdbg", CommandBlock::Define, CommandChkdbg);
}

}  // namespace vantrelle
