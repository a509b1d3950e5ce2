// Fuzzes archive tables: reading them from bytes in both layouts and all header shifts, writing them back,
// and the engine's lookup and entry reading on the same bytes as a game's arc.vta.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/engine_exit.h"
#include "fuzz/fuzz_engine.h"
#include "graphics/archives.h"
#include "platform/file_writer.h"
#include "platform/temp_folder.h"

using namespace vantrelle;

namespace {

// One game folder for the whole run; each input replaces its arc.vta.
const platform::TempFolder& GameFolder() {
    static platform::TempFolder folder = [] {
        platform::TempFolder made;
        std::string error;
        made.Create(error);
        return made;
    }();
    return folder;
}

bool SameEntries(const ArchiveTable& a, const ArchiveTable& b) {
    if (a.entries.size() != b.entries.size()) return false;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const ArchiveTableEntry &x = a.entries[i], &y = b.entries[i];
        if (x.name != y.name || x.kind != y.kind || x.offset != y.offset || x.storedSize != y.storedSize ||
            x.fullSize != y.fullSize)
            return false;
    }
    return true;
}

}  // namespace

// The first byte chooses the header shift (its value modulo 3) and the layout (bit 2); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int shift = data[0] % 3;
    const ArchiveLayout layout = (data[0] & 4) != 0 ? ArchiveLayout::Scrunarc : ArchiveLayout::Vta;
    const std::span<const uint8_t> file(data + 1, size - 1);

    const ArchiveTable table = ParseArchiveTable(file, shift, layout);
    if (table.entries.size() > table.count) std::abort();
    // A whole table written again reads back the same.
    if (table.complete) {
        const auto bytes = SerializeArchiveTable(table.entries, table.base, shift, layout);
        if (!bytes || !SameEntries(ParseArchiveTable(*bytes, shift, layout), table)) std::abort();
    }
    if (layout != ArchiveLayout::Vta || table.entries.empty()) return 0;

    // The engine's path: the kept index, the lookup and reading every kind, with every error reported.
    std::string error;
    if (!platform::WriteFileAtomically(GameFolder().Path() + "arc.vta", file, error)) return 0;
    EngineState& state = fuzzing::FreshState();
    state.gameFolder = GameFolder().Path();
    state.archives.archivesOn = true;
    state.archives.headerShift = shift;
    // Inputs of one size may follow each other within one tick of the file clock: read every table anew.
    state.archives.indexes.Clear();
    for (size_t i = 0; i < table.entries.size() && i < 4; ++i) {
        const std::string& name = table.entries[i].name;
        try {
            if (auto entry = FindInArchives(state, name)) {
                ReadArchivedBmp(state, *entry, name);
            }
        } catch (const EngineExit&) {
        }
        try {
            if (auto entry = FindInArchives(state, name)) ReadArchivedContent(state, *entry, name);
        } catch (const EngineExit&) {
        }
    }
    return 0;
}
