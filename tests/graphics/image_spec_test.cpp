// The image specification grammar: parameter block, tags, cell layouts, text images, errors.
#include "graphics/image_spec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrelle {
namespace {

// Helper for specifications that must be valid: an unexpected error is recorded with the text, and
// the test goes on with whatever was parsed. Tests of malformed text call ParseImageSpec directly.
ImageSpec Parse(std::string_view text) {
    ImageSpec parsed;
    const ImageSpecResult result = ParseImageSpec(text, parsed);
    EXPECT_EQ(result.error, ImageSpecError::None) << text;
    return parsed;
}

struct TagCase {
    const char* text;
    ImageTag tag;
    const char* fileName;
};

TEST(ImageSpec, EachTagAndTheFileNameAfterTheFirstSemicolon) {
    // Only the first semicolon ends the tag part, so a later one stays in the file name. An
    // unknown letter is not an error; it is reported as Unknown, and the loader then uses its
    // default mode.
    const TagCase cases[] = {
        {"bg.bmp", ImageTag::None, "bg.bmp"},
        {":a;chara.bmp", ImageTag::Alpha, "chara.bmp"},
        {":c;x.bmp", ImageTag::Copy, "x.bmp"},
        {":l;x.bmp", ImageTag::LeftUp, "x.bmp"},
        {":r;x.bmp", ImageTag::RightUp, "x.bmp"},
        {": \t a;x.bmp", ImageTag::Alpha, "x.bmp"},          // blanks after the colon
        {":x;x.bmp", ImageTag::Unknown, "x.bmp"},            // unknown letters keep the default mode
        {":A;x.bmp", ImageTag::Unknown, "x.bmp"},            // tag letters are lower case
        {":c junk;dir\\a;b.bmp", ImageTag::Copy, "dir\\a;b.bmp"},  // skipped up to the first ';'
        {":c", ImageTag::Copy, ""},                          // a tag without a file
    };
    for (const TagCase& c : cases) {
        const ImageSpec parsed = Parse(c.text);
        EXPECT_EQ(parsed.tag, c.tag) << c.text;
        EXPECT_EQ(parsed.fileName, c.fileName) << c.text;
        EXPECT_FALSE(parsed.cells.present) << c.text;
    }
}

TEST(ImageSpec, KeyColourIndexAndMaskArguments) {
    ImageSpec parsed = Parse(":#ff8001;k.bmp");
    EXPECT_EQ(parsed.tag, ImageTag::KeyColour);
    // The six digits are kept as one number with red in the high byte; the loader splits it into
    // separate channels.
    EXPECT_EQ(parsed.keyColour, 0xFF8001u);
    EXPECT_EQ(parsed.fileName, "k.bmp");

    parsed = Parse(":!17;p.bmp");
    EXPECT_EQ(parsed.tag, ImageTag::KeyIndex);
    EXPECT_EQ(parsed.keyIndex, 17);

    parsed = Parse(":mmask.bmp;pic.bmp");
    EXPECT_EQ(parsed.tag, ImageTag::Mask);
    EXPECT_EQ(parsed.maskName, "mask.bmp");
    EXPECT_EQ(parsed.fileName, "pic.bmp");

    parsed = Parse(":mm.bmp/2,50,0;pic.bmp");  // the mask name ends at '/'
    EXPECT_EQ(parsed.maskName, "m.bmp");
    // Parsing allows a mask together with a layout. Refusing the pair is left to LoadImage, which
    // shows its own error.
    EXPECT_EQ(parsed.cells.cellCount, 2);
}

TEST(ImageSpec, ParameterBlock) {
    // `brightness` stays empty when the block has no b parameter, so a missing value differs from
    // any given number. The colour parts read 255 unless an rgb parameter sets them.
    struct Case {
        const char* text;
        std::optional<int32_t> brightness;
        bool rgb;
        int32_t r, g, b;
        const char* rest;
    };
    // Parameter letters may be in either case, and blanks or commas may stand around the
    // parameters. Both kinds can share one block, in which case each keeps its own value.
    const Case cases[] = {
        {"<b128>x.bmp", 128, false, 255, 255, 255, "x.bmp"},
        {"<B300>x.bmp", 300, false, 255, 255, 255, "x.bmp"},
        {"<rgb255,0,0>x.bmp", std::nullopt, true, 255, 0, 0, "x.bmp"},
        {"<RgB1,2,3>x.bmp", std::nullopt, true, 1, 2, 3, "x.bmp"},
        {"< b10 , rgb4,5,6 >x.bmp", 10, true, 4, 5, 6, "x.bmp"},
    };
    for (const Case& c : cases) {
        const ImageSpec parsed = Parse(c.text);
        EXPECT_EQ(parsed.brightness, c.brightness) << c.text;
        EXPECT_EQ(parsed.hasRgb, c.rgb) << c.text;
        EXPECT_EQ(parsed.red, c.r) << c.text;
        EXPECT_EQ(parsed.green, c.g) << c.text;
        EXPECT_EQ(parsed.blue, c.b) << c.text;
        EXPECT_EQ(parsed.fileName, c.rest) << c.text;
    }
    // The block comes before the tag, and reading it must leave the tag, the layout and the file
    // name intact.
    const ImageSpec tagged = Parse("<b64>:a/2,10,0;y.bmp");
    EXPECT_EQ(tagged.brightness, 64);
    EXPECT_EQ(tagged.tag, ImageTag::Alpha);
    EXPECT_EQ(tagged.fileName, "y.bmp");
}

TEST(ImageSpec, CellLayoutWithOneDuration) {
    const ImageSpec parsed = Parse(":a/3,100,0;x.bmp");
    EXPECT_TRUE(parsed.cells.present);
    EXPECT_EQ(parsed.cells.cellCount, 3);
    EXPECT_EQ(parsed.cells.cellDuration, 100);
    EXPECT_TRUE(parsed.cells.perCell.empty());
    EXPECT_EQ(parsed.cells.animMode, 0);
    // The layout after the tag letter is enough to restart the animation clock.
    EXPECT_TRUE(parsed.stampsAnimStart);
    EXPECT_EQ(parsed.fileName, "x.bmp");
}

TEST(ImageSpec, CellLayoutWithPerCellDurations) {
    const ImageSpec parsed = Parse(":c/2,<100,400>,1;y.bmp");
    EXPECT_EQ(parsed.tag, ImageTag::Copy);
    EXPECT_EQ(parsed.cells.cellCount, 2);
    // -1 says that the durations are in the list, one per cell, instead of one value shared by
    // all.
    EXPECT_EQ(parsed.cells.cellDuration, -1);
    EXPECT_EQ(parsed.cells.perCell, (std::vector<int32_t>{100, 400}));
    EXPECT_EQ(parsed.cells.animMode, 1);

    // Any non-digit separates the durations.
    EXPECT_EQ(Parse(":c/3,<1 x2/3>,0;y.bmp").cells.perCell, (std::vector<int32_t>{1, 2, 3}));
}

TEST(ImageSpec, ModeThreeStopsTheClockAndZeroCellsCountAsOne) {
    // Mode 3 replaces the duration whichever way it was written: the single 160 and the list 5, 6
    // both end as kAnimModeStopDuration.
    EXPECT_EQ(Parse(":l/3,160,3;cursor.bmp").cells.cellDuration, int32_t(kAnimModeStopDuration));
    EXPECT_EQ(Parse(":l/2,<5,6>,3;cursor.bmp").cells.cellDuration, int32_t(kAnimModeStopDuration));
    EXPECT_EQ(Parse(":l/0,10,0;x.bmp").cells.cellCount, 1);
}

TEST(ImageSpec, OnlyATagPartWithCharactersRestartsTheAnimationClock) {
    EXPECT_FALSE(Parse("x.bmp").stampsAnimStart);
    EXPECT_FALSE(Parse(":a;x.bmp").stampsAnimStart);
    // What counts is whether anything stands between the tag letter and the semicolon. Even a lone
    // blank does, though it changes nothing else in the tag.
    EXPECT_TRUE(Parse(":a ;x.bmp").stampsAnimStart);
}

TEST(ImageSpec, TextImages) {
    // The parts come in a fixed order: size with its closing semicolon, then colours, then the
    // text. The fourth number, the style, may be left out and is then 0.
    ImageSpec parsed = Parse(":s/20,22,2;#ffffff#ff0000Start");
    EXPECT_EQ(parsed.tag, ImageTag::Text);
    EXPECT_TRUE(parsed.text.hasSize);
    EXPECT_EQ(parsed.text.width, 20);
    EXPECT_EQ(parsed.text.height, 22);
    EXPECT_EQ(parsed.text.pitch, 2);
    EXPECT_EQ(parsed.text.style, 0);
    EXPECT_EQ(parsed.text.colours, (std::vector<uint32_t>{0xFFFFFF, 0xFF0000}));
    EXPECT_EQ(parsed.text.text, "Start");

    // Sizes may carry a sign, and a negative height is kept as it is. A dollar sign with a number
    // refers to a string variable in place of literal text.
    parsed = Parse(":s/+16,-16,0,2;#000000$12");
    EXPECT_EQ(parsed.text.width, 16);
    EXPECT_EQ(parsed.text.height, -16);
    EXPECT_EQ(parsed.text.style, 2);
    EXPECT_EQ(parsed.text.stringVariable, 12);

    // A colour takes exactly six digits. The a, b and c after them are hexadecimal digits too, but
    // they belong to the text.
    parsed = Parse(":s#123456abc");
    EXPECT_FALSE(parsed.text.hasSize);
    EXPECT_EQ(parsed.text.text, "abc");

    // At most eleven colours: a twelfth '#' is text.
    std::string many = ":s";
    // Twelve colours in a row go one past the limit. The extra one must come out as text, neither
    // dropped nor reported as an error.
    for (int i = 0; i < 12; ++i) many += "#010203";
    parsed = Parse(many);
    EXPECT_EQ(parsed.text.colours.size(), size_t(kMaxTextImageColours));
    EXPECT_EQ(parsed.text.text, "#010203");
}

TEST(ImageSpec, LayerPlaceholder) {
    const ImageSpec parsed = Parse("*7");
    // Only the number is kept for a layer reference; LoadImage makes a 1 by 1 surface of it
    // without reading a file.
    EXPECT_TRUE(parsed.layer);
    EXPECT_EQ(parsed.layerNumber, 7);
}

TEST(ImageSpec, MalformedSpecificationsAreErrors) {
    struct Case {
        const char* text;
        ImageSpecError error;
    };
    // The error kind depends on what broke. Tag covers the parameter block, the layout and the
    // size part. TextColour means that no colour follows where a text image needs one. Colour
    // means that a '#' is there but six hexadecimal digits do not follow it.
    const Case cases[] = {
        {"<q>x.bmp", ImageSpecError::Tag},             // unknown parameter
        {"<rbg1,2,3>x.bmp", ImageSpecError::Tag},      // "rgb" misspelt
        {"<rgb1,2 3>x.bmp", ImageSpecError::Tag},      // missing comma
        {"<b10", ImageSpecError::Tag},                 // no '>'
        {":a/3;x.bmp", ImageSpecError::Tag},           // layout without its commas
        {":a/3,100;x.bmp", ImageSpecError::Tag},
        {":a/2,<100>,0;x.bmp", ImageSpecError::Tag},   // fewer durations than cells
        {":a/2,<100,200,0;x.bmp", ImageSpecError::Tag},  // list not ended by '>'
        {":a/2,100,0", ImageSpecError::Tag},           // layout without ';'
        {":s/20,20;#ffffffx", ImageSpecError::Tag},    // size part without pitch
        {":s/20,20,0#ffffffx", ImageSpecError::Tag},   // size part without ';'
        {":stext", ImageSpecError::TextColour},
        {":s/20,20,0;text", ImageSpecError::TextColour},
        {":#12x456;x.bmp", ImageSpecError::Colour},
        {":#123", ImageSpecError::Colour},
        {":s#12345", ImageSpecError::Colour},
    };
    for (const Case& c : cases) {
        ImageSpec parsed;
        EXPECT_EQ(ParseImageSpec(c.text, parsed).error, c.error) << c.text;
    }
    ImageSpec parsed;
    // The six characters after the '#' are handed back, including the one that is not a digit.
    EXPECT_EQ(ParseImageSpec(":#12x456;x.bmp", parsed).badColour, "12x456");
}

TEST(ImageSpec, ReadsNothingPastTheGivenBytes) {
    // The view ends inside a longer buffer; the bytes after it must not be read as part of the image specification.
    const std::string buffer = ":a/2,100,0;x.bmpTRAILING";
    // The first 16 bytes end exactly after "x.bmp". The view has no closing zero byte there, so a
    // parser that looked for one would run on into TRAILING.
    ImageSpec parsed;
    ASSERT_EQ(ParseImageSpec(std::string_view(buffer).substr(0, 16), parsed).error, ImageSpecError::None);
    EXPECT_EQ(parsed.fileName, "x.bmp");
    // Eight bytes stop right after the 100, before the second comma. The layout is then
    // incomplete, although the buffer goes on with the missing part.
    EXPECT_EQ(ParseImageSpec(std::string_view(buffer).substr(0, 8), parsed).error, ImageSpecError::Tag);
}

TEST(ImageSpec, DecoderExtension) {
    // The last dot counts and the letter case is kept. The search does not stop at a folder
    // separator, so a dot in a folder name yields the rest of the path.
    EXPECT_EQ(DecoderExtension("a.b.JPG"), "JPG");
    EXPECT_EQ(DecoderExtension("dir.x\\pic"), "x\\pic");
    EXPECT_EQ(DecoderExtension("xbmp"), "bmp");  // no '.': the text after the first byte
    EXPECT_EQ(DecoderExtension(""), "");
}

TEST(ImageSpec, JpegModeRewritesTheLastExtension) {
    EXPECT_EQ(JpegModeRetrySpec(":a;bg/x.bmp"), ":a;bg/x.jpg");
    // The letters after the last dot are replaced by position: b by j, then m by p, then p by g.
    // In "bmx" the first two match and the x stays. Upper-case letters and other extensions are
    // left alone, so the specification comes back unchanged.
    EXPECT_EQ(JpegModeRetrySpec("x.bmx"), "x.jpx");
    EXPECT_EQ(JpegModeRetrySpec("x.BMP"), "x.BMP");
    EXPECT_EQ(JpegModeRetrySpec("x.png"), "x.png");
    EXPECT_EQ(JpegModeRetrySpec("x.b"), "x.j");
    EXPECT_EQ(JpegModeRetrySpec("nodot"), "nodot");
}

// The second byte of a Shift-JIS character can have the value of an ASCII letter. Lowering 0x41 to
// 0x61 would turn it into a different character and break the file name, so bytes after a lead
// byte such as 0x83 are passed over.
TEST(ImageSpec, LowerSjisKeepsSecondBytes) {
    // "表" is 0x95 0x5C and "ア" is 0x83 0x41: the 0x41 must stay an upper-case 'A' byte.
    EXPECT_EQ(LowerSjisText("\x83\x41X.BMP"), "\x83\x41x.bmp");
}

}  // namespace
}  // namespace vantrelle
