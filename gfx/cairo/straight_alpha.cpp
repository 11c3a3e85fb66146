#include "gfx/cairo/straight_alpha.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx::cairo {
namespace {

// Half, and a little more: c * (255 / a) can fall short of an exact half
// (c * 255 / a = k + 1/2) by rounding, but other quotients lie at least
// 1 / 510 away from a half, far more than this.
constexpr float kHalfUp = 0.5f + 1.0f / 1024.0f;

std::uint32_t ShortOf(double value)
{
    return static_cast<std::uint16_t>(value * 65535.0 + 0.5);
}

std::uint32_t UnpremultipliedPixel(std::uint32_t pixel, std::span<const ColourKey> keys,
                                   std::uint32_t transparent)
{
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 255) {
        return pixel;
    }
    if (alpha == 0) {
        return transparent;
    }
    for (const ColourKey& key : keys) {
        if (key.stored == pixel) {
            return key.straight;
        }
    }
    // The same single-precision steps as the four-pixel path, so both agree.
    const float scale = 255.0f / static_cast<float>(alpha);
    auto channel = [&](int shift) {
        const auto c = static_cast<float>((pixel >> shift) & 0xFF);
        return static_cast<std::uint32_t>(std::min(c * scale + kHalfUp, 255.0f)) << shift;
    };
    return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

#if defined(__SSE2__)
// Four pixels: straight channels by a float reciprocal, rounded half up.
__m128i UnpremultipliedFour(__m128i pixels, __m128i transparent)
{
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i alpha = _mm_srli_epi32(pixels, 24);
    const __m128 scale = _mm_div_ps(_mm_set1_ps(255.0f), _mm_cvtepi32_ps(alpha));
    const __m128 half = _mm_set1_ps(kHalfUp);
    const __m128 top = _mm_set1_ps(255.0f);
    auto channel = [&](int shift) {
        const __m128i c = _mm_and_si128(_mm_srli_epi32(pixels, shift), byteMask);
        const __m128 straight = _mm_min_ps(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(c), scale), half), top);
        return _mm_slli_epi32(_mm_cvttps_epi32(straight), shift);
    };
    __m128i result = _mm_or_si128(_mm_slli_epi32(alpha, 24), channel(16));
    result = _mm_or_si128(result, _mm_or_si128(channel(8), channel(0)));
    // Alpha 0: the transparent colour (the reciprocal was infinite there).
    const __m128i clear = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
    return _mm_or_si128(_mm_andnot_si128(clear, result), _mm_and_si128(clear, transparent));
}

// Four pixels `four`, loaded from `at`, stored back straight (unless already).
void StraightenFour(__m128i* at, __m128i four, std::span<const ColourKey> keys, __m128i transparent)
{
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i alpha = _mm_and_si128(four, alphaMask);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
        return;  // opaque: already straight
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, transparent)) != 0xFFFF) {
            _mm_storeu_si128(at, transparent);
        }
        return;
    }
    __m128i straight = UnpremultipliedFour(four, transparent);
    for (const ColourKey& key : keys) {
        const __m128i hit = _mm_cmpeq_epi32(four, _mm_set1_epi32(static_cast<int>(key.stored)));
        straight = _mm_or_si128(_mm_and_si128(hit, _mm_set1_epi32(static_cast<int>(key.straight))),
                                _mm_andnot_si128(hit, straight));
    }
    _mm_storeu_si128(at, straight);
}
#endif

}  // namespace

std::uint32_t StoredPremultiplied(std::uint32_t argb)
{
    const double alpha = (argb >> 24) / 255.0;
    auto channel = [&](int shift) {
        return (ShortOf(((argb >> shift) & 0xFF) / 255.0 * alpha) >> 8) << shift;
    };
    return ((ShortOf(alpha) >> 8) << 24) | channel(16) | channel(8) | channel(0);
}

void Unpremultiply(std::uint32_t* pixels, std::size_t count, std::span<const ColourKey> keys,
                   std::uint32_t transparent)
{
    transparent &= 0x00FFFFFFu;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i clear = _mm_set1_epi32(static_cast<int>(transparent));
    // Sixteen pixels at a time: most of a line of text is transparent, and
    // Cairo keeps transparent pixels as 0, which is already straight when the
    // transparent colour is black.
    for (; i + 16 <= count && transparent == 0; i += 16) {
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i first = _mm_loadu_si128(at);
        const __m128i second = _mm_loadu_si128(at + 1);
        const __m128i third = _mm_loadu_si128(at + 2);
        const __m128i fourth = _mm_loadu_si128(at + 3);
        const __m128i any = _mm_or_si128(_mm_or_si128(first, second), _mm_or_si128(third, fourth));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xFFFF) {
            continue;
        }
        StraightenFour(at, first, keys, clear);
        StraightenFour(at + 1, second, keys, clear);
        StraightenFour(at + 2, third, keys, clear);
        StraightenFour(at + 3, fourth, keys, clear);
    }
    for (; i + 4 <= count; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
        StraightenFour(at, _mm_loadu_si128(at), keys, clear);
    }
#endif
    for (; i < count; ++i) {
        pixels[i] = UnpremultipliedPixel(pixels[i], keys, transparent);
    }
}

}  // namespace gfx::cairo
