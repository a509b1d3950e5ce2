// Sprite and extended buttons over the sprite table.
#include "text/button_sprites.h"

#include <string>

#include "core/engine_state.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/sprite_strings.h"
#include "graphics/sprites.h"
#include "text/buttons.h"

namespace vantrelle {

namespace {

bool IsSpriteKind(ButtonKind kind) { return kind == ButtonKind::Sprite || kind == ButtonKind::Extended; }

// The sprite of a button made earlier; the number was checked when the button was made.
SpriteSlot* ButtonSprite(EngineState& state, const ButtonEntry& e) {
    // A sprite can be unloaded after its button was made, so callers must expect null and then
    // leave the picture alone.
    if (!ValidSpriteNumber(e.sprite)) return nullptr;
    SpriteSlot& slot = state.sprites.slots[size_t(e.sprite)];
    return slot.Loaded() ? &slot : nullptr;
}

// The read-only twin for the hit test, which has a const state and only the sprite number.
const SpriteSlot* ButtonSprite(const EngineState& state, int sprite) {
    if (!ValidSpriteNumber(sprite)) return nullptr;
    const SpriteSlot& slot = state.sprites.slots[size_t(sprite)];
    return slot.Loaded() ? &slot : nullptr;
}

// Puts the sprite at `cell`, shown, and marks it when that changed anything.
void SetButtonCell(EngineState& state, SpriteSlot& slot, int cell) {
    // With nothing changed nothing is marked, so ShowChanges finds no dirty area and the window is
    // not redrawn.
    if (slot.surface.cell == cell && slot.visible) return;
    slot.surface.cell = cell;
    slot.visible = true;
    MarkSpriteDirty(state, slot);
}

// What changed on the sprites reaches the window at once.
void ShowChanges(EngineState& state) {
    if (state.scene.dirty.Empty()) return;
    // Taken once and kept, so the scene is rebuilt and shown over the same area.
    const ClipRect dirty = DirtyClip(state);
    RefreshScene(state, dirty);
    RunEffect(state, 1, 0, std::string(), dirty);
}

void RunDefaultString(EngineState& state) {
    if (!state.buttons.extendedDefault.empty()) RunExtendedButtonString(state, state.buttons.extendedDefault);
}

}  // namespace

void AddSpriteButton(EngineState& state, int sprite, int number, SpriteButtonRule rule, std::string_view commands) {
    const SpriteSlot& slot = SpriteAt(state, sprite);
    // Replace goes on with an unloaded sprite; the button then gets whatever position and size the
    // slot holds.
    if (rule != SpriteButtonRule::Replace && !slot.Loaded()) return;
    if (rule == SpriteButtonRule::SeveralCells && slot.surface.cellCount <= 1) return;
    ButtonEntry e;
    e.kind = commands.empty() ? ButtonKind::Sprite : ButtonKind::Extended;
    e.number = number;
    // Position and size are copied now. Moving the sprite later does not move the button's hit
    // rectangle.
    e.x = slot.x;
    e.y = slot.y;
    e.w = slot.VisibleWidth();
    e.h = slot.Height();
    e.sprite = sprite;
    e.commands.assign(commands);
    e.dialectSprite = rule == SpriteButtonRule::Dialect;
    ButtonState& b = state.buttons;
    if (rule == SpriteButtonRule::Replace) {
        for (int i = 0; i < b.count; ++i) {
            if (b.entries[size_t(i)].number != number) continue;
            // Replaced where it stands, so the newer one keeps the older one's place in the hit order.
            const int keep = b.count;
            // AddButton writes at the count, so the count is lowered for one call: with 5 buttons
            // and a match at index 2 it goes to 2, entry 2 is written, the count becomes 3, and 5
            // is put back. Going through AddButton also works out the right and bottom edges.
            b.count = i;
            AddButton(state, e);
            b.count = keep;
            // Only the first button of that number is replaced; later ones with the same number
            // stay.
            return;
        }
    }
    // Also reached by Replace when no button has the number yet, which makes spbtn2 a plain add.
    AddButton(state, e);
}

void ShowSpriteButtonsAtRest(EngineState& state) {
    const ButtonState& b = state.buttons;
    bool extended = false;
    for (int i = 0; i < b.count; ++i) {
        const ButtonEntry& e = b.entries[size_t(i)];
        if (!IsSpriteKind(e.kind)) continue;
        extended = extended || e.kind == ButtonKind::Extended;
        if (SpriteSlot* slot = ButtonSprite(state, e)) SetButtonCell(state, *slot, 0);
    }
    // Runs once however many extended buttons there are, and after the loop, so its changes come
    // on top of the cells just set to 0.
    if (extended) RunDefaultString(state);
    ShowChanges(state);
}

void ShowSpriteButtonNormal(EngineState& state, const ButtonEntry& e, bool noneHoveredNow) {
    if (SpriteSlot* slot = ButtonSprite(state, e)) SetButtonCell(state, *slot, 0);
    // Skipped when the pointer goes straight to another button, since an extended one runs the
    // default string itself when hovered.
    if (e.kind == ButtonKind::Extended && noneHoveredNow) RunDefaultString(state);
    ShowChanges(state);
}

void ShowSpriteButtonHovered(EngineState& state, const ButtonEntry& e) {
    SpriteSlot* slot = ButtonSprite(state, e);
    if (e.kind == ButtonKind::Sprite) {
        if (slot != nullptr) SetButtonCell(state, *slot, 1);
    } else {
        // An extended button's sprite changes only if it has a second cell, and a hidden one stays
        // hidden here, unlike a plain sprite button, which SetButtonCell also shows.
        if (slot != nullptr && slot->surface.cellCount > 1) {
            slot->surface.cell = 1;
            MarkSpriteDirty(state, *slot);
        }
        // The default string goes first, so the button's own commands have the last word where
        // both touch the same sprite.
        RunDefaultString(state);
        if (!e.commands.empty()) RunExtendedButtonString(state, e.commands);
    }
    ShowChanges(state);
}

bool SpriteTransparentAt(const EngineState& state, int sprite, int x, int y) {
    const SpriteSlot* slot = ButtonSprite(state, sprite);
    // An unloaded sprite counts as not transparent, so its button still reacts over its whole
    // rectangle.
    return slot != nullptr && IsTransparentAt(slot->surface, x, y);
}

// Adds the offset to x and y, so the caller passes in the button's corner: from (100, 50) with the
// first visible pixel at column 7, row 2, the result is (107, 52).
void FirstOpaquePixel(const EngineState& state, int sprite, int& x, int& y) {
    const SpriteSlot* slot = ButtonSprite(state, sprite);
    if (slot == nullptr) return;
    const int width = slot->VisibleWidth(), height = slot->Height();
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            if (IsTransparentAt(slot->surface, px, py, 0)) continue;
            x += px;
            y += py;
            return;
        }
    }
}

}  // namespace vantrelle
