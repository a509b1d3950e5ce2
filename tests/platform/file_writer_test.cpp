// The atomic file writer: a failed or interrupted write never loses the previous file.
#include "platform/file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

using testing::GameFolder;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(WriteFileAtomically, WritesAndReplacesWholeFiles) {
    GameFolder folder;
    const std::string path = folder.FullPath("save1.dat");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, std::string_view("first"), error)) << error;
    EXPECT_EQ(Read(path), "first");
    ASSERT_TRUE(WriteFileAtomically(path, std::string_view("second, longer"), error)) << error;
    EXPECT_EQ(Read(path), "second, longer");
    EXPECT_EQ(FilesIn(folder.Path()), 1u);  // no temporary file is left behind
}

TEST(WriteFileAtomically, EveryInjectedFailureKeepsThePreviousFile) {
    struct Case {
        const char* name;
        bool FileFaults::*fault;
        const char* says;
    } cases[] = {
        {"open", &FileFaults::failNextOpen, "cannot create"},
        {"short write", &FileFaults::shortNextWrite, "cannot write"},
        {"rename", &FileFaults::failNextRename, "cannot replace"},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        const std::string path = folder.FullPath("gloval.sav");
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(path, std::string_view("old contents"), error));
        FileFaults faults;
        faults.*c.fault = true;
        EXPECT_FALSE(WriteFileAtomically(path, std::string_view("new contents that are lost"), error, &faults)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("gloval.sav"), std::string::npos) << error;
        EXPECT_EQ(Read(path), "old contents") << c.name;
        EXPECT_EQ(FilesIn(folder.Path()), 1u) << c.name;
        EXPECT_FALSE(faults.*c.fault) << "a fault is used once";
        EXPECT_TRUE(WriteFileAtomically(path, std::string_view("next"), error, &faults)) << c.name;
        EXPECT_EQ(Read(path), "next");
    }
}

TEST(WriteFileAtomically, ReportsAMissingFolder) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically("/nonexistent/folder/x.dat", std::string_view("x"), error));
    EXPECT_NE(error.find("/nonexistent/folder/x.dat"), std::string::npos);
}

}  // namespace
}  // namespace vantrelle::platform
