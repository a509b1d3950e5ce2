// Parsing the vantrelle command line.
#include "core/command_line.h"

#include <charconv>

namespace vantrelle {

// Turns the process arguments into a CommandLine in one left-to-right pass, and holds the help
// text that describes the same options. The parser writes each option straight into the caller's
// struct and stops at the first problem, leaving a message in `error`. A rule that ties two
// options together is checked only after the pass. The text repeats the defaults 600000 and sharp
// from CommandLine's initialisers, so a change to one needs the other.
const char* UsageText() {
    return "usage: vantrelle [OPTIONS] [GAME_DIR]\n"
           "  GAME_DIR           the game folder; default: the current directory when it holds a script\n"
           "                     (0.txt … 99.txt, vantrel.dat or vantrel.zat), else the executable's folder\n"
           "  --headless         no window and no sound device; virtual clock\n"
           "  --events FILE      headless input, one event a line\n"
           "  --max-time MS      headless: end with exit status 3 once the virtual clock passes MS (default 600000)\n"
           "  --screenshot FILE  at exit, write what the window shows as a PNG of the game size\n"
           "  --dump-vars FILE   at exit, write every numeric variable that is not 0 and every string that is not empty\n"
           "  --audio-out FILE   at exit, write every sound frame the engine made (44100 Hz stereo WAV)\n"
           "  --trace            write every dispatched command to stderr as \"FILE:LINE NAME\"\n"
           "  --lenient          an unknown command is written to stderr as \"FILE:LINE: unknown command NAME\n"
           "                     (skipped)\" and skipped, for scripts written for other versions of the language\n"
           "  --check            run nothing: print every problem of the script that shows without running,\n"
           "                     as \"FILE:LINE: message\"; exit 0 when there is none, 1 otherwise\n"
           "  --scale FILTER     how the window scales the picture: sharp (default), nearest or linear\n"
           "  --help, --version\n";
}

// `out` is not reset here: defaults come from its initialisers, and fields set before a failure
// stay set. A repeated option overwrites its earlier value. --help does not end the pass, so a bad
// argument after it still fails.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Captures `i` by reference, so taking a value also moves the loop past it. The next
        // argument is taken whatever it looks like: "--events --trace" names a file "--trace".
        auto value = [&](std::string& target) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            target = args[++i];
            return true;
        };
        if (a == "--headless") out.headless = true;
        else if (a == "--trace") out.trace = true;
        else if (a == "--lenient") out.lenient = true;
        else if (a == "--check") out.check = true;
        else if (a == "--help" || a == "-h") out.help = true;
        else if (a == "--version") out.version = true;
        else if (a == "--events") { if (!value(out.eventsFile)) return false; }
        else if (a == "--screenshot") { if (!value(out.screenshotPath)) return false; }
        else if (a == "--dump-vars") { if (!value(out.dumpVarsPath)) return false; }
        else if (a == "--scale") {
            if (!value(out.scale)) return false;
            if (out.scale != "sharp" && out.scale != "nearest" && out.scale != "linear") {
                error = "--scale takes sharp, nearest or linear, not \"" + out.scale + "\"";
                return false;
            }
        }
        else if (a == "--audio-out") { if (!value(out.audioOutPath)) return false; }
        else if (a == "--max-time") {
            std::string text;
            if (!value(text)) return false;
            uint32_t ms = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
            // from_chars accepts no sign or leading blank for an unsigned type. "500ms" stops at
            // the 'm', so `end` falls short of the text's end, and 4294967296 sets `ec` because it
            // exceeds 32 bits.
            if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
                error = "--max-time needs a number of milliseconds, not \"" + text + "\"";
                return false;
            }
            out.maxTimeMs = ms;
        } else if (a.starts_with("-") && a != "-") {
            // A lone "-" does not come here but counts as a game folder.
            error = "unknown option " + a;
            return false;
        } else if (out.gameDir.empty()) {
            out.gameDir = a;
        } else {
            error = "more than one game folder: " + out.gameDir + " and " + a;
            return false;
        }
    }
    // Checked after the loop so that the order of the two options does not matter.
    if (!out.eventsFile.empty() && !out.headless) {
        error = "--events needs --headless (a window takes its input from the player)";
        return false;
    }
    return true;
}

}  // namespace vantrelle
