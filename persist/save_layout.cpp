// The fields of a save slot in file order, for every pass over them.
#include "persist/save_layout.h"

#include <algorithm>

#include "core/engine_state.h"

namespace vantrelle {
namespace {

class Fields {
public:
    Fields(SavePass pass, RecordWriter* out, RecordReader* in) : pass_(pass), out_(out), in_(in) {}

    template <class T>
    void Int(T& field) {
        Value(int32_t(field), [&](int32_t v) { field = T(v); });
    }
    void Bool(bool& field) {
        Value(field ? 1 : 0, [&](int32_t v) { field = v != 0; });
    }
    template <class Set>
    void Value(int32_t value, Set&& set) {
        if (pass_ == SavePass::Write) {
            out_->Int(value);
        } else {
            const int32_t v = in_->Int();
            if (pass_ == SavePass::Read) set(v);
        }
    }
    // A number the rest of the layout depends on (the version, the call stack's depth): taken from the file
    // in the check pass as well, so that the check reads exactly the fields the read pass will.
    void Layout(int32_t& local) {
        if (pass_ == SavePass::Write) out_->Int(local);
        else local = in_->Int();
    }
    void String(std::string& field, size_t capacity) {
        Text(field, capacity, [&](std::string v) { field = std::move(v); });
    }
    // A string field: written as `value` (cut to capacity − 1 bytes), read into `set`.
    template <class Set>
    void Text(std::string_view value, size_t capacity, Set&& set) {
        if (pass_ == SavePass::Write) {
            out_->String(capacity > 0 ? value.substr(0, capacity - 1) : value);
        } else {
            std::string v = in_->String(capacity);
            if (pass_ == SavePass::Read) set(std::move(v));
        }
    }
    SavePass Pass() const { return pass_; }
    // The data cannot be a save of this game (checked beyond the mere length of the file).
    void Refuse() { refused_ = true; }
    bool Refused() const { return refused_; }

private:
    SavePass pass_;
    RecordWriter* out_;
    RecordReader* in_;
    bool refused_ = false;
};

// The click cursors are saved by specification, empty for the engine's own defaults.
constexpr const char* kDefaultCursorSpecs[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};

void VisitTextWindow(Fields& f, EngineState& s) {
    TextWindow& w = s.textWindow;
    f.Int(w.bold);
    f.Int(w.shadow);
    f.Value(int32_t(std::min<size_t>(s.lookback.current.size(), INT32_MAX)), [](int32_t) {});
    f.Bool(s.waits.rightClickEnabled);
    f.Int(w.textColour.r);
    f.Int(w.textColour.b);
    f.Int(w.textColour.g);
    for (int k = 0; k < 2; ++k) {
        ClickCursor& cursor = s.cursors.click[size_t(k)];
        const std::string_view saved = cursor.spec == kDefaultCursorSpecs[k] ? std::string_view{} : std::string_view(cursor.spec);
        f.Text(saved, kSpecCapacity, [&](std::string v) { cursor.spec = v.empty() ? kDefaultCursorSpecs[k] : std::move(v); });
    }
    WindowEffectSetting& effect = s.textOutput.windowEffect;
    f.Int(effect.number);
    f.Int(effect.duration);
    f.String(effect.image, kSpecCapacity);
    f.Int(w.textX);
    f.Int(w.textY);
    f.Int(w.charsPerLine);
    f.Int(w.lineCount);
    f.Int(w.fontWidth);
    f.Int(w.fontHeight);
    f.Int(w.pitchX);
    f.Int(w.pitchY);
    f.Int(w.windowColour);
    f.Int(w.textSpeed);
    f.Int(w.windowLeft);
    f.Int(w.windowTop);
    f.Int(w.windowRight);
    f.Int(w.windowBottom);
    f.String(w.windowImage.name, kSpecCapacity);
    for (ClickCursor& cursor : s.cursors.click) f.Bool(cursor.relative);
    for (ClickCursor& cursor : s.cursors.click) f.Int(cursor.offsetX);
    for (ClickCursor& cursor : s.cursors.click) f.Int(cursor.offsetY);
}

void VisitScene(Fields& f, EngineState& s, SavedPictures* pictures) {
    SceneState& scene = s.scene;
    f.String(scene.bgName, kSpecCapacity);
    SavedPicture ignored;
    auto at = [&](int k) -> SavedPicture& { return pictures ? pictures->standing[k] : ignored; };
    for (int k = 0; k < 3; ++k) f.Text(scene.slots[size_t(k)].name, kSpecCapacity, [&](std::string v) { at(k).name = std::move(v); });
    for (int k = 0; k < 3; ++k) f.Value(scene.slots[size_t(k)].x, [&](int32_t v) { at(k).x = v; });
    for (int k = 0; k < 3; ++k) f.Value(scene.slots[size_t(k)].y, [&](int32_t v) { at(k).y = v; });
    // The cells as they were when the snapshot was taken; the loader sets them after loading the pictures.
    for (int k = 0; k < 3; ++k) f.Value(scene.slots[size_t(k)].surface.cell, [&](int32_t v) { at(k).cell = v; });
}

void VisitSprites(Fields& f, EngineState& s, SavedPictures* pictures) {
    if (pictures) pictures->sprites.assign(size_t(kSpriteCount), SavedPicture{});
    SavedPicture ignored;
    for (int i = 0; i < kSpriteCount; ++i) {
        const SpriteSlot& sprite = s.sprites.slots[size_t(i)];
        SavedPicture& p = pictures ? pictures->sprites[size_t(i)] : ignored;
        // The lookback's own sprite text is never reloaded from a save.
        const std::string_view name = sprite.name == "bklg" ? std::string_view{} : std::string_view(sprite.name);
        f.Text(name, kSpecCapacity, [&](std::string v) { p.name = std::move(v); });
        f.Value(sprite.x, [&](int32_t v) { p.x = v; });
        f.Value(sprite.y, [&](int32_t v) { p.y = v; });
        f.Value(sprite.visible ? 1 : 0, [&](int32_t v) { p.visible = v != 0; });
        f.Value(sprite.surface.cell, [&](int32_t v) { p.cell = v; });
    }
}

void VisitVariables(Fields& f, EngineState& s) {
    const int border = std::clamp(s.globalBorder, 0, kVariableCount);
    for (int i = 0; i < border; ++i) {
        f.Int(s.vars.num[size_t(i)]);
        f.String(s.vars.str[size_t(i)], 0);
    }
}

// The stack's raw entries, bottom first: a subroutine frame is its return position, a loop frame four
// entries. A depth beyond the stack's size in a file is refused by the check (the reader cuts it).
void VisitCallStack(Fields& f, EngineState& s) {
    CallStack& stack = s.callStack;
    int32_t depth = stack.depth;
    f.Layout(depth);
    if (f.Pass() != SavePass::Write && (depth < 0 || depth > kCallStackSize)) {
        f.Refuse();
        depth = std::clamp(depth, 0, kCallStackSize);
    }
    if (f.Pass() == SavePass::Read) stack.depth = depth;
    for (int i = 0; i < depth; ++i) f.Int(stack.entries[size_t(i)]);
}

void VisitFilters(Fields& f, EngineState& s) {
    ColourFilters& filters = s.scene.filters;
    f.Bool(filters.monochrome);
    f.Int(filters.monoBlue);
    f.Int(filters.monoGreen);
    f.Int(filters.monoRed);
    f.Int(filters.negativeMode);
}

// The sound channels' names and loop flags: the MIDI and wave channels, the CD track, the music stream.
// Read aside (`into`) so that the load can stop what plays before it starts these.
void VisitSound(Fields& f, EngineState& s, SavedSound* into) {
    SavedSound ignored;
    SavedSound& saved = into ? *into : ignored;
    const SoundState& sound = s.sound;
    f.Text(sound.midi.name, kSpecCapacity, [&](std::string v) { saved.midi = std::move(v); });
    f.Text(sound.wave.name, kSpecCapacity, [&](std::string v) { saved.wave = std::move(v); });
    f.Value(sound.cd.currentTrack, [&](int32_t v) { saved.cdTrack = v; });
    f.Value(sound.midi.loop, [&](int32_t v) { saved.midiLoop = v != 0; });
    f.Value(sound.wave.loop, [&](int32_t v) { saved.waveLoop = v != 0; });
    f.Value(sound.cd.loop, [&](int32_t v) { saved.cdLoop = v != 0; });
    f.Value(sound.mp3.loop, [&](int32_t v) { saved.mp3Loop = v != 0; });
    f.Value(sound.mp3.saveFlag, [&](int32_t v) { saved.mp3Save = v != 0; });
    // The music stream's name only when it is music kept for saves; a voice stream is never replayed.
    const bool keptName = sound.mp3.saveFlag && !sound.mp3.voiceFlag;
    f.Text(keptName ? std::string_view(sound.mp3.name) : std::string_view{}, kMp3NameCapacity, [&](std::string v) {
        if (saved.mp3Save && !sound.mp3.voiceFlag) saved.mp3 = std::move(v);
    });
}

void VisitBarsAndNumbers(Fields& f, EngineState& s) {
    for (BarSlot& bar : s.gauges.bars) {
        f.Int(bar.value);
        f.Int(bar.x);
        f.Int(bar.y);
        f.Int(bar.width);
        f.Int(bar.height);
        f.Int(bar.maximum);
        f.Int(bar.colour);
    }
    for (NumberSlot& number : s.gauges.numbers) {
        f.Int(number.value);
        f.Int(number.x);
        f.Int(number.y);
        f.Int(number.charWidth);
        f.Int(number.charHeight);
        f.Int(number.colour);
    }
    // The digits are drawn again from the values just read.
    if (f.Pass() == SavePass::Read)
        for (NumberInk& ink : s.gauges.inks) ink.valid = false;
}

void VisitArrays(Fields& f, EngineState& s) {
    for (ArrayVar& array : s.vars.arrays.arrays)
        for (int32_t& element : array.elements) f.Int(element);
}

}  // namespace

int32_t VisitSnapshotFields(EngineState& s, SavePass pass, RecordWriter* out, RecordReader* in, SavedPictures* pictures) {
    if (pass != SavePass::Read) pictures = nullptr;
    Fields f(pass, out, in);
    int32_t version = 1;
    f.Layout(version);
    VisitTextWindow(f, s);
    VisitScene(f, s, pictures);
    VisitSprites(f, s, pictures);
    VisitVariables(f, s);
    VisitCallStack(f, s);
    VisitFilters(f, s);
    VisitSound(f, s, pictures ? &pictures->sound : nullptr);
    f.Int(s.textOutput.eraseSetting);
    f.Int(s.textOutput.textMode);
    if (version == 1) VisitBarsAndNumbers(f, s);
    f.Int(s.playerSettings.speedChoice);
    f.Bool(s.sprites.allSpriteHide);
    f.Bool(s.lookback.recording);
    f.String(s.buttons.imageName, kSpecCapacity);  // the btndef picture
    VisitArrays(f, s);
    f.Int(s.effects.effectSpeed);
    f.Bool(s.textOutput.keepForStandingImages);
    SavedSound ignoredSound;
    SavedSound& sound = pictures ? pictures->sound : ignoredSound;
    f.Text(s.sound.loopBgm.intro, kSpecCapacity, [&](std::string v) { sound.loopIntro = std::move(v); });
    f.Text(s.sound.loopBgm.loop, kSpecCapacity, [&](std::string v) { sound.loopBody = std::move(v); });
    TextWindow& w = s.textWindow;
    f.Bool(w.rubyOn);
    f.Int(w.rubyWidth);
    f.Int(w.rubyHeight);
    f.String(w.rubyFace, 0);
    return f.Refused() ? -1 : version;
}

}  // namespace vantrelle
