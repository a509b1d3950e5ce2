// Modal message boxes of the windowed backend (SDL's own box), echoed to stderr.
#include <SDL.h>

#include <cstdio>
#include <iterator>

#include "platform/sdl/sdl_platform.h"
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

}  // namespace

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
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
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
