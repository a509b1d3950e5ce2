// Shared libraries: opening, symbols, failures and ownership.
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

TEST(SharedLibrary, OpensASystemLibraryAndFindsItsSymbols) {
    SharedLibrary library;
    std::string error;
    ASSERT_TRUE(library.Open("libm.so.6", error)) << error;
    EXPECT_TRUE(library.IsOpen());
    // Symbol gives an untyped address; nothing checks the signature, so the cast has to match the
    // real function.
    auto cosine = reinterpret_cast<double (*)(double)>(library.Symbol("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library.Symbol("no_such_symbol_in_libm"), nullptr);
}

TEST(SharedLibrary, FailuresGiveTheLoadersReason) {
    vantrelle::testing::GameFolder folder;
    // This file exists, so its failure comes from the contents, while missing.so fails for want of
    // a file.
    folder.WriteBytes("notalib.dll", "MZ this is not an ELF object");
    const std::string paths[] = {folder.FullPath("missing.so"), folder.FullPath("notalib.dll")};
    for (const std::string& path : paths) {
        SharedLibrary library;
        std::string error;
        EXPECT_FALSE(library.Open(path, error)) << path;
        // The message has to name the path that failed.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_FALSE(library.IsOpen());
        // A closed library finds nothing, not the symbols of the whole process.
        EXPECT_EQ(library.Symbol("malloc"), nullptr);
    }
}

TEST(SharedLibrary, MovesHandOverTheHandle) {
    SharedLibrary a;
    std::string error;
    ASSERT_TRUE(a.Open("libm.so.6", error)) << error;
    SharedLibrary b(std::move(a));
    // The source must end up closed; if both objects kept the handle, it would be closed twice.
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(a.Symbol("cos"), nullptr);
    EXPECT_NE(b.Symbol("cos"), nullptr);

    SharedLibrary c;
    // Assignment into a library that was never opened, unlike the move construction above.
    c = std::move(b);
    EXPECT_FALSE(b.IsOpen());
    EXPECT_NE(c.Symbol("cos"), nullptr);
    c.Close();
    // Closing an already closed library has to be harmless.
    c.Close();
    EXPECT_FALSE(c.IsOpen());
}

}  // namespace
}  // namespace vantrelle::platform
