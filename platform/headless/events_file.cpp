// Parser of the headless events file: turns its lines into scheduled input, answers and screenshots.
#include "platform/headless/events_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/text_encoding.h"

namespace vantrelle::platform::headless {
namespace {

// Far beyond any hand-written script; keeps a stray huge file from being read whole.
constexpr long long kMaxFileBytes = 16LL * 1024 * 1024;

// Line ends are not blanks here: ParseEvents has cut the line at its newline and dropped one
// closing carriage return before words are split, so a stray carriage return inside a line counts
// as part of a word.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the caller's text, not a copy, so the result lives only as long as that
// text. A string of blanks alone comes back empty, which callers use as the test for "nothing
// here".
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Takes the next blank-separated word off the front of `rest` (empty when none is left).
std::string_view NextWord(std::string_view& rest) {
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    std::size_t n = 0;
    while (n < rest.size() && !IsBlank(rest[n])) ++n;
    // `rest` keeps the blank that ended the word. ParseText depends on this: it drops exactly that
    // one blank and takes what follows literally. With "text  a" the word is "text" and `rest` is
    // "  a".
    std::string_view word = rest.substr(0, n);
    rest.remove_prefix(n);
    return word;
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Decimal digits with an optional sign, within int range.
bool ParseInt(std::string_view s, int& value) {
    // `value` is written only on success, so a caller's default survives a failed parse.
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // The sign is already gone, so a lone "-" fails here as empty, and "+-5" fails in the loop on
    // its second sign. Ten digits reach at most 9,999,999,999, which a long long holds, so the sum
    // cannot overflow before the range test. Leading zeros count towards the ten.
    if (s.empty() || s.size() > 10) return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Negated before the range check because the int range is lopsided: -2147483648 is accepted
    // while 2147483648 is not.
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// "+MS": a plus sign and a non-negative decimal number of milliseconds that fits 32 bits.
bool ParseDelay(std::string_view s, uint32_t& ms) {
    // The size test makes sure at least one digit follows the plus sign; a bare "+" is an error,
    // not a delay of zero.
    if (s.size() < 2 || s[0] != '+') return false;
    s.remove_prefix(1);
    if (s.size() > 10) return false;
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    // Ten digits can exceed 32 bits: "+4294967295" is the longest delay accepted and "+4294967296"
    // is refused instead of wrapping round to 0.
    if (v > UINT32_MAX) return false;
    ms = static_cast<uint32_t>(v);
    return true;
}

// Decodes one UTF-8 sequence at the front of `s`; returns its length, or 0 when it is malformed.
std::size_t DecodeUtf8At(std::string_view s, uint32_t& cp) {
    // `cp` serves as the accumulator and may hold a partial value when 0 is returned, so callers
    // pass a local variable and look at it only after checking the length.
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    uint32_t minimum = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        // Reached by a continuation byte (0x80–0xBF) standing where a sequence should start, and
        // by 0xF8–0xFF, which begin no UTF-8 sequence.
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For E3 81 82 the lead byte gives 0x3, then 0xC1,
        // then 0x3042 (あ).
        cp = (cp << 6) | (b & 0x3F);
    }
    // `minimum` refuses overlong forms, such as C0 80 for code point 0. The upper limit is needed
    // because lead bytes 0xF5–0xF7 pass the mask above yet give values beyond U+10FFFF. Surrogate
    // halves are not characters in UTF-8.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// What one line is being turned into, and where its problems are reported.
struct LineContext {
    // One context serves the whole file: ParseEvents advances `line`, and ParseLine overwrites
    // `delayMs` from the time word at the start of each event line.
    int line = 0;
    uint32_t delayMs = 0;
    std::string_view folder;
    std::vector<ScriptedEvent>& out;
    std::string problem;  // set on error

    // Returns false so that a parser can record the message and give up in one statement, `return
    // ctx.Fail(...)`. ParseEvents puts the file label and line number in front of the message.
    bool Fail(std::string message) {
        problem = std::move(message);
        return false;
    }
    // Appends at once, so the parsers check all their arguments before calling it; a refused line
    // then leaves no half-built event behind. The returned reference points into `out` and is good
    // only until the next Add, which may move the elements.
    ScriptedEvent& Add(ScriptedEvent::Kind kind, uint32_t delay) {
        ScriptedEvent& e = out.emplace_back();
        e.kind = kind;
        e.delayMs = delay;
        e.line = line;
        return e;
    }
    Event& AddInput(Event::Type type, uint32_t delay) {
        Event& e = Add(ScriptedEvent::Kind::Input, delay).event;
        e.type = type;
        return e;
    }
};

// Called before events are added, so that leftover words make the line an error instead of being
// silently ignored.
bool NoMoreArguments(LineContext& ctx, std::string_view rest, std::string_view name) {
    if (!TrimBlanks(rest).empty()) return ctx.Fail("too many arguments for " + std::string(name));
    return true;
}

// Reads "X Y" off `rest`. `optional` allows both to be missing (then `present` is false).
bool ReadPosition(LineContext& ctx, std::string_view& rest, std::string_view name, bool optional, bool& present,
                  int& x, int& y) {
    // Both words are taken before either is judged, so a single coordinate is an error even where
    // the position is optional: "click 10" fails, while "click" alone succeeds with `present`
    // false and leaves `x` and `y` as the caller set them.
    std::string_view xs = NextWord(rest);
    std::string_view ys = NextWord(rest);
    present = !xs.empty();
    if (!present && optional) return true;
    if (ys.empty())
        return ctx.Fail(std::string(name) + (optional ? " needs X Y or nothing" : " needs X Y"));
    if (!ParseInt(xs, x)) return ctx.Fail("bad coordinate " + Quoted(xs));
    if (!ParseInt(ys, y)) return ctx.Fail("bad coordinate " + Quoted(ys));
    return NoMoreArguments(ctx, rest, name);
}

// Only click and rclick may leave out the position. They then carry 0, 0 and are marked
// `atPointer`; down, up and move must name their coordinates.
bool ParseMouse(LineContext& ctx, std::string_view name, std::string_view rest) {
    int x = 0, y = 0;
    bool present = false;
    const bool isClick = name == "click" || name == "rclick";
    if (!ReadPosition(ctx, rest, name, isClick, present, x, y)) return false;
    auto add = [&](Event::Type type, uint32_t delay, MouseButton button) {
        // The index of the element about to be appended: AddInput hands back only the inner Event,
        // and `atPointer` belongs to the ScriptedEvent around it.
        const std::size_t index = ctx.out.size();
        Event& e = ctx.AddInput(type, delay);
        e.button = button;
        e.x = x;
        e.y = y;
        ctx.out[index].atPointer = !present;
    };
    if (isClick) {
        const MouseButton button = name == "click" ? MouseButton::Left : MouseButton::Right;
        // A click becomes two events. The press carries the line's delay and the release has delay
        // 0, so the delay is not counted twice.
        add(Event::Type::MouseDown, ctx.delayMs, button);
        add(Event::Type::MouseUp, 0, button);
    } else if (name == "down") {
        add(Event::Type::MouseDown, ctx.delayMs, MouseButton::Left);
    } else if (name == "up") {
        add(Event::Type::MouseUp, ctx.delayMs, MouseButton::Left);
    } else {
        add(Event::Type::MouseMove, ctx.delayMs, MouseButton::Left);
    }
    return true;
}

// The amount is signed and must be a whole multiple of 120: "240" and "-120" pass, "0" and "60"
// are refused.
bool ParseWheel(LineContext& ctx, std::string_view rest) {
    std::string_view word = NextWord(rest);
    if (word.empty()) return ctx.Fail("missing amount for wheel");
    int amount = 0;
    if (!ParseInt(word, amount) || amount == 0 || amount % 120 != 0)
        return ctx.Fail("wheel needs a nonzero multiple of 120, not " + Quoted(word));
    if (!NoMoreArguments(ctx, rest, "wheel")) return false;
    ctx.AddInput(Event::Type::Wheel, ctx.delayMs).wheel = amount;
    ctx.out.back().atPointer = true;  // the wheel turns where the pointer is
    return true;
}

bool ParseKey(LineContext& ctx, std::string_view name, std::string_view rest) {
    std::string_view word = NextWord(rest);
    if (word.empty()) return ctx.Fail("missing key name for " + std::string(name));
    const Key key = KeyFromName(word);
    if (key == Key::Unknown) return ctx.Fail("unknown key name " + Quoted(word));
    if (!NoMoreArguments(ctx, rest, name)) return false;
    // The three names share these lines: "keydown" adds only the press, "keyup" only the release
    // with the line's delay, and "key" both, its release with delay 0.
    if (name != "keyup") ctx.AddInput(Event::Type::KeyDown, ctx.delayMs).key = key;
    if (name == "key") ctx.AddInput(Event::Type::KeyUp, 0).key = key;
    if (name == "keyup") ctx.AddInput(Event::Type::KeyUp, ctx.delayMs).key = key;
    return true;
}

// Words are split at blanks, so a space cannot be written as itself; the word "space" stands for
// it. Anything else must be exactly one code point, so a letter followed by a combining mark is
// refused.
bool ParseChar(LineContext& ctx, std::string_view rest) {
    std::string_view word = NextWord(rest);
    if (word.empty()) return ctx.Fail("missing character for char");
    uint32_t cp = 0;
    if (word == "space") {
        cp = ' ';
    } else if (!DecodeSingleUtf8(word, cp)) {
        return ctx.Fail("char needs one UTF-8 character or 'space', not " + Quoted(word));
    }
    if (!NoMoreArguments(ctx, rest, "char")) return false;
    ctx.AddInput(Event::Type::Char, ctx.delayMs).character = cp;
    return true;
}

bool ParseMenu(LineContext& ctx, std::string_view rest) {
    std::string_view word = NextWord(rest);
    if (word.empty()) return ctx.Fail("missing command number for menu");
    int command = 0;
    // ParseInt would take a sign, so it is ruled out first; command numbers are plain digits from
    // 0 to 2147483647.
    if (word[0] == '+' || word[0] == '-' || !ParseInt(word, command)) return ctx.Fail("bad menu command " + Quoted(word));
    if (!NoMoreArguments(ctx, rest, "menu")) return false;
    ctx.AddInput(Event::Type::MenuCommand, ctx.delayMs).command = command;
    return true;
}

bool ParseAnswer(LineContext& ctx, std::string_view rest) {
    std::string_view word = NextWord(rest);
    if (word.empty()) return ctx.Fail("missing answer");
    // Left unset on purpose: each branch below either assigns it or returns with an error.
    MessageBoxAnswer answer;
    if (word == "yes") answer = MessageBoxAnswer::Yes;
    else if (word == "no") answer = MessageBoxAnswer::No;
    else if (word == "ok") answer = MessageBoxAnswer::Ok;
    else if (word == "cancel") answer = MessageBoxAnswer::Cancel;
    else return ctx.Fail("answer needs yes, no, ok or cancel, not " + Quoted(word));
    if (!NoMoreArguments(ctx, rest, "answer")) return false;
    ctx.Add(ScriptedEvent::Kind::Answer, ctx.delayMs).answer = answer;
    return true;
}

// `rest` starts right after the word "text": the string is everything after the one blank that follows.
bool ParseText(LineContext& ctx, std::string_view rest) {
    // Removes only the separating blank. Further blanks, leading or trailing, belong to the
    // string, and "text" with nothing after it gives an empty string.
    if (!rest.empty()) rest.remove_prefix(1);
    // Checked before conversion, so malformed bytes are reported as an error on this line and
    // never reach Utf8ToSjis.
    if (!IsValidUtf8(rest)) return ctx.Fail("text is not valid UTF-8");
    ctx.AddInput(Event::Type::TextInput, ctx.delayMs).text = Utf8ToSjis(rest);
    return true;
}

bool ParseDebugStep(LineContext& ctx, std::string_view rest) {
    std::string_view word = NextWord(rest);
    // A missing word is empty and therefore fails here too, reported as ''.
    if (word != "on" && word != "off") return ctx.Fail("debugstep needs on or off, not " + Quoted(word));
    if (!NoMoreArguments(ctx, rest, "debugstep")) return false;
    ctx.Add(ScriptedEvent::Kind::DebugWindow, ctx.delayMs).debugAction =
        word == "on" ? ScriptedEvent::DebugAction::StepOn : ScriptedEvent::DebugAction::StepOff;
    return true;
}

// `file` must not be empty, since front() is read; ParseFileEvent checks that first. `folder` is
// joined as it is, so it has to end in a slash or be empty: "shots/" and "a.png" give
// "shots/a.png".
std::string ResolveFile(std::string_view folder, std::string_view file) {
    if (file.front() == '/') return std::string(file);
    return std::string(folder) + std::string(file);
}

bool ParseFileEvent(LineContext& ctx, std::string_view name, std::string_view rest) {
    // The whole remainder is the name, so a file name may contain blanks inside it; only those at
    // its ends are dropped.
    std::string_view file = TrimBlanks(rest);
    if (file.empty()) return ctx.Fail("missing file name for " + std::string(name));
    if (name == "shot") {
        ctx.Add(ScriptedEvent::Kind::Shot, ctx.delayMs).path = ResolveFile(ctx.folder, file);
    } else {
        ctx.AddInput(Event::Type::DumpVariables, ctx.delayMs).text = ResolveFile(ctx.folder, file);
    }
    return true;
}

bool ParseLine(LineContext& ctx, std::string_view line) {
    // `line` arrives without its comment, its leading blanks and its line end, but with trailing
    // blanks. Each branch below returns the result of its parser, so a line yields either its
    // events or one message.
    if (line.find('\0') != std::string_view::npos) return ctx.Fail("NUL byte in the line");
    std::string_view rest = line;
    std::string_view time = NextWord(rest);
    if (!ParseDelay(time, ctx.delayMs)) return ctx.Fail("bad time " + Quoted(time) + " (expected +MS)");
    std::string_view name = NextWord(rest);
    if (name.empty()) return ctx.Fail("missing event after the time");
    if (name == "click" || name == "rclick" || name == "down" || name == "up" || name == "move")
        return ParseMouse(ctx, name, rest);
    if (name == "wheel") return ParseWheel(ctx, rest);
    if (name == "key" || name == "keydown" || name == "keyup") return ParseKey(ctx, name, rest);
    if (name == "char") return ParseChar(ctx, rest);
    if (name == "menu") return ParseMenu(ctx, rest);
    if (name == "answer") return ParseAnswer(ctx, rest);
    if (name == "text") return ParseText(ctx, rest);
    if (name == "shot" || name == "vars") return ParseFileEvent(ctx, name, rest);
    if (name == "debugstep") return ParseDebugStep(ctx, rest);
    if (name == "debugclose") {
        if (!NoMoreArguments(ctx, rest, name)) return false;
        ctx.Add(ScriptedEvent::Kind::DebugWindow, ctx.delayMs).debugAction = ScriptedEvent::DebugAction::Close;
        return true;
    }
    if (name == "quit") {
        if (!NoMoreArguments(ctx, rest, name)) return false;
        ctx.AddInput(Event::Type::CloseRequest, ctx.delayMs);
        return true;
    }
    return ctx.Fail("unknown event " + Quoted(name));
}

}  // namespace

// Succeeds only when the one sequence uses up all the bytes: "ab" decodes one byte of two and
// fails, as does empty input. `codePoint` is left alone on failure.
bool DecodeSingleUtf8(std::string_view bytes, uint32_t& codePoint) {
    uint32_t cp = 0;
    const std::size_t n = DecodeUtf8At(bytes, cp);
    if (n == 0 || n != bytes.size()) return false;
    codePoint = cp;
    return true;
}

// Empty input is valid. Each successful step removes at least one byte, so the loop ends.
bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        uint32_t cp = 0;
        const std::size_t n = DecodeUtf8At(bytes, cp);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

// Stops at the first bad line. `out` then still holds the events of the lines before it, so a
// caller must go by the return value and not by whether `out` is empty. `error` is written only on
// failure.
bool ParseEvents(std::string_view text, std::string_view fileLabel, std::string_view folder,
                 std::vector<ScriptedEvent>& out, std::string& error) {
    out.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark from some editors
    LineContext ctx{.folder = folder, .out = out, .problem = {}};
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // what an editor shows, starting at 1.
        ++ctx.line;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline has `end` equal to npos; adding 1 to that would wrap to 0,
        // remove nothing and loop for ever, hence the separate case.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A '#' starts a comment wherever it stands, also inside the string of a text event or a
        // file name, because the cut comes before the event is known.
        line = line.substr(0, line.find('#'));
        // Also guarantees a non-blank character, which the loop below needs: it calls front() with
        // no test for an empty line.
        if (TrimBlanks(line).empty()) continue;
        // Leading blanks are allowed; trailing ones are kept because `text` takes them as written.
        while (IsBlank(line.front())) line.remove_prefix(1);
        if (!ParseLine(ctx, line)) {
            error = std::string(fileLabel) + ":" + std::to_string(ctx.line) + ": " + ctx.problem;
            return false;
        }
    }
    return true;
}

bool LoadEventsFile(const std::string& path, std::vector<ScriptedEvent>& out, std::string& error) {
    // Opened without blocking and checked before reading: a FIFO or a device named by mistake must give
    // an error, not a run that waits for ever or reads without end.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot read the events file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the answer concerns the very file that is
    // read below, even if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = "cannot read the events file " + path + ": not a regular file";
        return false;
    }
    std::string text;
    bool ok = info.st_size <= kMaxFileBytes;
    if (ok) {
        // The size was checked against the limit first, so this allocates at most 16 MiB.
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (ok && done < text.size()) {
            const ssize_t got = read(fd, text.data() + done, text.size() - done);
            // A read interrupted by a signal has failed without transferring anything, so it is
            // simply tried again.
            if (got < 0 && errno == EINTR) continue;
            // Zero means the file ended before its reported size, for instance because it was
            // shortened meanwhile. That counts as failure, so a partial script is not run.
            if (got <= 0) ok = false;
            else done += static_cast<std::size_t>(got);
        }
    }
    close(fd);
    if (!ok) {
        error = "cannot read the events file " + path + ": not a readable file of at most 16 MiB";
        return false;
    }
    const std::size_t slash = path.rfind('/');
    // Keeps the slash, as ResolveFile needs: "runs/a.txt" gives "runs/". A bare file name gives an
    // empty folder, so relative names in the script then start from the working directory.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return ParseEvents(text, path, folder, out, error);
}

}  // namespace vantrelle::platform::headless
