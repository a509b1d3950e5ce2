// Modal message boxes of the windowed backend, echoed to stderr: drawn inside the game window with the menu
// bar's look (Dear ImGui, the Japanese face) and answered by mouse or by Y, N, C, Return and Escape; SDL's
// own box where the window cannot show one (hidden, or ImGui unavailable).
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_platform.h"
#include "platform/termination_signals.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

Uint32 BoxFlags(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::Error: return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIcon::Warning: return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::None:
    case MessageBoxIcon::Information:
    case MessageBoxIcon::Question: return SDL_MESSAGEBOX_INFORMATION;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

// The buttons, left to right; the first answers the Return key, the last the Escape key. Labels keep a
// Latin hint so that a desktop without Japanese fonts still shows which button is which.
struct BoxButtons {
    SDL_MessageBoxButtonData data[2];
    int count = 0;
    MessageBoxAnswer accept = MessageBoxAnswer::Ok;
    MessageBoxAnswer refuse = MessageBoxAnswer::Ok;
};

BoxButtons ButtonsFor(MessageBoxButtons buttons) {
    constexpr Uint32 kReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    constexpr Uint32 kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    auto id = [](MessageBoxAnswer a) { return static_cast<int>(a); };
    switch (buttons) {
    case MessageBoxButtons::OkCancel:
        return {{{kReturn, id(MessageBoxAnswer::Ok), "OK"}, {kEscape, id(MessageBoxAnswer::Cancel), "キャンセル(C)"}},
                2, MessageBoxAnswer::Ok, MessageBoxAnswer::Cancel};
    case MessageBoxButtons::YesNo:
        return {{{kReturn, id(MessageBoxAnswer::Yes), "はい(Y)"}, {kEscape, id(MessageBoxAnswer::No), "いいえ(N)"}},
                2, MessageBoxAnswer::Yes, MessageBoxAnswer::No};
    case MessageBoxButtons::Ok:
        break;
    }
    return {{{kReturn | kEscape, id(MessageBoxAnswer::Ok), "OK"}, {}}, 1, MessageBoxAnswer::Ok, MessageBoxAnswer::Ok};
}

// The answer a key gives: the letter of a button (Y, N, C, O), Return for the first, Escape for the last.
std::optional<MessageBoxAnswer> KeyAnswer(SDL_Keycode key, MessageBoxButtons buttons) {
    switch (buttons) {
    case MessageBoxButtons::YesNo:
        if (key == SDLK_y || key == SDLK_RETURN || key == SDLK_KP_ENTER) return MessageBoxAnswer::Yes;
        if (key == SDLK_n || key == SDLK_ESCAPE) return MessageBoxAnswer::No;
        return std::nullopt;
    case MessageBoxButtons::OkCancel:
        if (key == SDLK_o || key == SDLK_RETURN || key == SDLK_KP_ENTER) return MessageBoxAnswer::Ok;
        if (key == SDLK_c || key == SDLK_ESCAPE) return MessageBoxAnswer::Cancel;
        return std::nullopt;
    case MessageBoxButtons::Ok:
        if (key == SDLK_o || key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE || key == SDLK_SPACE)
            return MessageBoxAnswer::Ok;
        return std::nullopt;
    }
    return std::nullopt;
}

// The processes the thread `tid` of this process started and that still run (the kernel's list).
std::vector<pid_t> ChildrenOfThread(pid_t tid) {
    std::ifstream list("/proc/" + std::to_string(getpid()) + "/task/" + std::to_string(tid) + "/children");
    std::vector<pid_t> children;
    for (pid_t pid; list >> pid;) children.push_back(pid);
    return children;
}

// SDL's desktop box runs in a child process of the calling thread (or a helper program it starts) and
// waits for it without looking at signals, so a termination signal would wait for the player's click.
// While the box is up, this watcher ends the box's process once a termination signal has arrived; the
// box then returns and the engine ends at its next look at the signal.
class DesktopBoxWatcher {
public:
    DesktopBoxWatcher() : tid_(gettid()), before_(ChildrenOfThread(tid_)), thread_([this] { Watch(); }) {}
    ~DesktopBoxWatcher() {
        done_ = true;
        thread_.join();
    }
    DesktopBoxWatcher(const DesktopBoxWatcher&) = delete;
    DesktopBoxWatcher& operator=(const DesktopBoxWatcher&) = delete;

private:
    void Watch() {
        while (!done_) {
            if (PendingTerminationSignal() != 0) {
                for (pid_t child : ChildrenOfThread(tid_)) {
                    bool older = false;
                    for (pid_t old : before_) older = older || old == child;
                    if (!older) kill(child, SIGKILL);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const pid_t tid_;
    const std::vector<pid_t> before_;  // children that were there before the box: never the box's
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace

std::optional<PixelRect> SdlPlatform::BoxButtonBounds(int index) const {
    return menuUi_ && menuUi_->BoxShown() ? menuUi_->ItemBounds(-1 - index) : std::nullopt;
}

std::optional<MessageBoxAnswer> SdlPlatform::WindowMessageBox(const std::string& text, const std::string& caption,
                                                              MessageBoxButtons buttons) {
    const bool shown = window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_SHOWN) != 0;
    if (!shown || !renderer_) {
        return std::nullopt;
    }
    if (!menuUi_) {
        std::optional<MenuBarUi> ui = MenuBarUi::Create(renderer_.get());
        if (!ui) {
            return std::nullopt;
        }
        menuUi_.emplace(std::move(*ui));
        if (menuBar_) {
            menuUi_->SetModel(*menuBar_);
        }
    }
    const BoxButtons box = ButtonsFor(buttons);
    MenuBarUi::Box model{caption, text, {}};
    for (int i = 0; i < box.count; ++i) {
        model.buttons.emplace_back(box.data[i].text);
    }
    menuUi_->ShowBox(std::move(model));
    Repaint();
    std::optional<MessageBoxAnswer> answer;
    while (!answer) {
        if (onBoxRound) {
            onBoxRound();
        }
        if (PendingTerminationSignal() != 0) {
            answer = box.refuse;  // the engine ends at its next look at the signal
            break;
        }
        ServiceDebugWindow();
        SDL_Event event;
        while (!answer && SDL_PollEvent(&event)) {
            // The debug window stays live under the box: its step box can be unticked while the box asks.
            if (TakeDebugWindowEvent(event)) {
                continue;
            }
            if (event.type == SDL_KEYDOWN) {
                answer = KeyAnswer(event.key.keysym.sym, buttons);
            } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
                answer = box.refuse;  // closing the window while asked is "no"
            } else if (IsPointerEvent(event)) {
                PixelSize window;
                float scaleX = 1.0f, scaleY = 1.0f;
                BarFrameGeometry(window, scaleX, scaleY);
                std::vector<int> ignored;
                menuUi_->Feed(event, window, scaleX, scaleY, SDL_GetTicks(), ignored);
                if (menuUi_->BoxChoice() >= 0) {
                    answer = static_cast<MessageBoxAnswer>(box.data[menuUi_->BoxChoice()].buttonid);
                }
            }
            // Every other event of the window waits: the box is modal, as the desktop's boxes are.
        }
        if (!answer) {
            Repaint();
            SDL_Delay(10);
        }
    }
    menuUi_->ShowBox(std::nullopt);
    Repaint();
    return answer;
}

MessageBoxAnswer SdlPlatform::ShowMessageBox(std::string_view sjisText, std::string_view sjisCaption,
                                             MessageBoxButtons buttons, MessageBoxIcon icon) {
    std::string text = SjisToUtf8(sjisText);
    std::string caption = SjisToUtf8(sjisCaption);
    std::string line = "[" + caption + "] " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (unshown_.width > 0) {
        Repaint();  // the player reads the box over the picture as it is now
    }

    if (std::optional<MessageBoxAnswer> answer = WindowMessageBox(text, caption, buttons)) {
        return *answer;
    }
    BoxButtons box = ButtonsFor(buttons);
    SDL_MessageBoxData data{};
    data.flags = BoxFlags(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // A hidden window cannot own a box the player is to see.
    bool parentShown = window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_SHOWN) != 0;
    data.window = parentShown ? window_.get() : nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = box.count;
    data.buttons = box.data;

    int chosen = -1;
    int shown = 0;
    {
        DesktopBoxWatcher watcher;
        shown = SDL_ShowMessageBox(&data, &chosen);
    }
    if (PendingTerminationSignal() != 0) {
        return box.refuse;  // the engine ends at its next look at the signal
    }
    if (shown != 0) {
        return box.accept;  // no box can be shown: carry on as if the player agreed
    }
    for (int i = 0; i < box.count; ++i) {
        if (box.data[i].buttonid == chosen) {
            return static_cast<MessageBoxAnswer>(chosen);
        }
    }
    return box.refuse;  // the box was closed without a button
}

}  // namespace vantrelle::platform
