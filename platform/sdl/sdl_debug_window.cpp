// The debug window of the windowed backend: its SDL window, ImGui frames and atlas, and the platform's
// debug-window calls.
#include "platform/sdl/sdl_debug_window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "platform/sdl/imgui_fonts.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

// The menu bar's size: the trace reads like the original's dialog font.
constexpr float kFontPixels = 12.0f;
constexpr const char* kCaption = "デバッグウィンドウ";
constexpr const char* kStepLabel = "ステップ実行";

// The characters every trace shows: the printable ASCII characters, the box's label, and the Japanese
// punctuation, kana and full-width forms, so that the atlas is seldom rebuilt while a game runs.
std::vector<uint32_t> FirstCodePoints() {
    std::vector<uint32_t> points = PrintableAscii();
    AddCodePoints(kStepLabel, points);
    for (uint32_t c = 0x3000; c <= 0x30FF; ++c) points.push_back(c);
    for (uint32_t c = 0xFF01; c <= 0xFF9F; ++c) points.push_back(c);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// The engine's text as ImGui draws it: UTF-8, each line break one line feed.
void ToShownText(std::string_view sjis, std::string& out) {
    const std::string utf8 = SjisToUtf8(sjis);
    out.clear();
    for (char c : utf8) {
        if (c != '\r') out += c;
    }
}

// A window that shows without becoming the active one, so that the game keeps the keyboard.
void ShowWithoutActivating(SDL_Window* window) {
    const char* old = SDL_GetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN);
    const std::string saved = old ? old : "";
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
    SDL_ShowWindow(window);
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, old ? saved.c_str() : nullptr);
}

}  // namespace

std::unique_ptr<DebugWindowUi> DebugWindowUi::Open(int x, int y) {
    auto ui = std::make_unique<DebugWindowUi>(Key{});
    ui->window_ = SDL_CreateWindow(kCaption, x, y, kWidth, kHeight,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_UTILITY);
    if (!ui->window_) return nullptr;
    ui->windowId_ = SDL_GetWindowID(ui->window_);
    // The software renderer, as the game's window has: a few hundred glyphs need no GPU driver.
    ui->renderer_ = SDL_CreateRenderer(ui->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!ui->renderer_) ui->renderer_ = SDL_CreateRenderer(ui->window_, -1, 0);
    if (!ui->renderer_) return nullptr;
    ui->context_ = ImGui::CreateContext();
    if (!ui->context_) return nullptr;
    ui->Select();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsLight();
    ImGui::GetStyle().WindowRounding = 0.0f;
    ImGui::GetStyle().WindowBorderSize = 0.0f;
    // The light style draws a white check box on a near-white window: a frame shows where it is.
    ImGui::GetStyle().FrameBorderSize = 1.0f;
    ui->atlasCodePoints_ = FirstCodePoints();
    ui->atlasRanges_ = RangesOf(ui->atlasCodePoints_);
    LoadImGuiFonts(io, ui->atlasRanges_.data(), kFontPixels);
    if (!ImGui_ImplSDLRenderer_Init(ui->renderer_)) return nullptr;
    ui->backendReady_ = true;
    if (!ImGui_ImplSDLRenderer_CreateDeviceObjects()) return nullptr;
    ShowWithoutActivating(ui->window_);
    ui->Draw();
    return ui;
}

DebugWindowUi::~DebugWindowUi() {
    if (context_) {
        Select();
        if (backendReady_) ImGui_ImplSDLRenderer_Shutdown();
        ImGui::DestroyContext(context_);
    }
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void DebugWindowUi::Select() const { ImGui::SetCurrentContext(context_); }

bool DebugWindowUi::Owns(const SDL_Event& event) const {
    uint32_t id = 0;
    switch (event.type) {
    case SDL_MOUSEMOTION: id = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = event.button.windowID; break;
    case SDL_MOUSEWHEEL: id = event.wheel.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = event.key.windowID; break;
    case SDL_TEXTINPUT: id = event.text.windowID; break;
    case SDL_TEXTEDITING: id = event.edit.windowID; break;
    case SDL_WINDOWEVENT: id = event.window.windowID; break;
    default: return false;
    }
    return id != 0 && id == windowId_;
}

bool DebugWindowUi::Feed(const SDL_Event& event) {
    Select();
    ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return false;
        case SDL_WINDOWEVENT_LEAVE: io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: break;
        default: return true;
        }
        break;
    case SDL_MOUSEMOTION: io.MousePos = ImVec2(float(event.motion.x), float(event.motion.y)); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        io.MousePos = ImVec2(float(event.button.x), float(event.button.y));
        const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                           : event.button.button == SDL_BUTTON_RIGHT ? 1
                           : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
        if (button < 0) return true;
        io.MouseDown[button] = event.type == SDL_MOUSEBUTTONDOWN;
        break;
    }
    case SDL_MOUSEWHEEL: io.MouseWheel += float(event.wheel.y); break;
    default: return true;  // keys and typed text: the window has nothing to type into
    }
    Draw();
    return true;
}

void DebugWindowUi::SetText(std::string_view sjisText) {
    text_.assign(sjisText);
    textChanged_ = true;
}

void DebugWindowUi::DrawIfDue() {
    if (!textChanged_) return;
    if (drawn_ && SDL_GetTicks() - lastDraw_ < kMinDrawMs) return;
    Draw();
}

void DebugWindowUi::CoverText() {
    if (textChanged_) ToShownText(text_, shown_);
    std::vector<uint32_t> points;
    AddCodePoints(shown_, points);
    bool missing = false;
    for (uint32_t c : points) {
        if (!std::binary_search(atlasCodePoints_.begin(), atlasCodePoints_.end(), c)) {
            missing = true;
            break;
        }
    }
    if (!missing) return;
    points.insert(points.end(), atlasCodePoints_.begin(), atlasCodePoints_.end());
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplSDLRenderer_DestroyFontsTexture();
    io.Fonts->Clear();
    atlasCodePoints_ = std::move(points);
    atlasRanges_ = RangesOf(atlasCodePoints_);
    LoadImGuiFonts(io, atlasRanges_.data(), kFontPixels);
    ImGui_ImplSDLRenderer_CreateFontsTexture();
}

void DebugWindowUi::Draw() {
    Select();
    CoverText();
    ImGuiIO& io = ImGui::GetIO();
    int width = 0, height = 0, pixelsWide = 0, pixelsHigh = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_GetRendererOutputSize(renderer_, &pixelsWide, &pixelsHigh);
    io.DisplaySize = ImVec2(float(std::max(width, 0)), float(std::max(height, 0)));
    io.DisplayFramebufferScale = ImVec2(width > 0 ? float(pixelsWide) / float(width) : 1.0f,
                                        height > 0 ? float(pixelsHigh) / float(height) : 1.0f);
    const uint32_t now = SDL_GetTicks();
    io.DeltaTime = float(std::clamp<uint32_t>(drawn_ ? now - lastDraw_ : 16, 1, 1000)) / 1000.0f;

    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin("##debug", nullptr, flags)) {
        // The trace above, read-only and scrolled by the wheel; the check box in the last row.
        ImGui::BeginChild("##trace", ImVec2(0, -ImGui::GetFrameHeightWithSpacing()), true);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(shown_.data(), shown_.data() + shown_.size());
        ImGui::PopTextWrapPos();
        ImGui::EndChild();
        ImGui::Checkbox((std::string(kStepLabel) + "##step").c_str(), &stepChecked_);
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        stepBox_ = PixelRect{int(min.x), int(min.y), int(max.x - min.x), int(max.y - min.y)};
    }
    ImGui::End();
    ImGui::Render();
    SDL_SetRenderDrawColor(renderer_, 240, 240, 240, 255);
    SDL_RenderClear(renderer_);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer_);
    lastDraw_ = now;
    drawn_ = true;
    textChanged_ = false;
}

// ---- the platform's calls

bool SdlPlatform::OpenDebugWindow(int belowTop) {
    if (debugWindow_) return true;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (window_) {
        int mainX = 0, mainY = 0, width = 0, height = 0, top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowPosition(window_.get(), &mainX, &mainY);
        SDL_GetWindowSize(window_.get(), &width, &height);
        SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right);  // zeros when unknown
        // The main window's left edge; its top plus `belowTop`, but never over the picture of a window the
        // player made larger than the game's screen. Positions are of the client area: the frame is above.
        x = mainX;
        y = std::max(mainY - top + belowTop, mainY + height + bottom) + top;
        SDL_Rect usable{};
        const int display = SDL_GetWindowDisplayIndex(window_.get());
        if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
            // Kept on the screen (full screen has no room below the picture).
            y = std::clamp(y, usable.y, std::max(usable.y, usable.y + usable.h - DebugWindowUi::kHeight));
            x = std::clamp(x, usable.x, std::max(usable.x, usable.x + usable.w - DebugWindowUi::kWidth));
        }
    }
    debugWindow_ = DebugWindowUi::Open(x, y);
    return debugWindow_ != nullptr;
}

bool SdlPlatform::DebugWindowOpen() const { return debugWindow_ != nullptr; }

void SdlPlatform::SetDebugWindowText(std::string_view sjisText) {
    if (debugWindow_) debugWindow_->SetText(sjisText);
}

std::string SdlPlatform::DebugWindowText() const { return debugWindow_ ? debugWindow_->Text() : std::string(); }

bool SdlPlatform::DebugStepChecked() { return debugWindow_ && debugWindow_->StepChecked(); }

bool SdlPlatform::TakeDebugWindowEvent(const SDL_Event& sdlEvent) {
    if (!debugWindow_ || !debugWindow_->Owns(sdlEvent)) return false;
    if (!debugWindow_->Feed(sdlEvent)) {
        debugWindow_.reset();
        Event closed;
        closed.type = Event::Type::DebugWindowClosed;
        pending_.push_back(std::move(closed));
    }
    return true;
}

void SdlPlatform::ServiceDebugWindow() {
    if (debugWindow_) debugWindow_->DrawIfDue();
}

}  // namespace vantrelle::platform
