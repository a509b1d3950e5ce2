// The headless backend's scripted input: the events file's format and its parser.
//
// One event a line; '#' starts a comment that runs to the end of the line; blank lines are ignored.
// A line is "+MS EVENT ARGS...": EVENT is due once the virtual clock has advanced MS milliseconds since the
// previous scripted event was delivered (since 0 for the first). The events:
//   click [X Y]   rclick [X Y]     left / right press and release, at X Y or where the pointer is
//   down X Y      up X Y           left button press / release
//   move X Y                       pointer motion
//   wheel N                        N a nonzero multiple of 120 (+120 a notch away from the player)
//   key NAME      keydown NAME     keyup NAME (names as KeyFromName knows them)
//   char C                         one UTF-8 character, or the word "space"
//   menu N                         a menu command
//   answer yes|no|ok|cancel        the answer to the next message box
//   text STRING                    the rest of the line after one blank, for the next input box
//   shot FILE                      a PNG of the current frame (taken by the backend itself)
//   vars FILE                      ask the engine to dump its variables to FILE
//   debugstep on|off               tick or untick the debug window's "ステップ実行" (while it is open)
//   debugclose                     the debug window's close box
//   quit                           the window's close request
// FILE names are relative to the events file's folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vantrelle::platform::headless {

// One scheduled item. `click` and `key` lines become two items, the second with a delay of 0.
struct ScriptedEvent {
    enum class Kind {
        Input,   // `event` is handed to the engine by PollEvent
        Answer,  // `answer` is taken by the next message box
        Shot,    // the backend writes a screenshot to `path`
        DebugWindow,  // the backend applies `debugAction` to its debug window when it is due
    };
    enum class DebugAction { StepOn, StepOff, Close };
    Kind kind = Kind::Input;
    uint32_t delayMs = 0;
    // Mouse events written without X Y take the pointer position at the moment they are delivered.
    bool atPointer = false;
    Event event;
    MessageBoxAnswer answer = MessageBoxAnswer::Ok;
    DebugAction debugAction = DebugAction::StepOn;
    std::string path;
    int line = 0;  // line number in the events file, for messages
    bool taken = false;  // a shot already taken at its time while an event before it waited for the engine
};

// Parses the text of an events file. `fileLabel` names the file in error messages ("FILE:LINE: problem");
// `folder` (empty, or ending in '/') is prefixed to relative FILE arguments. On error returns false with
// `error` set and `out` holding only part of the file.
bool ParseEvents(std::string_view text, std::string_view fileLabel, std::string_view folder,
                 std::vector<ScriptedEvent>& out, std::string& error);

// Reads and parses the events file at `path` (as given on the command line).
bool LoadEventsFile(const std::string& path, std::vector<ScriptedEvent>& out, std::string& error);

// Decodes exactly one UTF-8 character making up all of `bytes` (no overlong forms, no surrogates).
bool DecodeSingleUtf8(std::string_view bytes, uint32_t& codePoint);
// True when `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

}  // namespace vantrelle::platform::headless
