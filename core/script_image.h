// The script image: every script file of the game joined into one NUL-terminated Shift-JIS buffer that the
// engine executes in place by byte offset, with the table that maps offsets back to files and lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expression_cache.h"
#include "core/statement_cache.h"

namespace vantrelle {

struct EngineState;

// The one-byte keys of the two scrambled single-file forms (each byte of the file is XORed with it).
inline constexpr uint8_t kScrambleKeyD = 0x84;  // "vantrel.dat"
inline constexpr uint8_t kScrambleKeyZ = 0x5A;  // "vantrel.zat"

enum class ScriptSource { None, PlainFiles, ScrambledD, ScrambledZ };

// The most bytes the script files of a game may hold together (on disk): 256 MiB. Real scripts hold a few
// megabytes; the limit keeps every offset far inside 32 bits and the image's memory bounded.
inline constexpr int64_t kMaxScriptBytes = int64_t(256) << 20;

struct ScriptImage {
    // The bytes, followed by one NUL (buffer.size() == length + 1 once loaded). Never converted.
    std::vector<char> buffer;
    int32_t length = 0;
    ScriptSource source = ScriptSource::None;
    bool plainText = false;
    // Entry i: the offset of the line feed appended after file number i. Before loading all are 0 except
    // entry 99 (0xFFFFFF); the plain loader overwrites all 100.
    std::array<int32_t, 100> fileEnd{};
    // The name file i was read from ("1.txt" or "01.txt"); empty for a number with no file.
    std::array<std::string, 100> fileName{};
    // Offsets of every line feed in the image, ascending: maps an offset to its line in O(log n).
    std::vector<int32_t> lineFeeds;
    // Files written in UTF-8 are converted to CP932 as they are read. The first character CP932 cannot hold
    // (a '?' stands in its place) is reported by LoadScript at this offset; -1 when there is none.
    int32_t unconvertibleAt = -1;
    uint32_t unconvertibleCode = 0;
    // When the script files hold more than kMaxScriptBytes: their size on disk, and the image holds nothing
    // (LoadScript refuses the game). 0 otherwise.
    int64_t tooLargeBytes = 0;
    // Expressions read once, by position (filled as the script runs).
    ExpressionCache expressions;
    // Command statements read once, by the position of their statement (filled as the script runs).
    StatementCache statements;

    const char* Data() const { return buffer.data(); }
    // Forgets every reading kept so far; called whenever bytes of the image are changed in place.
    void ForgetReadings() {
        expressions.Clear();
        statements.Clear();
    }
    uint8_t At(int32_t pos) const { return uint8_t(buffer[size_t(pos)]); }
};

// Where an offset of the image lies, for error boxes and the trace.
struct ScriptLocation {
    int fileNumber = 0;       // 0..99 (plain files); 0 for a scrambled image
    int line = 1;             // 1-based, within that file (over the whole image when scrambled)
    std::string fileName;     // "3.txt", "03.txt", or the scrambled file's name
};

// Loads the game's script into state.script and applies the mode line (screen size, global border).
// Called by the initialisation before anything reads the script. A folder without any script gives an image
// of 100 line feeds (the jump to *define then reports the missing label); a UTF-8 file with a character that
// CP932 lacks is a script error at that character.
void LoadScript(EngineState& state);

// Builds a ScriptImage from the files of `gameFolder` (no mode line applied); used by LoadScript and tests.
ScriptImage ReadScriptImage(const std::string& gameFolder);

// Appends file `number` of a plain-text image (its bytes as stored, or nullptr when there is no such file)
// and the line feed that follows every file number; a UTF-8 file is converted to CP932 first. Used by the
// loader and by the fuzzers.
void AppendPlainFile(ScriptImage& image, int number, const std::string_view* bytes, std::string_view name);
// Terminates the image and indexes its line feeds once every file is appended.
void FinishScriptImage(ScriptImage& image);

// Applies ";mode800" / ";mode400" / ";mode320" and ";value" / ",value" to the screen size and the border.
void ApplyModeLine(std::string_view image, int& screenWidth, int& screenHeight, int& globalBorder);

// The file and line of `pos`. A position inside file i (or on the line feed appended after it) belongs to
// file i, so a statement at the very first byte of a file is reported in that file, line 1.
ScriptLocation LocateScriptPosition(const ScriptImage& image, int32_t pos);

// The end of the last line that holds anything in the last file the image was read from (the whole image
// when scrambled): where running off the end of the script is reported. 0 for an image without text.
int32_t LastScriptLineEnd(const ScriptImage& image);

// Appends the raw bytes of a plain script file the way a text-mode read delivers them: CR LF becomes LF and a
// 0x1A byte ends the file.
void AppendTextModeBytes(std::vector<char>& out, std::string_view raw);

// True when the game folder holds a script the engine can run: any numbered file (0.txt … 99.txt, 00.txt …
// 09.txt), vantrel.dat or vantrel.zat.
bool FolderHoldsScript(const std::string& folder);

}  // namespace vantrelle
