// Reading the script files of a game folder into one image, and mapping image offsets back to files and lines.
#include "core/script_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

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

// Appends one file's text to the image: as stored, or converted to CP932 when it was written in UTF-8.
void AppendScriptText(ScriptImage& image, std::string_view text, bool textMode) {
    std::string converted;
    if (platform::LooksLikeUtf8Script(text)) {
        platform::Utf8ScriptConversion conversion = platform::ConvertUtf8Script(text);
        if (!conversion.complete && image.unconvertibleAt < 0) {
            // The offset counts the converted bytes; text mode only drops bytes after it or CRs before it.
            std::vector<char> before;
            AppendTextModeBytes(before, std::string_view(conversion.sjis).substr(0, conversion.firstBadOffset));
            image.unconvertibleAt = int32_t(image.buffer.size() + (textMode ? before.size() : conversion.firstBadOffset));
            image.unconvertibleCode = conversion.firstBadCode;
        }
        converted = std::move(conversion.sjis);
        text = converted;
    }
    if (textMode) {
        AppendTextModeBytes(image.buffer, text);
    } else {
        image.buffer.insert(image.buffer.end(), text.begin(), text.end());
    }
}

void ReadScrambledFile(const std::string& folder, const char* name, uint8_t key, ScriptImage& image) {
    std::vector<uint8_t> bytes;
    ReadExistingScriptFile(folder, name, bytes);
    std::string text(bytes.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) text[i] = char(bytes[i] ^ key);
    image.buffer.reserve(text.size() + 5);
    AppendScriptText(image, text, false);
    image.buffer.push_back('\n');
    image.fileName[0] = name;
}

}  // namespace

void AppendPlainFile(ScriptImage& image, int number, const std::string_view* bytes, std::string_view name) {
    if (bytes) {
        AppendScriptText(image, *bytes, true);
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
        state.platform->MoveWindow(platform::kCentredOnScreen, platform::kCentredOnScreen);
    }
    if (state.script.unconvertibleAt >= 0) {
        state.scriptPos = state.script.unconvertibleAt;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(state.script.unconvertibleCode));
        ReportError(state, "スクリプトエラー",
                    FormatMessage("UTF-8で書かれたスクリプトの文字%sはShift-JISにありません。", std::string_view(code)));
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

int32_t LastScriptLineEnd(const ScriptImage& image) {
    int32_t end = image.length;
    int32_t start = 0;
    if (image.plainText) {
        int last = 99;
        while (last > 0 && image.fileName[size_t(last)].empty()) --last;
        end = std::clamp(image.fileEnd[size_t(last)], int32_t(0), image.length);
        start = last == 0 ? 0 : std::clamp(image.fileEnd[size_t(last - 1)] + 1, int32_t(0), end);
    }
    while (end > start && (image.At(end - 1) == '\n' || image.At(end - 1) == '\r')) --end;
    return end;
}

bool FolderHoldsScript(const std::string& folder) {
    for (const char* name : {"vantrel.dat", "vantrel.zat"})
        if (platform::GameFileExists(folder, name)) return true;
    char name[16];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(name, sizeof name, "%d.txt", i);
        if (platform::GameFileExists(folder, name)) return true;
        std::snprintf(name, sizeof name, "0%d.txt", i);
        if (i < 10 && platform::GameFileExists(folder, name)) return true;
    }
    return false;
}

}  // namespace vantrelle
