// The row conversions: a plain loop, and 16 pixels at a time with SSSE3 byte shuffles where the processor has them.
#include "platform/pixel_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTRELLE_HAVE_SSSE3_PATH 1
#endif

namespace vantrelle::platform {
namespace {

// The index of the first byte of each output pixel's first and third channel.
constexpr int kFirst(Pixel32Order order) { return order == Pixel32Order::Bgrx ? 0 : 2; }

template <Pixel32Order Order>
void PlainLoop(const uint8_t* bgr, uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i, bgr += 3, out += 4) {
        out[0] = bgr[kFirst(Order)];
        out[1] = bgr[1];
        out[2] = bgr[2 - kFirst(Order)];
        out[3] = 255;
    }
}

#ifdef VANTRELLE_HAVE_SSSE3_PATH

// Each 16-byte load holds four whole pixels (12 bytes) and four bytes of the next ones, which the shuffle
// drops; so a load at pixel i needs pixel i + 5 to exist, and the last few pixels go through the plain loop.
template <Pixel32Order Order>
__attribute__((target("ssse3"))) void ShuffleLoop(const uint8_t* bgr, uint8_t* out, size_t count) {
    const char z = char(0x80);  // a shuffle index with the top bit set writes 0
    const __m128i shuffle = Order == Pixel32Order::Bgrx
                                ? _mm_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z)
                                : _mm_setr_epi8(2, 1, 0, z, 5, 4, 3, z, 8, 7, 6, z, 11, 10, 9, z);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    size_t i = 0;
    // 16 pixels read 48 bytes plus 4 beyond: 18 pixels must remain.
    for (; i + 18 <= count; i += 16) {
        const uint8_t* s = bgr + i * 3;
        uint8_t* d = out + i * 4;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 24));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 36));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_shuffle_epi8(a, shuffle), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_shuffle_epi8(b, shuffle), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_shuffle_epi8(c, shuffle), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), _mm_or_si128(_mm_shuffle_epi8(e, shuffle), alpha));
    }
    PlainLoop<Order>(bgr + i * 3, out + i * 4, count - i);
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

#endif

}  // namespace

void ConvertRowPlain(const uint8_t* bgr, uint8_t* out, size_t count, Pixel32Order order) {
    if (order == Pixel32Order::Bgrx) PlainLoop<Pixel32Order::Bgrx>(bgr, out, count);
    else PlainLoop<Pixel32Order::Rgbx>(bgr, out, count);
}

void ConvertRow(const uint8_t* bgr, uint8_t* out, size_t count, Pixel32Order order) {
#ifdef VANTRELLE_HAVE_SSSE3_PATH
    if (HasSsse3()) {
        if (order == Pixel32Order::Bgrx) ShuffleLoop<Pixel32Order::Bgrx>(bgr, out, count);
        else ShuffleLoop<Pixel32Order::Rgbx>(bgr, out, count);
        return;
    }
#endif
    ConvertRowPlain(bgr, out, count, order);
}

bool ConvertRowIsVectorised() {
#ifdef VANTRELLE_HAVE_SSSE3_PATH
    return HasSsse3();
#else
    return false;
#endif
}

}  // namespace vantrelle::platform
