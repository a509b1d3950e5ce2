/* The interface of Vantrelle's effect plug-ins: the one function a transition plug-in exports and what the
   engine hands it. For plug-in authors; plain C, usable from C++.

   A script runs a plug-in transition with effect kind 99 and the string "name.dll/parameters", either
   directly (print 99,1000,"fade.dll/slow") or through an `effect` table entry. The engine opens the shared
   object "name.so" from the game folder (once; it stays loaded until the engine ends) and calls its
   exported Effect once per transition. The plug-in draws the whole transition itself, showing frames
   through the window record below, and returns when it is over. Afterwards the engine copies the region
   from the scene into the display and shows it, so whatever the plug-in leaves in the display's pixels
   within the region is overwritten by the new picture.

   Everything runs on the engine's one script thread; no pointer handed in may be kept after Effect returns.

   Building: cc -shared -fPIC -o name.so name.c (the object must export Effect with C linkage). */
#ifndef VANTRELLE_EFFECT_PLUGIN_H
#define VANTRELLE_EFFECT_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A screen-sized picture: 24-bit pixels, bytes blue, green, red; rows bottom-up (the top row of the
   picture is the last row in memory), each row `stride` bytes (a multiple of four). */
typedef struct VantEffectSurface {
    int32_t width;     /* pixels */
    int32_t height;    /* pixels */
    int32_t stride;    /* bytes from one row in memory to the next */
    int32_t bitCount;  /* 24 */
    uint8_t* pixels;   /* stride × height bytes */
} VantEffectSurface;

/* The game window. `picture` is what the window shows: draw into its pixels, then call present() to put it
   on the screen. wait() lets time pass while the window stays responsive (it handles the player's input
   meanwhile); ticks() is the engine's clock. Pass `context` to each function. */
typedef struct VantEffectWindow {
    VantEffectSurface picture;
    void* context;
    void (*present)(void* context);
    void (*wait)(void* context, uint32_t milliseconds);
    uint32_t (*ticks)(void* context); /* milliseconds on the engine's clock */
} VantEffectWindow;

/* The region of the transition, inclusive on every side, inside the screen
   (0 ≤ left ≤ right ≤ width − 1, 0 ≤ top ≤ bottom ≤ height − 1). */
typedef struct VantEffectRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} VantEffectRect;

/* The plug-in's entry point, exported as "Effect". The arguments, in order:
   - window: the game window as above;
   - display: the old picture (what the window showed before the transition); the plug-in may draw into it;
   - scene: the new picture, to be brought in; read only;
   - displayPixels, scenePixels: the same as display->pixels and scene->pixels;
   - rect: the region that changed;
   - parameters: the text after the first "/" of the script's string (empty when there is none),
     Shift-JIS, NUL-terminated;
   - duration: how long the transition should take, in ms, after the engine's speed rules (halved at half
     effect speed, divided by eight while the player skips).
   The return value is not used. */
typedef int (*VantEffect)(VantEffectWindow* window, VantEffectSurface* display, const VantEffectSurface* scene,
                          uint8_t* displayPixels, const uint8_t* scenePixels, const VantEffectRect* rect,
                          const char* parameters, int32_t duration);

#define VANT_EFFECT_NAME "Effect"

#ifdef __cplusplus
}
#endif

#endif /* VANTRELLE_EFFECT_PLUGIN_H */
