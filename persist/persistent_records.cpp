// The records kept across runs: "gloval.sav", "kidoku.dat", "envdata" and the two name logs.
#include "persist/persistent_records.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/engine_state.h"
#include "persist/record_bytes.h"
#include "persist/record_folder.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "shell/menu_commands.h"
#include "sound/sound_channels.h"

namespace vantrelle {
namespace {

constexpr size_t kFieldCapacity = 256;  // the font name and save folder fields of the environment record
constexpr size_t kLogEntryCapacity = 512;
// Log entries are stored with every byte combined with this key. The quote that ends an entry in the file
// is the key combined with NUL, and no name holds a NUL, so an entry's bytes never end it early.
constexpr uint8_t kLogKey = 0x22;

bool ReadRecord(const EngineState& state, std::string_view name, std::vector<uint8_t>& bytes) {
    const std::optional<std::string> path = RecordPathForReading(state, name);
    if (!path) return false;
    if (platform::ReadHostFile(*path, bytes)) return true;
    std::fprintf(stderr, "vantrelle: cannot read %s; it is ignored and written anew\n", path->c_str());
    return false;
}

// A record that cannot be written is skipped: the player's game goes on, and the next PersistAll tries again.
void WriteRecord(EngineState& state, std::string_view name, std::span<const uint8_t> bytes) {
    const std::string path = RecordPathForWriting(state, name);
    if (path.empty()) return;
    std::string error;
    platform::WriteFileAtomically(path, bytes, error, &state.platform->Faults());
}

// ---- the environment record

struct EnvironmentRecord {
    int32_t fullScreen = 0;
    int32_t soundOn = 1;
    int32_t speedChoice = 1;
    int32_t pageAtATime = 0;
    std::string gameFace;
    int32_t cdAudioOn = 1;
    std::string cdDrive;
    int32_t voiceAttenuation = 0;
    int32_t seAttenuation = 0;
    int32_t musicBaseAttenuation = 0;
    int32_t readSkipMode = 1;
    int32_t duckingOn = 0;
    std::string saveFolder;
};

EnvironmentRecord CaptureEnvironment(const EngineState& state) {
    EnvironmentRecord r;
    r.fullScreen = state.window.fullScreen;
    r.soundOn = state.playerSettings.soundOn;
    r.speedChoice = state.playerSettings.speedChoice;
    r.pageAtATime = state.playerSettings.pageAtATime;
    r.gameFace = state.text.gameFace;
    r.cdAudioOn = state.playerSettings.cdAudioOn;
    r.readSkipMode = state.readSkipMode;
    r.saveFolder = state.saves.saveFolder;
    r.cdDrive = state.sound.cd.drive;
    r.voiceAttenuation = state.sound.volumes.voiceAttenuation;
    r.seAttenuation = state.sound.volumes.seAttenuation;
    const MusicLevel music = state.sound.mixer->Music();
    r.musicBaseAttenuation = music.baseAttenuation;
    r.duckingOn = music.duckingOn;
    return r;
}

std::vector<uint8_t> EncodeEnvironment(const EnvironmentRecord& r) {
    RecordWriter w;
    w.Int(r.fullScreen);
    w.Int(r.soundOn);
    w.Int(r.speedChoice);
    w.Int(r.pageAtATime);
    w.String(r.gameFace);
    w.Int(r.cdAudioOn);
    w.String(r.cdDrive);
    w.Int(r.voiceAttenuation);
    w.Int(r.seAttenuation);
    w.Int(r.musicBaseAttenuation);
    w.Int(r.readSkipMode);
    w.Int(r.duckingOn);
    w.String(r.saveFolder);
    return std::move(w.Bytes());
}

EnvironmentRecord DecodeEnvironment(std::span<const uint8_t> bytes) {
    RecordReader in(bytes);
    EnvironmentRecord r;
    r.fullScreen = in.Int();
    r.soundOn = in.Int();
    r.speedChoice = in.Int();
    r.pageAtATime = in.Int();
    r.gameFace = in.String(kFieldCapacity);
    r.cdAudioOn = in.Int();
    r.cdDrive = in.String(kFieldCapacity);
    r.voiceAttenuation = in.Int();
    r.seAttenuation = in.Int();
    r.musicBaseAttenuation = in.Int();
    r.readSkipMode = in.Int();
    r.duckingOn = in.Int();
    r.saveFolder = in.String(kFieldCapacity);
    return r;
}

// The player's menu choices are replayed through the menu commands themselves, so check marks and every
// setting behind them follow exactly as if the player had chosen them again.
void ReplayMenuChoices(EngineState& state, const EnvironmentRecord& r) {
    namespace mc = menu_command;
    if (r.fullScreen) HandleMenuCommand(state, mc::kFullScreen);
    if (!r.soundOn) HandleMenuCommand(state, mc::kSoundOff);
    if (!r.cdAudioOn) HandleMenuCommand(state, mc::kCdOff);
    if (!r.readSkipMode) HandleMenuCommand(state, mc::kReadSkipOff);
    if (r.pageAtATime) HandleMenuCommand(state, mc::kClickPage);
    if (r.speedChoice >= 0 && r.speedChoice <= 2) HandleMenuCommand(state, mc::kTextSlow + r.speedChoice);
    if (r.gameFace == platform::Utf8ToSjis("ＭＳ ゴシック")) HandleMenuCommand(state, mc::kDefaultFont);
}

// ---- the name logs: "%d\n" and then each entry as "\"TEXT\"" with TEXT's bytes combined with the key.

std::vector<uint8_t> EncodeLog(const NameLog& log) {
    const std::string count = std::to_string(log.Count()) + "\n";
    std::vector<uint8_t> bytes(count.begin(), count.end());
    for (int i = 0; i < log.Count(); ++i) {
        bytes.push_back('"');
        for (const char c : log.At(i)) bytes.push_back(uint8_t(c) ^ kLogKey);
        bytes.push_back('"');
    }
    return bytes;
}

// Reads as many well-formed entries as the file holds, up to its count and the log's room; an entry longer
// than its 512-byte buffer is cut there. A damaged file stops the reading where it is damaged.
void DecodeLog(std::span<const uint8_t> bytes, NameLog& log) {
    int count = 0;
    const auto* first = reinterpret_cast<const char*>(bytes.data());
    const auto [end, ec] = std::from_chars(first, first + bytes.size(), count);
    if (ec != std::errc{} || count <= 0) return;
    size_t pos = size_t(end - first);
    if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    std::string entry;
    for (int i = 0; i < count && i < NameLog::kMaxNames; ++i) {
        if (pos >= bytes.size() || bytes[pos] != '"') return;
        ++pos;
        entry.clear();
        while (pos < bytes.size() && bytes[pos] != '"') {
            if (entry.size() < kLogEntryCapacity - 1) entry.push_back(char(bytes[pos] ^ kLogKey));
            ++pos;
        }
        if (pos >= bytes.size()) return;
        ++pos;
        log.Add(entry);
    }
}

void LoadLog(EngineState& state, std::string_view name, NameLog& log) {
    std::vector<uint8_t> bytes;
    if (ReadRecord(state, name, bytes)) DecodeLog(bytes, log);
}

std::vector<uint8_t> EncodeGlobals(const EngineState& state) {
    RecordWriter w;
    for (int i = state.globalBorder; i < kVariableCount; ++i) {
        w.Int(state.vars.num[size_t(i)]);
        w.String(state.vars.str[size_t(i)]);
    }
    return std::move(w.Bytes());
}

}  // namespace

void LoadEnvironment(EngineState& state) {
    std::vector<uint8_t> bytes;
    if (!ReadRecord(state, "envdata", bytes)) return;
    const EnvironmentRecord r = DecodeEnvironment(bytes);
    if (!r.gameFace.empty()) {
        state.text.gameFace = r.gameFace;
        state.text.currentFace = r.gameFace;
    }
    state.saves.saveFolder = r.saveFolder;
    // The volumes the player chose; music starts at its chosen level.
    state.sound.volumes.voiceAttenuation = r.voiceAttenuation;
    state.sound.volumes.seAttenuation = r.seAttenuation;
    state.sound.mixer->SetMusicBase(r.musicBaseAttenuation);
    state.sound.mixer->SetMusicAttenuation(r.musicBaseAttenuation);
    state.sound.mixer->SetDucking(r.duckingOn != 0);
    state.sound.cd.drive = r.cdDrive;
    ReplayMenuChoices(state, r);
}

void LoadGlobalVariables(EngineState& state) {
    for (int i = state.globalBorder; i < kVariableCount; ++i) {
        state.vars.num[size_t(i)] = 0;
        state.vars.str[size_t(i)].clear();
    }
    std::vector<uint8_t> bytes;
    if (!ReadRecord(state, InSaveFolder(state, "gloval.sav"), bytes)) return;
    RecordReader in(bytes);
    for (int i = state.globalBorder; i < kVariableCount && !in.AtEnd(); ++i) {
        state.vars.num[size_t(i)] = in.Int();
        state.vars.str[size_t(i)] = in.String();
    }
}

void LoadReadTextRecord(EngineState& state) {
    std::vector<uint8_t> bytes;
    if (state.readTextRecord.empty() || !ReadRecord(state, InSaveFolder(state, "kidoku.dat"), bytes)) return;
    const size_t n = std::min(bytes.size(), state.readTextRecord.size());
    std::copy_n(bytes.begin(), n, state.readTextRecord.begin());
}

void LoadLogs(EngineState& state) {
    if (state.images.fileLogOn) LoadLog(state, state.saves.fileLogName, state.fileLog);
    if (state.saves.labelLogKept) LoadLog(state, state.saves.labelLogName, state.labelLog);
}

void PersistAll(EngineState& state) {
    if (!state.platform || state.gameFolder.empty()) return;
    if (!state.readTextRecord.empty()) WriteRecord(state, InSaveFolder(state, "kidoku.dat"), state.readTextRecord);
    if (state.vars.globalOn) WriteRecord(state, InSaveFolder(state, "gloval.sav"), EncodeGlobals(state));
    WriteRecord(state, "envdata", EncodeEnvironment(CaptureEnvironment(state)));
    if (state.images.fileLogOn) WriteRecord(state, state.saves.fileLogName, EncodeLog(state.fileLog));
    if (state.saves.labelLogKept) WriteRecord(state, state.saves.labelLogName, EncodeLog(state.labelLog));
}

namespace {
void CommandFilelog(EngineState& state) { state.images.fileLogOn = true; }
void CommandLabellog(EngineState& state) { state.saves.labelLogKept = true; }
}  // namespace

void RegisterRecordCommands(CommandTable& table) {
    table.Register("filelog", CommandBlock::Define, CommandFilelog);
    table.Register("labellog", CommandBlock::Define, CommandLabellog);
}

}  // namespace vantrelle
