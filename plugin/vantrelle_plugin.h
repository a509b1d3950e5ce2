/* Vantrelle plug-in interface: what a general or layer plug-in (a shared object "x.so" in the game folder,
 * named "x.dll" by the script) exports, and the functions the engine executable exports for it to call.
 *
 * Build a plug-in as a shared object with C linkage for its entry points, e.g.
 *   g++ -shared -fPIC -o snow.so snow.cpp
 * Leave the engine's functions undefined: they are resolved from the running engine when it loads the DLL.
 *
 * Every call happens on the engine's script thread, inside the command or the scene refresh that triggers it.
 * The engine handles passed to a plug-in (pictures, the window) are valid only during that call. A plug-in
 * that crashes takes the engine with it. */
#ifndef VANTRELLE_PLUGIN_H
#define VANTRELLE_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An engine picture (the Windows engines' device context): what the window shows, the composed scene, or
 * the window itself. Opaque; VantGetPixels turns it into pixel memory. */
typedef struct VantDC VantDC;
/* The main window. Opaque; VantGetPixels gives the window's own picture. What a plug-in paints there is shown
 * at its next VantDoEvents and when it returns. */
typedef struct VantWindow VantWindow;

/* Pixel memory of a picture: 24-bit BGR rows stored bottom-up (the first row in memory is the bottom row
 * of the picture), each `pitch` bytes (a multiple of 4). */
typedef struct VantPixels {
    int32_t width;
    int32_t height;
    int32_t pitch;
    unsigned char* bits;
} VantPixels;

/* A picture loaded by AllocDIB: the rows as in VantPixels (pitch is width * 3 rounded up to 4 for 24-bit
 * pictures); paletteSize is 0 for 24-bit pictures. Release `pixels` with FreeDIB. */
typedef struct VantDIB {
    int32_t width;
    int32_t height;
    int32_t paletteSize;
    void* pixels;
} VantDIB;

/* The region a layer's Draw may paint: left, top inclusive; right, bottom one past the last pixel. */
typedef struct VantRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} VantRect;

/* Sizes of the buffers the engine hands to or fills for a plug-in. */
#define VANT_RETURN_STRING_BYTES 256 /* returnString of VantPlugInMain and Message, with its 0 byte */
#define VANT_FONT_FACE_BYTES 256     /* VantGetFontType's face buffer */
#define VANT_ARCHIVE_PATH_BYTES 4096 /* VTAGetFile's archivePath buffer */

/* ---- functions the engine exports (Shift-JIS text throughout) */

/* What the window shows, and the composed scene (the next transition's new picture). */
VantDC* VantGetDestDC(void);
VantDC* VantGetSrcDC(void);
/* Shows the whole of what VantGetDestDC's picture holds in the window now. */
void VantRefreshWindow(void);
VantWindow* VantGetWindow(void);
/* The screen size in pixels. */
void VantGetWindowSize(int* width, int* height);
/* Copies the text window's font face (at most VANT_FONT_FACE_BYTES with the 0 byte) into face; when that
 * face is in the font menu, its position there goes to *index (otherwise *index is left alone). */
void VantGetFontType(char* face, int* index);
/* Handles the window's pending events once; 1 once the player has confirmed ending the game (or the engine
 * has met an error): return soon, the engine ends when the plug-in has returned. */
int VantDoEvents(void);
/* Copies the sprite's whole picture (all cells, mask included) to dest at (0, 0). */
void BltSpriteTo(VantDC* dest, int sprite);
/* Copies the background picture to dest at (0, 0). */
void BltBGTo(VantDC* dest);
/* Copies the background to what the window shows (screen size). */
void DrawBG(void);
/* Draws the background opaque, scaled (per cent) and turned (degrees) about its centre placed at
 * (centreX, centreY), onto what the window shows. */
void DrawBG2(int centreX, int centreY, int scaleX, int scaleY, int degrees);
/* Draws a cell of a sprite (cell clamped to the sprite's cells, alpha to 0..255) onto what the window
 * shows at (x, y); the sprite keeps that cell and opacity. */
void DrawSP(int sprite, int cell, int alpha, int x, int y);
/* The same, scaled and turned about the cell's centre placed at (centreX, centreY). */
void DrawSP2(int sprite, int cell, int alpha, int centreX, int centreY, int scaleX, int scaleY, int degrees);
/* Fills what the window shows with black, or with a colour (0..255 each). */
void DrawClear(void);
void DrawFill(int red, int green, int blue);
/* Loads an image specification; on failure every field of *out is 0. */
void AllocDIB(VantDIB* out, const char* spec);
void FreeDIB(void* pixels);
/* The sprite's visible cell width, height and number of cells (0 for a sprite number out of range). */
void GetSpriteData(int sprite, int* width, int* height, int* cells);
/* Draws a cell of a sprite with an opacity into the composed scene at (x, y), shown after the next
 * transition. */
void RenderSprite(int sprite, int cell, int x, int y, int alpha);
/* Finds an archived file: 1 with the archive's path (at most VANT_ARCHIVE_PATH_BYTES with the 0 byte), the
 * offset of its data and its full size; 0 when it is not in the engine's archives. */
int VTAGetFile(const char* name, char* archivePath, int* offset, int* size);
/* The pixel memory of an engine picture or of the window; 0 (and *out zeroed) for anything else. */
int VantGetPixels(const void* handle, VantPixels* out);

/* ---- entry points a plug-in exports (all optional; the engine looks up the ones it needs) */

/* General plug-in, started by exec_dll "x.dll/params". `instance` is reserved (null). Write a result for
 * getret into *returnNumber and returnString (VANT_RETURN_STRING_BYTES). Return 1 to have the window
 * repainted from what VantGetDestDC's picture holds. */
typedef int (*VantPlugInMainFunc)(void* instance, VantWindow* window, const char* params, int* returnNumber,
                                  char* returnString);
/* Layer plug-in (setlayer n, interval, "x.dll/params"; shown by a sprite "*n"): */
typedef void (*VantInitializeFunc)(const char* params); /* at `game`, with the layer's params */
typedef void (*VantFinalizeFunc)(void);                 /* when the engine ends */
typedef int (*VantTimerFunc)(void);                     /* every `interval` ms while shown; non-zero: redraw */
/* Draws into the scene's pixel memory (VantGetSrcDC's picture) within clip. */
typedef void (*VantDrawFunc)(unsigned char* sceneBits, VantRect* clip);
/* layermessage n, "text": non-zero redraws the whole screen. */
typedef int (*VantMessageFunc)(const char* message, int* returnNumber, char* returnString);

#ifdef __cplusplus
}
#endif

#endif /* VANTRELLE_PLUGIN_H */
