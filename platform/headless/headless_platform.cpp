// The headless backend: no window and no sound device. A frame buffer stands in for the window, a virtual
// clock for time, the events file for the player, and stderr for message boxes, so that runs repeat exactly.
#include <charconv>
#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <optional>
#include <utility>

#include "platform/headless/events_file.h"
#include "platform/headless/virtual_audio.h"
#include "platform/platform.h"
#include "platform/png_writer.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

constexpr size_t kTextFieldBytes = 255;  // what the text field holds, as the engine reads it back

using headless::ScriptedEvent;

// Game sizes beyond this are ignored rather than allocated; real games use at most 800x600.
constexpr int kMaxGameSide = 8192;

MessageBoxAnswer AnswerFor(MessageBoxButtons buttons, const std::optional<MessageBoxAnswer>& scripted) {
    const bool affirmative =
        !scripted || *scripted == MessageBoxAnswer::Yes || *scripted == MessageBoxAnswer::Ok;
    switch (buttons) {
        case MessageBoxButtons::YesNo: return affirmative ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
        case MessageBoxButtons::OkCancel: return affirmative ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
        case MessageBoxButtons::Ok: break;
    }
    return MessageBoxAnswer::Ok;
}

class HeadlessPlatform final : public Platform {
public:
    HeadlessPlatform(HeadlessOptions options, std::vector<ScriptedEvent> script)
        : options_(std::move(options)), script_(std::move(script)) {
        ResizeFrame(640, 480);
    }

    bool IsHeadless() const override { return true; }

    // ---- the "window": a frame buffer of the game size
    bool CreateMainWindow(int gameWidth, int gameHeight, int x, int y) override {
        SetGameSize(gameWidth, gameHeight);
        windowX_ = x;
        windowY_ = y;
        return true;
    }
    void SetGameSize(int width, int height) override {
        if (width <= 0 || height <= 0 || width > kMaxGameSide || height > kMaxGameSide) return;
        if (width != width_ || height != height_) ResizeFrame(width, height);
    }
    int GameWidth() const override { return width_; }
    int GameHeight() const override { return height_; }
    void MoveWindow(int x, int y) override {
        windowX_ = x;
        windowY_ = y;
    }
    void ShowWindow(bool shown) override { shown_ = shown; }
    void MinimizeWindow() override {}
    void SetTitle(std::string_view sjisTitle) override { title_ = sjisTitle; }
    std::string Title() const override { return title_; }
    void Present(const FrameView& frame) override;
    // Headless there is no screen to pace: the kept frame takes the change at once.
    void PresentChanged(const FrameView& frame, FrameRect changed) override;
    bool SetFullScreen(bool on) override {
        fullScreen_ = on;
        return true;
    }
    bool IsFullScreen() const override { return fullScreen_; }
    bool HasFocus() const override { return true; }

    // ---- menu bar: only remembered
    void SetMenuBar(const MenuBar* bar) override {
        if (bar != nullptr) menuBar_ = *bar;
        else menuBar_.reset();
    }
    void SetMenuBarVisible(bool visible) override { menuBarVisible_ = visible; }

    // ---- input
    bool PollEvent(Event& event) override;
    void PostEvent(Event event) override { posted_.push_back(std::move(event)); }
    bool EventWaiting() const override {
        if (!posted_.empty()) return true;
        if (nextScripted_ >= script_.size()) return false;
        const ScriptedEvent& next = script_[nextScripted_];
        return next.kind == ScriptedEvent::Kind::Input && clock_ - lastDelivery_ >= next.delayMs;
    }
    bool IsKeyDown(Key key) const override {
        const int k = static_cast<int>(key);
        return k > 0 && k < static_cast<int>(Key::Count) && keys_[k];
    }
    bool IsMouseButtonDown(MouseButton button) const override {
        const int b = static_cast<int>(button);
        return b >= 0 && b < 3 && buttons_[b];
    }
    void PointerPosition(int& x, int& y) const override {
        x = pointerX_;
        y = pointerY_;
    }
    void WarpPointer(int x, int y) override {
        pointerX_ = x;
        pointerY_ = y;
    }
    // There is no pointer to draw: a valid picture is accepted and forgotten.
    bool SetPointerPicture(const FrameView* picture, const uint8_t*, int hotX, int hotY) override {
        if (picture == nullptr) return true;
        return picture->pixels != nullptr && picture->width > 0 && picture->height > 0 &&
               picture->stride >= picture->width * 3 && hotX >= 0 && hotX < picture->width && hotY >= 0 &&
               hotY < picture->height;
    }

    // ---- the virtual clock
    uint32_t Ticks() const override { return static_cast<uint32_t>(clock_); }
    void Sleep(uint32_t ms) override { Advance(ms); }
    void Yield() override { Advance(1); }
    bool TimeLimitReached() const override { return clock_ > options_.maxTimeMs; }

    MessageBoxAnswer ShowMessageBox(std::string_view sjisText, std::string_view sjisCaption,
                                    MessageBoxButtons buttons, MessageBoxIcon icon) override;
    int ShowDialog(Dialog& dialog) override;

    // ---- the debug window: its text and check box, written to stderr and ticked by the events file
    // There is no screen to place it on.
    bool OpenDebugWindow(int) override {
        if (debugOpen_) return true;
        debugOpen_ = true;
        debugStep_ = false;
        debugText_.clear();
        return true;
    }
    bool DebugWindowOpen() const override { return debugOpen_; }
    void SetDebugWindowText(std::string_view sjisText) override;
    std::string DebugWindowText() const override { return debugText_; }
    bool DebugStepChecked() override {
        ApplyDueDebugEvents();
        return debugOpen_ && debugStep_;
    }
    void OpenTextField(const TextField& field) override {
        field_ = field;
        field_->text = std::string(CutSjis(field.text, kTextFieldBytes));
        if (!options_.quietMessageBoxes) {
            const std::string line = "[textfield] \"" + SjisToUtf8(field_->text) + "\"\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        }
    }
    std::string TextFieldText() const override { return field_ ? field_->text : std::string(); }
    void SetTextFieldText(std::string_view sjisText) override {
        if (field_) field_->text = std::string(CutSjis(sjisText, kTextFieldBytes));
    }
    void CloseTextField() override { field_.reset(); }

    bool SaveScreenshot(const std::string& path) const override {
        const FrameView view{frame_.data(), width_, height_, width_ * 3, false};
        return WritePng(path, view, &Faults());
    }
    // Shots are taken at their own time, whenever the engine next sleeps or looks: the next event counts
    // from the moment the shot was due, not from when it was taken. A variable dump or a pointer move that
    // the engine has not taken yet does not hold later shots back (they show nothing different), so however
    // many of them a run has, every shot shows the picture of its moment.
    void TakeDueScreenshots() override {
        uint64_t due = lastDelivery_;
        for (std::size_t k = nextScripted_; k < script_.size(); ++k) {
            ScriptedEvent& next = script_[k];
            if (WaitsForBox(next)) return;
            due += next.delayMs;
            if (due > clock_) return;
            if (next.kind == ScriptedEvent::Kind::Shot) {
                if (!next.taken) TakeScriptedShot(next);
                next.taken = true;
                if (k == nextScripted_) {
                    ++nextScripted_;
                    lastDelivery_ = due;
                }
                continue;
            }
            if (!IsBystander(next.event)) return;
        }
    }
    // Answers and typed texts wait at the head of the script for the box or dialog they were written for.
    static bool WaitsForBox(const ScriptedEvent& next) {
        return next.kind == ScriptedEvent::Kind::Answer ||
               (next.kind == ScriptedEvent::Kind::Input && next.event.type == Event::Type::TextInput);
    }
    // Events that change nothing the game shows, scheduled like shots from their own moment.
    static bool IsBystander(const Event& event) {
        return event.type == Event::Type::DumpVariables || event.type == Event::Type::MouseMove;
    }

    // ---- audio
    bool OpenAudio(const AudioFormat& format, AudioCallback callback) override {
        return audio_.Open(format, std::move(callback));
    }
    void CloseAudio() override { audio_.Close(); }
    void LockAudio() override { audio_.Lock(); }
    void UnlockAudio() override { audio_.Unlock(); }

private:
    void ResizeFrame(int width, int height) {
        width_ = width;
        height_ = height;
        frame_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    }
    void Advance(uint32_t ms) {
        clock_ += ms;
        audio_.Advance(ms);
        TakeDueScreenshots();  // nothing is shown during a sleep: the picture is the one of the shot's moment
    }
    void FollowState(const Event& event);
    // Whether `event` is a left-button press or release inside the open text field.
    bool InField(const Event& event) const;
    // Queues the character a scripted key-down types, as the window's keyboard sends one.
    void QueueTypedCharacter(Key key);
    void TakeScriptedShot(const ScriptedEvent& shot) const;
    // Applies the debug-window events at the head of the script that are due; true when it took one.
    bool ApplyDueDebugEvents();

    HeadlessOptions options_;
    std::vector<ScriptedEvent> script_;
    std::size_t nextScripted_ = 0;
    uint64_t lastDelivery_ = 0;  // clock when the previous scripted event was delivered
    std::deque<Event> posted_;

    uint64_t clock_ = 0;
    headless::VirtualAudio audio_;

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> frame_;  // top-down, blue green red, rows packed
    int windowX_ = 0, windowY_ = 0;
    bool shown_ = false;
    bool fullScreen_ = false;
    std::string title_;
    std::optional<MenuBar> menuBar_;
    bool menuBarVisible_ = true;
    bool debugOpen_ = false;
    bool debugStep_ = false;
    std::string debugText_;  // Shift-JIS

    std::optional<TextField> field_;  // the open text field

    std::array<bool, static_cast<std::size_t>(Key::Count)> keys_{};
    std::array<bool, 3> buttons_{};
    int pointerX_ = 0, pointerY_ = 0;
};

void HeadlessPlatform::Present(const FrameView& frame) { PresentChanged(frame, {0, 0, frame.width, frame.height}); }

void HeadlessPlatform::PresentChanged(const FrameView& frame, FrameRect changed) {
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width * 3) return;
    // The frame should be of the game size; of any other only the part that overlaps the game area is kept.
    const int left = std::max(changed.x, 0), top = std::max(changed.y, 0);
    const int right = int(std::min<int64_t>({int64_t(changed.x) + changed.width, frame.width, width_}));
    const int bottom = int(std::min<int64_t>({int64_t(changed.y) + changed.height, frame.height, height_}));
    if (right <= left || bottom <= top) return;
    const std::size_t offset = std::size_t(left) * 3, bytes = std::size_t(right - left) * 3;
    for (int y = top; y < bottom; ++y) {
        const int sourceRow = frame.bottomUp ? frame.height - 1 - y : y;
        const uint8_t* src = frame.pixels + std::size_t(sourceRow) * std::size_t(frame.stride) + offset;
        std::copy(src, src + bytes, frame_.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(width_) * 3 + offset));
    }
}

bool HeadlessPlatform::PollEvent(Event& event) {
    if (!posted_.empty()) {
        event = std::move(posted_.front());
        posted_.pop_front();
        FollowState(event);
        return true;
    }
    while (nextScripted_ < script_.size()) {
        const ScriptedEvent& next = script_[nextScripted_];
        // An answer or a text waits at the head of the script for the box it belongs to; an open text field
        // takes a text at its time.
        const bool typed = field_ && next.kind == ScriptedEvent::Kind::Input && next.event.type == Event::Type::TextInput;
        if (WaitsForBox(next) && !typed) return false;
        if (clock_ - lastDelivery_ < next.delayMs) return false;
        if (typed) {
            field_->text = std::string(CutSjis(next.event.text, kTextFieldBytes));
            ++nextScripted_;
            lastDelivery_ = clock_;
            continue;
        }
        if (next.kind == ScriptedEvent::Kind::Shot) {
            TakeDueScreenshots();
            continue;
        }
        if (next.kind == ScriptedEvent::Kind::DebugWindow) {
            ApplyDueDebugEvents();
            if (!posted_.empty()) return PollEvent(event);  // the close box's DebugWindowClosed
            continue;
        }
        ++nextScripted_;
        // Variable dumps and pointer moves count from their own moment, as shots do, so that putting them
        // between two events never moves the later one; every other event counts from its delivery.
        lastDelivery_ = IsBystander(next.event) ? lastDelivery_ + next.delayMs : clock_;
        event = next.event;
        if (next.atPointer) {
            event.x = pointerX_;
            event.y = pointerY_;
        }
        FollowState(event);
        if (field_ && InField(event)) continue;  // the field's own click
        if (event.type == Event::Type::KeyDown) QueueTypedCharacter(event.key);
        return true;
    }
    return false;
}

bool HeadlessPlatform::InField(const Event& event) const {
    if (event.type != Event::Type::MouseDown && event.type != Event::Type::MouseUp) return false;
    if (event.button != MouseButton::Left) return false;
    const FrameRect& a = field_->area;
    return event.x >= a.x && event.y >= a.y && int64_t(event.x) < int64_t(a.x) + a.width &&
           int64_t(event.y) < int64_t(a.y) + a.height;
}

void HeadlessPlatform::FollowState(const Event& event) {
    switch (event.type) {
        case Event::Type::MouseDown:
        case Event::Type::MouseUp: {
            const int b = static_cast<int>(event.button);
            if (b >= 0 && b < 3) buttons_[b] = event.type == Event::Type::MouseDown;
            pointerX_ = event.x;
            pointerY_ = event.y;
            break;
        }
        case Event::Type::MouseMove:
            pointerX_ = event.x;
            pointerY_ = event.y;
            break;
        case Event::Type::KeyDown:
        case Event::Type::KeyUp: {
            const int k = static_cast<int>(event.key);
            if (k > 0 && k < static_cast<int>(Key::Count)) keys_[k] = event.type == Event::Type::KeyDown;
            break;
        }
        default: break;
    }
}

void HeadlessPlatform::QueueTypedCharacter(Key key) {
    // As the window's keyboard does: the key's character right after its key-down, none while Control or
    // Alt is held.
    if (keys_[static_cast<std::size_t>(Key::Control)] || keys_[static_cast<std::size_t>(Key::Alt)]) return;
    const bool shift = keys_[static_cast<std::size_t>(Key::Shift)];
    uint32_t character = 0;
    const int k = static_cast<int>(key);
    if (key == Key::Return) character = 13;
    else if (key == Key::Space) character = ' ';
    else if (key == Key::Backspace) character = 8;
    else if (key == Key::Escape) character = 27;
    else if (key == Key::Tab) character = 9;
    else if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z))
        character = uint32_t((shift ? 'A' : 'a') + (k - static_cast<int>(Key::A)));
    else if (k >= static_cast<int>(Key::Digit0) && k <= static_cast<int>(Key::Digit9))
        character = uint32_t('0' + (k - static_cast<int>(Key::Digit0)));
    if (character == 0) return;
    Event typed;
    typed.type = Event::Type::Char;
    typed.character = character;
    posted_.push_back(std::move(typed));
}

void HeadlessPlatform::TakeScriptedShot(const ScriptedEvent& shot) const {
    if (SaveScreenshot(shot.path)) return;
    std::fprintf(stderr, "%s:%d: cannot write the screenshot %s\n", options_.eventsFile.c_str(), shot.line,
                 shot.path.c_str());
}

bool HeadlessPlatform::ApplyDueDebugEvents() {
    bool took = false;
    while (nextScripted_ < script_.size()) {
        const ScriptedEvent& next = script_[nextScripted_];
        if (next.kind != ScriptedEvent::Kind::DebugWindow || clock_ - lastDelivery_ < next.delayMs) break;
        ++nextScripted_;
        lastDelivery_ = clock_;
        took = true;
        // A closed window has no box to tick and no close box to press.
        if (!debugOpen_) continue;
        switch (next.debugAction) {
        case ScriptedEvent::DebugAction::StepOn: debugStep_ = true; break;
        case ScriptedEvent::DebugAction::StepOff: debugStep_ = false; break;
        case ScriptedEvent::DebugAction::Close: {
            debugOpen_ = false;
            debugStep_ = false;
            Event closed;
            closed.type = Event::Type::DebugWindowClosed;
            posted_.push_back(std::move(closed));
            break;
        }
        }
    }
    return took;
}

void HeadlessPlatform::SetDebugWindowText(std::string_view sjisText) {
    if (!debugOpen_) return;
    debugText_.assign(sjisText);
    if (options_.quietMessageBoxes) return;
    std::string line = "[デバッグウィンドウ] ";
    const std::string utf8 = SjisToUtf8(sjisText);
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
        line += utf8[i];
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

MessageBoxAnswer HeadlessPlatform::ShowMessageBox(std::string_view sjisText, std::string_view sjisCaption,
                                                  MessageBoxButtons buttons, MessageBoxIcon) {
    if (!options_.quietMessageBoxes) {
        const std::string line = "[" + SjisToUtf8(sjisCaption) + "] " + SjisToUtf8(sjisText) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    std::optional<MessageBoxAnswer> scripted;
    if (nextScripted_ < script_.size() && script_[nextScripted_].kind == ScriptedEvent::Kind::Answer) {
        // Taken whatever its time: the box is what the script author wrote the answer for.
        scripted = script_[nextScripted_].answer;
        ++nextScripted_;
        lastDelivery_ = clock_;
    }
    return AnswerFor(buttons, scripted);
}

int HeadlessPlatform::ShowDialog(Dialog& dialog) {
    if (!options_.quietMessageBoxes) {
        const std::string line = DialogEchoLine(dialog);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    bool scripted = false;
    auto nextIs = [&](ScriptedEvent::Kind kind) {
        if (nextScripted_ >= script_.size() || script_[nextScripted_].kind != kind) return false;
        return kind != ScriptedEvent::Kind::Input || script_[nextScripted_].event.type == Event::Type::TextInput;
    };
    auto take = [&] {
        scripted = true;
        lastDelivery_ = clock_;
        return &script_[nextScripted_++];
    };
    for (DialogField& field : dialog.fields) {
        const bool entered = field.kind == DialogField::Kind::Edit || field.kind == DialogField::Kind::Slider ||
                             field.kind == DialogField::Kind::List;
        if (!entered || !nextIs(ScriptedEvent::Kind::Input)) continue;
        const std::string& text = take()->event.text;
        if (!field.enabled) continue;
        if (field.kind == DialogField::Kind::Edit) {
            field.text = text;
            continue;
        }
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) continue;  // not a number: left as it was
        const int top = field.kind == DialogField::Kind::List ? int(field.items.size()) - 1 : field.maximum;
        if (value >= field.minimum && value <= top && value != field.value) {
            field.value = value;
            if (dialog.onChange) dialog.onChange(dialog);
        }
    }
    if (nextIs(ScriptedEvent::Kind::Answer)) {
        const MessageBoxAnswer answer = take()->answer;
        if (answer == MessageBoxAnswer::No || answer == MessageBoxAnswer::Cancel) return kDialogCancelled;
    }
    return scripted ? dialog.defaultButton : kDialogUnanswered;
}

}  // namespace

std::unique_ptr<Platform> CreateHeadlessPlatform(const HeadlessOptions& options, std::string& error) {
    std::vector<ScriptedEvent> script;
    if (!options.eventsFile.empty() && !headless::LoadEventsFile(options.eventsFile, script, error)) return nullptr;
    return std::make_unique<HeadlessPlatform>(options, std::move(script));
}

}  // namespace vantrelle::platform
