// The functions the engine exports to plug-ins by name (C linkage), and the call frame that lets them find
// the engine. Each export acts only while a plug-in call is running; an engine exit raised inside one is
// kept by the frame and raised again once the plug-in returns.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/engine_state.h"
#include "core/message_pump.h"
#include "graphics/archives.h"
#include "graphics/image_loader.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "plugin/plugin_call.h"
#include "plugin/vantrelle_plugin.h"
#include "shell/menu_customization.h"

namespace vantrelle {
namespace {

// The innermost plug-in call: the one pointer the C exports can reach the engine through.
PluginCall* activeCall = nullptr;

// Runs `body` against the active engine unless no call is running or an earlier export already ended it.
template <typename Body>
void WithEngine(Body&& body) {
    PluginCall* call = PluginCall::Active();
    if (call == nullptr || call->Failed()) return;
    try {
        body(call->State());
    } catch (...) {
        call->Keep(std::current_exception());
    }
}

// The engine picture a handle stands for, or nullptr. Handing out the window picture notes that the
// plug-in may paint the window.
Surface* SurfaceOf(EngineState& state, const void* handle) {
    ScreenSurfaces& s = state.surfaces;
    if (handle == static_cast<const void*>(&s.window)) PluginCall::Active()->NoteWindowPainted();
    for (Surface* known : {&s.display, &s.scene, &s.window})
        if (handle == static_cast<const void*>(known)) return known;
    return nullptr;
}

SpriteSlot* SpriteOrNull(EngineState& state, int number) {
    return ValidSpriteNumber(number) ? &state.sprites.slots[size_t(number)] : nullptr;
}

void ShowPaintedWindow(EngineState& state) {
    MarkWholeWindowChanged(state);
    UpdateWindow(state);
}

// Copies `text` into a buffer of `bytes` bytes, cut to fit, always with its 0 byte.
void CopyText(const std::string& text, char* out, size_t bytes) {
    const size_t n = std::min(text.size(), bytes - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

PluginCall::PluginCall(EngineState& state) : state_(state), outer_(activeCall) { activeCall = this; }
PluginCall::~PluginCall() { activeCall = outer_; }
PluginCall* PluginCall::Active() { return activeCall; }

void PluginCall::NoteWindowPainted() {
    for (PluginCall* call = this; call != nullptr; call = call->outer_) call->windowPainted_ = true;
}

void PluginCall::Finish() {
    // The platform shows only what the engine marks as changed, and a plug-in writes the window picture
    // behind its back.
    if (windowPainted_ && pending_ == nullptr) ShowPaintedWindow(state_);
    if (pending_ == nullptr) return;
    std::exception_ptr pending = pending_;
    pending_ = nullptr;
    std::rethrow_exception(pending);
}

}  // namespace vantrelle

using namespace vantrelle;

extern "C" {

VantDC* VantGetDestDC(void) {
    VantDC* dc = nullptr;
    WithEngine([&](EngineState& s) { dc = reinterpret_cast<VantDC*>(&s.surfaces.display); });
    return dc;
}

VantDC* VantGetSrcDC(void) {
    VantDC* dc = nullptr;
    WithEngine([&](EngineState& s) { dc = reinterpret_cast<VantDC*>(&s.surfaces.scene); });
    return dc;
}

void VantRefreshWindow(void) { WithEngine([](EngineState& s) { PresentDisplay(s); }); }

VantWindow* VantGetWindow(void) {
    VantWindow* window = nullptr;
    WithEngine([&](EngineState& s) { window = reinterpret_cast<VantWindow*>(&s.surfaces.window); });
    return window;
}

void VantGetWindowSize(int* width, int* height) {
    WithEngine([&](EngineState& s) {
        if (width != nullptr) *width = s.screen.width;
        if (height != nullptr) *height = s.screen.height;
    });
}

void VantGetFontType(char* face, int* index) {
    WithEngine([&](EngineState& s) {
        if (face != nullptr) CopyText(s.text.currentFace, face, VANT_FONT_FACE_BYTES);
        if (const int slot = FontMenuIndex(s, s.text.currentFace); slot >= 0 && index != nullptr) *index = slot;
    });
}

int VantDoEvents(void) {
    PluginCall* call = PluginCall::Active();
    if (call == nullptr) return 0;
    int quit = 0;
    WithEngine([&](EngineState& s) {
        if (call->WindowPainted()) ShowPaintedWindow(s);
        while (PumpMessageNoSleep(s)) {
        }
        quit = s.life.terminating ? 1 : 0;
    });
    // A confirmed close (or an error) ends the engine as soon as the plug-in returns: a plug-in that waits
    // for the answer must get it, or it would wait for ever.
    return call->Failed() ? 1 : quit;
}

void BltSpriteTo(VantDC* dest, int sprite) {
    WithEngine([&](EngineState& s) {
        Surface* target = SurfaceOf(s, dest);
        SpriteSlot* slot = SpriteOrNull(s, sprite);
        if (target == nullptr || slot == nullptr || slot->surface.Empty()) return;
        target->BitBlt(0, 0, slot->surface.width, slot->surface.height, slot->surface, 0, 0);
    });
}

void BltBGTo(VantDC* dest) {
    WithEngine([&](EngineState& s) {
        Surface* target = SurfaceOf(s, dest);
        const Surface& bg = s.surfaces.background;
        if (target == nullptr || target == &bg || bg.Empty()) return;
        target->BitBlt(0, 0, bg.width, bg.height, bg, 0, 0);
    });
}

void DrawBG(void) {
    WithEngine([](EngineState& s) {
        s.surfaces.display.BitBlt(0, 0, s.screen.width, s.screen.height, s.surfaces.background, 0, 0);
    });
}

void DrawBG2(int centreX, int centreY, int scaleX, int scaleY, int degrees) {
    WithEngine([&](EngineState& s) {
        Surface& bg = s.surfaces.background;
        bg.transMode = ModeCopy;
        bg.cellCount = 1;
        bg.cell = 0;
        bg.alpha = 255;
        bg.BlitTransformed(s.surfaces.display, centreX, centreY, scaleX, scaleY, degrees);
    });
}

// The cell and opacity DrawSP and DrawSP2 set: the cell no larger than cellCount (drawing then shows the
// last cell) and no smaller than 0, the opacity within 0..255.
static void SetDrawnCell(SpriteSlot& slot, int cell, int alpha) {
    slot.surface.cell = std::max(std::min(cell, slot.surface.cellCount), 0);
    slot.surface.alpha = std::clamp(alpha, 0, 255);
}

void DrawSP(int sprite, int cell, int alpha, int x, int y) {
    WithEngine([&](EngineState& s) {
        SpriteSlot* slot = SpriteOrNull(s, sprite);
        if (slot == nullptr || slot->surface.Empty()) return;
        SetDrawnCell(*slot, cell, alpha);
        slot->surface.Blit(s.surfaces.display, std::nullopt, x, y, s.screen.width, s.screen.height);
    });
}

void DrawSP2(int sprite, int cell, int alpha, int centreX, int centreY, int scaleX, int scaleY, int degrees) {
    WithEngine([&](EngineState& s) {
        SpriteSlot* slot = SpriteOrNull(s, sprite);
        if (slot == nullptr || slot->surface.Empty()) return;
        SetDrawnCell(*slot, cell, alpha);
        slot->surface.BlitTransformed(s.surfaces.display, centreX, centreY, scaleX, scaleY, degrees);
    });
}

void DrawClear(void) { WithEngine([](EngineState& s) { s.surfaces.display.Fill(0); }); }

void DrawFill(int red, int green, int blue) {
    WithEngine([&](EngineState& s) {
        const uint32_t rgb = uint32_t(red & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF);
        s.surfaces.display.Fill(rgb);
    });
}

void AllocDIB(VantDIB* out, const char* specification) {
    if (out == nullptr) return;
    *out = VantDIB{0, 0, 0, nullptr};
    if (specification == nullptr) return;
    WithEngine([&](EngineState& s) {
        Surface picture;
        LoadImage(s, picture, specification);
        if (picture.Empty() || picture.imageSize <= 0 || size_t(picture.imageSize) > picture.pixels.size()) return;
        void* pixels = std::malloc(size_t(picture.imageSize));
        if (pixels == nullptr) return;
        std::memcpy(pixels, picture.pixels.data(), size_t(picture.imageSize));
        *out = VantDIB{picture.width, picture.height, picture.bitCount == 24 ? 0 : picture.paletteEntries, pixels};
    });
}

void FreeDIB(void* pixels) { std::free(pixels); }

void GetSpriteData(int sprite, int* width, int* height, int* cells) {
    WithEngine([&](EngineState& s) {
        const SpriteSlot* slot = SpriteOrNull(s, sprite);
        if (width != nullptr) *width = slot != nullptr ? slot->VisibleWidth() : 0;
        if (height != nullptr) *height = slot != nullptr ? slot->Height() : 0;
        if (cells != nullptr) *cells = slot != nullptr ? slot->surface.cellCount : 0;
    });
}

void RenderSprite(int sprite, int cell, int x, int y, int alpha) {
    WithEngine([&](EngineState& s) {
        SpriteSlot* slot = SpriteOrNull(s, sprite);
        if (slot == nullptr || slot->surface.Empty()) return;
        slot->surface.cell = cell;
        slot->surface.alpha = alpha;
        const ClipRect clip{x, y, x + slot->VisibleWidth(), y + slot->Height()};
        slot->surface.Blit(s.surfaces.scene, clip, x, y, s.screen.width, s.screen.height);
    });
}

int VTAGetFile(const char* name, char* archivePath, int* offset, int* size) {
    int found = 0;
    if (name == nullptr) return 0;
    WithEngine([&](EngineState& s) {
        const std::optional<ArchiveEntry> entry = FindInArchives(s, name);
        if (!entry || entry->archivePath.size() >= VANT_ARCHIVE_PATH_BYTES) return;
        if (archivePath != nullptr) CopyText(entry->archivePath, archivePath, VANT_ARCHIVE_PATH_BYTES);
        if (offset != nullptr) *offset = int(entry->offset);
        if (size != nullptr) *size = int(entry->fullSize);
        found = 1;
    });
    return found;
}

int VantGetPixels(const void* handle, VantPixels* out) {
    if (out == nullptr) return 0;
    *out = VantPixels{0, 0, 0, nullptr};
    int ok = 0;
    WithEngine([&](EngineState& s) {
        Surface* surface = SurfaceOf(s, handle);
        if (surface == nullptr || surface->Empty()) return;
        *out = VantPixels{surface->width, surface->height, surface->Stride(), surface->pixels.data()};
        ok = 1;
    });
    return ok;
}

}  // extern "C"
