// Image loading: the cache by name, the lookup order, decoding by extension, the ":m" mask join and the
// colour filters.
#include "graphics/image_loader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string>
#include <utility>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "graphics/image_sources.h"
#include "graphics/image_spec.h"
#include "graphics/text_image.h"
#include "platform/files.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"
#include "platform/text_encoding.h"

namespace vantrelle {
namespace {

[[noreturn]] void ReportTagError(EngineState& state) {
    ReportError(state, "タグエラー", "タグの指定がおかしいです。");
}

[[noreturn]] void ReportSpecError(EngineState& state, const ImageSpecResult& result) {
    if (result.error == ImageSpecError::TextColour)
        ReportError(state, "エラー", "画像タグ:sの次は色指定#rrggbbです。");
    // A bad "#rrggbb" is the colour error every other colour argument of scripts gets.
    if (result.error == ImageSpecError::Colour) (void)ParseColourDigits(state, result.badColour);
    ReportTagError(state);
}

// The tag's transparency and the cell layout; the animation clock restarts when the tag part was read.
void ApplyAttributes(EngineState& state, Surface& surface, const ImageSpec& request) {
    switch (request.tag) {
    case ImageTag::Alpha: surface.transMode = ModeAlpha; break;
    case ImageTag::Copy:
    case ImageTag::Mask: surface.transMode = ModeCopy; break;
    case ImageTag::LeftUp: surface.transMode = ModeLeftUp; break;
    case ImageTag::RightUp: surface.transMode = ModeRightUp; break;
    case ImageTag::KeyColour:
        surface.transMode = ModeKeyColour;
        surface.keyRed = int32_t(request.keyColour >> 16 & 0xFF);
        surface.keyGreen = int32_t(request.keyColour >> 8 & 0xFF);
        surface.keyBlue = int32_t(request.keyColour & 0xFF);
        break;
    case ImageTag::KeyIndex:
        // The key colour stays what the surface last held: a 24-bit picture keys on that.
        surface.transMode = ModeKeyColour;
        surface.keyIndex = request.keyIndex;
        break;
    case ImageTag::None:
    case ImageTag::Unknown:
    case ImageTag::Text: break;
    }
    if (request.cells.present) {
        surface.cellCount = request.cells.cellCount;
        surface.cellDuration = request.cells.cellDuration;
        surface.cellDurations = request.cells.perCell;
        surface.animMode = request.cells.animMode;
    }
    if (request.stampsAnimStart) surface.animStartTime = state.platform->Ticks();
}

// A decoded picture into `surface` as a 24-bit picture of the same size. The rows are laid out alike, so
// the decoder's buffer is taken over rather than copied.
void StoreOpaque(Surface& surface, platform::DecodedPicture& picture) {
    if (!surface.CreateBlank(picture.width, picture.height, 24)) return;
    if (picture.stride == surface.Stride() && picture.bgr.size() == surface.pixels.size()) {
        surface.pixels.swap(picture.bgr);
        return;
    }
    const size_t rowBytes = size_t(picture.width) * 3;
    for (int r = 0; r < picture.height; ++r)
        std::copy_n(picture.bgr.data() + size_t(r) * size_t(picture.stride), rowBytes,
                    surface.pixels.data() + size_t(r) * size_t(surface.Stride()));
}

// A picture with an alpha channel in the layout of ModeAlpha: each cell becomes its picture followed by its
// mask, the mask's bytes 255 − alpha (so blue is the transparency the blitters read).
void StoreWithMask(Surface& surface, platform::DecodedPicture& picture) {
    const int cells = std::max(1, surface.cellCount);
    const int cellWidth = picture.width / cells;
    if (cellWidth == 0 || !surface.CreateBlank(2 * cellWidth * cells, picture.height, 24)) {
        StoreOpaque(surface, picture);
        return;
    }
    for (int r = 0; r < picture.height; ++r) {
        const uint8_t* src = picture.bgr.data() + size_t(r) * size_t(picture.stride);
        const uint8_t* alpha = picture.alpha.data() + size_t(r) * size_t(picture.width);
        uint8_t* dst = surface.pixels.data() + size_t(r) * size_t(surface.Stride());
        for (int k = 0; k < cells; ++k) {
            uint8_t* cellPicture = dst + size_t(k) * size_t(2 * cellWidth) * 3;
            uint8_t* cellMask = cellPicture + size_t(cellWidth) * 3;
            for (int x = 0; x < cellWidth; ++x) {
                const size_t from = size_t(k * cellWidth + x);
                std::copy_n(src + from * 3, 3, cellPicture + size_t(x) * 3);
                std::fill_n(cellMask + size_t(x) * 3, 3, uint8_t(255 - alpha[from]));
            }
        }
    }
    surface.transMode = ModeAlpha;
}

void DecodeJpegInto(EngineState& state, Surface& surface, std::span<const uint8_t> bytes, std::string_view fileName) {
    platform::DecodedPicture picture;
    if (!platform::DecodeJpeg(bytes, picture))
        ReportError(state, "エラー", FormatMessage("JPEGがロード出来ません。OLEが使えません\n%s: JPEGとして読めません",
                                                   TextArg(fileName)));
    StoreOpaque(surface, picture);
}

// An alpha channel becomes the picture's mask unless the tag asked for an opaque picture.
void DecodePngInto(Surface& surface, std::span<const uint8_t> bytes, ImageTag tag) {
    platform::DecodedPicture picture;
    if (!platform::DecodePng(bytes, picture)) return;  // an empty surface: "ロード失敗!"
    const bool opaqueTag = tag == ImageTag::Copy || tag == ImageTag::Mask;
    if (picture.alpha.empty() || opaqueTag) StoreOpaque(surface, picture);
    else StoreWithMask(surface, picture);
}

enum class MissingFrom { Archive, Anywhere };

// A file that cannot be had: a blank under the optional-load switch, nothing under `jpegmode` or
// `noloaderror`, else the error box.
void HandleMissingFile(EngineState& state, Surface& surface, std::string_view fileName, MissingFrom where) {
    if (state.images.optionalLoad) {
        surface.CreateBlank(2, 2, 24);
        return;
    }
    if (state.images.jpegMode || state.noLoadError) return;
    if (where == MissingFrom::Archive)
        ReportError(state, "エラー", FormatMessage("VTAアーカイブからファイル%sがみつかりません", TextArg(fileName)));
    ReportError(state, "ロードエラー", FormatMessage("ファイル%sを開けません。", TextArg(fileName)));
}

// The bytes the lookup found and the host file they came from. A copy extracted from an archive into the
// temporary folder is removed when the load is done.
struct FoundFile {
    std::vector<uint8_t> bytes;
    std::string hostPath;
    bool temporaryCopy = false;

    FoundFile() = default;
    FoundFile(const FoundFile&) = delete;
    FoundFile& operator=(const FoundFile&) = delete;
    ~FoundFile() {
        if (temporaryCopy) platform::RemoveFile(hostPath);
    }
};

enum class Lookup { FoundFile, Decoded, Ended };

// The game folder first; then, with archives on, ".jpg" and ".bmp" from the archives (decoded here, by the
// archive's own kinds); then a copy extracted from any archive.
Lookup LocateFile(EngineState& state, Surface& surface, std::string_view fileName, FoundFile& found,
                  std::string& whyNot) {
    if (ReadFolderImage(state, fileName, found.bytes, found.hostPath)) return Lookup::FoundFile;
    if (ImageArchivesOn(state)) {
        const std::string suffix = LowerSjisText(fileName.substr(fileName.size() >= 3 ? fileName.size() - 3 : 0));
        if (suffix == "jpg" || suffix == "bmp") {
            const bool jpeg = suffix == "jpg";
            std::vector<uint8_t> bytes;
            if (!ReadArchivedPicture(state, fileName, jpeg, bytes)) {
                HandleMissingFile(state, surface, fileName, MissingFrom::Archive);
                return Lookup::Ended;
            }
            if (jpeg) DecodeJpegInto(state, surface, bytes, fileName);
            else if (!surface.LoadBmpMemory(bytes)) whyNot = DescribeBmpProblem(bytes);
            return Lookup::Decoded;
        }
    }
    if (ExtractImage(state, fileName, found.bytes, found.hostPath)) {
        found.temporaryCopy = true;
        return Lookup::FoundFile;
    }
    HandleMissingFile(state, surface, fileName, MissingFrom::Anywhere);
    return Lookup::Ended;
}

const ImagePluginEntry* FindImagePlugin(const EngineState& state, std::string_view extension) {
    for (const ImagePluginEntry& entry : state.images.plugins)
        if (entry.extension == extension) return &entry;
    return nullptr;
}

uint32_t BigEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

}  // namespace

std::optional<std::pair<int64_t, int64_t>> PictureHeaderSize(std::span<const uint8_t> b) {
    if (b.size() >= 24 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G' && b[12] == 'I' && b[13] == 'H')
        // A PNG side is at most 2^31 - 1; so clamped, the product of the two always fits.
        return std::pair<int64_t, int64_t>(std::min<uint32_t>(BigEndian(&b[16], 4), INT32_MAX),
                                           std::min<uint32_t>(BigEndian(&b[20], 4), INT32_MAX));
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    // JPEG: segments up to the first start-of-frame marker, which holds the size.
    size_t at = 2;
    while (at + 4 <= b.size() && b[at] == 0xFF) {
        const uint8_t marker = b[at + 1];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 9 <= b.size()) return std::pair<int64_t, int64_t>(BigEndian(&b[at + 7], 2), BigEndian(&b[at + 5], 2));
        if (marker == 0xDA || marker == 0xD9) break;
        at += 2 + BigEndian(&b[at + 2], 2);
    }
    return std::nullopt;
}

namespace {

// A picture whose header names more pixels than any decoder makes is refused with its size, before the
// decoder takes any memory for it.
void RefuseHugePicture(EngineState& state, const ImageSpec& request, std::span<const uint8_t> bytes) {
    const auto size = PictureHeaderSize(bytes);
    if (!size || size->first * size->second <= platform::kMaxDecodedPixels) return;
    const std::string why = std::to_string(size->first) + "×" + std::to_string(size->second) + "、" +
                            std::to_string(platform::kMaxDecodedPixels) + "画素まで";
    ReportError(state, "エラー", FormatMessage("ロード失敗!\n%s: 画像が大きすぎます（%s）", TextArg(request.fileName),
                                               TextArg(platform::Utf8ToSjis(why))));
}

// Decodes by the name's extension; `whyNot` says what was wrong when no picture came out.
void DecodeByExtension(EngineState& state, Surface& surface, const ImageSpec& request, const FoundFile& found,
                       std::string& whyNot) {
    const std::string extension = LowerSjisText(DecoderExtension(request.fileName));
    RefuseHugePicture(state, request, found.bytes);
    if (extension == "jpg" || extension == "jpeg") {
        DecodeJpegInto(state, surface, found.bytes, request.fileName);
    } else if (extension == "spb") {
        DecodeSpbImage(found.bytes, surface);
        whyNot = "spb画像として読めません";
    } else if (extension == "bmp") {
        if (!surface.LoadBmpMemory(found.bytes)) whyNot = DescribeBmpProblem(found.bytes);
    } else if (extension == "png") {
        DecodePngInto(surface, found.bytes, request.tag);
        whyNot = "PNGとして読めません";
    } else if (const ImagePluginEntry* plugin = FindImagePlugin(state, extension)) {
        DecodeWithImagePlugin(state, *plugin, found.hostPath, surface);
        whyNot = "画像プラグインが読めませんでした";
    } else if (!state.images.jpegMode && !state.noLoadError) {
        ReportError(state, "ロードエラー", FormatMessage("ファイル%sを開けません。", TextArg(request.fileName)));
    }
}

// ":m": the picture and its mask file side by side in one ModeAlpha surface.
void JoinMask(EngineState& state, Surface& surface, std::string_view maskName) {
    if (surface.cellCount > 1)
        ReportError(state, "エラー", "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
    if (surface.Empty()) return;
    Surface mask;
    LoadImage(state, mask, maskName);
    const int width = surface.width, height = surface.height;
    Surface joined;
    if (!joined.CreateBlank(2 * width, height, 24)) {
        surface.Reset();
        return;
    }
    joined.BitBlt(0, 0, width, height, surface, 0, 0);
    joined.BitBlt(width, 0, width, height, mask, 0, 0);
    surface.Reset();
    if (!surface.CreateBlank(2 * width, height, 24)) return;
    surface.BitBlt(0, 0, 2 * width, height, joined, 0, 0);
    surface.transMode = ModeAlpha;
}

// Multiplies the first cell's picture columns of every row by the factors (per cent of 255, clamped to
// 0..255). The rows are read as 24-bit triples, as the blitters read them; a row too short for that is left.
void ApplyFactors(Surface& surface, int32_t blueFactor, int32_t greenFactor, int32_t redFactor) {
    const int visibleWidth = surface.CellWidth();
    if (surface.Empty() || visibleWidth <= 0 || surface.Stride() < visibleWidth * 3) return;
    const auto table = [](int32_t factor) {
        std::array<uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v) t[size_t(v)] = uint8_t(std::clamp<int64_t>(int64_t(v) * factor / 255, 0, 255));
        return t;
    };
    const std::array<std::array<uint8_t, 256>, 3> tables{table(blueFactor), table(greenFactor), table(redFactor)};
    for (int y = 0; y < surface.height; ++y) {
        uint8_t* p = surface.Row(y);
        for (int x = 0; x < visibleWidth * 3; ++x) p[x] = tables[size_t(x % 3)][p[x]];
    }
}

void ApplyFilters(EngineState& state, Surface& surface, const ImageSpec& request) {
    // A palette picture's rows hold indices, not colours: the brightness is skipped, the RGB filter refused.
    if (request.brightness && surface.paletteEntries == 0)
        ApplyFactors(surface, *request.brightness, *request.brightness, *request.brightness);
    if (request.hasRgb) {
        if (surface.paletteEntries != 0)
            ReportError(state, "エラー", "フルカラー画像以外ではフィルタはかけられません");
        ApplyFactors(surface, request.blue, request.green, request.red);
    }
}


// The load after the cache test. Returns whether the surface keeps the image specification as its name.
bool LoadFresh(EngineState& state, Surface& surface, std::string_view text) {
    surface.Reset();
    surface.transMode = state.images.defaultMode;
    ImageSpec request;
    const ImageSpecResult parsed = ParseImageSpec(text, request);
    if (request.layer) {
        surface.CreateBlank(1, 1, 24);
        surface.transMode = ModeLeftUp;
        return true;
    }
    if (parsed.error != ImageSpecError::None) ReportSpecError(state, parsed);
    ApplyAttributes(state, surface, request);
    if (request.tag == ImageTag::Text) {
        RenderTextImage(state, surface, request.text);
        return true;
    }

    if (state.images.fileLogOn) state.fileLog.Add(request.fileName);
    FoundFile found;
    std::string whyNot;
    switch (LocateFile(state, surface, request.fileName, found, whyNot)) {
    case Lookup::Ended: return true;
    case Lookup::FoundFile: DecodeByExtension(state, surface, request, found, whyNot); break;
    case Lookup::Decoded: break;
    }
    bool keepName = true;
    if (request.tag == ImageTag::Mask) {
        JoinMask(state, surface, request.maskName);
        keepName = false;
    }
    if (surface.Empty()) {
        if (state.images.jpegMode) return keepName;  // LoadImage tries the ".jpg" next
        // The box names the file and what is wrong with it after the engine's own message.
        if (whyNot.empty()) whyNot = "画像として読めません";
        ReportError(state, "エラー", FormatMessage("ロード失敗!\n%s: %s", TextArg(request.fileName),
                                                   TextArg(platform::Utf8ToSjis(whyNot))));
    }
    ApplyFilters(state, surface, request);
    return keepName;
}

}  // namespace

void ResetImageSettings(EngineState& state) {
    ImageState& images = state.images;
    images.defaultMode = ModeLeftUp;
    images.jpegMode = false;
    images.optionalLoad = false;
    images.fileLogOn = false;
    images.plugins.clear();
}

void LoadImageOnce(EngineState& state, Surface& surface, std::string_view specText) {
    if (!surface.name.empty() && surface.name == specText) {
        surface.cell = 0;
        return;
    }
    // The caller's text may live in the surface (its name) or a variable that a nested load could change.
    const std::string text(specText);
    if (LoadFresh(state, surface, text)) surface.SetName(text);
}

void LoadImage(EngineState& state, Surface& surface, std::string_view specText) {
    const std::string text(specText);  // `specText` may view the surface's own name, which the load replaces
    LoadImageOnce(state, surface, text);
    if (!state.images.jpegMode || !surface.Empty()) return;
    const std::string retry = JpegModeRetrySpec(text);
    LoadImageOnce(state, surface, retry);
    if (surface.Empty()) ReportError(state, "ロードエラー(JPEGMODE)", SjisMessage{retry});
}

void LoadOptionalImage(EngineState& state, Surface& surface, std::string_view specText) {
    const bool before = std::exchange(state.images.optionalLoad, true);
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{state.images.optionalLoad, before};
    LoadImage(state, surface, specText);
}

}  // namespace vantrelle
