// Test support: runs the vantrelle executable headless on a game folder and collects what it did.
#pragma once

#include <string>
#include <vector>

#include "tests/support/game_folder.h"

namespace vantrelle::testing {

struct EngineRunOptions {
    std::string events;                   // contents of an events file (written into the folder); empty: none
    unsigned maxTimeMs = 60000;           // --max-time
    bool trace = false;                   // --trace
    bool screenshot = false;              // --screenshot <folder>/screenshot.png
    bool dumpVars = false;                // --dump-vars <folder>/vars.txt
    std::vector<std::string> extraArgs;   // further arguments, before the game folder
    bool passGameFolder = true;           // append the folder as GAME_DIR
    std::string workingDirectory;         // empty: the game folder's parent
    int timeoutSeconds = 60;              // the run is killed after this (real) time; status then -1
};

struct EngineRun {
    int exitStatus = -1;      // the process's exit status; -1 when killed by a signal or the timeout
    std::string stdoutText;   // as written (UTF-8)
    std::string stderrText;   // as written (UTF-8)
    std::string screenshotPath;
    std::string varsText;     // contents of the --dump-vars file when asked for
};

// Runs `vantrelle --headless [--events F] --max-time N [options] FOLDER` with an argument vector (no shell).
EngineRun RunEngineHeadless(const GameFolder& game, const EngineRunOptions& options = {});

// Runs a game whose define block is `define` and whose game block is `body` followed by `end`, headless
// with `events`; returns the --dump-vars text it left (and fails the test when it did not end with 0).
std::string RunGameWithEvents(const std::string& body, const std::string& events, const std::string& define = "");
// The value of %index in a --dump-vars text; 0 when the variable is not listed.
int DumpedNumber(const std::string& vars, int index);

// Reads a PNG's width and height from its header; false when it is not a PNG.
bool PngSize(const std::string& path, int& width, int& height);

}  // namespace vantrelle::testing
