// The script checker: one walk over the image that splits it into statements as the main loop would meet
// them, then the checks over those statements.
#include "core/script_check.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/command_index.h"
#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/script_image.h"
#include "core/sjis.h"
#include "graphics/archives.h"
#include "graphics/image_spec.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

namespace vantrelle {

namespace {

// One command statement: its name (lower-cased) and the bytes of its arguments, up to the ':' or ';'
// that ends it outside strings, or the line end.
struct Statement {
    int32_t position = 0;
    std::string name;
    // A view into the image's text, not a copy, so the image must outlive the statement. For an if
    // or notif with a nested command it is cut down to the condition.
    std::string_view args;
    int32_t argsPosition = 0;
    bool inDefine = false;
};

// A picture argument is parsed as an image specification before its file is looked up; sounds and
// movies are looked up by the literal as it stands.
enum class FileKind { Picture, Sound, Movie };

// Which arguments (counted from 0) of a command name a file, and what kind of file.
struct FileArguments {
    FileKind kind;
    std::vector<int> indices;
};

const std::unordered_map<std::string_view, FileArguments>& FileCommands() {
    static const std::unordered_map<std::string_view, FileArguments> table = {
        {"bg", {FileKind::Picture, {0}}},           {"ld", {FileKind::Picture, {1}}},
        {"lsp", {FileKind::Picture, {1}}},          {"lsph", {FileKind::Picture, {1}}},
        {"setwindow", {FileKind::Picture, {11}}},   {"setwindow3", {FileKind::Picture, {11}}},
        {"setwindow2", {FileKind::Picture, {0}}},   {"setcursor", {FileKind::Picture, {1}}},
        {"abssetcursor", {FileKind::Picture, {1}}}, {"btndef", {FileKind::Picture, {0}}},
        {"effect", {FileKind::Picture, {3}}},       {"windoweffect", {FileKind::Picture, {2}}},
        {"bgm", {FileKind::Sound, {0}}},            {"bgmonce", {FileKind::Sound, {0}}},
        {"mp3", {FileKind::Sound, {0}}},            {"mp3loop", {FileKind::Sound, {0}}},
        {"mp3save", {FileKind::Sound, {0}}},        {"wave", {FileKind::Sound, {0}}},
        {"waveloop", {FileKind::Sound, {0}}},       {"play", {FileKind::Sound, {0}}},
        {"playonce", {FileKind::Sound, {0}}},       {"loopbgm", {FileKind::Sound, {0, 1}}},
        {"dwave", {FileKind::Sound, {1}}},          {"dwaveloop", {FileKind::Sound, {1}}},
        {"dwaveload", {FileKind::Sound, {1}}},      {"clickvoice", {FileKind::Sound, {0, 1}}},
        {"selectvoice", {FileKind::Sound, {0, 1, 2}}}, {"lookbackvoice", {FileKind::Sound, {0, 1}}},
        {"menuselectvoice", {FileKind::Sound, {0, 1, 2, 3, 4, 5, 6}}},
        {"avi", {FileKind::Movie, {0}}},            {"mpegplay", {FileKind::Movie, {0}}},
        {"movie", {FileKind::Movie, {0}}},
    };
    return table;
}

bool IsNameByte(uint8_t b, bool first) { return IsAsciiLetter(b) || b == '_' || (!first && IsAsciiDigit(b)); }

// Moves i past the name and returns it lower-cased, so names compare without regard to case. When
// no name starts at i, it returns an empty string and leaves i where it was.
std::string LowerToken(std::string_view text, size_t& i) {
    std::string out;
    while (i < text.size() && IsNameByte(uint8_t(text[i]), out.empty())) out.push_back(char(AsciiLower(uint8_t(text[i++]))));
    return out;
}

// Works in three passes: Split cuts the text into statements and records labels, Collect gathers
// what the statements declare, and CheckStatement tests one statement against both. The passes are
// separate because a script may use a label or user command above the place that defines it. The
// image and the command table are held by reference and must outlive the checker.
class Checker {
public:
    Checker(const ScriptImage& image, const CommandTable& commands, const std::string& gameFolder)
        : image_(image), text_(image.Data(), size_t(image.length)), commands_(commands) {
        archiveState_ = std::make_unique<EngineState>();
        archiveState_->gameFolder = gameFolder;
    }

    std::vector<ScriptProblem> Run() {
        Split();
        Collect();
        for (const Statement& s : statements_) CheckStatement(s);
        // std::unique drops only neighbouring repeats, so sorting by position must come first. For
        // if %1==1 bg "a the unclosed quote is found by the scan of the whole if and again by the
        // scan of bg, at the same position and with the same words.
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const ScriptProblem& a, const ScriptProblem& b) { return a.position < b.position; });
        // The statement after an `if` condition is read with its condition too: one report each.
        problems_.erase(std::unique(problems_.begin(), problems_.end(),
                                    [](const ScriptProblem& a, const ScriptProblem& b) {
                                        return a.position == b.position && a.message == b.message;
                                    }),
                        problems_.end());
        return std::move(problems_);
    }

private:
    void Problem(int32_t position, std::string message) { problems_.push_back({position, std::move(message)}); }
    std::string Where(int32_t position) const {
        const ScriptLocation at = LocateScriptPosition(image_, position);
        return at.fileName + ":" + std::to_string(at.line);
    }

    // ---- splitting the image into statements

    void Split() {
        size_t i = 0;
        bool inDefine = false;
        // True until a statement or text is met on the line; blanks, ':' and '~' leave it set. A
        // *name counts as a definition only while it is true.
        bool lineStart = true;
        while (i < text_.size()) {
            const uint8_t b = uint8_t(text_[i]);
            if (b == '\n') {
                lineStart = true;
                ++i;
                continue;
            }
            if (IsBlank(b) || b == ':' || b == '~') {
                ++i;
                continue;
            }
            if (b == ';') {
                SkipToLineEnd(i);
                continue;
            }
            if (b == '*') {
                ++i;
                const std::string name = LowerToken(text_, i);
                // Here i already stands after the name, so the name's length and one for the '*'
                // are taken off. With '*' at 10 and the name start, i is 16, and 16 - 5 - 1 gives
                // 10.
                if (lineStart) AddLabel(name, int32_t(i - name.size() - 1));
                if (name == "define") inDefine = true;
                continue;
            }
            lineStart = false;
            if (IsNameByte(b, true)) {
                ReadStatement(i, inDefine);
                // ReadStatement pushes at least one statement, and a nested one after its if, so
                // back() is the innermost command just read. A game nested in an if thus ends the
                // define block too.
                if (!statements_.empty() && statements_.back().name == "game" && statements_.back().inDefine)
                    inDefine = false;
                continue;
            }
            // A display line runs to the end of its line.
            if (inDefine) Problem(int32_t(i), "text in the define block (only commands may stand there)");
            SkipToLineEnd(i);
        }
    }

    // Stops on the line feed rather than past it, so that Split still meets it and sets lineStart
    // for the next line.
    void SkipToLineEnd(size_t& i) const {
        while (i < text_.size() && text_[i] != '\n') ++i;
    }

    // Reads one command from i and leaves i on the ':', ';' or line feed that ended it, or at the
    // end of the text. For if and notif it calls itself on the command behind the condition and
    // stores both as statements of their own.
    void ReadStatement(size_t& i, bool inDefine) {
        Statement s;
        s.position = int32_t(i);
        s.inDefine = inDefine;
        s.name = LowerToken(text_, i);
        const size_t argsStart = i;
        uint8_t quote = 0;
        size_t quoteStart = 0;
        while (i < text_.size()) {
            const uint8_t b = uint8_t(text_[i]);
            if (b == '\n') break;
            if (quote != 0) {
                if (b == quote) quote = 0;
                // Steps over a two-byte character whole, as its second byte may equal the
                // backquote (0x60). A lead byte right before the line feed counts as one byte, so
                // the line end is not swallowed.
                i += (IsSjisLeadByte(b) && i + 1 < text_.size() && text_[i + 1] != '\n') ? 2 : 1;
                continue;
            }
            if (b == ':' || b == ';') break;
            if (IsStringQuote(b)) {
                quote = b;
                quoteStart = i;
            }
            i += (IsSjisLeadByte(b) && i + 1 < text_.size() && text_[i + 1] != '\n') ? 2 : 1;
        }
        if (quote != 0) Problem(int32_t(quoteStart), "the string is not closed on its line");
        s.args = text_.substr(argsStart, i - argsStart);
        s.argsPosition = int32_t(argsStart);
        // `if` and `notif` carry a statement after their condition.
        if (s.name == "if" || s.name == "notif") {
            // For the arguments " %1==1 goto *end" this returns 7, the offset of goto: the if
            // keeps " %1==1 " and the nested read starts at argsStart + 7. A result equal to the
            // length means that no command follows.
            const size_t nested = NestedCommandStart(s.args);
            if (nested < s.args.size()) {
                s.args = s.args.substr(0, nested);
                // Pushed before the nested read, so a condition precedes its command in
                // statements_; after a chain of ifs the last element is the final command.
                statements_.push_back(s);
                size_t j = argsStart + nested;
                ReadStatement(j, inDefine);
                i = std::max(i, j);
                return;
            }
        }
        statements_.push_back(std::move(s));
    }

    // Where the command after an `if` condition begins: the first word that follows a complete operand.
    static size_t NestedCommandStart(std::string_view args) {
        // A word met while this is true starts the nested command, since two operands do not stand
        // side by side in a condition. An operator sets it back to false.
        bool afterOperand = false;
        size_t i = 0;
        while (i < args.size()) {
            const uint8_t b = uint8_t(args[i]);
            if (IsBlank(b)) {
                ++i;
            } else if (IsStringQuote(b)) {
                const size_t close = args.find(char(b), i + 1);
                i = close == std::string_view::npos ? args.size() : close + 1;
                afterOperand = true;
            } else if (b == '%' || b == '$' || b == '?') {
                ++i;
                while (i < args.size() && (args[i] == '%' || args[i] == '$' || IsNameByte(uint8_t(args[i]), false))) ++i;
                while (i < args.size() && args[i] == '[') {
                    const size_t close = args.find(']', i);
                    i = close == std::string_view::npos ? args.size() : close + 1;
                }
                afterOperand = true;
            } else if (IsAsciiDigit(b)) {
                while (i < args.size() && IsAsciiDigit(uint8_t(args[i]))) ++i;
                afterOperand = true;
            } else if (IsNameByte(b, true)) {
                const size_t start = i;
                const std::string word = LowerToken(args, i);
                // These two words belong to the condition: even after an operand they do not start
                // the nested command, and a word right behind one is still read as an operand.
                if (word == "fchk" || word == "lchk") afterOperand = false;
                else if (afterOperand) return start;
                else afterOperand = true;  // a numeric alias as an operand
            } else if (b == '*') {
                ++i;
                LowerToken(args, i);
                afterOperand = true;
            } else {
                // A closing parenthesis completes an operand, so in (%1==1) goto *end the word
                // after it is the command. Other bytes that get here, such as = or &, call for
                // another operand.
                afterOperand = b == ')';
                ++i;
            }
        }
        return args.size();
    }

    // ---- what the statements declare

    void AddLabel(const std::string& name, int32_t position) {
        auto [it, added] = labels_.emplace(name, position);
        if (!added) Problem(position, "label *" + name + " is defined twice (first at " + Where(it->second) + ")");
    }

    // The first argument of `args` as a token.
    static std::string FirstToken(std::string_view args) {
        size_t i = 0;
        while (i < args.size() && IsBlank(uint8_t(args[i]))) ++i;
        return LowerToken(args, i);
    }

    void Collect() {
        // Numeric and string aliases are kept apart, so one name may be used once by each kind
        // without a report.
        std::unordered_map<std::string, int32_t> numAliases, strAliases;
        for (const Statement& s : statements_) {
            if (s.name == "defsub") {
                userCommands_.insert(FirstToken(s.args));
            } else if (s.name == "numalias" || s.name == "stralias") {
                auto& seen = s.name == "numalias" ? numAliases : strAliases;
                const std::string alias = FirstToken(s.args);
                auto [it, added] = seen.emplace(alias, s.position);
                if (!added)
                    Problem(s.position, s.name + " " + alias + " is defined twice (first at " + Where(it->second) + ")");
            } else if (s.name == "vta" || s.name == "vt2" || s.name == "vt3") {
                ArchiveState& a = archiveState_->archives;
                a.archivesOn = true;
                // Each of these statements overwrites the setting, so the last one in the script
                // counts for every lookup.
                a.headerShift = s.name == "vt2" ? 1 : s.name == "vt3" ? 2 : 0;
            } else if (s.name == "vtadir" || s.name == "addvtadir") {
                const std::vector<std::string_view> args = SplitArguments(s.args);
                std::string_view folder;
                if (!args.empty() && Literal(args[0], folder)) {
                    std::string& target = s.name == "vtadir" ? archiveState_->archives.archiveFolder
                                                             : archiveState_->archives.extraArchiveFolder;
                    target.assign(folder);
                    if (s.name == "vtadir" && !target.empty() && (target.back() == '\\' || target.back() == '/'))
                        target.pop_back();
                }
            }
        }
        // Scanning forwards leaves the positions in ascending order, which the jump checks need
        // for upper_bound and front().
        for (size_t i = 0; i < text_.size(); ++i)
            if (text_[i] == '~') tildes_.push_back(int32_t(i));
    }

    // ---- the checks of one statement

    void CheckStatement(const Statement& s) {
        std::string_view name = s.name;
        // A leading underscore picks the built-in command: after defsub bg, a plain bg is the
        // user's, and its name and files go unchecked, while _bg is checked as the built-in.
        const bool builtInOnly = !name.empty() && name.front() == '_';
        if (builtInOnly) name.remove_prefix(1);
        if (name.empty()) return;
        const bool userCommand = !builtInOnly && userCommands_.count(std::string(name)) != 0;
        if (!userCommand) CheckCommandName(s, name);
        CheckLabelArguments(s);
        // Looks for the first '~' beyond the statement. With '~' at 10 and 50, a jumpf at 30 finds
        // 50, and one at 60 finds none.
        if (name == "jumpf" && std::upper_bound(tildes_.begin(), tildes_.end(), s.position) == tildes_.end())
            Problem(s.position, "jumpf finds no ~ after it");
        if (name == "jumpb" && (tildes_.empty() || tildes_.front() > s.position))
            Problem(s.position, "jumpb finds no ~ before it");
        if (!userCommand) CheckFileArguments(s, name);
    }

    void CheckCommandName(const Statement& s, std::string_view name) {
        const CommandEntry* entry = commands_.Find(name);
        const std::string shown(name);
        if (!entry) {
            // In the game block a name absent from the table passes if it begins with v, dv or mv,
            // so v12 is accepted there; the define block reports it.
            const bool voice = name.starts_with('v') || name.starts_with("dv") || name.starts_with("mv");
            if (s.inDefine || !voice) Problem(s.position, "unknown command " + shown);
            return;
        }
        const uint8_t block = uint8_t(s.inDefine ? CommandBlock::Define : CommandBlock::Game);
        if ((uint8_t(entry->block) & block) == 0) {
            Problem(s.position, s.inDefine ? shown + " is a game-block command, used in the define block"
                                           : shown + " is a define-block command, used in the game block");
        } else if (entry->handler == ReportCommandNotImplemented) {
            Problem(s.position, shown + " is not built yet in this engine");
        }
    }

    // Arguments of the form *name (at the start of an argument, so "%1*2" is no label) must name a label.
    void CheckLabelArguments(const Statement& s) {
        for (std::string_view arg : SplitArguments(s.args)) {
            size_t i = 0;
            while (i < arg.size() && IsBlank(uint8_t(arg[i]))) ++i;
            if (i >= arg.size() || arg[i] != '*') continue;
            ++i;
            const std::string label = LowerToken(arg, i);
            // A bare '*' is let pass. Both sides went through LowerToken, so *End matches a label
            // written *end.
            if (label.empty() || labels_.count(label)) continue;
            Problem(s.position, "label *" + label + " does not exist");
        }
    }

    void CheckFileArguments(const Statement& s, std::string_view name) {
        const auto& table = FileCommands();
        auto it = table.find(name);
        if (it == table.end()) return;
        const std::vector<std::string_view> args = SplitArguments(s.args);
        for (int index : it->second.indices) {
            std::string_view literal;
            // Just non-empty literals can be checked: an argument left out or computed at run time
            // is passed over.
            if (size_t(index) >= args.size() || !Literal(args[size_t(index)], literal) || literal.empty()) continue;
            if (it->second.kind == FileKind::Picture) CheckPicture(s, literal);
            else if (!(name.starts_with("play") && literal.front() == '*')) CheckFile(s, literal);  // "*n": a CD track
        }
    }

    void CheckPicture(const Statement& s, std::string_view specification) {
        if (specification.front() == '#' || specification == "black" || specification == "white") return;
        ImageSpec picture;
        if (ParseImageSpec(specification, picture).error != ImageSpecError::None) return;  // the engine reports it
        if (picture.layer || picture.tag == ImageTag::Text) return;
        if (!picture.fileName.empty()) CheckFile(s, picture.fileName);
        if (picture.tag == ImageTag::Mask && !picture.maskName.empty()) CheckFile(s, picture.maskName);
    }

    void CheckFile(const Statement& s, std::string_view file) {
        const std::string key(file);
        // The answer is remembered under the name as written, so the folder and archives are
        // searched once per name. The false put in here is replaced right below on a first
        // meeting; later statements that use a missing file are still reported one by one.
        auto [it, added] = fileKnown_.emplace(key, false);
        if (added) {
            EngineState& state = *archiveState_;
            it->second = platform::GameFileExists(state.gameFolder, file) ||
                         (state.archives.archivesOn && FindInArchives(state, file).has_value());
        }
        if (!it->second)
            Problem(s.position, "file " + platform::SjisToUtf8(file) + " is neither in the game folder nor in its archives");
    }

    // The comma-separated arguments at the top level (outside strings and brackets).
    static std::vector<std::string_view> SplitArguments(std::string_view args) {
        std::vector<std::string_view> out;
        size_t start = 0, i = 0;
        // Commas inside brackets do not split: ?1[2,3],5 gives ?1[2,3] and 5. An unmatched closing
        // bracket leaves the depth at 0.
        int depth = 0;
        uint8_t quote = 0;
        while (i < args.size()) {
            const uint8_t b = uint8_t(args[i]);
            if (quote != 0) {
                if (b == quote) quote = 0;
            } else if (IsStringQuote(b)) {
                quote = b;
            } else if (b == '(' || b == '[') {
                ++depth;
            } else if ((b == ')' || b == ']') && depth > 0) {
                --depth;
            } else if (b == ',' && depth == 0) {
                out.push_back(args.substr(start, i - start));
                start = i + 1;
            }
            // The second byte of a two-byte character may equal '[', ']' or the backquote, so it
            // is skipped unseen.
            i += IsSjisLeadByte(b) && i + 1 < args.size() ? 2 : 1;
        }
        // The last argument has no comma after it. Empty text therefore yields one empty argument,
        // not an empty list.
        out.push_back(args.substr(start));
        return out;
    }

    // The text of an argument that is one quoted literal and nothing else.
    static bool Literal(std::string_view arg, std::string_view& out) {
        size_t a = 0, b = arg.size();
        while (a < b && IsBlank(uint8_t(arg[a]))) ++a;
        while (b > a && IsBlank(uint8_t(arg[b - 1]))) --b;
        if (b - a < 2 || !IsStringQuote(uint8_t(arg[a])) || arg[b - 1] != arg[a]) return false;
        out = arg.substr(a + 1, b - a - 2);
        // Rejects expressions that merely begin and end with a quote: "a"+"b" leaves a"+"b, which
        // still holds one. The backquote is exempt; its byte can also be the second half of a
        // two-byte character.
        return out.find(arg[a]) == std::string_view::npos || arg[a] == '`';
    }

    const ScriptImage& image_;
    std::string_view text_;
    const CommandTable& commands_;
    std::unique_ptr<EngineState> archiveState_;  // the archive settings and tables the lookups use
    std::vector<Statement> statements_;
    std::unordered_map<std::string, int32_t> labels_;
    std::unordered_set<std::string> userCommands_;
    std::vector<int32_t> tildes_;
    std::unordered_map<std::string, bool> fileKnown_;
    std::vector<ScriptProblem> problems_;
};

}  // namespace

std::vector<ScriptProblem> CheckScript(const ScriptImage& image, const CommandTable& commands,
                                       const std::string& gameFolder) {
    return Checker(image, commands, gameFolder).Run();
}

// Prints one line per problem and returns their number, which RunVantrelle turns into the exit
// status: 0 means a normal exit.
int CheckGameScript(const std::string& gameFolder, std::FILE* out) {
    const ScriptImage image = ReadScriptImage(gameFolder);
    auto state = std::make_unique<EngineState>();
    RegisterAllCommands(*state);
    std::vector<ScriptProblem> problems = CheckScript(image, state->commands, gameFolder);
    if (image.unconvertibleAt >= 0) {
        // Named as the run's error box names it, so the author knows which character to replace.
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(image.unconvertibleCode));
        // Inserted after the checker's sort, so it leads the list whatever its position.
        problems.insert(problems.begin(),
                        {image.unconvertibleAt, std::string("a character that Shift-JIS cannot hold (") + code + ")"});
    }
    for (const ScriptProblem& p : problems) {
        const ScriptLocation at = LocateScriptPosition(image, p.position);
        std::fprintf(out, "%s:%d: %s\n", at.fileName.c_str(), at.line, p.message.c_str());
    }
    return int(problems.size());
}

}  // namespace vantrelle
