// The define-block commands that set up the archives: vta, vt2, vt3, vtadir, addvtadir, arc, soundpressplgin.
#include <string>
#include <string_view>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "core/sjis.h"
#include "graphics/archives.h"

namespace vantrelle {

namespace {

// The text lower-cased (ASCII letters; the second byte of a Shift-JIS character kept) and split at its
// first '|'; without one the second part is empty.
std::pair<std::string, std::string> LowerPair(std::string_view text) {
    std::string lower(text);
    size_t bar = std::string::npos;
    for (size_t i = 0; i < lower.size(); ++i) {
        // A Shift-JIS second byte can equal '|' (0x7C) or an ASCII capital, so the pair is stepped
        // over whole. A lead byte at the very end has no partner and is handled as a single byte.
        if (IsSjisLeadByte(uint8_t(lower[i])) && i + 1 < lower.size()) {
            ++i;
            continue;
        }
        // Only the first bar splits: "A.DLL|B|C" gives "a.dll" and "b|c".
        if (lower[i] == '|' && bar == std::string::npos) bar = i;
        lower[i] = char(AsciiLower(uint8_t(lower[i])));
    }
    if (bar == std::string::npos) return {lower, std::string()};
    return {lower.substr(0, bar), lower.substr(bar + 1)};
}

// Leaves headerShift as it stands, so vta after vt2 keeps the shift of 1.
void CommandVta(EngineState& state) { state.archives.archivesOn = true; }

void CommandVt2(EngineState& state) {
    state.archives.archivesOn = true;
    // FindInArchives starts reading the table at this offset and adds it to each data position:
    // base 100 and entry offset 20 give byte 121.
    state.archives.headerShift = 1;
}

void CommandVt3(EngineState& state) {
    state.archives.archivesOn = true;
    state.archives.headerShift = 2;
}

void CommandVtadir(EngineState& state) {
    // "data\" and "data" both name data\arc.vta.
    state.archives.archiveFolder = WithoutTrailingBackslash(ReadString(state));
}

// Stored as written, since FindInArchives strips a trailing backslash itself. A later call
// replaces the folder, and an empty string leaves only archiveFolder searched.
void CommandAddvtadir(EngineState& state) { state.archives.extraArchiveFolder = std::string(ReadString(state)); }

// Order matters, as ExtractFromExternal tries the archives in the order they were added. It also
// compares the reader's file name with a lower-case literal, which relies on the lowering here.
void CommandArc(EngineState& state) {
    auto [archive, reader] = LowerPair(ReadString(state));
    // ReportError does not return, so the list never grows past the limit.
    if (state.archives.externalArchives.size() >= kMaxExternalArchives)
        ReportError(state, "エラー", "SPI設定が多すぎます。");
    state.archives.externalArchives.push_back(ExternalArchive{std::move(archive), std::move(reader)});
}

void CommandSoundpressplgin(EngineState& state) {
    auto [dll, extension] = LowerPair(ReadString(state));
    if (state.archives.soundPressPlugins.size() >= kMaxSoundPressPlugins)
        ReportError(state, "エラー", "Sound press plug-in設定が多すぎます。");
    state.archives.soundPressPlugins.push_back(SoundPressPlugin{std::move(dll), std::move(extension)});
}

}  // namespace

void RegisterArchiveCommands(CommandTable& table) {
    table.Register("addvtadir", CommandBlock::Both, CommandAddvtadir);
    table.Register("arc", CommandBlock::Define, CommandArc);
    table.Register("soundpressplgin", CommandBlock::Define, CommandSoundpressplgin);
    table.Register("vt2", CommandBlock::Define, CommandVt2);
    table.Register("vt3", CommandBlock::Define, CommandVt3);
    table.Register("vta", CommandBlock::Define, CommandVta);
    table.Register("vtadir", CommandBlock::Define, CommandVtadir);
}

}  // namespace vantrelle
