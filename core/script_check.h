// The script checker behind --check: reads a game's script without running it and finds every problem that
// shows without running: unknown commands, commands in the wrong block, labels and jump marks that do not
// exist, strings left open, aliases defined twice, text in the define block, and literal picture, sound and
// movie files that neither the game folder nor its archives hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vantrelle {

struct ScriptImage;
class CommandTable;

struct ScriptProblem {
    int32_t position = 0;  // offset in the script image
    std::string message;   // UTF-8
};

// The problems of `image` in image order. `commands` is the engine's command table (every built-in with its
// block); `gameFolder` is where literal file names are looked for, with the archives the script turns on.
std::vector<ScriptProblem> CheckScript(const ScriptImage& image, const CommandTable& commands,
                                       const std::string& gameFolder);

// Reads the script of `gameFolder` (plain or scrambled), checks it and writes each problem to `out` as
// "FILE:LINE: message" (UTF-8), one a line. Returns the number of problems.
int CheckGameScript(const std::string& gameFolder, std::FILE* out);

}  // namespace vantrelle
