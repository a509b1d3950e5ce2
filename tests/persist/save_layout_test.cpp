// The save slot's field layout: the check pass that decides whether a file can be loaded reads exactly the
// fields the read pass will, whatever state the engine is in when it checks.
#include "persist/save_layout.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine_state.h"
#include "persist/record_bytes.h"

namespace vantrelle {
namespace {

TEST(SaveLayout, TheCheckReadsTheFilesCallStackNotTheEnginesOwn) {
    // Saved inside two subroutines; checked and read by an engine at depth 0 (a load at the game's start)
    // and by one deeper than the file.
    auto saved = std::make_unique<EngineState>();
    saved->callStack.depth = 2;
    saved->callStack.entries[0] = 11;
    saved->callStack.entries[1] = 22;
    RecordWriter out;
    VisitSnapshotFields(*saved, SavePass::Write, &out, nullptr);

    for (int depth : {0, 5}) {
        auto loading = std::make_unique<EngineState>();
        loading->callStack.depth = depth;
        RecordReader check(out.Bytes());
        EXPECT_EQ(VisitSnapshotFields(*loading, SavePass::Check, nullptr, &check), 1) << depth;
        EXPECT_TRUE(check.AtEnd() && !check.Short()) << depth;
        EXPECT_EQ(loading->callStack.depth, depth);  // the check changes nothing

        RecordReader read(out.Bytes());
        SavedPictures pictures;
        VisitSnapshotFields(*loading, SavePass::Read, nullptr, &read, &pictures);
        EXPECT_TRUE(read.AtEnd() && !read.Short()) << depth;
        EXPECT_EQ(loading->callStack.depth, 2);
        EXPECT_EQ(loading->callStack.entries[1], 22);
    }
}

}  // namespace
}  // namespace vantrelle
