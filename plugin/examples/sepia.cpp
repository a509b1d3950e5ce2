// Example general plug-in: tints what the window shows sepia and reports the screen size. Script use:
//   exec_dll "sepia.dll/50"   ; 50 %: half way between the picture and its sepia tone
//   getret %0                 ; the number of pixels tinted
//   getret $0                 ; "640x480"
#include <cstdio>
#include <cstdlib>

#include "plugin/vantrelle_plugin.h"

extern "C" int VantPlugInMain(void*, VantWindow*, const char* params, int* returnNumber, char* returnString) {
    int strength = params[0] != '\0' ? std::atoi(params) : 100;
    if (strength < 0) strength = 0;
    if (strength > 100) strength = 100;
    VantPixels display;
    if (!VantGetPixels(VantGetDestDC(), &display)) return 0;
    for (int y = 0; y < display.height; ++y) {
        unsigned char* p = display.bits + size_t(y) * size_t(display.pitch);
        for (int x = 0; x < display.width; ++x, p += 3) {
            const int grey = (p[2] * 77 + p[1] * 151 + p[0] * 28) >> 8;
            const int tone[3] = {grey * 180 / 255, grey * 220 / 255, grey};  // blue, green, red
            for (int c = 0; c < 3; ++c) p[c] = (unsigned char)((p[c] * (100 - strength) + tone[c] * strength) / 100);
        }
    }
    *returnNumber = display.width * display.height;
    std::snprintf(returnString, VANT_RETURN_STRING_BYTES, "%dx%d", display.width, display.height);
    return 1;  // show the tinted picture
}
