// Reading the script files of a game folder into one image, and mapping image offsets back to files and lines.
#include "core/script_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The files' sizes on disk, all together, against the limit: a larger script is refused before any of it is
// read (its offsets are 32-bit). Within the limit the image is reserved once, so that loading holds the
// image and at most one file's bytes besides.
bool FitsTheLimit(const std::string& folder, const std::vector<std::string>& names, ScriptImage& image) {
    int64_t total = 0;
    for (const std::string& name : names) total += platform::GameFileSize(folder, name).value_or(0);
    if (total > kMaxScriptBytes) {
        image.tooLargeBytes = total;
        return false;
    }
    image.buffer.reserve(size_t(total) + 110);
    return true;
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

// Text mode on `n` bytes in place: a 0x1A byte ends them, CR LF pairs become LF. Returns the new length.
size_t TextModeInPlace(char* p, size_t n) {
    if (const void* eof = std::memchr(p, 0x1A, n)) n = size_t(static_cast<const char*>(eof) - p);
    size_t w = 0, r = 0;
    while (r < n) {
        const void* cr = std::memchr(p + r, '\r', n - r);
        const size_t end = cr ? size_t(static_cast<const char*>(cr) - p) : n;
        if (w != r) std::memmove(p + w, p + r, end - r);
        w += end - r;
        r = end;
        if (r == n) break;
        const bool pair = r + 1 < n && p[r + 1] == '\n';
        if (!pair) p[w++] = '\r';  // a lone CR stays; the CR of a pair goes, its LF comes with the next run
        ++r;
    }
    return w;
}

// Reads one script file straight onto the end of the image and converts it there, so that loading never
// holds a second copy of the script: text mode in place; a UTF-8 file is taken out again and converted (its
// CP932 form is shorter). A file that is there but cannot be read ends start-up.
void AppendScriptFile(const std::string& folder, const std::string& name, ScriptImage& image) {
    const size_t start = image.buffer.size();
    if (!platform::AppendGameFile(folder, name, image.buffer)) FailStartup("cannot read the script file " + folder + "/" + name);
    const std::string_view raw(image.buffer.data() + start, image.buffer.size() - start);
    if (platform::LooksLikeUtf8Script(raw)) {
        const std::string copy(raw);
        image.buffer.resize(start);
        AppendScriptText(image, copy, true);
        return;
    }
    image.buffer.resize(start + TextModeInPlace(image.buffer.data() + start, raw.size()));
}

void ReadPlainFiles(const std::string& folder, ScriptImage& image) {
    image.source = ScriptSource::PlainFiles;
    image.plainText = true;
    std::array<std::string, 100> chosen;
    std::vector<std::string> present;
    char name[16];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(name, sizeof name, "%d.txt", i);
        if (!platform::GameFileExists(folder, name) && i < 10) std::snprintf(name, sizeof name, "0%d.txt", i);
        chosen[size_t(i)] = name;
        if (platform::GameFileExists(folder, name)) present.push_back(name);
    }
    if (!FitsTheLimit(folder, present, image)) return;
    for (int i = 0; i < 100; ++i) {
        const std::string& file = chosen[size_t(i)];
        if (!platform::GameFileExists(folder, file)) {
            AppendPlainFile(image, i, nullptr, file);
            continue;
        }
        AppendScriptFile(folder, file, image);
        image.fileName[size_t(i)] = file;
        image.fileEnd[size_t(i)] = int32_t(image.buffer.size());
        image.buffer.push_back('\n');
    }
}

void ReadScrambledFile(const std::string& folder, const char* name, uint8_t key, ScriptImage& image) {
    if (!FitsTheLimit(folder, {name}, image)) return;
    std::vector<uint8_t> bytes;
    ReadExistingScriptFile(folder, name, bytes);
    for (uint8_t& b : bytes) b ^= key;  // in place: the file's bytes and the image are the only copies
    AppendScriptText(image, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false);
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
    if (state.script.tooLargeBytes > 0) {
        state.scriptPos = 0;
        const std::string size = std::to_string(state.script.tooLargeBytes);
        ReportError(state, "スクリプトエラー",
                    FormatMessage("スクリプトが大きすぎます（%sバイト、256MiBまでです）。", std::string_view(size)));
    }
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
