// The engine's modal dialogs in the window: drawn with Dear ImGui over the picture by the menu bar's frames,
// typed into through SDL's text events (input-method composition included), echoed to stderr.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sdl/sdl_menu_bar.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/termination_signals.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

// Room for 255 Shift-JIS bytes as UTF-8 (a half-width katakana takes one byte there and three here) and
// the terminator.
constexpr size_t kEditBytes = 255 * 3 + 1;

}  // namespace

void MapDialogKeys() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
}

void MenuBarUi::BeginDialog(Dialog& dialog) {
    dialog_ = &dialog;
    dialogChoice_ = kDialogUnanswered;
    dialogChanged_ = false;
    composition_.clear();
    focusEdit_ = true;
    editBuffers_.assign(dialog.fields.size(), {});
    for (size_t i = 0; i < dialog.fields.size(); ++i) {
        if (dialog.fields[i].kind != DialogField::Kind::Edit) continue;
        const std::string utf8 = SjisToUtf8(dialog.fields[i].text);
        std::vector<char>& buffer = editBuffers_[i];
        buffer.assign(kEditBytes, '\0');
        std::memcpy(buffer.data(), utf8.data(), std::min(utf8.size(), kEditBytes - 1));
    }
    Select();
    MapDialogKeys();
    CoverLabels();
}

std::string MenuBarUi::DialogText() const {
    std::string sjis = dialog_->caption;
    for (const DialogField& field : dialog_->fields) {
        sjis += field.label + field.text + field.leftEnd + field.rightEnd;
        for (const std::string& item : field.items) sjis += item;
    }
    for (const std::string& button : dialog_->buttons) sjis += button;
    return SjisToUtf8(sjis);
}

bool MenuBarUi::DialogTakesText() const {
    return std::any_of(dialog_->fields.begin(), dialog_->fields.end(),
                       [](const DialogField& f) { return f.kind == DialogField::Kind::Edit; });
}

void MenuBarUi::EndDialog() {
    if (!dialog_) return;
    for (size_t i = 0; i < dialog_->fields.size(); ++i) {
        if (dialog_->fields[i].kind == DialogField::Kind::Edit) dialog_->fields[i].text = Utf8ToSjis(editBuffers_[i].data());
    }
    dialog_ = nullptr;
    editBuffers_.clear();
    composition_.clear();
    Select();
    ImGuiIO& io = ImGui::GetIO();
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
}

bool MenuBarUi::FeedKeyboard(const SDL_Event& event) {
    if (!dialog_ && !fieldShown_) return false;
    Select();
    ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
    case SDL_TEXTINPUT:
        composition_.clear();
        io.AddInputCharactersUTF8(event.text.text);
        return true;
    case SDL_TEXTEDITING:
        composition_ = event.edit.text;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        const SDL_Scancode code = event.key.keysym.scancode;
        // Keys belong to the input method while it composes: Return commits, Escape drops the composition.
        if (down && composition_.empty() && dialog_) {
            if (code == SDL_SCANCODE_ESCAPE) dialogChoice_ = kDialogCancelled;
            if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) dialogChoice_ = dialog_->defaultButton;
        }
        if (code >= 0 && size_t(code) < std::size(io.KeysDown)) io.KeysDown[code] = down;
        // The modifiers as they were at this key, not after every event queued behind it: a quick Ctrl+A
        // would otherwise arrive with Ctrl already released.
        const auto mods = static_cast<SDL_Keymod>(event.key.keysym.mod);
        io.KeyShift = (mods & KMOD_SHIFT) != 0;
        io.KeyCtrl = (mods & KMOD_CTRL) != 0;
        io.KeyAlt = (mods & KMOD_ALT) != 0;
        return true;
    }
    default: return false;
    }
}

void MenuBarUi::DrawDialogField(size_t index) {
    DialogField& field = dialog_->fields[index];
    const std::string label = SjisToUtf8(field.label);
    ImGui::PushID(static_cast<int>(index));
    if (!field.enabled) ImGui::BeginDisabled();
    switch (field.kind) {
    case DialogField::Kind::Label: ImGui::TextUnformatted(label.c_str()); break;
    case DialogField::Kind::Edit: {
        if (focusEdit_) {
            ImGui::SetKeyboardFocusHere();
            focusEdit_ = false;
        }
        std::vector<char>& buffer = editBuffers_[index];
        ImGui::SetNextItemWidth(field.width > 0 ? float(field.width) : 260.0f);
        // A taller field keeps one line of text, centred in it.
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        const float padY = field.height > 0 ? std::max(0.0f, (float(field.height) - ImGui::GetFontSize()) * 0.5f) : padding.y;
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(padding.x, padY));
        ImGui::InputText("##edit", buffer.data(), buffer.size());
        ImGui::PopStyleVar();
        // The input method's candidate window opens under the field.
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        SDL_Rect rect{int(min.x), int(max.y), int(max.x - min.x), int(max.y - min.y)};
        SDL_SetTextInputRect(&rect);
        if (!composition_.empty()) ImGui::TextDisabled("%s", composition_.c_str());
        break;
    }
    case DialogField::Kind::Slider:
        // Every upright slider's caption sits on the same baseline, whichever stands first in the row.
        if (!label.empty() && field.vertical) ImGui::AlignTextToFramePadding();
        if (!label.empty()) ImGui::TextUnformatted(label.c_str());
        if (field.vertical) {
            // ImGui puts the maximum at the top; these sliders have their minimum there.
            int shown = field.maximum + field.minimum - field.value;
            if (ImGui::VSliderInt("##slider", ImVec2(28, 120), &shown, field.minimum, field.maximum, ""))
            {
                field.value = field.maximum + field.minimum - shown;
                dialogChanged_ = true;
            }
        } else {
            if (!field.leftEnd.empty()) {
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(SjisToUtf8(field.leftEnd).c_str());
                ImGui::SameLine();
            }
            ImGui::SetNextItemWidth(260);
            if (ImGui::SliderInt("##slider", &field.value, field.minimum, field.maximum, "")) dialogChanged_ = true;
            if (!field.rightEnd.empty()) {
                ImGui::SameLine();
                ImGui::TextUnformatted(SjisToUtf8(field.rightEnd).c_str());
            }
        }
        break;
    case DialogField::Kind::List: {
        if (!label.empty()) ImGui::TextUnformatted(label.c_str());
        // The entries as rows of the drop-down or the list; the one chosen becomes the field's value.
        const auto entries = [&] {
            for (size_t i = 0; i < field.items.size(); ++i) {
                const std::string item = SjisToUtf8(field.items[i]);
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(item.c_str(), field.value == int(i))) {
                    field.value = int(i);
                    dialogChanged_ = true;
                }
                ImGui::PopID();
            }
        };
        if (field.dropDown) {
            const std::string shown =
                field.value >= 0 && size_t(field.value) < field.items.size() ? SjisToUtf8(field.items[size_t(field.value)]) : "";
            ImGui::SetNextItemWidth(260);
            if (ImGui::BeginCombo("##drop", shown.c_str())) {
                entries();
                ImGui::EndCombo();
            }
            break;
        }
        // Tall enough for every entry up to a dozen (the nine save slots all show at once); longer lists
        // scroll. ImGui's own height would show seven and a quarter.
        const float rows = float(std::clamp<size_t>(field.items.size(), 1, 12));
        const float height = std::floor(ImGui::GetTextLineHeightWithSpacing() * rows + ImGui::GetStyle().FramePadding.y * 2.0f);
        if (ImGui::BeginListBox("##list", ImVec2(260, height))) {
            entries();
            ImGui::EndListBox();
        }
        break;
    }
    case DialogField::Kind::Check: {
        bool on = field.value != 0;
        if (ImGui::Checkbox(label.c_str(), &on)) {
            field.value = on ? 1 : 0;
            dialogChanged_ = true;
        }
        break;
    }
    }
    if (!field.enabled) ImGui::EndDisabled();
    ImGui::PopID();
}

void MenuBarUi::DrawDialogButtons(float height) {
    for (size_t i = 0; i < dialog_->buttons.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        const std::string label = SjisToUtf8(dialog_->buttons[i]) + "##button" + std::to_string(i);
        if (ImGui::Button(label.c_str(), ImVec2(96, height))) dialogChoice_ = static_cast<int>(i);
        Remember(false, -1 - static_cast<int>(i), {});  // buttons by -1, -2 for the tests, as the box's
    }
}

void MenuBarUi::DrawDialog() {
    if (!dialog_) return;
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(0, 0, 0, 96));
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // A size the engine asks for holds on its side; the other side (or both) fits the contents.
    const bool sized = dialog_->width > 0 || dialog_->height > 0;
    ImGui::SetNextWindowSizeConstraints(ImVec2(dialog_->width > 0 ? 0.0f : 200.0f, 0),
                                        ImVec2(io.DisplaySize.x * 0.95f, io.DisplaySize.y * 0.95f));
    if (sized) ImGui::SetNextWindowSize(ImVec2(float(std::max(dialog_->width, 0)), float(std::max(dialog_->height, 0))));
    const std::string title = SjisToUtf8(dialog_->caption) + "###vantrelle-dialog";
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings;
    if (!sized) flags |= ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin(title.c_str(), nullptr, flags)) {
        size_t lastEdit = dialog_->fields.size();
        for (size_t i = 0; i < dialog_->fields.size(); ++i)
            if (dialog_->fields[i].kind == DialogField::Kind::Edit) lastEdit = i;
        const bool beside = dialog_->buttonsBesideEdit > 0 && lastEdit < dialog_->fields.size();
        bool previousVertical = false;
        float rowTop = 0.0f;
        for (size_t i = 0; i < dialog_->fields.size(); ++i) {
            const DialogField& field = dialog_->fields[i];
            const bool vertical = field.kind == DialogField::Kind::Slider && field.vertical;
            // Upright sliders stand side by side, as a mixer's do, their captions and tops on one line:
            // SameLine alone would drop each later group by the text baseline of the one before.
            if (vertical && previousVertical) {
                ImGui::SameLine();
                ImGui::SetCursorPosY(rowTop);
            } else if (vertical) {
                rowTop = ImGui::GetCursorPosY();
            }
            if (vertical) ImGui::BeginGroup();
            DrawDialogField(i);
            if (vertical) ImGui::EndGroup();
            Remember(false, kDialogFieldBoundsBase - static_cast<int>(i), {});
            previousVertical = vertical;
            if (beside && i == lastEdit) {
                // The buttons end the margin short of the box's right edge, on the field's row.
                const float fieldHeight = ImGui::GetItemRectSize().y;
                const float buttons = float(dialog_->buttons.size()) * 96.0f +
                                      float(std::max<size_t>(dialog_->buttons.size(), 1) - 1) * ImGui::GetStyle().ItemSpacing.x;
                const float x = ImGui::GetWindowWidth() - float(dialog_->buttonsBesideEdit) - buttons;
                ImGui::SameLine(std::max(x, ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetStyle().ItemSpacing.x));
                DrawDialogButtons(fieldHeight);
            }
        }
        if (!beside) {
            ImGui::Spacing();
            DrawDialogButtons(0.0f);
        }
        const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        dialogRect_ = {int(pos.x), int(pos.y), int(size.x), int(size.y)};
    }
    ImGui::End();
}

int SdlPlatform::ShowDialog(Dialog& dialog) {
    const std::string line = DialogEchoLine(dialog);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);

    const bool shown = window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_SHOWN) != 0;
    if (!shown || !renderer_) return kDialogUnanswered;  // no window to draw it in: as if it were closing
    if (!menuUi_) {
        std::optional<MenuBarUi> ui = MenuBarUi::Create(renderer_.get());
        if (!ui) return kDialogUnanswered;
        menuUi_.emplace(std::move(*ui));
        if (menuBar_) menuUi_->SetModel(*menuBar_);
    }
    menuUi_->CloseMenus();
    menuUi_->BeginDialog(dialog);
    PixelSize window;
    float scaleX = 1.0f, scaleY = 1.0f;
    std::vector<int> ignored;
    BarFrameGeometry(window, scaleX, scaleY);
    menuUi_->Refresh(window, scaleX, scaleY, SDL_GetTicks(), ignored);
    Repaint();
    int answer = kDialogUnanswered;
    for (bool open = true; open;) {
        if (onBoxRound) onBoxRound();
        if (PendingTerminationSignal() != 0) break;  // the engine ends at its next look at the signal
        ServiceDebugWindow();
        SDL_Event event;
        while (open && SDL_PollEvent(&event)) {
            if (TakeDebugWindowEvent(event)) continue;  // modeless: it works under the dialog
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                open = false;  // unanswered: the engine asks whether to end
                break;
            }
            if (!IsPointerEvent(event) && event.type != SDL_KEYDOWN && event.type != SDL_KEYUP &&
                event.type != SDL_TEXTINPUT && event.type != SDL_TEXTEDITING)
                continue;  // every other event of the window waits: the dialog is modal
            BarFrameGeometry(window, scaleX, scaleY);
            menuUi_->Feed(event, window, scaleX, scaleY, SDL_GetTicks(), ignored);
            if (menuUi_->TakeDialogChange() && dialog.onChange) dialog.onChange(dialog);
            if (menuUi_->DialogChoice() != kDialogUnanswered) {
                answer = menuUi_->DialogChoice();
                open = false;
            }
        }
        if (open) {
            BarFrameGeometry(window, scaleX, scaleY);
            menuUi_->Refresh(window, scaleX, scaleY, SDL_GetTicks(), ignored);  // the caret blinks
            Repaint();
            SDL_Delay(10);
        }
    }
    menuUi_->EndDialog();
    ignored.clear();
    BarFrameGeometry(window, scaleX, scaleY);
    menuUi_->Refresh(window, scaleX, scaleY, SDL_GetTicks(), ignored);
    Repaint();
    return answer;
}

}  // namespace vantrelle::platform
