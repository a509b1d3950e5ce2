// The ImGui menu bar: the context and its fonts, the model in ImGui's terms, frames fed by SDL mouse events.
#include "platform/sdl/sdl_menu_bar.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <utility>

#include "platform/sdl/imgui_fonts.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

// The size of the original window system's menu font, so that the standard bar fits a 640-pixel window.
constexpr float kJapaneseFontPixels = 12.0f;
// The title of the popup that holds the bar's titles a narrow window has no room for ("≫").
constexpr const char* kOverflowTitle = "\xE2\x89\xAB";
constexpr std::string_view kOverflowSjis = "\x81\xE2";

// Windows menu captions mark their shortcut letter with '&' ("&&" is a plain '&'); ImGui would show the
// marks and would take "##" as the start of an identifier, so both are taken out of the text shown.
std::string DisplayLabel(std::string_view sjis) {
    std::string utf8 = SjisToUtf8(sjis);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '&') {
            if (i + 1 < utf8.size() && utf8[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        if (utf8[i] == '#' && !out.empty() && out.back() == '#') {
            out += ' ';
        }
        out += utf8[i];
    }
    return out;
}

int ImGuiButton(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

PixelRect LastItemRect() {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    return {static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(max.x - min.x),
            static_cast<int>(max.y - min.y)};
}

}  // namespace

std::optional<MenuBarUi> MenuBarUi::Create(SDL_Renderer* renderer) {
    if (!renderer) {
        return std::nullopt;
    }
    ImGuiContext* context = ImGui::CreateContext();
    if (!context) {
        return std::nullopt;
    }
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the bar is saved between runs, and the game's own pointer stays as the game sets it.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;

    // Dark text on a light bar, as players know menus from the original window system.
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    // The printable ASCII characters to begin with; the labels' own characters come with the model.
    std::vector<uint32_t> ascii = PrintableAscii();
    std::vector<uint16_t> ranges = RangesOf(ascii);
    const float fontPixels = LoadImGuiFonts(io, ranges.data(), kJapaneseFontPixels);
    style.FramePadding.y = (static_cast<float>(kBarHeight) - fontPixels) / 2.0f;
    style.DisplaySafeAreaPadding = ImVec2(0.0f, 0.0f);
    style.ItemSpacing.x = 5.0f;  // the bar puts twice this between its titles
    style.WindowRounding = 0.0f;
    style.PopupRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.PopupBorderSize = 1.0f;

    if (!ImGui_ImplSDLRenderer_Init(renderer) || !ImGui_ImplSDLRenderer_CreateDeviceObjects()) {
        ImGui::DestroyContext(context);
        return std::nullopt;
    }
    MenuBarUi ui(context);
    ui.atlasCodePoints_ = std::move(ascii);
    ui.atlasRanges_ = std::move(ranges);
    return ui;
}

MenuBarUi::MenuBarUi(ImGuiContext* context) : context_(context) {}

MenuBarUi::MenuBarUi(MenuBarUi&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)),
      items_(std::move(other.items_)),
      bounds_(std::move(other.bounds_)),
      wantsMouse_(other.wantsMouse_),
      lastTicks_(other.lastTicks_),
      framed_(other.framed_),
      atlasCodePoints_(std::move(other.atlasCodePoints_)),
      atlasRanges_(std::move(other.atlasRanges_)) {
    std::copy(std::begin(other.pressTaken_), std::end(other.pressTaken_), std::begin(pressTaken_));
}

MenuBarUi::~MenuBarUi() {
    if (!context_) {
        return;
    }
    Select();
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext(context_);
}

void MenuBarUi::Select() const { ImGui::SetCurrentContext(context_); }

MenuBarUi::UiItem MenuBarUi::Convert(const MenuItem& item) {
    UiItem ui;
    ui.sjisLabel = item.label;
    ui.label = DisplayLabel(item.label);
    ui.command = item.command;
    ui.checked = item.checked;
    ui.enabled = item.enabled;
    ui.separator = item.command == 0 && item.children.empty() && item.label.empty() && !item.popup;
    ui.popup = item.popup || !item.children.empty();
    ui.children.reserve(item.children.size());
    for (const MenuItem& child : item.children) {
        ui.children.push_back(Convert(child));
    }
    return ui;
}

void MenuBarUi::SetModel(const MenuBar& bar) {
    items_.clear();
    items_.reserve(bar.items.size());
    for (const MenuItem& item : bar.items) {
        items_.push_back(Convert(item));
    }
    CoverLabels();
}

void MenuBarUi::CoverLabels() {
    std::vector<uint32_t> wanted = atlasCodePoints_;
    if (!items_.empty()) AddCodePoints(kOverflowTitle, wanted);
    std::vector<const std::vector<UiItem>*> lists{&items_};
    while (!lists.empty()) {
        const std::vector<UiItem>* list = lists.back();
        lists.pop_back();
        for (const UiItem& item : *list) {
            AddCodePoints(item.label, wanted);
            lists.push_back(&item.children);
        }
    }
    if (box_) {
        AddCodePoints(box_->caption, wanted);
        AddCodePoints(box_->text, wanted);
        for (const std::string& button : box_->buttons) {
            AddCodePoints(button, wanted);
        }
    }
    if (dialog_ || fieldShown_) {
        if (dialog_) AddCodePoints(DialogText(), wanted);
        // Typed text may be any character: a dialog with an edit field brings the whole Japanese range.
        if (fieldShown_ || DialogTakesText()) {
            Select();
            for (const ImWchar* r = ImGui::GetIO().Fonts->GetGlyphRangesJapanese(); r[0] != 0; r += 2) {
                for (uint32_t c = r[0]; c <= r[1]; ++c) {
                    wanted.push_back(c);
                }
            }
        }
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    // The text field gets the face at its own size: the bar's small font scaled up would look soft.
    const float fieldPixels = fieldShown_ ? fieldFontPixels_ : builtFieldFontPixels_;
    if (wanted == atlasCodePoints_ && fieldPixels == builtFieldFontPixels_) {
        return;
    }
    Select();
    ImGuiIO& io = ImGui::GetIO();
    std::vector<uint16_t> ranges = RangesOf(wanted);
    ImGui_ImplSDLRenderer_DestroyFontsTexture();
    io.Fonts->Clear();
    LoadImGuiFonts(io, ranges.data(), kJapaneseFontPixels, fieldPixels);
    builtFieldFontPixels_ = io.Fonts->Fonts.Size > 1 ? fieldPixels : 0.0f;
    ImGui_ImplSDLRenderer_CreateFontsTexture();
    atlasCodePoints_ = std::move(wanted);
    atlasRanges_ = std::move(ranges);
}

bool MenuBarUi::AtlasHas(uint32_t codePoint) const {
    if (!context_ || codePoint > 0xFFFF) {
        return false;
    }
    Select();
    const ImFont* font = ImGui::GetIO().Fonts->Fonts.Size > 0 ? ImGui::GetIO().Fonts->Fonts[0] : nullptr;
    return font && font->FindGlyphNoFallback(static_cast<ImWchar>(codePoint)) != nullptr;
}

void MenuBarUi::CloseMenus() {
    Select();
    ImGuiContext& g = *context_;
    if (g.OpenPopupStack.Size > 0) {
        ImGui::ClosePopupToLevel(0, false);
    }
    std::fill(std::begin(pressTaken_), std::end(pressTaken_), false);
}

void MenuBarUi::ReleaseTextures() {
    Select();
    ImGui_ImplSDLRenderer_DestroyDeviceObjects();
}

bool MenuBarUi::MenuOpen() const { return context_ && context_->OpenPopupStack.Size > 0; }

bool MenuBarUi::Feed(const SDL_Event& event, PixelSize windowSize, float framebufferScaleX,
                     float framebufferScaleY, uint32_t ticks, std::vector<int>& chosen) {
    Select();
    ImGuiIO& io = ImGui::GetIO();
    int button = -1;
    bool pressed = false;
    switch (event.type) {
    case SDL_MOUSEMOTION:
        io.MousePos = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        button = ImGuiButton(event.button.button);
        if (button < 0) {
            return false;
        }
        pressed = event.type == SDL_MOUSEBUTTONDOWN;
        io.MousePos = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        io.MouseDown[button] = pressed;
        break;
    case SDL_MOUSEWHEEL:
        io.MouseWheel = event.wheel.y > 0 ? 1.0f : (event.wheel.y < 0 ? -1.0f : 0.0f);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event != SDL_WINDOWEVENT_LEAVE) {
            return false;
        }
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        break;
    default:
        if (!FeedKeyboard(event)) {
            return false;
        }
        Frame(windowSize, framebufferScaleX, framebufferScaleY, ticks, chosen);
        return true;
    }
    Frame(windowSize, framebufferScaleX, framebufferScaleY, ticks, chosen);
    io.MouseWheel = 0.0f;
    if (button < 0) {
        return wantsMouse_;
    }
    // A release goes wherever its press went, so neither the game nor the bar sees half a click.
    if (pressed) {
        pressTaken_[button] = wantsMouse_;
        return wantsMouse_;
    }
    return std::exchange(pressTaken_[button], false);
}

void MenuBarUi::Refresh(PixelSize windowSize, float framebufferScaleX, float framebufferScaleY, uint32_t ticks,
                        std::vector<int>& chosen) {
    Select();
    Frame(windowSize, framebufferScaleX, framebufferScaleY, ticks, chosen);
}

void MenuBarUi::Frame(PixelSize windowSize, float scaleX, float scaleY, uint32_t ticks, std::vector<int>& chosen) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(std::max(windowSize.width, 0)),
                            static_cast<float>(std::max(windowSize.height, 0)));
    io.DisplayFramebufferScale = ImVec2(scaleX > 0.0f ? scaleX : 1.0f, scaleY > 0.0f ? scaleY : 1.0f);
    // ImGui needs a positive step; the clock may also stand still between two events.
    const uint32_t elapsed = framed_ ? ticks - lastTicks_ : 16;
    io.DeltaTime = static_cast<float>(std::clamp<uint32_t>(elapsed, 1, 1000)) / 1000.0f;
    lastTicks_ = ticks;

    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    // Decided by NewFrame from the pointer just given and the windows of the previous frame.
    wantsMouse_ = io.WantCaptureMouse;
    bounds_.clear();
    if (barShown_ && ImGui::BeginMainMenuBar()) {
        DrawBar(chosen);
        ImGui::EndMainMenuBar();
    }
    DrawTextField();
    DrawBox();
    DrawDialog();
    ImGui::Render();
    framed_ = true;
}

size_t MenuBarUi::TitlesThatFit() const {
    // A title takes its label and twice the item spacing; this errs on the wide side by a pixel.
    const float spacing = ImGui::GetStyle().ItemSpacing.x * 2.0f;
    const float right = ImGui::GetIO().DisplaySize.x;
    const float start = ImGui::GetCursorPosX();
    float x = start;
    for (const UiItem& item : items_) x += ImGui::CalcTextSize(item.label.c_str()).x + spacing;
    if (x <= right) return items_.size();
    const float overflow = ImGui::CalcTextSize(kOverflowTitle).x + spacing;
    x = start;
    size_t fits = 0;
    while (fits < items_.size()) {
        const float width = ImGui::CalcTextSize(items_[fits].label.c_str()).x + spacing;
        if (x + width + overflow > right) break;
        x += width;
        ++fits;
    }
    return fits;
}

void MenuBarUi::DrawBar(std::vector<int>& chosen) {
    // Titles that would run past the window's right edge go into one last popup instead, so that a
    // narrow window (a 640-pixel game with the standard bar) cuts none of them off.
    const size_t fits = TitlesThatFit();
    DrawItems(items_, 0, fits, chosen);
    if (fits == items_.size()) return;
    ImGui::PushID(static_cast<int>(items_.size()));
    if (openFirstMenu_ && fits == 0) {
        ImGui::OpenPopup(kOverflowTitle);
        openFirstMenu_ = false;
    }
    const bool open = ImGui::BeginMenu(kOverflowTitle);
    Remember(true, 0, kOverflowSjis);
    if (open) {
        DrawItems(items_, fits, items_.size(), chosen);
        ImGui::EndMenu();
    }
    ImGui::PopID();
}

void MenuBarUi::DrawItems(const std::vector<UiItem>& items, std::vector<int>& chosen) {
    DrawItems(items, 0, items.size(), chosen);
}

void MenuBarUi::DrawItems(const std::vector<UiItem>& items, size_t first, size_t end, std::vector<int>& chosen) {
    for (size_t i = first; i < end; ++i) {
        const UiItem& item = items[i];
        // Labels need not be unique (two "オン" items, font names); the position is.
        ImGui::PushID(static_cast<int>(i));
        if (item.separator) {
            ImGui::Separator();
        } else if (item.popup) {
            if (openFirstMenu_ && item.enabled) {
                // The same id in the same place as BeginMenu's own, so BeginMenu finds its popup open.
                ImGui::OpenPopup(item.label.c_str());
                openFirstMenu_ = false;
            }
            const bool open = ImGui::BeginMenu(item.label.c_str(), item.enabled);
            Remember(true, 0, item.sjisLabel);
            if (open) {
                DrawItems(item.children, chosen);
                ImGui::EndMenu();
            }
        } else {
            if (ImGui::MenuItem(item.label.c_str(), nullptr, item.checked, item.enabled)) {
                chosen.push_back(item.command);
            }
            Remember(false, item.command, {});
        }
        ImGui::PopID();
    }
}

void MenuBarUi::ShowBox(std::optional<Box> box) {
    box_ = std::move(box);
    boxChoice_ = -1;
    if (box_) {
        CloseMenus();
        CoverLabels();  // the box's text is drawn with the bar's font
    }
}

void MenuBarUi::DrawBox() {
    if (!box_) {
        return;
    }
    // The picture is dimmed behind the box, which stays in the middle of the window whatever its size.
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(0, 0, 0, 96));
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(200, 0), ImVec2(io.DisplaySize.x * 0.9f, io.DisplaySize.y * 0.9f));
    const std::string title = box_->caption + "###vantrelle-box";
    if (ImGui::Begin(title.c_str(), nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::PushTextWrapPos(io.DisplaySize.x * 0.8f);
        ImGui::TextUnformatted(box_->text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::Spacing();
        for (size_t i = 0; i < box_->buttons.size(); ++i) {
            if (i > 0) {
                ImGui::SameLine();
            }
            if (ImGui::Button(box_->buttons[i].c_str(), ImVec2(96, 0))) {
                boxChoice_ = static_cast<int>(i);
            }
            Remember(false, -1 - static_cast<int>(i), {});  // buttons by -1, -2 for the tests
        }
    }
    ImGui::End();
}

void MenuBarUi::Remember(bool popup, int command, std::string_view sjisLabel) {
    bounds_.push_back({popup, command, std::string(sjisLabel), LastItemRect()});
}

void MenuBarUi::Render() {
    if (!context_ || !framed_) {
        return;
    }
    Select();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

std::optional<PixelRect> MenuBarUi::ItemBounds(int command) const {
    for (const Bounds& b : bounds_) {
        if (!b.popup && b.command == command) {
            return b.rect;
        }
    }
    return std::nullopt;
}

std::optional<PixelRect> MenuBarUi::PopupBounds(std::string_view sjisLabel) const {
    for (const Bounds& b : bounds_) {
        if (b.popup && b.sjisLabel == sjisLabel) {
            return b.rect;
        }
    }
    return std::nullopt;
}

}  // namespace vantrelle::platform
