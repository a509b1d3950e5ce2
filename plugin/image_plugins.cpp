// Image decoder plug-ins: opening "name.so" for an `spi` entry and turning its GetPicture blocks into a
// surface.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/bmp_reader.h"
#include "graphics/image_loader.h"
#include "graphics/image_sources.h"
#include "graphics/image_spec.h"
#include "graphics/surface.h"
#include "platform/files.h"
#include "plugin/image_plugin.h"
#include "plugin/plugin_library.h"

namespace vantrelle {
namespace {

// The GetPicture of the entry's library, opening it on first use.
VantGetPicture FindGetPicture(EngineState& state, const std::string& dllName) {
    return reinterpret_cast<VantGetPicture>(
        FindPluginSymbol(state, dllName, VANT_GET_PICTURE_NAME));
}

// Frees the plug-in's blocks however the call ends.
struct PluginBlocks {
    VantBlock* info = nullptr;
    VantBlock* bits = nullptr;
    PluginBlocks() = default;
    PluginBlocks(const PluginBlocks&) = delete;
    PluginBlocks& operator=(const PluginBlocks&) = delete;
    ~PluginBlocks() {
        std::free(info);
        std::free(bits);
    }
};

uint32_t ReadLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A BMP file image of the blocks: the file header, the information header with its palette, the pixels.
// Empty when a block is smaller than the header says it must be.
std::vector<uint8_t> BlocksAsBmp(const PluginBlocks& blocks) {
    const uint64_t infoSize = blocks.info->size, bitsSize = blocks.bits->size;
    if (infoSize < kBmpInfoHeaderBytes) return {};
    const auto* info = static_cast<const uint8_t*>(VantBlockData(blocks.info));
    const int64_t width = int32_t(ReadLe32(info + 4));
    const int64_t height = int32_t(ReadLe32(info + 8));
    const int bitCount = ReadLe16(info + 14);
    const uint32_t coloursUsed = ReadLe32(info + 32);
    const uint64_t paletteEntries = coloursUsed != 0 ? coloursUsed : uint64_t(DefaultPaletteEntries(bitCount));
    const uint64_t headerBytes = kBmpInfoHeaderBytes + 4 * paletteEntries;
    const int64_t pixelBytes = BmpRowBytes(width, bitCount) * (height < 0 ? -height : height);
    if (headerBytes > infoSize || pixelBytes <= 0 || pixelBytes > Surface::kMaxPixelBytes ||
        uint64_t(pixelBytes) > bitsSize)
        return {};
    std::vector<uint8_t> bmp;
    bmp.reserve(kBmpFileHeaderBytes + headerBytes + uint64_t(pixelBytes));
    BmpFileHeader file;
    file.fileSize = uint32_t(kBmpFileHeaderBytes + headerBytes + uint64_t(pixelBytes));
    file.pixelOffset = uint32_t(kBmpFileHeaderBytes + headerBytes);
    BmpInfoHeader unused;
    AppendBmpHeaders(file, unused, bmp);
    bmp.resize(kBmpFileHeaderBytes);  // keep the file header only; the plug-in's header follows
    bmp.insert(bmp.end(), info, info + headerBytes);
    const auto* pixels = static_cast<const uint8_t*>(VantBlockData(blocks.bits));
    bmp.insert(bmp.end(), pixels, pixels + pixelBytes);
    return bmp;
}

}  // namespace

bool DecodeWithImagePlugin(EngineState& state, const ImagePluginEntry& entry, const std::string& hostPath,
                           Surface& surface) {
    surface.ReleaseBitmap();
    const VantGetPicture getPicture = FindGetPicture(state, entry.dllName);
    if (getPicture == nullptr) return false;
    PluginBlocks blocks;
    const int result = getPicture(hostPath.c_str(), 0, 0, &blocks.info, &blocks.bits, nullptr, 0);
    if (result != 0 || blocks.info == nullptr || blocks.bits == nullptr) return false;
    const std::vector<uint8_t> bmp = BlocksAsBmp(blocks);
    return !bmp.empty() && surface.LoadBmpMemory(bmp);
}

}  // namespace vantrelle
