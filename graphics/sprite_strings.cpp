// Reading and running extended-button command strings.
#include "graphics/sprite_strings.h"

#include <cstdint>
#include <string>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "graphics/sprites.h"
#include "sound/dwave_request.h"

namespace vantrelle {
namespace {

// Runs a command string item by item: the loop takes a letter, and its handler reads its own
// operands through the shared Reader, then changes a sprite or starts a sound. The cursor is what
// links one item to the next, so a handler has to consume its operands even when it ends up
// changing nothing. Items take effect as they are read, so those before a faulty one have already
// run when the error is reported.
constexpr int kMaxDigits = 18;

// A cursor over the copied string; reads past the end see NUL, as the NUL-terminated original does.
struct Reader {
    EngineState& state;
    std::string_view text;
    size_t at = 0;

    uint8_t Peek() const { return at < text.size() ? uint8_t(text[at]) : 0; }
    void Skip() {
        if (at < text.size()) ++at;
    }
    void SkipBlanks() {
        while (Peek() == ' ' || Peek() == '\t') ++at;
    }
    // Blanks are not skipped here, so "P 5" acts on sprite 0 and the loop then reports the 5 as a
    // bad letter.
    int64_t Number() {
        const size_t start = at;
        int64_t value = 0;
        while (Peek() >= '0' && Peek() <= '9') {
            // Tested before the digit is added, so value holds at most 18 nines, which fits in 64
            // bits. The rest of the run is consumed so that the message quotes the whole number.
            if (at - start == kMaxDigits) {
                while (Peek() >= '0' && Peek() <= '9') ++at;
                ReportError(state, "構文エラー",
                            FormatMessage("数字が長すぎます。:%s", TextArg(text.substr(start, at - start))));
            }
            value = value * 10 + (Peek() - '0');
            ++at;
        }
        return value;
    }
};

[[noreturn]] void ReportBadString(EngineState& state) {
    ReportError(state, "エラー", "拡張ボタン指定が間違っています。");
}

void Hide(EngineState& state, Reader& in) {
    SpriteSlot& sprite = SpriteAt(state, in.Number());
    if (!sprite.Loaded() || !sprite.visible) return;
    sprite.visible = false;
    MarkSpriteDirty(state, sprite);
}

void Show(EngineState& state, Reader& in) {
    SpriteSlot& sprite = SpriteAt(state, in.Number());
    int64_t cell = 0;
    if (in.Peek() == ',') {
        in.Skip();
        cell = in.Number();
    }
    // Must follow the reading of the operands: returning earlier would leave ",c" for the loop to
    // take as a letter.
    if (!sprite.Loaded()) return;
    const int32_t newCell = int32_t(cell);
    const bool unchanged = sprite.visible && sprite.surface.cell == newCell;
    sprite.surface.cell = newCell;
    if (unchanged) return;
    sprite.visible = true;
    MarkSpriteDirty(state, sprite);
}

void Move(EngineState& state, Reader& in) {
    SpriteSlot& sprite = SpriteAt(state, in.Number());
    in.Skip();
    const int64_t x = in.Number();
    in.Skip();
    const int64_t y = in.Number();
    if (!sprite.Loaded()) return;
    sprite.visible = true;
    // MarkSpriteDirty works from the stored x and y, so this call has to come before they change.
    MarkSpriteDirty(state, sprite);
    sprite.x = int32_t(uint32_t(uint64_t(x)));  // 18 digits wrap as the script's 32-bit numbers do
    sprite.y = int32_t(uint32_t(uint64_t(y)));
    MarkSpriteDirty(state, sprite);
}

void PlaySound(EngineState& state, Reader& in) {
    const int64_t channel = in.Number();
    if (in.Peek() != ',') ReportBadString(state);
    in.Skip();
    if (in.Peek() != '(') ReportBadString(state);
    in.Skip();
    // The name runs to the first ')', or to the end of the string when there is none.
    const size_t start = in.at;
    while (in.Peek() != 0 && in.Peek() != ')') in.Skip();
    const std::string file(in.text.substr(start, in.at - start));
    in.Skip();  // the ')'
    PlayDwaveOnce(state, int(channel), file);
}

}  // namespace

void RunExtendedButtonString(EngineState& state, std::string_view commands) {
    const std::string text(commands);  // running an item may change the variable the view points into
    Reader in{state, text};
    while (true) {
        in.SkipBlanks();
        const uint8_t letter = in.Peek();
        if (letter == 0) return;
        in.Skip();
        switch (letter) {
            case 'c': case 'C': Hide(state, in); break;
            case 'p': case 'P': Show(state, in); break;
            case 'm': case 'M': Move(state, in); break;
            case 's': case 'S': PlaySound(state, in); break;
            default: ReportBadString(state);
        }
    }
}

}  // namespace vantrelle
