// Draws the demo game's pictures (backgrounds, standing images with masks, masks for wipes, click cursors,
// the title logo) into a folder, so the repository keeps only their recipe.
//
//   demo_pictures OUT_DIR
//
// Every picture is computed from integer arithmetic alone, so each build makes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/bmp_reader.h"
#include "platform/file_writer.h"
#include "platform/png_writer.h"

namespace vantrelle {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
};
using PixelFn = std::function<Rgb(int x, int y)>;

int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
Rgb Mix(Rgb a, Rgb b, int t, int range) {
    return {a.r + (b.r - a.r) * t / range, a.g + (b.g - a.g) * t / range, a.b + (b.b - a.b) * t / range};
}

// Rows top-down BGR, as the file writers take them after their own flip.
std::vector<uint8_t> Paint(int w, int h, const PixelFn& pixel) {
    std::vector<uint8_t> bgr(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = pixel(x, y);
            uint8_t* p = &bgr[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = uint8_t(Clamp(c.b));
            p[1] = uint8_t(Clamp(c.g));
            p[2] = uint8_t(Clamp(c.r));
        }
    return bgr;
}

bool WriteBmp(const fs::path& path, int w, int h, const PixelFn& pixel) {
    const std::vector<uint8_t> bgr = Paint(w, h, pixel);
    const size_t stride = size_t(BmpRowBytes(w, 24));
    BmpFileHeader file;
    BmpInfoHeader info;
    info.width = w;
    info.height = h;
    info.bitCount = 24;
    info.imageSize = uint32_t(stride * size_t(h));
    file.pixelOffset = uint32_t(kBmpHeadersBytes);
    file.fileSize = uint32_t(kBmpHeadersBytes + info.imageSize);
    std::vector<uint8_t> out;
    AppendBmpHeaders(file, info, out);
    for (int y = h - 1; y >= 0; --y) {
        const uint8_t* row = &bgr[size_t(y) * size_t(w) * 3];
        out.insert(out.end(), row, row + size_t(w) * 3);
        out.insert(out.end(), stride - size_t(w) * 3, uint8_t(0));
    }
    fs::create_directories(path.parent_path());
    std::string error;
    return platform::WriteFileAtomically(path.string(), out, error);
}

bool WritePng(const fs::path& path, int w, int h, const PixelFn& pixel) {
    const std::vector<uint8_t> bgr = Paint(w, h, pixel);
    fs::create_directories(path.parent_path());
    return platform::WritePng(path.string(), platform::FrameView{bgr.data(), w, h, w * 3, false});
}

// ---- backgrounds

Rgb Sky(int x, int y) {
    // An evening sky over a hill line, with a low sun.
    Rgb c = Mix({40, 70, 160}, {250, 170, 110}, y, 480);
    const int dx = x - 470, dy = y - 300;
    const int d2 = dx * dx + dy * dy;
    if (d2 < 50 * 50) c = {255, 235, 180};
    else if (d2 < 90 * 90) c = Mix({255, 220, 160}, c, int(std::sqrt(double(d2))) - 50, 40);
    const int hill = 380 + int(30.0 * std::sin(x / 90.0)) + int(12.0 * std::sin(x / 23.0));
    if (y > hill) c = Mix({60, 90, 60}, {20, 40, 25}, y - hill, 480 - hill + 1);
    return c;
}

Rgb Room(int x, int y) {
    // A wall with a window and a chequered floor.
    if (y >= 330) {
        const bool dark = ((x / 64) + ((y - 330) / 30)) % 2 == 0;
        return dark ? Rgb{150, 110, 80} : Rgb{190, 150, 110};
    }
    if (x > 380 && x < 560 && y > 60 && y < 250) {
        if ((x - 380) % 60 < 4 || (y - 60) % 63 < 4) return {240, 240, 235};
        return Mix({150, 200, 250}, {220, 235, 250}, y - 60, 190);
    }
    const int stripe = (x / 20) % 2;
    return stripe ? Rgb{230, 220, 200} : Rgb{222, 210, 188};
}

Rgb Night(int x, int y) {
    Rgb c = Mix({5, 5, 30}, {40, 30, 80}, y, 480);
    // A deterministic scatter of stars.
    const uint32_t hash = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    if (hash % 997 == 0) c = {255, 255, 230};
    const int dx = x - 150, dy = y - 110;
    if (dx * dx + dy * dy < 40 * 40 && (dx + 14) * (dx + 14) + dy * dy >= 36 * 36) c = {250, 245, 200};
    return c;
}

Rgb Card(int x, int y) {
    // A small picture: it is shown centred on black.
    const bool border = x < 6 || y < 6 || x >= 314 || y >= 234;
    if (border) return {200, 180, 90};
    return Mix({60, 120, 90}, {150, 210, 160}, x + y, 320 + 240);
}

// ---- standing images: picture on the left half, mask on the right (blue 0 opaque, 255 transparent)

// Coverage 0..255 of a simple figure (head and body) in a w × h cell.
int FigureCoverage(int x, int y, int w, int h) {
    const double cx = w / 2.0;
    const double hx = (x - cx) / 48.0, hy = (y - 80.0) / 56.0;
    const double head = hx * hx + hy * hy;
    const double by = (y - 150.0) / double(h - 150);
    const double halfWidth = 40.0 + 70.0 * (by < 0 ? 0 : by);
    const double body = y >= 130 ? std::fabs(x - cx) / halfWidth : 2.0;
    const double inside = std::min(head, body);
    if (inside <= 0.94) return 255;
    if (inside >= 1.0) return 0;
    return int((1.0 - inside) / 0.06 * 255.0);
}

PixelFn StandingImage(int w, int h, Rgb hair, Rgb clothes) {
    return [=](int x, int y) -> Rgb {
        const bool mask = x >= w;
        const int cx = mask ? x - w : x;
        const int a = FigureCoverage(cx, y, w, h);
        if (mask) return {255 - a, 255 - a, 255 - a};
        if (y < 136) {
            const int eye = (std::abs(cx - (w / 2 - 18)) < 5 || std::abs(cx - (w / 2 + 18)) < 5) && y > 80 && y < 92;
            if (eye) return {40, 40, 60};
            return y < 62 ? hair : Rgb{250, 220, 200};
        }
        return Mix(clothes, {clothes.r / 2, clothes.g / 2, clothes.b / 2}, y - 136, h - 136);
    };
}

// ---- masks for the wipes: low values change first

Rgb DiagonalMask(int x, int y) {
    const int v = (x + y) * 255 / (640 + 480);
    return {v, v, v};
}

Rgb CircleMask(int x, int y) {
    const double d = std::sqrt(double((x - 320) * (x - 320) + (y - 240) * (y - 240)));
    const int v = std::min(255, int(d * 255.0 / 400.0));
    return {v, v, v};
}

Rgb BlindsMask(int x, int y) {
    // Tiled from its first cell: a 64 × 64 tile of vertical blinds.
    (void)y;
    const int v = x * 255 / 63;
    return {v, v, v};
}

// ---- click cursors: three cells of 24 × 24 side by side; the top-left colour is transparent

PixelFn Cursor(bool page) {
    return [=](int x, int y) -> Rgb {
        const Rgb key{255, 0, 255};
        const int cell = x / 24, cx = x % 24;
        const int bob = cell == 1 ? 2 : cell == 2 ? 4 : 0;
        const int top = 4 + bob, bottom = 18 + bob;
        if (y < top || y > bottom) return key;
        if (page) {
            // A square that fills up cell by cell.
            if (cx < 5 || cx > 19) return key;
            return y >= bottom - (cell + 1) * 4 ? Rgb{255, 230, 120} : Rgb{200, 160, 60};
        }
        // A triangle pointing down.
        const int half = (bottom - y) * 8 / (bottom - top);
        if (std::abs(cx - 12) > half) return key;
        return Rgb{255, 255, 255};
    };
}

// ---- the title logo: three cells side by side, each a 320 × 100 picture beside its mask (":a/3"); a shine
// moves across the banner from cell to cell

constexpr int kLogoWidth = 320, kLogoHeight = 100;

// Coverage 0..255 of a banner with round ends, soft at its edge.
int BannerCoverage(int x, int y) {
    const int r = kLogoHeight / 2 - 4, cy = kLogoHeight / 2;
    const int cx = std::clamp(x, r + 4, kLogoWidth - r - 4);
    const double d = std::sqrt(double((x - cx) * (x - cx) + (y - cy) * (y - cy)));
    return Clamp(int((double(r) - d + 1.0) * 128.0));
}

Rgb Logo(int x, int y) {
    const int cell = x / (2 * kLogoWidth), inCell = x % (2 * kLogoWidth);
    const bool mask = inCell >= kLogoWidth;
    const int cx = mask ? inCell - kLogoWidth : inCell;
    const int a = BannerCoverage(cx, y);
    if (mask) return {255 - a, 255 - a, 255 - a};
    Rgb c = Mix({40, 60, 150}, {20, 30, 90}, y, kLogoHeight);
    // A gold diamond in the middle, and a rim just inside the edge.
    if (std::abs(cx - kLogoWidth / 2) + std::abs(y - kLogoHeight / 2) < 30) c = {240, 200, 90};
    if (a < 250) c = {230, 190, 80};
    // The shine: a slanted light band at 70, 160 or 250 pixels.
    const int band = cx + y / 2 - (70 + 90 * cell);
    if (std::abs(band) < 12) c = Mix(c, {255, 255, 255}, 12 - std::abs(band), 14);
    return c;
}

int Run(const fs::path& out) {
    bool ok = true;
    ok &= WriteBmp(out / "pictures" / "bg" / "sky.bmp", 640, 480, Sky);
    ok &= WriteBmp(out / "pictures" / "bg" / "room.bmp", 640, 480, Room);
    ok &= WriteBmp(out / "pictures" / "mask" / "diagonal.bmp", 640, 480, DiagonalMask);
    ok &= WriteBmp(out / "pictures" / "mask" / "circle.bmp", 640, 480, CircleMask);
    ok &= WriteBmp(out / "pictures" / "mask" / "blinds.bmp", 64, 64, BlindsMask);
    ok &= WritePng(out / "loose" / "bg" / "night.png", 640, 480, Night);
    ok &= WriteBmp(out / "loose" / "bg" / "card.bmp", 320, 240, Card);
    ok &= WriteBmp(out / "loose" / "chara" / "mina.bmp", 2 * 200, 400,
                   StandingImage(200, 400, {90, 50, 30}, {200, 60, 80}));
    ok &= WriteBmp(out / "loose" / "chara" / "ren.bmp", 2 * 200, 420,
                   StandingImage(200, 420, {30, 30, 40}, {60, 90, 180}));
    ok &= WriteBmp(out / "loose" / "title" / "logo.bmp", 3 * 2 * kLogoWidth, kLogoHeight, Logo);
    ok &= WriteBmp(out / "loose" / "cursor0.bmp", 72, 24, Cursor(false));
    ok &= WriteBmp(out / "loose" / "cursor1.bmp", 72, 24, Cursor(true));
    if (!ok) std::fprintf(stderr, "demo_pictures: cannot write into %s\n", out.string().c_str());
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace vantrelle

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_pictures OUT_DIR\n");
        return 2;
    }
    return vantrelle::Run(argv[1]);
}
