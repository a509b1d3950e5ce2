// The text window: its settings, the page geometry, the glyph drawing with the window's font, the window
// background and its composition over the scene, line breaking, and DrawString for the menus and prompts.
// Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"
#include "text/glyph_renderer.h"

namespace vantrelle {

struct EngineState;

// The look of the full-screen menu (the right-click menu, the yes/no prompt, the save/load lists), set by
// menusetwindow in the define block, kept across resets. DrawString uses it while the right-click
// functions run (state.waits.menuMode).
struct MenuWindow {
    int fontWidth = 26;
    int fontHeight = 26;
    int pitchX = 26;           // spacing x + fontWidth
    int pitchY = 28;           // spacing y + fontHeight
    int bold = 0;
    int shadow = 0;
    int32_t colour = 0x999999; // 0xRRGGBB tint over the whole screen
};

// The text window's settings. The defaults are those every reset sets (linkColour and windowChips are set
// at start-up only).
struct TextWindow {
    int textX = 21;            // pixel position of the top-left of the first cell
    int textY = 16;
    int charsPerLine = 23;     // cells per line (horizontal); columns (vertical)
    int lineCount = 16;        // lines (horizontal); cells per column (vertical)
    int fontWidth = 26;
    int fontHeight = 26;
    int pitchX = 26;           // spacingX + fontWidth
    int pitchY = 28;           // spacingY + fontHeight
    int textSpeed = 20;        // ms per character; 0 whole line at once; −1 the speed chosen in the menu
    int bold = 1;
    int shadow = 1;
    int32_t windowColour = 0x999999;  // 0xRRGGBB tint; −1 when windowImage is used
    Surface windowImage;
    int windowLeft = 0;        // inclusive, screen pixels (right and bottom default to the screen size)
    int windowTop = 0;
    int windowRight = 640;
    int windowBottom = 480;
    bool windowShown = false;    // the window is on screen
    bool composeWindow = false;  // RefreshScene composes the window while set
    bool vertical = false;
    bool verticalRequested = false;
    bool rubyOn = false;
    int rubyWidth = -1;          // −1: half of fontWidth / fontHeight
    int rubyHeight = -1;
    std::string rubyFace;        // empty: currentFace
    int indent = 0;
    bool shadowOffsetSet = false;
    int shadowDx = 0;
    int shadowDy = 0;
    TextColour textColour;                 // colour of the next characters
    TextColour linkColour{255, 255, 64};   // text between "<" and ">" (start-up only)
    std::vector<int> windowChips;          // sprites hidden and shown with the window (start-up only, ≤ 1000)
    // Ruby as the define block left it: what every reset goes back to (rubyon is accepted in both blocks).
    struct RubySetting {
        bool on = false;
        int width = -1;
        int height = -1;
        std::string face;
    } defineRuby;                          // start-up only
    MenuWindow menuWindow;                 // start-up only
    // The menu tint is on the screen: DrawString in menu mode paints it before its first string and sets
    // this; the menu clears it whenever it starts a new screen.
    bool menuBackgroundPainted = false;
};

inline constexpr size_t kMaxWindowChips = 1000;
inline constexpr size_t kMaxFaceBytes = 255;

// Reset: every field to its default (the window rectangle is the whole screen), keeping what only the
// define block sets: linkColour, windowChips, menuWindow, the shadow offset, and ruby as defineRuby holds
// it. The cursor to (0, 0); currentFace = gameFace; the text layer emptied.
void ResetTextWindow(EngineState& state);

// The glyph style of the text window's settings and the current face.
GlyphStyle TextWindowStyle(const EngineState& state);
// The pixel position of cell (column, line) of the page by the cell geometry (ruby spacing included).
void CellPosition(const EngineState& state, int column, int line, int& x, int& y);
// `rect` cut to the screen (0 .. width − 1, 0 .. height − 1); nullopt when that is empty.
std::optional<ClipRect> ClampToScreen(const EngineState& state, ClipRect rect);
// The window rectangle clamped to the screen; nullopt when that is empty.
std::optional<ClipRect> WindowRect(const EngineState& state);

// Draws the cell `first`, `second` at pixel (x, y) into the display surface and the text layer with the
// window's font, bold and shadow settings and `colour`. The caller copies it to the window.
void RenderGlyph(EngineState& state, int x, int y, uint8_t first, uint8_t second, TextColour colour);
// Paints the window background (image or colour tint) over `rect` of `target`; sets windowShown.
void PaintWindowBackground(EngineState& state, Surface& target, ClipRect rect);
// Multiplies every pixel of `rect` (cut to the screen and to `target`) by `rgb` (0xRRGGBB); #ffffff
// changes nothing. The colour form of the window background, and the menu tint.
void TintRect(const EngineState& state, Surface& target, ClipRect rect, uint32_t rgb);
// Paints the background and then the text layer onto `target` within the window rectangle ∩ clip.
// `forDrawText` skips the text-mode and visibility tests (the drawtext command).
void ComposeTextWindow(EngineState& state, Surface& target, std::optional<ClipRect> clip, bool forDrawText = false);

// Moves the cursor to the start of the next line (a line feed into the lookback page when logging).
// Running past the last line is a script error ("文字が枠をはみ出してしまいました。").
void NewLine(EngineState& state);
// After an automatic wrap: the cursor moves right by `indent` cells (full-width spaces into the lookback).
void ApplyIndent(EngineState& state);
// The number k of following full-width characters that must move to the next line with this one (the
// line-breaking rules), scanning `rest` (the text after the character just drawn).
// Only the first kLineBreakScanSteps steps (a two-byte character or a single byte each) are looked at.
// `extraNoStart` and `extraNoEnd` hold two-byte characters `addkinsoku` added to the built-in sets.
inline constexpr int kLineBreakScanSteps = 128;
int LineBreakLookahead(std::string_view rest, std::string_view extraNoStart = {}, std::string_view extraNoEnd = {});
// Takes the window off the screen (refresh and the window effect) unless it is hidden already or the erase
// setting is 0; `forceErase` treats the erase setting as 1.
void HideTextWindow(EngineState& state, bool forceErase = false);
// Empties the page: cursor (0, 0), text layer emptied, currentFace = gameFace, vertical follows
// verticalRequested; a shown window is refreshed and shown at once. Called at page waits, by texec,
// selections and the text commands.
void ClearTextPage(EngineState& state);

// Draws `text` (Shift-JIS) at cell (column, line), or at pixel −column / −line when negative, in `rgb`
// (0xRRGGBB); column and line move on as the string is laid out. Returns the number of cells drawn, at
// most charsPerLine. For selections, button captions, prompts and the save/load menus. In menu mode
// (state.waits.menuMode) it draws with menuWindow over the whole screen without wrapping, and first
// paints the menu tint unless menuBackgroundPainted says it is there.
int DrawString(EngineState& state, std::string_view text, int& column, int& line, uint32_t rgb);

}  // namespace vantrelle
