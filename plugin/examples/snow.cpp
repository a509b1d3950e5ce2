// Example layer plug-in: snow falling over the scene. Script use:
//   setlayer 0, 33, "snow.dll/120"   ; in the define block: layer 0, a Timer every 33 ms, 120 flakes
//   lsp 20, "*0"                     ; show the layer in sprite 20's place
//   layermessage 0, "stop"           ; the flakes stop falling ("go" starts them again)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugin/vantrelle_plugin.h"

namespace {

struct Flake {
    int x, y, speed, size;
};

std::vector<Flake> flakes;
bool falling = true;
uint32_t seed = 12345;  // fixed, so every run snows the same (headless screenshots stay exact)

int Next(int range) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % uint32_t(range));
}

void Scatter(int count) {
    int w = 640, h = 480;
    VantGetWindowSize(&w, &h);
    flakes.clear();
    for (int i = 0; i < count; ++i) flakes.push_back({Next(w), Next(h), 1 + Next(3), 1 + Next(3)});
}

}  // namespace

extern "C" {

void Initialize(const char* params) {
    const int count = std::atoi(params);
    Scatter(count > 0 && count <= 10000 ? count : 100);
}

void Finalize() { flakes.clear(); }

int Timer() {
    if (!falling) return 0;
    int w = 640, h = 480;
    VantGetWindowSize(&w, &h);
    for (Flake& f : flakes) {
        f.y += f.speed;
        f.x += Next(3) - 1;
        if (f.y >= h) {
            f.y = 0;
            f.x = Next(w);
        }
    }
    return 1;  // redraw the screen
}

void Draw(unsigned char* sceneBits, VantRect* clip) {
    VantPixels scene;
    if (!VantGetPixels(VantGetSrcDC(), &scene)) return;
    for (const Flake& f : flakes)
        for (int y = f.y; y < f.y + f.size; ++y) {
            if (y < clip->top || y >= clip->bottom) continue;
            unsigned char* row = sceneBits + size_t(scene.height - 1 - y) * size_t(scene.pitch);
            for (int x = f.x; x < f.x + f.size; ++x)
                if (x >= clip->left && x < clip->right) std::memset(row + x * 3, 255, 3);
        }
}

int Message(const char* message, int* returnNumber, char* returnString) {
    falling = std::strcmp(message, "stop") != 0;
    *returnNumber = int(flakes.size());
    return 0;
}

}  // extern "C"
