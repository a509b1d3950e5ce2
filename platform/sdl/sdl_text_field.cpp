// The text field of `textfield` in the window: an ImGui input line over the picture, typed into through
// SDL's text events (input-method composition included), placed and scaled with the picture.
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sdl/sdl_menu_bar.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

constexpr size_t kFieldSjisBytes = 255;
// Room for 255 Shift-JIS bytes as UTF-8 (a half-width katakana takes one byte there and three here) and
// the terminator.
constexpr size_t kFieldBytes = kFieldSjisBytes * 3 + 1;
// The height of the bar's font, which the field scales to the field's size when the face is missing.
constexpr float kBarFontPixels = 12.0f;
constexpr float kSmallestFieldFont = 6.0f;
constexpr float kLargestFieldFont = 96.0f;

// The keys that end or empty the field: the engine's, unless the input method is composing.
bool EngineKey(SDL_Keycode sym) {
    return sym == SDLK_TAB || sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_ESCAPE;
}

}  // namespace

void MenuBarUi::BeginTextField(std::string_view sjisText) {
    fieldShown_ = true;
    focusField_ = true;
    composition_.clear();
    SetTextFieldText(sjisText);
    Select();
    MapDialogKeys();
    CoverLabels();  // typed text may be any character
}

void MenuBarUi::EndTextField() {
    fieldShown_ = false;
    fieldBuffer_.clear();
    composition_.clear();
    Select();
    ImGuiIO& io = ImGui::GetIO();
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
    ImGui::ClearActiveID();
}

std::string MenuBarUi::TextFieldText() const {
    if (!fieldShown_) return {};
    return std::string(CutSjis(Utf8ToSjis(fieldBuffer_.data()), kFieldSjisBytes));
}

void MenuBarUi::SetTextFieldText(std::string_view sjisText) {
    const std::string utf8 = SjisToUtf8(CutSjis(sjisText, kFieldSjisBytes));
    fieldBuffer_.assign(kFieldBytes, '\0');
    std::memcpy(fieldBuffer_.data(), utf8.data(), std::min(utf8.size(), kFieldBytes - 1));
    // ImGui keeps its own copy of the line being edited; it takes the new text once the field is focused
    // afresh.
    Select();
    ImGui::ClearActiveID();
    focusField_ = true;
}

void MenuBarUi::PlaceTextField(PixelRect windowRect, float fontPixels) {
    fieldRect_ = windowRect;
    fieldFontScale_ = fontPixels / kBarFontPixels;
    // Whole pixels, within what an atlas of the Japanese range holds comfortably.
    fieldFontPixels_ = std::clamp(std::round(fontPixels), kSmallestFieldFont, kLargestFieldFont);
    if (fieldShown_ && fieldFontPixels_ != builtFieldFontPixels_) CoverLabels();
}

float MenuBarUi::TextFieldFontPixels() const {
    return builtFieldFontPixels_ > 0.0f && builtFieldFontPixels_ == fieldFontPixels_ ? builtFieldFontPixels_ : kBarFontPixels;
}

void MenuBarUi::DrawTextField() {
    if (!fieldShown_ || fieldRect_.width <= 0 || fieldRect_.height <= 0) return;
    // A plain edit control: black text on white, no frame of its own, exactly over its rectangle.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(1, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 255));
    ImGui::SetNextWindowPos(ImVec2(float(fieldRect_.x), float(fieldRect_.y)), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(float(fieldRect_.width), float(fieldRect_.height)), ImGuiCond_Always);
    if (ImGui::Begin("##vantrelle-textfield", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing)) {
        ImFont* own = builtFieldFontPixels_ > 0.0f && builtFieldFontPixels_ == fieldFontPixels_ ? ImGui::GetIO().Fonts->Fonts[1] : nullptr;
        if (own) ImGui::PushFont(own);
        else ImGui::SetWindowFontScale(fieldFontScale_);
        if (focusField_) {
            ImGui::SetKeyboardFocusHere();
            focusField_ = false;
            caretToEnd_ = true;
        }
        ImGui::SetNextItemWidth(-1.0f);
        // A focused edit control keeps its text unselected, the caret after it.
        ImGui::InputText("##field", fieldBuffer_.data(), fieldBuffer_.size(), ImGuiInputTextFlags_CallbackAlways,
                         [](ImGuiInputTextCallbackData* data) {
                             bool& caretToEnd = *static_cast<bool*>(data->UserData);
                             if (caretToEnd) {
                                 data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
                                 caretToEnd = false;
                             }
                             return 0;
                         },
                         &caretToEnd_);
        // The input method's candidate window opens under the field.
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        SDL_Rect rect{int(min.x), int(max.y), int(max.x - min.x), int(max.y - min.y)};
        SDL_SetTextInputRect(&rect);
        if (own) ImGui::PopFont();
    }
    ImGui::End();
    ImGui::PopStyleColor(5);
    ImGui::PopStyleVar(5);
}

void SdlPlatform::OpenTextField(const TextField& field) {
    textField_ = field;
    textField_->text = std::string(CutSjis(field.text, kFieldSjisBytes));
    const std::string line = "[textfield] \"" + SjisToUtf8(textField_->text) + "\"\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (!menuUi_ && renderer_) {
        std::optional<MenuBarUi> ui = MenuBarUi::Create(renderer_.get());
        if (ui) {
            menuUi_.emplace(std::move(*ui));
            if (menuBar_) menuUi_->SetModel(*menuBar_);
        }
    }
    PlaceTextField();  // the field's font size first, so that the atlas is built once, with it
    if (menuUi_) menuUi_->BeginTextField(textField_->text);
    SDL_StartTextInput();
    Repaint();
}

std::string SdlPlatform::TextFieldText() const {
    if (!textField_) return {};
    return menuUi_ ? menuUi_->TextFieldText() : textField_->text;
}

void SdlPlatform::SetTextFieldText(std::string_view sjisText) {
    if (!textField_) return;
    textField_->text = std::string(CutSjis(sjisText, kFieldSjisBytes));
    if (menuUi_) menuUi_->SetTextFieldText(textField_->text);
    Repaint();
}

void SdlPlatform::FocusTextField() {
    if (!textField_ || !menuUi_) return;
    menuUi_->FocusTextField();
    Repaint();
}

void SdlPlatform::CloseTextField() {
    if (!textField_) return;
    textField_.reset();
    if (menuUi_) menuUi_->EndTextField();
    Repaint();
}

bool SdlPlatform::FieldHasPoint(int gameX, int gameY) const {
    const FrameRect& a = textField_->area;
    return gameX >= a.x && gameY >= a.y && int64_t(gameX) < int64_t(a.x) + a.width &&
           int64_t(gameY) < int64_t(a.y) + a.height;
}

void SdlPlatform::PlaceTextField() {
    if (!textField_ || !menuUi_) return;
    PixelSize window;
    float scaleX = 1.0f, scaleY = 1.0f;
    BarFrameGeometry(window, scaleX, scaleY);
    // The picture's rectangle is in drawable pixels; ImGui lays out in window units.
    const PixelRect picture = CurrentPlacement().Destination();
    const double unitsX = double(picture.width) / std::max(gameWidth_, 1) / scaleX;
    const double unitsY = double(picture.height) / std::max(gameHeight_, 1) / scaleY;
    const FrameRect& a = textField_->area;
    PixelRect rect;
    rect.x = int(picture.x / scaleX + a.x * unitsX);
    rect.y = int(picture.y / scaleY + a.y * unitsY);
    rect.width = int(a.width * unitsX);
    rect.height = int(a.height * unitsY);
    const float fontPixels = float(std::max(textField_->fontHeight, 1) * unitsY);
    menuUi_->PlaceTextField(rect, fontPixels);
}

bool SdlPlatform::TextFieldTakes(const SDL_Event& sdlEvent) {
    if (!menuUi_) return false;
    PixelSize window;
    float scaleX = 1.0f, scaleY = 1.0f;
    std::vector<int> chosen;
    auto feed = [&] {
        PlaceTextField();
        BarFrameGeometry(window, scaleX, scaleY);
        menuUi_->Feed(sdlEvent, window, scaleX, scaleY, SDL_GetTicks(), chosen);
        QueueMenuCommands(chosen);
        menuNeedsRepaint_ = true;
    };
    switch (sdlEvent.type) {
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING: feed(); return true;
    case SDL_KEYDOWN:
        if (sdlEvent.key.keysym.sym == SDLK_ESCAPE && menuUi_->MenuOpen()) return false;  // it closes the menu
        [[fallthrough]];
    case SDL_KEYUP:
        if (EngineKey(sdlEvent.key.keysym.sym) && !menuUi_->Composing()) return false;
        feed();
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (sdlEvent.button.button != SDL_BUTTON_LEFT) return false;
        const PixelPoint p = CurrentPlacement().WindowToGame(sdlEvent.button.x, sdlEvent.button.y);
        if (!FieldHasPoint(p.x, p.y)) return false;
        feed();  // the caret goes where the field was clicked
        return true;
    }
    case SDL_MOUSEMOTION:
        if (!BarDrawn()) feed();  // the bar feeds ImGui the pointer itself
        return false;
    default: return false;
    }
}

}  // namespace vantrelle::platform
