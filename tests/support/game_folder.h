// Test support: a game folder in a private temporary directory, with script files written in Shift-JIS.
#pragma once

#include <string>
#include <string_view>

namespace vantrelle::testing {

// The Shift-JIS form of UTF-8 text written in a test's source (so tests can write Japanese scripts).
std::string Sjis(std::string_view utf8);

class GameFolder {
public:
    GameFolder();   // a new empty folder (mkdtemp under $TMPDIR or /tmp)
    ~GameFolder();  // removes it with everything in it
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Writes `utf8Text` converted to Shift-JIS as the file `name` (relative; folders are created).
    void Write(std::string_view name, std::string_view utf8Text) const;
    // Writes the bytes exactly as given.
    void WriteBytes(std::string_view name, std::string_view bytes) const;
    // The bytes of a file in the folder; empty when missing.
    std::string ReadBytes(std::string_view name) const;
    bool Exists(std::string_view name) const;
    std::string FullPath(std::string_view name) const;

private:
    std::string path_;
};

}  // namespace vantrelle::testing
