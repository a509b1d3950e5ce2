// Loading the script files of a game folder into one image, the mode line, and offsets back to lines.
#include "core/script_image.h"

#include <gtest/gtest.h>

#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::GameFolder;

// These tests write script files into a game folder, load them with ReadScriptImage and compare
// the resulting text. Numbered files 0 to 99 are joined into one image in which each part is
// closed by a line feed, and a missing file leaves just that line feed; a scrambled single file is
// decoded instead when there are no numbered ones. ApplyModeLine then takes the screen size and
// border from the start of such text, and LocateScriptPosition turns an image offset back into a
// file name and line. ImageText copies exactly length bytes, which leaves out the terminating NUL.
std::string ImageText(const ScriptImage& image) { return std::string(image.Data(), size_t(image.length)); }

TEST(ReadScriptImage, JoinsNumberedFilesInOrderWithGaps) {
    GameFolder game;
    game.WriteBytes("0.txt", "zero");
    game.WriteBytes("2.txt", "two\n");
    ScriptImage image = ReadScriptImage(game.Path());
    EXPECT_TRUE(image.plainText);
    // file 0, its line feed, a line feed for the missing file 1, file 2, and line feeds for 3..99
    EXPECT_EQ(ImageText(image), "zero\n\ntwo\n\n" + std::string(97, '\n'));
    // fileEnd holds the offset of the line feed that closes each part. "zero" fills 0 to 3, so its
    // end is 4; missing file 1 is the single byte at 5; "two\n" fills 6 to 9, so its end is 10.
    EXPECT_EQ(image.fileEnd[0], 4);
    EXPECT_EQ(image.fileEnd[1], 5);
    EXPECT_EQ(image.fileEnd[2], 10);
    EXPECT_EQ(image.fileEnd[99], image.length - 1);
    // The buffer goes on past the last part with a NUL, which a reader can rely on as an end mark.
    EXPECT_EQ(image.buffer.back(), '\0');
}

TEST(ReadScriptImage, PrefersOneDigitNamesAndReadsNothingAbove99) {
    GameFolder game;
    game.WriteBytes("00.txt", "A");
    game.WriteBytes("1.txt", "B");
    game.WriteBytes("01.txt", "not read");
    game.WriteBytes("100.txt", "never");
    ScriptImage image = ReadScriptImage(game.Path());
    EXPECT_EQ(ImageText(image).substr(0, 4), "A\nB\n");
    EXPECT_EQ(ImageText(image).find("not read"), std::string::npos);
    EXPECT_EQ(ImageText(image).find("never"), std::string::npos);
    EXPECT_EQ(image.fileName[0], "00.txt");
    EXPECT_EQ(image.fileName[1], "1.txt");
}

TEST(ReadScriptImage, ReadsFilesInTextMode) {
    GameFolder game;
    // A carriage return goes away only in front of a line feed, so the lone one after b stays, and
    // 0x1A ends the file. The literal is split so that the 'a' of "after" is not read as part of
    // the hex escape.
    game.WriteBytes("0.txt", std::string("a\r\nb\rc\r\n\x1A" "after eof", 16));
    ScriptImage image = ReadScriptImage(game.Path());
    EXPECT_EQ(ImageText(image).substr(0, 7), "a\nb\rc\n\n");
}

TEST(ReadScriptImage, FindsFilesWhateverTheirCase) {
    GameFolder game;
    game.WriteBytes("0.TXT", "upper");
    ScriptImage image = ReadScriptImage(game.Path());
    EXPECT_EQ(ImageText(image).substr(0, 5), "upper");
}

TEST(ReadScriptImage, DescramblesBothSingleFileForms) {
    const std::string plain = "*define\ngame\n";
    // Each form has its own file name, key and source value, and the loop gives each a folder of
    // its own so that the two files do not compete.
    for (auto [name, key, source] : {std::tuple{"vantrel.dat", kScrambleKeyD, ScriptSource::ScrambledD},
                                     std::tuple{"vantrel.zat", kScrambleKeyZ, ScriptSource::ScrambledZ}}) {
        GameFolder game;
        std::string scrambled = plain;
        for (char& c : scrambled) c = char(uint8_t(c) ^ key);
        game.WriteBytes(name, scrambled);
        ScriptImage image = ReadScriptImage(game.Path());
        EXPECT_EQ(image.source, source) << name;
        EXPECT_FALSE(image.plainText);
        // A scrambled file is closed by one line feed, without the line feeds that stand for
        // missing numbered files.
        EXPECT_EQ(ImageText(image), plain + "\n") << name;
        // The image is only 14 bytes long here, so for a single-file script this entry must not be
        // taken as an offset into it.
        EXPECT_EQ(image.fileEnd[99], 0xFFFFFF);
    }
}

TEST(ReadScriptImage, PlainFilesWinOverScrambledAndZatOverDat) {
    GameFolder game;
    // Each file holds one letter of its own, so the first byte of the image tells which file was
    // read.
    game.WriteBytes("vantrel.dat", std::string(1, char('D' ^ kScrambleKeyD)));
    game.WriteBytes("vantrel.zat", std::string(1, char('Z' ^ kScrambleKeyZ)));
    EXPECT_EQ(ImageText(ReadScriptImage(game.Path())), "Z\n");
    // Added to the same folder, so both scrambled files are still present when the plain one wins.
    game.WriteBytes("0.txt", "P");
    EXPECT_EQ(ImageText(ReadScriptImage(game.Path())).substr(0, 1), "P");
}

TEST(ReadScriptImage, FolderWithoutScriptGivesOneHundredLineFeeds) {
    GameFolder game;
    // The image is not empty even without a script, one line feed for each of the hundred absent
    // files, so its length cannot tell whether there was one; FolderHoldsScript answers that.
    EXPECT_EQ(ImageText(ReadScriptImage(game.Path())), std::string(100, '\n'));
    EXPECT_FALSE(FolderHoldsScript(game.Path()));
}

TEST(ReadScriptImage, UnderstandsScriptsWrittenInUtf8) {
    const std::string utf8 = "*define\r\ngame\r\n*start\r\nこれは1000行のうちの0番目〜です。\r\nend\r\n";
    // The UTF-8 source has CR LF line ends and the expected Shift-JIS has plain line feeds, so the
    // conversion and the text-mode reading are checked together.
    const std::string sjis = testing::Sjis("*define\ngame\n*start\nこれは1000行のうちの0番目〜です。\nend\n");
    struct Case {
        const char* what;
        std::string bytes;
        std::string image;
    };
    const Case cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, sjis},
        {"UTF-8 without one", utf8, sjis},
        {"a byte-order mark on plain ASCII", "\xEF\xBB\xBF*define\n", "*define\n"},
        {"Shift-JIS stays as it is", testing::Sjis("テキスト\n"), testing::Sjis("テキスト\n")},
        // Two half-width katakana in Shift-JIS happen to be valid UTF-8 (U+00FD), but are no Japanese text.
        {"half-width kana that also read as UTF-8", "\xC3\xBD\n", "\xC3\xBD\n"},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.WriteBytes("0.txt", c.bytes);
        const ScriptImage image = ReadScriptImage(game.Path());
        // Only the beginning is compared, because the line feeds for the other files follow it.
        EXPECT_EQ(ImageText(image).substr(0, c.image.size()), c.image) << c.what;
        // -1 means that each character could be converted.
        EXPECT_EQ(image.unconvertibleAt, -1) << c.what;
    }
}

TEST(ReadScriptImage, MarksTheFirstCharacterShiftJisCannotHold) {
    GameFolder game;
    game.WriteBytes("0.txt", "a\n");
    game.WriteBytes("1.txt", "\xEF\xBB\xBF" "x\r\nです\xED\x95\x9C\xF0\x9F\x98\x80\r\n");  // Hangul, then an emoji
    const ScriptImage image = ReadScriptImage(game.Path());
    const std::string text = ImageText(image);
    ASSERT_GE(image.unconvertibleAt, 0);
    EXPECT_EQ(image.unconvertibleCode, 0xD55Cu);
    // Each character that cannot be converted becomes a single '?', however many UTF-8 bytes it
    // had, and only the first one is recorded.
    EXPECT_EQ(text.substr(size_t(image.unconvertibleAt), 2), "??");
    // The offset is one in the converted image, not in the UTF-8 file: "a\n" and its closing line
    // feed are 3 bytes, "x\n" is 2 and the two kana are 4, which makes 9.
    EXPECT_EQ(text.substr(0, size_t(image.unconvertibleAt)), "a\n\nx\n" + testing::Sjis("です"));
}

// The line counts only if it starts with a semicolon. A value after a mode is read only behind a
// comma and a recognised mode, so ";mode640,value300" leaves the border at 200. The number may
// follow a blank and ends at the first non-digit.
TEST(ApplyModeLine, SetsScreenAndBorder) {
    struct Case {
        const char* image;
        int width, height, border;
    } cases[] = {
        {";mode800\n", 800, 600, 200},
        {";mode400", 400, 300, 200},
        {";mode320", 320, 240, 200},
        {";value300\n", 640, 480, 300},
        {";mode800,value300", 800, 600, 300},
        {";mode640,value300", 640, 480, 200},
        {";mode800 value300", 800, 600, 200},
        {"mode800", 640, 480, 200},
        {";value -7x", 640, 480, -7},
    };
    for (const auto& c : cases) {
        // Each case starts from the defaults, because ApplyModeLine leaves alone what the line
        // does not set.
        int w = 640, h = 480, border = 200;
        ApplyModeLine(c.image, w, h, border);
        EXPECT_EQ(w, c.width) << c.image;
        EXPECT_EQ(h, c.height) << c.image;
        EXPECT_EQ(border, c.border) << c.image;
    }
}

TEST(LocateScriptPosition, MapsOffsetsToFilesAndLines) {
    GameFolder game;
    game.WriteBytes("0.txt", "a\nb\n");   // image 0..3, its line feed at 4
    game.WriteBytes("02.txt", "c\nd");    // image 6..8, its line feed at 9
    ScriptImage image = ReadScriptImage(game.Path());
    struct Case {
        int32_t pos;
        const char* file;
        int line;
    } cases[] = {
        {0, "0.txt", 1}, {2, "0.txt", 2}, {4, "0.txt", 3},
        {5, "1.txt", 1},                     // the line feed that stands for missing file 1
        {6, "02.txt", 1}, {8, "02.txt", 2}, {9, "02.txt", 2},
        {image.length, "99.txt", 2},  // the terminating NUL, after the last line feed
    };
    for (const auto& c : cases) {
        ScriptLocation where = LocateScriptPosition(image, c.pos);
        EXPECT_EQ(where.fileName, c.file) << c.pos;
        EXPECT_EQ(where.line, c.line) << c.pos;
    }
}

TEST(LocateScriptPosition, CountsLinesOverTheWholeScrambledImage) {
    GameFolder game;
    std::string plain = "one\ntwo\nthree";
    for (char& c : plain) c = char(uint8_t(c) ^ kScrambleKeyD);
    game.WriteBytes("vantrel.dat", plain);
    ScriptImage image = ReadScriptImage(game.Path());
    ScriptLocation where = LocateScriptPosition(image, 9);
    EXPECT_EQ(where.fileName, "vantrel.dat");
    EXPECT_EQ(where.line, 3);
}

}  // namespace
}  // namespace vantrelle
