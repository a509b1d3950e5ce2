/* The interface of Vantrelle's image decoder plug-ins: the one function a decoder exports and the blocks it
   hands a picture back in. For plug-in authors; plain C, usable from C++.

   A script declares a decoder with `spi "name.dll|ext"`. When a picture whose extension is "ext" is loaded,
   the engine opens the shared object "name.so" from the game folder (once; it stays loaded until the engine
   ends) and calls its exported GetPicture with the picture's host file path.

   Building: cc -shared -fPIC -o name.so name.c (the object must export GetPicture with C linkage). */
#ifndef VANTRELLE_IMAGE_PLUGIN_H
#define VANTRELLE_IMAGE_PLUGIN_H

#include <stdint.h>
#include <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A block of memory handed from the plug-in to the engine: a byte count, then that many bytes. Allocate it
   with VantAllocBlock (which uses malloc); the engine copies what it needs and releases it with free(). The
   engine never reads past `size` bytes of data, so a block too small for what its header describes is
   refused rather than read. */
typedef struct VantBlock {
    uint64_t size; /* bytes of data that follow this record */
} VantBlock;

/* The data of a block (it follows the record; 8-byte aligned). */
static inline void* VantBlockData(VantBlock* block) { return (void*)(block + 1); }

/* A block of `size` data bytes set to zero, or NULL when memory runs out. */
static inline VantBlock* VantAllocBlock(uint64_t size) {
    VantBlock* block;
    if (size > (uint64_t)SIZE_MAX - sizeof(VantBlock)) return NULL;
    block = (VantBlock*)calloc(1, sizeof(VantBlock) + (size_t)size);
    if (block != NULL) block->size = size;
    return block;
}

/* The information header at the start of the information block, laid out (little-endian, 40 bytes) as the
   information header of a BMP file. */
typedef struct VantBitmapInfoHeader {
    uint32_t size;             /* 40 */
    int32_t width;             /* pixels */
    int32_t height;            /* pixels; positive: rows bottom-up, negative: top-down */
    uint16_t planes;           /* 1 */
    uint16_t bitCount;         /* 1, 4, 8 (with a palette), 16, 24 or 32 */
    uint32_t compression;      /* 0: plain rows */
    uint32_t imageSize;        /* may be 0; the engine computes the size itself */
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t coloursUsed;      /* palette entries that follow the header; 0: 2, 16 or 256 for 1, 4, 8 bits */
    uint32_t coloursImportant;
} VantBitmapInfoHeader;

/* One palette entry after the header: blue, green, red, reserved. */
typedef struct VantPaletteEntry {
    uint8_t blue, green, red, reserved;
} VantPaletteEntry;

/* Called by a decoder now and then to report progress; returning non-zero asks it to stop. The engine
   passes none (NULL). */
typedef int (*VantProgressCallback)(int done, int total, long data);

/* The decoder's entry point, exported as "GetPicture".

   The engine calls GetPicture(path, 0, 0, &info, &bits, NULL, 0):
   - buffer: with the low three bits of `flag` 0, a NUL-terminated host path of the file to decode, and
     `length` the offset of the picture in that file (the engine passes 0). Other flag values are reserved.
   - info: receives a block holding a VantBitmapInfoHeader followed by its palette entries (coloursUsed of
     them, or the default count for the bit count).
   - bits: receives a block holding the pixel rows in BMP layout: each row padded to a multiple of four
     bytes, height × ((width × bitCount + 31) / 32) × 4 bytes in all, bottom-up unless height is negative.
   - progress, data: the progress callback and the value to pass it.
   Returns 0 when both blocks were made; anything else means the file was not decoded, and the engine then
   frees any block the plug-in did set. */
typedef int (*VantGetPicture)(const char* buffer, long length, unsigned int flag, VantBlock** info,
                              VantBlock** bits, VantProgressCallback progress, long data);

#define VANT_GET_PICTURE_NAME "GetPicture"

#ifdef __cplusplus
}
#endif

#endif /* VANTRELLE_IMAGE_PLUGIN_H */
