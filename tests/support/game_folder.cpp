// Test support: game folders in private temporary directories, with files written in Shift-JIS.
#include "tests/support/game_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/text_encoding.h"

namespace vantrelle::testing {

// Gives each test a directory of its own and deletes it when the GameFolder goes out of scope. The
// constructor sets the path that the other methods share through FullPath, which puts relative
// names beneath it. Write converts its text and leaves the file work to WriteBytes.
std::string Sjis(std::string_view utf8) { return platform::Utf8ToSjis(utf8); }

GameFolder::GameFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/vantrelle-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so `name` holds the real path afterwards. On
    // failure path_ stays empty, which tells the destructor to delete nothing.
    if (mkdtemp(name.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a test game folder from " << name;
        return;
    }
    path_ = name;
}

GameFolder::~GameFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string GameFolder::FullPath(std::string_view name) const { return path_ + "/" + std::string(name); }

void GameFolder::Write(std::string_view name, std::string_view utf8Text) const {
    WriteBytes(name, platform::Utf8ToSjis(utf8Text));
}

void GameFolder::WriteBytes(std::string_view name, std::string_view bytes) const {
    std::filesystem::path path = FullPath(name);
    std::error_code error;
    // An error here is not reported on its own, because opening the file then fails and the check
    // below catches it.
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check also sees a write that fails only at that point.
    file.close();
    if (!file) ADD_FAILURE() << "cannot write " << path;
}

std::string GameFolder::ReadBytes(std::string_view name) const {
    std::ifstream file(FullPath(name), std::ios::binary);
    if (!file) return {};
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool GameFolder::Exists(std::string_view name) const {
    std::error_code error;
    return std::filesystem::exists(FullPath(name), error);
}

}  // namespace vantrelle::testing
