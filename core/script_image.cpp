// Reading the script files of a game folder into one image, and mapping image offsets back to files and lines.
#include "core/script_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "platform/files.h"

namespace vantrelle {

namespace {

constexpr int32_t kScrambledFileEnd99 = 0xFFFFFF;

// Reads one file that is known to exist; a file that is there but cannot be read ends start-up, since a
// game silently missing part of its script would misbehave far from the cause.
bool ReadExistingScriptFile(const std::string& folder, const std::string& name, std::vector<uint8_t>& bytes) {
    if (!platform::GameFileExists(folder, name)) return false;
    if (!platform::ReadGameFile(folder, name, bytes)) FailStartup("cannot read the script file " + folder + "/" + name);
    return true;
}

void ReadPlainFiles(const std::string& folder, ScriptImage& image) {
    image.source = ScriptSource::PlainFiles;
    image.plainText = true;
    std::vector<uint8_t> bytes;
    char name[16];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(name, sizeof name, "%d.txt", i);
        bool found = ReadExistingScriptFile(folder, name, bytes);
        if (!found && i < 10) {
            std::snprintf(name, sizeof name, "0%d.txt", i);
            found = ReadExistingScriptFile(folder, name, bytes);
        }
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        AppendPlainFile(image, i, found ? &text : nullptr, name);
    }
}

void ReadScrambledFile(const std::string& folder, const char* name, uint8_t key, ScriptImage& image) {
    std::vector<uint8_t> bytes;
    ReadExistingScriptFile(folder, name, bytes);
    image.buffer.reserve(bytes.size() + 5);
    for (uint8_t b : bytes) image.buffer.push_back(char(b ^ key));
    image.buffer.push_back('\n');
    image.fileName[0] = name;
}

}  // namespace

void AppendPlainFile(ScriptImage& image, int number, const std::string_view* bytes, std::string_view name) {
    if (bytes) {
        AppendTextModeBytes(image.buffer, *bytes);
        image.fileName[size_t(number)] = name;
    }
    image.fileEnd[size_t(number)] = int32_t(image.buffer.size());
    image.buffer.push_back('\n');
}

namespace {

void IndexLineFeeds(ScriptImage& image) {
    image.lineFeeds.clear();
    const char* data = image.buffer.data();
    const char* end = data + image.length;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr; ++p)
        image.lineFeeds.push_back(int32_t(p - data));
}

}  // namespace

void AppendTextModeBytes(std::vector<char>& out, std::string_view raw) {
    // A 0x1A byte ends the file; CR LF pairs become LF. Copied in runs between carriage returns.
    if (size_t eof = raw.find('\x1A'); eof != std::string_view::npos) raw = raw.substr(0, eof);
    out.reserve(out.size() + raw.size());
    while (!raw.empty()) {
        size_t cr = raw.find('\r');
        if (cr == std::string_view::npos) {
            out.insert(out.end(), raw.begin(), raw.end());
            break;
        }
        out.insert(out.end(), raw.begin(), raw.begin() + ptrdiff_t(cr));
        if (cr + 1 < raw.size() && raw[cr + 1] == '\n') {
            raw.remove_prefix(cr + 1);  // the LF is copied with the next run
        } else {
            out.push_back('\r');
            raw.remove_prefix(cr + 1);
        }
    }
}

ScriptImage ReadScriptImage(const std::string& folder) {
    ScriptImage image;
    image.fileEnd.fill(0);
    image.fileEnd[99] = kScrambledFileEnd99;
    const bool numbered = platform::GameFileExists(folder, "0.txt") || platform::GameFileExists(folder, "00.txt");
    if (!numbered && platform::GameFileExists(folder, "vantrel.zat")) {
        image.source = ScriptSource::ScrambledZ;
        ReadScrambledFile(folder, "vantrel.zat", kScrambleKeyZ, image);
    } else if (!numbered && platform::GameFileExists(folder, "vantrel.dat")) {
        image.source = ScriptSource::ScrambledD;
        ReadScrambledFile(folder, "vantrel.dat", kScrambleKeyD, image);
    } else {
        ReadPlainFiles(folder, image);
    }
    FinishScriptImage(image);
    return image;
}

void FinishScriptImage(ScriptImage& image) {
    image.length = int32_t(image.buffer.size());
    image.buffer.push_back('\0');
    IndexLineFeeds(image);
}

void ApplyModeLine(std::string_view image, int& width, int& height, int& border) {
    auto startsWith = [&](size_t at, std::string_view s) { return image.size() >= at + s.size() && image.substr(at, s.size()) == s; };
    if (startsWith(0, ";mode800")) { width = 800; height = 600; }
    else if (startsWith(0, ";mode400")) { width = 400; height = 300; }
    else if (startsWith(0, ";mode320")) { width = 320; height = 240; }
    // The number is read as atoi reads it; the image is NUL-terminated, so strtol stops in time.
    auto numberAt = [&](size_t at) { return int(std::strtol(image.data() + at, nullptr, 10)); };
    if (startsWith(0, ";value")) border = numberAt(6);
    else if (width != 640 && startsWith(8, ",value")) border = numberAt(14);
}

void LoadScript(EngineState& state) {
    state.script = ReadScriptImage(state.gameFolder);
    const int oldWidth = state.screen.width, oldHeight = state.screen.height;
    ApplyModeLine(std::string_view(state.script.Data(), size_t(state.script.length)), state.screen.width,
                  state.screen.height, state.globalBorder);
    if (state.globalBorder < 0) state.globalBorder = 0;
    if (state.globalBorder > 4096) state.globalBorder = 4096;
    if (state.screen.width != oldWidth || state.screen.height != oldHeight) {
        state.platform->SetGameSize(state.screen.width, state.screen.height);
        state.platform->MoveWindow(20, 50);
    }
}

ScriptLocation LocateScriptPosition(const ScriptImage& image, int32_t pos) {
    ScriptLocation where;
    pos = std::clamp(pos, int32_t(0), image.length);
    const auto lineFeedsBefore = [&](int32_t from, int32_t to) {
        auto first = std::lower_bound(image.lineFeeds.begin(), image.lineFeeds.end(), from);
        auto last = std::lower_bound(image.lineFeeds.begin(), image.lineFeeds.end(), to);
        return int(last - first);
    };
    if (!image.plainText) {
        where.fileName = image.fileName[0];
        where.line = lineFeedsBefore(0, pos) + 1;
        return where;
    }
    auto end = std::lower_bound(image.fileEnd.begin(), image.fileEnd.end(), pos);
    const int f = end == image.fileEnd.end() ? 99 : int(end - image.fileEnd.begin());
    const int32_t start = f == 0 ? 0 : image.fileEnd[size_t(f - 1)] + 1;
    where.fileNumber = f;
    where.line = lineFeedsBefore(start, pos) + 1;
    where.fileName = image.fileName[size_t(f)];
    if (where.fileName.empty()) where.fileName = std::to_string(f) + ".txt";
    return where;
}

bool FolderHoldsScript(const std::string& folder) {
    for (const char* name : {"0.txt", "00.txt", "vantrel.dat", "vantrel.zat"})
        if (platform::GameFileExists(folder, name)) return true;
    return false;
}

}  // namespace vantrelle
