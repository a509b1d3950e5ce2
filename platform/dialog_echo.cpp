// The line both backends write to stderr for a dialog, so that a run's log reads the same with or without a
// window.
#include <string>

#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {

std::string DialogEchoLine(const Dialog& dialog) {
    std::string line = "[" + SjisToUtf8(dialog.caption) + "]";
    for (const DialogField& field : dialog.fields) {
        if (!field.label.empty()) line += " " + SjisToUtf8(field.label);
        if (field.kind == DialogField::Kind::Edit) line += " \"" + SjisToUtf8(field.text) + "\"";
        if (field.kind == DialogField::Kind::List) {
            line += " {";
            for (size_t i = 0; i < field.items.size(); ++i) line += (i ? "|" : "") + SjisToUtf8(field.items[i]);
            line += "}";
        }
        const bool slider = field.kind == DialogField::Kind::Slider;
        if (slider && !field.leftEnd.empty()) line += " " + SjisToUtf8(field.leftEnd);
        if (slider || field.kind == DialogField::Kind::List) line += " " + std::to_string(field.value);
        if (slider && !field.rightEnd.empty()) line += " " + SjisToUtf8(field.rightEnd);
    }
    line += "\n";
    return line;
}

}  // namespace vantrelle::platform
