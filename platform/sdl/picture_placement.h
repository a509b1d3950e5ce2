// Where the game picture lies in the window, and the mapping between window and game coordinates.
//
// Three sizes take part: the game picture (game pixels), the window (the units of pointer events and of
// window sizes, "points" on hi-DPI screens) and the drawable (the renderer's output pixels; larger than the
// window on hi-DPI screens). The picture is placed in drawable pixels: as large as fits with its aspect kept,
// centred, black bars around it; on hi-DPI screens with a whole-number scale so that every game pixel stays
// a crisp block. A menu bar across the top of the window takes a band of `topInset` window units that the
// picture never covers; the picture is placed in the rest. Pure arithmetic, no SDL: the window code feeds it
// the sizes it reads from SDL.
#pragma once

namespace vantrelle::platform {

struct PixelSize {
    int width = 0;
    int height = 0;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct PixelPoint {
    int x = 0;
    int y = 0;
};

// The whole multiple of the game picture that sharp scaling draws with nearest neighbour before it filters
// smoothly to `destination`: the largest that fits in both directions, at least 1.
int SharpPrescaleFactor(PixelSize game, PixelSize destination);

class PicturePlacement {
public:
    // `game` must be at least 1×1. A window or drawable with a side of 0 or less (a minimized window) gives
    // the identity placement: the picture at (0, 0) in its own size, one window unit per game pixel.
    static PicturePlacement Compute(PixelSize game, PixelSize window, PixelSize drawable);
    // The same in the part of the window below a band of `topInset` window units (0 or more; the drawable
    // band is as many units scaled to drawable pixels). Window points inside the band map above the picture
    // (negative game y).
    static PicturePlacement ComputeBelow(PixelSize game, PixelSize window, PixelSize drawable, int topInset);

    // The picture's rectangle in drawable pixels (what the renderer copies the frame into).
    PixelRect Destination() const { return destination_; }

    // The game pixel under the window point (wx, wy): the one that holds the centre of that window unit.
    // Points over the black bars map outside 0..width-1 / 0..height-1; nothing is clamped.
    PixelPoint WindowToGame(int wx, int wy) const;
    // The window point over the centre of game pixel (gx, gy); WindowToGame of it gives (gx, gy) back
    // whenever a game pixel is at least one window unit wide.
    PixelPoint GameToWindow(int gx, int gy) const;

private:
    PixelSize game_{1, 1};
    PixelSize window_{1, 1};
    PixelSize drawable_{1, 1};
    PixelRect destination_{0, 0, 1, 1};
    int windowTop_ = 0;    // the band above the picture's area, window units
    int drawableTop_ = 0;  // the same band in drawable pixels
};

}  // namespace vantrelle::platform
