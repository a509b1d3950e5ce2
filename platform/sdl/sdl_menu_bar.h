// The menu bar of the windowed backend, drawn with Dear ImGui over the SDL renderer.
//
// The bar is a strip of kBarHeight window units at the top of the window; a chosen popup opens below it
// over the picture. Input reaches it only through Feed, one SDL mouse event at a time (ImGui's own SDL
// backend is not used: it polls the real pointer and buttons, so it would see events meant for the game and
// miss events that tests or the window system post). Each fed event runs one ImGui frame at once, so that a
// press and a release that arrive together still count as a click.
//
// Ownership: one MenuBarUi per SdlPlatform, created after the renderer and destroyed before it (its font
// texture belongs to the renderer). It owns the ImGui context; ImGui keeps that context in a library global,
// which is why only one platform instance may draw a bar at a time. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/imgui_fonts.h"
#include "platform/sdl/picture_placement.h"

struct SDL_Renderer;
struct ImGuiContext;
union SDL_Event;

namespace vantrelle::platform {

// Gives the current ImGui context the SDL scancodes of the editing keys (the dialogs' and the text field's).
void MapDialogKeys();

class MenuBarUi {
public:
    // Height of the bar in window units: the Japanese font's 12 pixels and 4 units of padding above and
    // below, the height of the original window system's menu bar.
    static constexpr int kBarHeight = 20;
    // The bounds of the bar's items are kept by command; dialog buttons by -1, -2 …, fields from here down.
    static constexpr int kDialogFieldBoundsBase = -1000;

    // The face for Japanese labels, used when it is installed; ImGui's own Latin font otherwise.
    static constexpr const char* kJapaneseFontPath = kImGuiJapaneseFontPath;

    // Creates the ImGui context and builds the font atlas. False when ImGui cannot draw on this renderer
    // (the platform then shows no bar).
    static std::optional<MenuBarUi> Create(SDL_Renderer* renderer);

    MenuBarUi(MenuBarUi&& other) noexcept;
    MenuBarUi& operator=(MenuBarUi&&) = delete;
    MenuBarUi(const MenuBarUi&) = delete;
    ~MenuBarUi();

    // Replaces the items shown (labels Shift-JIS). The next frame draws them.
    void SetModel(const MenuBar& bar);
    // Closes every open popup (the bar is being hidden or removed, an item was chosen, Escape).
    void CloseMenus();
    // Opens the first popup of the bar with the next frame (F10, a lone Alt).
    void OpenFirstMenu() { openFirstMenu_ = true; }
    // Forgets the font texture after the renderer lost its device; the next frame makes it again.
    void ReleaseTextures();

    // Hands one SDL event to the bar and runs a frame. `windowSize` is the window in window units,
    // `framebufferScale` drawable pixels per window unit. Returns true when the event belongs to the bar
    // (over the bar or an open popup, or the release of a press the bar took) and must not reach the game.
    // Commands of items chosen by this event are appended to `chosen`.
    bool Feed(const SDL_Event& event, PixelSize windowSize, float framebufferScaleX, float framebufferScaleY,
              uint32_t ticks, std::vector<int>& chosen);
    // Runs a frame without new input (after a resize or a model change), so that the draw data fits the
    // window. Commands chosen are appended to `chosen` (normally none).
    void Refresh(PixelSize windowSize, float framebufferScaleX, float framebufferScaleY, uint32_t ticks,
                 std::vector<int>& chosen);
    // Draws the last frame's bar and popups with the renderer (after the picture, before presenting).
    void Render();

    // Where the last frame drew an item, in window units: a command item by its command, a popup's title by
    // its Shift-JIS label (the first one of that label). Empty when it was not drawn (a closed popup's items).
    std::optional<PixelRect> ItemBounds(int command) const;
    std::optional<PixelRect> PopupBounds(std::string_view sjisLabel) const;
    // Whether any popup is open.
    bool MenuOpen() const;

    // The engine's message box, drawn by the same frames over the picture: centred, modal, with one or two
    // buttons (labels UTF-8). The bar is drawn only while `barShown` (a window without a bar can still
    // show a box). BoxChoice is the index of the button clicked since ShowBox, or -1.
    struct Box {
        std::string caption;
        std::string text;
        std::vector<std::string> buttons;
    };
    void ShowBox(std::optional<Box> box);
    bool BoxShown() const { return box_.has_value(); }
    int BoxChoice() const { return boxChoice_; }
    void SetBarShown(bool shown) { barShown_ = shown; }

    // The engine's modal dialog, drawn by the same frames over the picture. `dialog` is borrowed until
    // EndDialog, which writes what the player entered back into its fields. While it is shown, Feed takes
    // keys and typed text as well (the edit field has the keyboard; Return presses the default button,
    // Escape cancels). DialogChoice is the button pressed, kDialogCancelled, or kDialogUnanswered (none yet).
    void BeginDialog(Dialog& dialog);
    void EndDialog();
    bool DialogShown() const { return dialog_ != nullptr; }
    int DialogChoice() const { return dialogChoice_; }
    // Where the last frame drew the dialog and its buttons (window units), for tests.
    PixelRect DialogRect() const { return dialogRect_; }
    std::optional<PixelRect> DialogButtonRect(int index) const { return DialogShown() ? ItemBounds(-1 - index) : std::nullopt; }
    // Where field `index` (an upright slider: its caption and slider together) was last drawn.
    std::optional<PixelRect> DialogFieldRect(int index) const {
        return DialogShown() ? ItemBounds(kDialogFieldBoundsBase - index) : std::nullopt;
    }
    // Whether a slider, list or check box changed since the last call.
    bool TakeDialogChange() { return std::exchange(dialogChanged_, false); }
    // The text field of `textfield`, drawn by the same frames over the picture at `windowRect` (window units)
    // with the Japanese face built at `fontPixels` (window units, rounded; the bar's font scaled up when the
    // face is missing). While it is shown, Feed takes typed text and keys for it (the platform keeps Tab,
    // Return and Escape for the engine). Text Shift-JIS, at most 255 bytes. Called outside frames.
    void BeginTextField(std::string_view sjisText);
    void EndTextField();
    bool TextFieldShown() const { return fieldShown_; }
    void PlaceTextField(PixelRect windowRect, float fontPixels);
    // The pixel size of the font the field's text is drawn with, before any scaling (for tests).
    float TextFieldFontPixels() const;
    std::string TextFieldText() const;
    void SetTextFieldText(std::string_view sjisText);
    void FocusTextField() { focusField_ = true; }
    // Whether the input method is composing (its keys are not the engine's then).
    bool Composing() const { return !composition_.empty(); }
    // Whether the last frame found the pointer over the bar or a popup (its look then follows the pointer).
    bool PointerOnBar() const { return wantsMouse_; }
    // Whether the font atlas holds a glyph for the code point. The atlas holds the printable ASCII
    // characters and every character of the labels and message boxes shown so far, and is rebuilt when a
    // model or a box brings new ones:
    // a few dozen glyphs instead of the thousands of a whole Japanese range, built in a few milliseconds.
    bool AtlasHas(uint32_t codePoint) const;

private:
    struct UiItem {
        std::string sjisLabel;
        std::string label;  // UTF-8, as ImGui draws it
        int command = 0;
        bool checked = false;
        bool enabled = true;
        bool separator = false;
        bool popup = false;  // drawn as a submenu, even an empty one
        std::vector<UiItem> children;
    };
    struct Bounds {
        bool popup = false;
        int command = 0;        // command items
        std::string sjisLabel;  // popup titles
        PixelRect rect;
    };

    explicit MenuBarUi(ImGuiContext* context);
    static UiItem Convert(const MenuItem& item);
    void Frame(PixelSize windowSize, float scaleX, float scaleY, uint32_t ticks, std::vector<int>& chosen);
    // The bar's titles: as many as the window's width holds, the rest in one last popup.
    void DrawBar(std::vector<int>& chosen);
    size_t TitlesThatFit() const;
    void DrawItems(const std::vector<UiItem>& items, std::vector<int>& chosen);
    void DrawItems(const std::vector<UiItem>& items, size_t first, size_t end, std::vector<int>& chosen);
    void Remember(bool popup, int command, std::string_view sjisLabel);
    // Makes the context current (ImGui keeps one current context for the whole process).
    void Select() const;
    // Rebuilds the font atlas and its texture when the labels or the box need characters it lacks.
    void CoverLabels();

    ImGuiContext* context_ = nullptr;  // owned; nullptr once moved from
    std::vector<UiItem> items_;
    std::vector<Bounds> bounds_;
    bool wantsMouse_ = false;          // the last frame's verdict on the pointer
    bool pressTaken_[3] = {false, false, false};
    uint32_t lastTicks_ = 0;
    bool framed_ = false;              // a frame has been rendered (Render has draw data)
    bool openFirstMenu_ = false;       // OpenFirstMenu asked for the first popup
    std::optional<Box> box_;
    int boxChoice_ = -1;
    bool barShown_ = true;
    void DrawBox();
    std::vector<uint32_t> atlasCodePoints_;  // sorted: the characters the atlas was built with
    std::vector<uint16_t> atlasRanges_;      // the same as ImGui's glyph ranges (pairs, then 0)

    bool FeedKeyboard(const SDL_Event& event);
    std::string DialogText() const;  // every text the dialog shows, UTF-8, for the atlas
    bool DialogTakesText() const;
    void DrawDialog();
    void DrawDialogField(size_t index);
    void DrawDialogButtons(float height);
    Dialog* dialog_ = nullptr;
    std::vector<std::vector<char>> editBuffers_;  // UTF-8, one per field (used by edit fields)
    std::string composition_;                     // the input method's text not yet committed
    int dialogChoice_ = kDialogUnanswered;
    PixelRect dialogRect_{};
    bool dialogChanged_ = false;
    bool focusEdit_ = false;                      // the first edit field takes the keyboard next frame

    void DrawTextField();
    bool fieldShown_ = false;
    std::vector<char> fieldBuffer_;  // UTF-8, the field's text
    PixelRect fieldRect_;
    float fieldFontScale_ = 1.0f;
    float fieldFontPixels_ = 0.0f;       // the size the field asks for, rounded; 0 before any field
    float builtFieldFontPixels_ = 0.0f;  // the size of the atlas's second font, 0 while it has none
    bool focusField_ = false;        // the field takes the keyboard next frame
    bool caretToEnd_ = false;        // the field's caret goes after its text when it next takes the keyboard
};

}  // namespace vantrelle::platform
