// Formatting and writing the variable dump.
#include "core/variable_dump.h"

#include <cstdio>

#include "core/engine_state.h"
#include "core/sjis.h"
#include "platform/file_writer.h"

namespace vantrelle {

std::string FormatVariableDump(const EngineState& state) {
    std::string out;
    for (int i = 0; i < kVariableCount; ++i) {
        const int32_t v = state.vars.num[size_t(i)];
        if (v != 0) out += "%" + std::to_string(i) + "=" + std::to_string(v) + "\n";
    }
    for (int i = 0; i < kVariableCount; ++i) {
        const std::string& s = state.vars.str[size_t(i)];
        if (s.empty()) continue;
        out += "$" + std::to_string(i) + "=";
        for (size_t k = 0; k < s.size(); ++k) {
            const char c = s[k];
            // The second byte of a two-byte character may be 0x5C; only a real backslash is escaped.
            if (IsSjisLeadByte(uint8_t(c)) && k + 1 < s.size()) {
                // Both bytes go out together and k skips the second, so the pair 0x83 0x5C stays
                // as it is. A lead byte that ends the text has no partner and is copied by the
                // last branch.
                out += c;
                out += s[++k];
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\\') {
                // Doubling keeps a literal backslash followed by n distinct from a line feed: the
                // first is written `\\n`, the second `\n`.
                out += "\\\\";
            } else {
                out += c;
            }
        }
        out += "\n";
    }
    return out;
}

void WriteVariableDump(EngineState& state, const std::string& path) {
    std::string error;
    // A failure is only printed: the caller gets no result to test, and the variables are not
    // changed.
    if (!platform::WriteFileAtomically(path, FormatVariableDump(state), error, &state.platform->Faults()))
        std::fprintf(stderr, "vantrelle: cannot write the variable dump: %s\n", error.c_str());
}

}  // namespace vantrelle
