// Save slots: the lazily serialized snapshot, writing it out, and rebuilding the game from a slot file.
#include "persist/save_files.h"

#include <algorithm>
#include <cstdio>

#include "core/control_flow.h"
#include "core/engine_state.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "graphics/sprites.h"
#include "persist/record_folder.h"
#include "persist/save_layout.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "sound/cd_audio.h"
#include "sound/dsound_channels.h"
#include "sound/sound_channels.h"
#include "text/lookback.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

// Turns the running game into slot files and back. A snapshot is first only marked pending with
// its script position; flushing serializes the fields into a buffer, and saving adds the lookback
// pages and the position as a tail, then writes the file. Loading reads the whole file and checks
// it before touching the game, then stops the sound, reads the fields in, rebuilds pictures and
// sound, and takes a new snapshot. VisitSnapshotFields serves writing, checking and reading alike,
// and the tail must be read in the order it was written.
constexpr int kErrorSlot = 999;

// The position is a parameter because a pending snapshot is serialized after its position was
// noted. The field values are those at the time of this call. Clearing the buffer also removes an
// old tail, hence tailAppended goes back to false.
void Serialize(EngineState& state, int32_t position) {
    SaveSnapshot& snapshot = state.saveSnapshot;
    snapshot.bytes.Clear();
    VisitSnapshotFields(state, SavePass::Write, &snapshot.bytes, nullptr);
    snapshot.position = position;
    snapshot.tailAppended = false;
    snapshot.taken = true;
    snapshot.pending = false;
}

// The number of line feeds before the mark, and of ':' bytes from the mark back to the start of its line
// (the byte at the mark included).
void PositionCounts(const EngineState& state, int32_t mark, int32_t& lines, int32_t& colons) {
    const std::vector<int32_t>& feeds = state.script.lineFeeds;
    // Needs lineFeeds in ascending order. For the script "a\nb:c:d" and a mark at d (offset 6),
    // one feed lies before the mark and two ':' lie between it and the line start, giving 1 and 2.
    lines = int32_t(std::lower_bound(feeds.begin(), feeds.end(), mark) - feeds.begin());
    colons = 0;
    const char* data = state.script.Data();
    // A mark at the very end of the script is one past the last byte, so the walk starts no later
    // than length - 1.
    for (int32_t p = std::min(mark, state.script.length - 1); p >= 0; --p) {
        if (data[p] == '\n') break;
        if (data[p] == ':') ++colons;
    }
}

// Appends the page count, the pages, then the two position counts, the order CheckSlot reads.
// Storing counts instead of a byte offset lets the place be found again after an earlier line of
// the script has changed length.
void AppendTail(EngineState& state) {
    SaveSnapshot& snapshot = state.saveSnapshot;
    RecordWriter& w = snapshot.bytes;
    const std::deque<std::string>& pages = state.lookback.pages;
    w.Int(int32_t(pages.size()));
    for (const std::string& page : pages) w.String(page);
    int32_t lines = 0, colons = 0;
    PositionCounts(state, snapshot.position, lines, colons);
    w.Int(lines);
    w.Int(colons);
    snapshot.tailAppended = true;
}

// The script position the two counts lead to, or -1 when the script has no such place.
int32_t FindPosition(const EngineState& state, int32_t lines, int32_t colons) {
    const std::vector<int32_t>& feeds = state.script.lineFeeds;
    if (lines < 0 || colons < 0 || size_t(lines) > feeds.size()) return -1;
    // Line n starts one byte after feed n - 1. In "a\nb:c:d" the counts 1 and 2 start at offset 2,
    // pass the ':' at 3 and 5, and return 6, the mark PositionCounts was given.
    int32_t p = lines == 0 ? 0 : feeds[size_t(lines) - 1] + 1;
    if (colons == 0) return p;
    const char* data = state.script.Data();
    for (int32_t passed = 0; p < state.script.length; ++p) {
        // The line ended before enough ':' were passed, so the script no longer has the saved
        // place.
        if (data[p] == '\n' || data[p] == '\0') return -1;
        if (data[p] == ':' && ++passed == colons) return p + 1;
    }
    return -1;
}

struct SlotContents {
    std::vector<uint8_t> bytes;
    std::vector<std::string> pages;
    int32_t position = -1;
};

// Reads fields 1–78 without changing the game, then the tail: true when the file holds every field and a
// position the script has.
bool CheckSlot(EngineState& state, SlotContents& slot) {
    RecordReader in(slot.bytes);
    if (VisitSnapshotFields(state, SavePass::Check, nullptr, &in) < 0 || in.Short()) return false;
    const int32_t count = in.Int();
    // Each page takes at least its NUL byte, so a count above the file size can't be right.
    // Refusing it here keeps a damaged count from reserving a huge vector.
    if (count < 0 || size_t(count) > slot.bytes.size()) return false;
    slot.pages.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) slot.pages.push_back(in.String(LookbackLog::kPageCapacity));
    const int32_t lines = in.Int();
    const int32_t colons = in.Int();
    // Missing integers read as 0, and counts of 0 and 0 would pass as the start of the script, so
    // a cut-off tail must be refused before FindPosition.
    if (in.Short()) return false;
    slot.position = FindPosition(state, lines, colons);
    return slot.position >= 0;
}

void LoadPictures(EngineState& state, const SavedPictures& pictures) {
    // A game that never set a background shows the black of the reset.
    if (state.scene.bgName.empty()) {
        SetBackgroundFromText(state, "black");
        state.scene.bgName.clear();
    } else {
        SetBackgroundFromText(state, state.scene.bgName);
    }
    for (int k = 0; k < 3; ++k) {
        StandingSlot& slot = state.scene.slots[size_t(k)];
        const SavedPicture& saved = pictures.standing[k];
        slot.name = saved.name;
        slot.surface.Reset();
        if (!saved.name.empty()) LoadImage(state, slot.surface, saved.name);
        slot.x = saved.x;
        slot.y = saved.y;
        // The image may now have fewer cells than when it was saved: cell 6 of a 4-cell image
        // becomes 3. The inner max keeps the upper bound at 0 when cellCount is 0, since
        // std::clamp needs bounds in order.
        slot.surface.cell = std::clamp(saved.cell, 0, std::max(0, slot.surface.cellCount - 1));
    }
    ResetSprites(state);
    for (int i = 0; i < kSpriteCount; ++i) {
        const SavedPicture& saved = pictures.sprites[size_t(i)];
        SpriteSlot& sprite = state.sprites.slots[size_t(i)];
        // Set before the empty-name check, so a sprite slot without an image gets its saved
        // position back too.
        sprite.x = saved.x;
        sprite.y = saved.y;
        if (saved.name.empty()) continue;
        LoadSprite(state, i, saved.name, saved.visible);
        sprite.surface.cell = std::clamp(saved.cell, 0, std::max(0, sprite.surface.cellCount - 1));
    }
}

// What depends on the loaded values: cursors, the text window, the pictures.
void Rebuild(EngineState& state, const SavedPictures& pictures) {
    for (ClickCursor& cursor : state.cursors.click) LoadOptionalImage(state, cursor.surface, cursor.spec);
    state.waits.menuMode = false;
    state.text.cursor = TextCursor{};
    TextWindow& w = state.textWindow;
    if (w.windowColour == -1 && !w.windowImage.name.empty()) {
        // The name belongs to the surface LoadImage is about to fill, so a copy is passed; the
        // button image below is handled the same way.
        const std::string spec = w.windowImage.name;
        LoadImage(state, w.windowImage, spec);
    }
    state.textLayer.Clear();
    state.waits.cursorKind = 0;
    w.windowShown = false;
    w.composeWindow = false;
    LoadPictures(state, pictures);
    if (!state.buttons.imageName.empty()) {
        const std::string spec = state.buttons.imageName;
        LoadImage(state, state.buttons.image, spec);
    }
}

// Everything that plays stops at once, without the fades (their times come back afterwards); looping
// effects are released, one-shot effects play out.
void StopSoundForLoad(EngineState& state) {
    SoundState& sound = state.sound;
    const int musicFade = sound.volumes.musicFadeOutMs, cdFade = sound.cd.fadeOutMs;
    sound.volumes.musicFadeOutMs = 0;
    sound.cd.fadeOutMs = 0;
    StopAllSound(state, false);
    CdClose(state);
    StopWaveChannel(state);
    DsReleaseLooping(state);
    sound.volumes.musicFadeOutMs = musicFade;
    sound.cd.fadeOutMs = cdFade;
}

// The sounds of the slot start again: a one-shot wave was over when the game was saved and stays silent.
void RestartSound(EngineState& state, const SavedSound& saved) {
    if (saved.cdTrack != -1) CdPlay(state, saved.cdTrack, saved.cdLoop);
    if (!saved.midi.empty()) PlayMidiChannel(state, saved.midi, saved.midiLoop);
    if (!saved.wave.empty() && saved.waveLoop) PlayWaveChannel(state, saved.wave, true);
    if (!saved.mp3.empty()) StartMp3Channel(state, saved.mp3, saved.mp3Loop);
    // Outside the condition above, so the flag takes its saved value even when no mp3 is
    // restarted.
    state.sound.mp3.saveFlag = saved.mp3Save;
    if (!saved.loopIntro.empty()) StartLoopBgm(state, saved.loopIntro, saved.loopBody);
}

// Has no way to fail or undo, so CheckSlot must have accepted the slot first. Sound stops before
// the fields are read because reading replaces the state that describes what is playing.
void ApplySlot(EngineState& state, SlotContents& slot) {
    StopSoundForLoad(state);
    ClearLookbackLog(state);
    RecordReader in(slot.bytes);
    SavedPictures pictures;
    // Names, positions and cells of the pictures and the sounds to restart are collected in
    // `pictures`; Rebuild and RestartSound act on them once all fields are in.
    VisitSnapshotFields(state, SavePass::Read, nullptr, &in, &pictures);
    for (std::string& page : slot.pages) state.lookback.pages.push_back(std::move(page));
    while (state.lookback.pages.size() > size_t(std::max(state.lookback.maxPages, 0))) state.lookback.pages.pop_front();
    state.scriptPos = slot.position;
    Rebuild(state, pictures);
    RestartSound(state, pictures.sound);
    RefreshScene(state, std::nullopt);
    RunEffect(state, 1, 0, {}, std::nullopt);
    // Replaces the snapshot of the game just left, so saving right after a load writes the loaded
    // one. It comes before the loadgosub call so that the recorded position is the slot's, not the
    // subroutine's.
    Serialize(state, state.scriptPos);
    state.textOutput.abortLine = true;
    if (state.hooks.loadgosubOn)
        CallSubroutine(state, state.scriptPos, state.hooks.loadgosubLabel, "gosub文のせいでスタックが溢れました。");
}

}  // namespace

void TakeSaveSnapshot(EngineState& state) { TakeSaveSnapshot(state.saveSnapshot, state.scriptPos); }

// Does nothing unless a snapshot is pending. Since the fields are read only now, code about to
// change a saved value while one is pending has to call this first, or the snapshot would mix the
// old position with new values.
void FlushSaveSnapshot(EngineState& state) {
    if (state.saveSnapshot.pending) Serialize(state, state.saveSnapshot.pendingPosition);
}

void SwitchSaveSnapshotsOff(EngineState& state) {
    FlushSaveSnapshot(state);
    state.saveSnapshotsOn = false;
}

// The number is not padded: slot 7 gives "save7.dat", or "data\save7.dat" with the save folder
// "data".
std::string SlotFileName(const EngineState& state, int slot) {
    return InSaveFolder(state, "save" + std::to_string(slot) + ".dat");
}

bool SaveSlot(EngineState& state, int slot) {
    FlushSaveSnapshot(state);
    SaveSnapshot& snapshot = state.saveSnapshot;
    if (!snapshot.taken) Serialize(state, state.statementStart);
    // Saving twice from one snapshot must not add a second tail; the second file gets the same
    // bytes as the first, including the lookback pages.
    if (!snapshot.tailAppended) AppendTail(state);
    const std::string path = RecordPathForWriting(state, SlotFileName(state, slot));
    std::string error;
    const bool ok = !path.empty() && platform::WriteFileAtomically(path, snapshot.bytes.Bytes(), error, &state.platform->Faults());
    if (!ok && !error.empty()) std::fprintf(stderr, "vantrelle: %s\n", error.c_str());
    // CommandSavegame drops the return value, so this number, 0 for success and 1 for failure, is
    // what remains of the result. An empty path counts as a failure too.
    state.pluginResults.number = ok ? 0 : 1;
    return ok;
}

// A missing slot returns false silently, while an unreadable or damaged one shows a message first.
// In both cases ApplySlot is not reached and the running game goes on unchanged.
bool LoadSlot(EngineState& state, int slot) {
    const std::optional<std::string> path = RecordPathForReading(state, SlotFileName(state, slot));
    if (!path) return false;
    SlotContents contents;
    if (!platform::ReadHostFile(*path, contents.bytes) || !CheckSlot(state, contents)) {
        state.platform->ShowMessageBox(platform::Utf8ToSjis("セーブデータが壊れています。"), platform::Utf8ToSjis("エラー"),
                                       platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error);
        return false;
    }
    ApplySlot(state, contents);
    return true;
}

void SaveErrorSlot(EngineState& state) { SaveSlot(state, kErrorSlot); }

}  // namespace vantrelle
