// Building the label table, the jump to a label, and the name logs.
#include "core/label_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "core/sjis.h"

namespace vantrelle {

namespace {

// Normalises a log name into `out` (upper case, '/' as '\'); names longer than the buffer are cut.
std::string_view NormaliseLogName(std::string_view name, std::array<char, 512>& out) {
    size_t n = std::min(name.size(), out.size());
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = uint8_t(name[i]);
        // The second byte of a two-byte character is never case-folded or turned into '\'.
        if (IsSjisLeadByte(b) && i + 1 < n) {
            out[i] = char(b);
            out[i + 1] = name[i + 1];
            ++i;
            continue;
        }
        out[i] = b == '/' ? '\\' : char(AsciiUpper(b));
    }
    return std::string_view(out.data(), n);
}

}  // namespace

void LabelTable::Clear() {
    labels_.clear();
    index_.clear();
    logged_.clear();
}

bool LabelTable::Add(std::string_view lowerName, int32_t position) {
    auto [it, inserted] = index_.try_emplace(std::string(lowerName), int(labels_.size()));
    if (!inserted) return false;
    labels_.push_back(Label{std::string(lowerName), position});
    logged_.push_back(0);
    return true;
}

int LabelTable::Find(std::string_view lowerName) const {
    auto it = index_.find(lowerName);
    return it == index_.end() ? -1 : it->second;
}

void NameLog::Clear() {
    names_.clear();
    index_.clear();
    ++generation_;
}

void NameLog::Add(std::string_view name) {
    std::array<char, 512> buffer;
    std::string_view key = NormaliseLogName(name, buffer);
    if (int(names_.size()) >= kMaxNames || index_.find(key) != index_.end()) return;
    index_.emplace(std::string(key), int(names_.size()));
    names_.emplace_back(key);
}

bool NameLog::Contains(std::string_view name) const {
    std::array<char, 512> buffer;
    return index_.find(NormaliseLogName(name, buffer)) != index_.end();
}

void BuildLabelTable(EngineState& state) {
    state.labels.Clear();
    const ScriptImage& image = state.script;
    int32_t pos = 0;
    char name[kTokenBufferSize];
    while (true) {
        uint8_t b = image.At(pos);
        if (b == 0) break;
        if (b == '\t' || b == '\n' || b == ' ') { ++pos; continue; }
        if (b != '*') {
            // The rest of the line cannot define a label; the image ends in a line feed before its NUL.
            const void* lf = std::memchr(image.Data() + pos, '\n', size_t(image.length - pos));
            pos = lf ? int32_t(static_cast<const char*>(lf) - image.Data()) : image.length;
            continue;
        }
        state.scriptPos = pos;
        ReadLabel(state, name);
        // Errors about the label stand right after its name, so the box names the label's own line.
        pos = state.scriptPos;
        if (state.labels.Find(name) >= 0) ReportError(state, "エラー", FormatMessage("ラベル*%sの多重定義です。", name));
        if (state.labels.Count() >= kMaxLabels) ReportError(state, "エラー", "ラベルが5000を超えました。");
        while (IsBlank(image.At(pos))) ++pos;
        if (image.At(pos) == '\n') ++pos;
        state.labels.Add(name, pos);
    }
    state.scriptPos = 0;
}

int JumpToLabel(EngineState& state, std::string_view name) {
    char lower[kTokenBufferSize * 2];
    size_t n = std::min(name.size(), sizeof lower - 1);
    for (size_t i = 0; i < n; ++i) lower[i] = char(AsciiLower(uint8_t(name[i])));
    std::string_view key(lower, n);
    int index = state.labels.Find(key);
    if (index < 0) ReportError(state, "ラベルエラー", FormatMessage("ラベル*%sは存在しません", name));
    JumpToLabelNumber(state, index);
    return index;
}

void JumpToLabelNumber(EngineState& state, int number) {
    state.scriptPos = state.labels.At(number).position;
    LogLabelNumber(state, number);
}

void LogLabelNumber(EngineState& state, int number) {
    // Once the label's name is in this generation of the log, adding it again would change nothing.
    const uint32_t generation = state.labelLog.Generation();
    if (state.labels.Logged(number, generation)) return;
    state.labelLog.Add(state.labels.At(number).name);
    state.labels.SetLogged(number, generation);
}

bool LabelPassed(const EngineState& state, std::string_view name) { return state.labelLog.Contains(name); }

}  // namespace vantrelle
