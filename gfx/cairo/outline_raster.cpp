#include "gfx/cairo/outline_raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace gfx::cairo {
namespace {

// The largest winding that single-direction outlines reach, with room for
// rounding of the signed areas.
constexpr float kMostWinding = 1.0f + 1.0f / 512.0f;

// More pieces than this per curve would only follow rounding noise.
constexpr int kMaxPiecesPerCurve = 256;

// The pixels that points within `reach` of the bounds touch, within `clip`.
PixelBox BoxOf(const Contours& b, float reach, PixelBox clip)
{
    if (!(b.left <= b.right) || clip.Empty()) return {};
    auto low = [](float v, int limit) {
        return v < static_cast<float>(limit) ? limit : static_cast<int>(std::floor(v));
    };
    auto high = [](float v, int limit) {
        return v > static_cast<float>(limit) ? limit : static_cast<int>(std::floor(v)) + 1;
    };
    PixelBox box{low(b.left - reach, clip.left), low(b.top - reach, clip.top),
                 high(b.right + reach, clip.right), high(b.bottom + reach, clip.bottom)};
    if (box.Empty()) return {};
    return box;
}

// The working memory of the masks, kept by each thread from one render to
// the next (allocating it anew costs as much as the work): a strip of 64 rows
// of a line of text several thousand pixels wide. Wider strips' memory goes
// after the render.
struct Scratch {
    std::vector<float> area;
    std::vector<float> near[4];
    CoverageMask mask;
};

constexpr std::size_t kKeptScratchBytes = std::size_t{8} << 20;

class ScratchLease {
public:
    ScratchLease() : scratch(Kept()) {}
    ~ScratchLease()
    {
        std::size_t bytes = scratch.area.capacity() * sizeof(float) + scratch.mask.bytes.capacity();
        for (const std::vector<float>& side : scratch.near) bytes += side.capacity() * sizeof(float);
        if (bytes > kKeptScratchBytes) scratch = Scratch{};
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch& operator*() const { return scratch; }

private:
    static Scratch& Kept()
    {
        thread_local Scratch kept;
        return kept;
    }
    Scratch& scratch;
};

// Makes `mask` an empty (transparent) mask of the box.
void Clear(CoverageMask& mask, PixelBox box)
{
    mask.box = box;
    mask.overlapping = false;
    mask.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, box.Width());
    mask.bytes.assign(static_cast<std::size_t>(mask.stride) * static_cast<std::size_t>(box.Height()), 0);
}

// Signed area of one line (in the mask's coordinates, x already within
// 0..width) added to the rows it crosses, in the manner of an accumulation
// rasterizer: the running sum along a row is the winding coverage.
[[gnu::always_inline]] inline void AccumulateLine(float x0, float y0, float x1, float y1, int height,
                                                  int rowLength, float* area)
{
    if (y0 == y1) return;
    float dir = 1.0f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1.0f;
    }
    const float dxdy = (x1 - x0) / (y1 - y0);
    float x = x0;
    if (y0 < 0.0f) {
        x -= y0 * dxdy;
    }
    const int firstRow = std::max(0, static_cast<int>(std::floor(y0)));
    const int endRow = std::min(height, static_cast<int>(std::ceil(y1)));
    for (int row = firstRow; row < endRow; ++row) {
        float* line = area + static_cast<std::ptrdiff_t>(row) * rowLength;
        const float dy = std::min(static_cast<float>(row + 1), y1) - std::max(static_cast<float>(row), y0);
        const float xnext = x + dxdy * dy;
        const float d = dy * dir;
        // Stepping x row by row along a nearly level segment drifts by float
        // rounding: keep the cover inside the row (its last cell is rowLength - 1).
        const float lastX = static_cast<float>(rowLength - 2);
        const float left = std::clamp(std::min(x, xnext), 0.0f, lastX);
        const float right = std::clamp(std::max(x, xnext), 0.0f, lastX);
        const float leftFloor = std::floor(left);
        const int leftIndex = static_cast<int>(leftFloor);
        const float rightCeil = std::ceil(right);
        const int rightIndex = static_cast<int>(rightCeil);
        if (rightIndex <= leftIndex + 1) {
            const float middle = 0.5f * (x + xnext) - leftFloor;
            line[leftIndex] += d - d * middle;
            line[leftIndex + 1] += d * middle;
        } else {
            const float s = 1.0f / (right - left);
            const float leftPart = left - leftFloor;
            const float a0 = 0.5f * s * (1.0f - leftPart) * (1.0f - leftPart);
            const float rightPart = right - rightCeil + 1.0f;
            const float am = 0.5f * s * rightPart * rightPart;
            line[leftIndex] += d * a0;
            if (rightIndex == leftIndex + 2) {
                line[leftIndex + 1] += d * (1.0f - a0 - am);
            } else {
                const float a1 = s * (1.5f - leftPart);
                line[leftIndex + 1] += d * (a1 - a0);
                for (int i = leftIndex + 2; i < rightIndex - 1; ++i) {
                    line[i] += d * s;
                }
                const float a2 = a1 + static_cast<float>(rightIndex - leftIndex - 3) * s;
                line[rightIndex - 1] += d * (1.0f - a2 - am);
            }
            line[rightIndex] += d * am;
        }
        x = xnext;
    }
}

// The line cut at x = 0 and x = width; the parts outside are moved onto
// those edges (what lies left of the mask still winds the pixels right of it,
// what lies right of it covers nothing).
[[gnu::always_inline]] inline void AccumulateClipped(float x0, float y0, float x1, float y1, int width,
                                                     int height, int rowLength, float* area)
{
    // A point beyond float's range (a path of absurd size) covers nothing
    // that can be placed; NaN would index anywhere.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    const float w = static_cast<float>(width);
    float xs[4] = {x0, 0, 0, x1};
    float ys[4] = {y0, 0, 0, y1};
    int count = 1;
    auto cut = [&](float at) {
        if ((x0 < at && x1 > at) || (x0 > at && x1 < at)) {
            const float t = (at - x0) / (x1 - x0);
            xs[count] = at;
            ys[count] = y0 + t * (y1 - y0);
            ++count;
        }
    };
    if (x0 <= x1) {
        cut(0.0f);
        cut(w);
    } else {
        cut(w);
        cut(0.0f);
    }
    xs[count] = x1;
    ys[count] = y1;
    for (int i = 0; i < count; ++i) {
        AccumulateLine(std::clamp(xs[i], 0.0f, w), ys[i], std::clamp(xs[i + 1], 0.0f, w), ys[i + 1], height,
                       rowLength, area);
    }
}

// Rows drawn at a time: a line of text is one strip (splitting a strip
// costs more in segments met twice than it saves in memory).
constexpr int kStripRows = 64;

// The segments that reach each strip of rows, as indices.
class StripIndex {
public:
    StripIndex(const std::vector<Segment>& segments, float reach, const PixelBox& box)
        : rows(kStripRows), first(static_cast<std::size_t>((box.Height() + rows - 1) / rows) + 1, 0)
    {
        const int strips = static_cast<int>(first.size()) - 1;
        if (strips == 1) {
            // One strip: every segment.
            indices.resize(segments.size());
            for (std::size_t i = 0; i < segments.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
            first[1] = indices.size();
            return;
        }
        auto range = [&](const Segment& s, int& from, int& to) {
            const float top = std::min(s.ay, s.by) - reach - static_cast<float>(box.top);
            const float bottom = std::max(s.ay, s.by) + reach - static_cast<float>(box.top);
            from = top < 0 ? 0 : std::min(strips, static_cast<int>(top) / rows);
            to = bottom < 0 ? -1 : std::min(strips - 1, static_cast<int>(bottom) / rows);
        };
        for (const Segment& s : segments) {
            int from = 0, to = 0;
            range(s, from, to);
            for (int k = from; k <= to; ++k) ++first[static_cast<std::size_t>(k) + 1];
        }
        for (std::size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
        indices.resize(first.back());
        std::vector<std::size_t> next(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < segments.size(); ++i) {
            int from = 0, to = 0;
            range(segments[i], from, to);
            for (int k = from; k <= to; ++k)
                indices[next[static_cast<std::size_t>(k)]++] = static_cast<std::uint32_t>(i);
        }
    }
    int Strips() const { return static_cast<int>(first.size()) - 1; }
    // The rows of strip `strip` of the box.
    PixelBox Strip(const PixelBox& box, int strip) const
    {
        const int top = box.top + strip * rows;
        return {box.left, top, box.right, std::min(box.bottom, top + rows)};
    }
    std::span<const std::uint32_t> Of(int strip) const
    {
        return {indices.data() + first[static_cast<std::size_t>(strip)],
                first[static_cast<std::size_t>(strip) + 1] - first[static_cast<std::size_t>(strip)]};
    }

private:
    int rows;
    std::vector<std::size_t> first;
    std::vector<std::uint32_t> indices;
};

// How near a strip's pixels are to the nearest point of the contours, as
// reach squared less the squared distance (0: out of reach), kept apart by
// where that point lies: left of the pixel's centre, right of it, above it and
// below it (by the larger of the two offsets).
struct Nearest {
    static constexpr int kSides = 4;
    std::vector<float> (&side)[kSides];
    int stride = 0;  // floats a row, with room for a group more at its end
};

// How much farther than reach a pixel's centre may lie and still be visited
// (what rounding of the bounds may take away).
constexpr float kReachMargin = 1.0f / 64.0f;

// Raises the nearness of the pixels of `box` to that of their centres to the
// segment, for the pixels whose centre may lie within `reach` of it.
void Reach(const Segment& s, float reach, const PixelBox& box, Nearest& nearest)
{
    // The pixels whose centres (at +1/2) lie within reach of the segment's
    // bounds, with a margin for rounding.
    const float margin = reach + kReachMargin - 0.5f;
    const int top = std::max(box.top, static_cast<int>(std::ceil(std::min(s.ay, s.by) - margin - 1.0f)));
    const int bottom = std::min(box.bottom, static_cast<int>(std::floor(std::max(s.ay, s.by) + margin)) + 1);
    const int boxLeft = std::max(box.left, static_cast<int>(std::ceil(std::min(s.ax, s.bx) - margin - 1.0f)));
    const int boxRight = std::min(box.right, static_cast<int>(std::floor(std::max(s.ax, s.bx) + margin)) + 1);
    if (top >= bottom || boxLeft >= boxRight) return;
    const float dx = s.bx - s.ax;
    const float dy = s.by - s.ay;
    const float length2 = dx * dx + dy * dy;
    const float inverse = 1.0f / length2;
    const float length = std::sqrt(length2);
    // A strip narrower than the box is worth finding only where the box is
    // wider than a group of pixels.
    const bool slanted = std::fabs(dy) > 1e-3f * length && boxRight - boxLeft > 4;
    const float stripHalf = slanted ? reach * length / std::fabs(dy) : 0.0f;
    const float slope = slanted ? dx / dy : 0.0f;
#if defined(__SSE2__)
    const __m128 vdx = _mm_set1_ps(dx);
    const __m128 vdy = _mm_set1_ps(dy);
    const __m128 vinverse = _mm_set1_ps(inverse);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 far = _mm_set1_ps(reach * reach);
    const __m128 steps = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    const __m128 noSign = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
#endif
    for (int y = top; y < bottom; ++y) {
        const float py = static_cast<float>(y) + 0.5f - s.ay;
        int left = boxLeft;
        int right = boxRight;
        if (slanted) {
            // Within reach of the line through the segment: a strip.
            const float centre = s.ax + py * slope - 0.5f;
            left = std::max(left, static_cast<int>(std::ceil(centre - stripHalf - kReachMargin)));
            right = std::min(right, static_cast<int>(std::floor(centre + stripHalf + kReachMargin)) + 1);
            if (left >= right) continue;
        }
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y - box.top) * nearest.stride - box.left;
#if defined(__SSE2__)
        float* const right0 = nearest.side[0].data() + offset;
        float* const left1 = nearest.side[1].data() + offset;
        float* const below2 = nearest.side[2].data() + offset;
        float* const above3 = nearest.side[3].data() + offset;
        // Whole groups of four from the row's start: every segment then
        // loads and stores the same 16 bytes of a pixel, which the processor
        // forwards from store to load (partly overlapping groups stall it).
        int x = box.left + ((left - box.left) & ~3);
        const __m128 vpy = _mm_set1_ps(py);
        const __m128 pyTimesDy = _mm_mul_ps(vpy, vdy);
        for (; x < right; x += 4) {
            // Up to three pixels past `right` get their true distance too.
            const __m128 px = _mm_add_ps(_mm_set1_ps(static_cast<float>(x) + 0.5f - s.ax), steps);
            __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, vdx), pyTimesDy), vinverse);
            t = _mm_min_ps(_mm_max_ps(t, zero), one);
            const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(t, vdx));
            const __m128 ey = _mm_sub_ps(vpy, _mm_mul_ps(t, vdy));
            const __m128 d2 = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey));
            const __m128 near = _mm_sub_ps(far, d2);
            const __m128 across = _mm_cmpge_ps(_mm_and_ps(ex, noSign), _mm_and_ps(ey, noSign));
            const __m128 positive =
                _mm_cmpge_ps(_mm_or_ps(_mm_and_ps(across, ex), _mm_andnot_ps(across, ey)), zero);
            const __m128 nearPositive = _mm_and_ps(positive, near);
            const __m128 nearNegative = _mm_andnot_ps(positive, near);
            _mm_storeu_ps(right0 + x, _mm_max_ps(_mm_loadu_ps(right0 + x), _mm_and_ps(across, nearPositive)));
            _mm_storeu_ps(left1 + x, _mm_max_ps(_mm_loadu_ps(left1 + x), _mm_and_ps(across, nearNegative)));
            _mm_storeu_ps(below2 + x,
                          _mm_max_ps(_mm_loadu_ps(below2 + x), _mm_andnot_ps(across, nearPositive)));
            _mm_storeu_ps(above3 + x,
                          _mm_max_ps(_mm_loadu_ps(above3 + x), _mm_andnot_ps(across, nearNegative)));
        }
#else
        float* const rows[Nearest::kSides] = {
            nearest.side[0].data() + offset, nearest.side[1].data() + offset, nearest.side[2].data() + offset,
            nearest.side[3].data() + offset};
        for (int x = left; x < right; ++x) {
            const float px = static_cast<float>(x) + 0.5f - s.ax;
            const float t = std::clamp((px * dx + py * dy) * inverse, 0.0f, 1.0f);
            const float ex = px - t * dx;
            const float ey = py - t * dy;
            const bool across = std::fabs(ex) >= std::fabs(ey);
            const bool positive = (across ? ex : ey) >= 0.0f;
            float* row = rows[across ? (positive ? 0 : 1) : (positive ? 2 : 3)];
            row[x] = std::max(row[x], reach * reach - (ex * ex + ey * ey));
        }
#endif
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define MIROVAN_WIDE_REACH 1
// Reach, eight pixels at a time (the same arithmetic, so the same bits), for
// processors with AVX2.
__attribute__((target("avx2"))) void ReachWide(const Segment& s, float reach, const PixelBox& box,
                                               Nearest& nearest)
{
    // The pixels whose centres (at +1/2) lie within reach of the segment's
    // bounds, with a margin for rounding.
    const float margin = reach + kReachMargin - 0.5f;
    const int top = std::max(box.top, static_cast<int>(std::ceil(std::min(s.ay, s.by) - margin - 1.0f)));
    const int bottom = std::min(box.bottom, static_cast<int>(std::floor(std::max(s.ay, s.by) + margin)) + 1);
    const int boxLeft = std::max(box.left, static_cast<int>(std::ceil(std::min(s.ax, s.bx) - margin - 1.0f)));
    const int boxRight = std::min(box.right, static_cast<int>(std::floor(std::max(s.ax, s.bx) + margin)) + 1);
    if (top >= bottom || boxLeft >= boxRight) return;
    const float dx = s.bx - s.ax;
    const float dy = s.by - s.ay;
    const float length2 = dx * dx + dy * dy;
    const float inverse = 1.0f / length2;
    const float length = std::sqrt(length2);
    const bool slanted = std::fabs(dy) > 1e-3f * length && boxRight - boxLeft > 8;
    const float stripHalf = slanted ? reach * length / std::fabs(dy) : 0.0f;
    const float slope = slanted ? dx / dy : 0.0f;
    const __m256 vdx = _mm256_set1_ps(dx);
    const __m256 vdy = _mm256_set1_ps(dy);
    const __m256 vinverse = _mm256_set1_ps(inverse);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 far = _mm256_set1_ps(reach * reach);
    const __m256 steps = _mm256_set_ps(7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f);
    const __m256 noSign = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    for (int y = top; y < bottom; ++y) {
        const float py = static_cast<float>(y) + 0.5f - s.ay;
        int left = boxLeft;
        int right = boxRight;
        if (slanted) {
            const float centre = s.ax + py * slope - 0.5f;
            left = std::max(left, static_cast<int>(std::ceil(centre - stripHalf - kReachMargin)));
            right = std::min(right, static_cast<int>(std::floor(centre + stripHalf + kReachMargin)) + 1);
            if (left >= right) continue;
        }
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y - box.top) * nearest.stride - box.left;
        float* const right0 = nearest.side[0].data() + offset;
        float* const left1 = nearest.side[1].data() + offset;
        float* const below2 = nearest.side[2].data() + offset;
        float* const above3 = nearest.side[3].data() + offset;
        int x = box.left + ((left - box.left) & ~7);
        const __m256 vpy = _mm256_set1_ps(py);
        const __m256 pyTimesDy = _mm256_mul_ps(vpy, vdy);
        for (; x < right; x += 8) {
            const __m256 px = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x) + 0.5f - s.ax), steps);
            __m256 t = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(px, vdx), pyTimesDy), vinverse);
            t = _mm256_min_ps(_mm256_max_ps(t, zero), one);
            const __m256 ex = _mm256_sub_ps(px, _mm256_mul_ps(t, vdx));
            const __m256 ey = _mm256_sub_ps(vpy, _mm256_mul_ps(t, vdy));
            const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(ex, ex), _mm256_mul_ps(ey, ey));
            const __m256 near = _mm256_sub_ps(far, d2);
            const __m256 across =
                _mm256_cmp_ps(_mm256_and_ps(ex, noSign), _mm256_and_ps(ey, noSign), _CMP_GE_OQ);
            const __m256 positive = _mm256_cmp_ps(
                _mm256_or_ps(_mm256_and_ps(across, ex), _mm256_andnot_ps(across, ey)), zero, _CMP_GE_OQ);
            const __m256 nearPositive = _mm256_and_ps(positive, near);
            const __m256 nearNegative = _mm256_andnot_ps(positive, near);
            _mm256_storeu_ps(right0 + x,
                             _mm256_max_ps(_mm256_loadu_ps(right0 + x), _mm256_and_ps(across, nearPositive)));
            _mm256_storeu_ps(left1 + x,
                             _mm256_max_ps(_mm256_loadu_ps(left1 + x), _mm256_and_ps(across, nearNegative)));
            _mm256_storeu_ps(below2 + x, _mm256_max_ps(_mm256_loadu_ps(below2 + x),
                                                       _mm256_andnot_ps(across, nearPositive)));
            _mm256_storeu_ps(above3 + x, _mm256_max_ps(_mm256_loadu_ps(above3 + x),
                                                       _mm256_andnot_ps(across, nearNegative)));
        }
    }
}

bool HasWideReach()
{
    return __builtin_cpu_supports("avx2");
}
#else
bool HasWideReach()
{
    return false;
}
#endif

// The share of a pixel's width that bands `half` either side of two lines
// cover, the lines parallel to a side of the pixel at distances a (on one
// side of its centre) and b (on the other).
float Share(float a, float b, float half)
{
    const float aLow = std::max(-0.5f, -a - half), aHigh = std::min(0.5f, -a + half);
    const float bLow = std::max(-0.5f, b - half), bHigh = std::min(0.5f, b + half);
    const float inA = std::max(0.0f, aHigh - aLow);
    const float inB = std::max(0.0f, bHigh - bLow);
    const float both = std::max(0.0f, std::min(aHigh, bHigh) - std::max(aLow, bLow));
    return std::min(1.0f, inA + inB - both);
}

// One row of the fill's coverage from its signed areas: the running sum is
// the winding, its size (at most 1) the coverage. Gives the largest size.
float WindingRow(const float* area, int width, std::uint8_t* to)
{
    int x = 0;
    float winding = 0.0f;
    float most = 0.0f;
#if defined(__SSE2__)
    const __m128 noSign = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(255.0f);
    __m128 carry = _mm_setzero_ps();
    __m128 largest = _mm_setzero_ps();
    for (; x + 4 <= width; x += 4) {
        // The running sum of four by two shifted additions, plus the sum so far.
        __m128 v = _mm_loadu_ps(area + x);
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
        v = _mm_add_ps(v, carry);
        carry = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 size = _mm_and_ps(v, noSign);
        largest = _mm_max_ps(largest, size);
        const __m128i bytes =
            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(size, one), scale), _mm_set1_ps(0.5f)));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
        const int four = _mm_cvtsi128_si32(packed);
        std::memcpy(to + x, &four, 4);
    }
    winding = _mm_cvtss_f32(carry);
    largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(1, 0, 3, 2)));
    largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(2, 3, 0, 1)));
    most = _mm_cvtss_f32(largest);
#endif
    for (; x < width; ++x) {
        winding += area[x];
        const float size = std::fabs(winding);
        most = std::max(most, size);
        to[x] = static_cast<std::uint8_t>(std::min(1.0f, size) * 255.0f + 0.5f);
    }
    return most;
}

// One row of the band's coverage from the nearness on the four sides:
// outlines on opposite sides join, and across the two axes the larger share
// counts.
void BandRow(const float* const near[Nearest::kSides], int width, float far, float half, std::uint8_t* to)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128 vfar = _mm_set1_ps(far);
    const __m128 vhalf = _mm_set1_ps(half);
    const __m128 low = _mm_set1_ps(-0.5f);
    const __m128 high = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(255.0f);
    auto distance = [&](const float* row) {
        return _mm_sqrt_ps(_mm_max_ps(zero, _mm_sub_ps(vfar, _mm_loadu_ps(row + x))));
    };
    // The joined share of bands at a on one side and b on the other.
    auto share = [&](__m128 a, __m128 b) {
        const __m128 aLow = _mm_max_ps(low, _mm_sub_ps(_mm_sub_ps(zero, a), vhalf));
        const __m128 aHigh = _mm_min_ps(high, _mm_add_ps(_mm_sub_ps(zero, a), vhalf));
        const __m128 bLow = _mm_max_ps(low, _mm_sub_ps(b, vhalf));
        const __m128 bHigh = _mm_min_ps(high, _mm_add_ps(b, vhalf));
        const __m128 inA = _mm_max_ps(zero, _mm_sub_ps(aHigh, aLow));
        const __m128 inB = _mm_max_ps(zero, _mm_sub_ps(bHigh, bLow));
        const __m128 both = _mm_max_ps(zero, _mm_sub_ps(_mm_min_ps(aHigh, bHigh), _mm_max_ps(aLow, bLow)));
        return _mm_min_ps(one, _mm_sub_ps(_mm_add_ps(inA, inB), both));
    };
    for (; x + 4 <= width; x += 4) {
        const __m128 any = _mm_max_ps(_mm_max_ps(_mm_loadu_ps(near[0] + x), _mm_loadu_ps(near[1] + x)),
                                      _mm_max_ps(_mm_loadu_ps(near[2] + x), _mm_loadu_ps(near[3] + x)));
        if (_mm_movemask_ps(_mm_cmpgt_ps(any, zero)) == 0) continue;
        const __m128 across = share(distance(near[0]), distance(near[1]));
        const __m128 along = share(distance(near[2]), distance(near[3]));
        const __m128i bytes = _mm_cvtps_epi32(_mm_mul_ps(_mm_max_ps(across, along), scale));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
        const int four = _mm_cvtsi128_si32(packed);
        std::memcpy(to + x, &four, 4);
    }
#endif
    for (; x < width; ++x) {
        if (near[0][x] <= 0.0f && near[1][x] <= 0.0f && near[2][x] <= 0.0f && near[3][x] <= 0.0f) continue;
        auto distance = [&](int side) { return std::sqrt(std::max(0.0f, far - near[side][x])); };
        const float across = Share(distance(0), distance(1), half);
        const float along = Share(distance(2), distance(3), half);
        to[x] = static_cast<std::uint8_t>(std::max(across, along) * 255.0f + 0.5f);
    }
}

#if defined(MIROVAN_WIDE_REACH)
// The distance from the nearness of eight pixels.
__attribute__((target("avx2"))) inline __m256 DistanceWide(const float* near, __m256 far)
{
    return _mm256_sqrt_ps(_mm256_max_ps(_mm256_setzero_ps(), _mm256_sub_ps(far, _mm256_loadu_ps(near))));
}

// Share, for eight pixels.
__attribute__((target("avx2"))) inline __m256 ShareWide(__m256 a, __m256 b, __m256 half)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 low = _mm256_set1_ps(-0.5f);
    const __m256 high = _mm256_set1_ps(0.5f);
    const __m256 aLow = _mm256_max_ps(low, _mm256_sub_ps(_mm256_sub_ps(zero, a), half));
    const __m256 aHigh = _mm256_min_ps(high, _mm256_add_ps(_mm256_sub_ps(zero, a), half));
    const __m256 bLow = _mm256_max_ps(low, _mm256_sub_ps(b, half));
    const __m256 bHigh = _mm256_min_ps(high, _mm256_add_ps(b, half));
    const __m256 inA = _mm256_max_ps(zero, _mm256_sub_ps(aHigh, aLow));
    const __m256 inB = _mm256_max_ps(zero, _mm256_sub_ps(bHigh, bLow));
    const __m256 both =
        _mm256_max_ps(zero, _mm256_sub_ps(_mm256_min_ps(aHigh, bHigh), _mm256_max_ps(aLow, bLow)));
    return _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_sub_ps(_mm256_add_ps(inA, inB), both));
}

// BandRow eight pixels at a time (the same arithmetic, so the same bytes),
// for processors with AVX2; the last few pixels are BandRow's.
__attribute__((target("avx2"))) void BandRowWide(const float* const near[Nearest::kSides], int width,
                                                 float far, float half, std::uint8_t* to)
{
    const __m256 vfar = _mm256_set1_ps(far);
    const __m256 vhalf = _mm256_set1_ps(half);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 scale = _mm256_set1_ps(255.0f);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256 any =
            _mm256_max_ps(_mm256_max_ps(_mm256_loadu_ps(near[0] + x), _mm256_loadu_ps(near[1] + x)),
                          _mm256_max_ps(_mm256_loadu_ps(near[2] + x), _mm256_loadu_ps(near[3] + x)));
        if (_mm256_movemask_ps(_mm256_cmp_ps(any, zero, _CMP_GT_OQ)) == 0) continue;
        const __m256 across =
            ShareWide(DistanceWide(near[0] + x, vfar), DistanceWide(near[1] + x, vfar), vhalf);
        const __m256 along =
            ShareWide(DistanceWide(near[2] + x, vfar), DistanceWide(near[3] + x, vfar), vhalf);
        const __m256i ints = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_max_ps(across, along), scale));
        // Eight ints to eight bytes: the two halves packed side by side.
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(ints), _mm256_extracti128_si256(ints, 1));
        const __m128i bytes = _mm_packus_epi16(words, words);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + x), bytes);
    }
    const float* const rest[Nearest::kSides] = {near[0] + x, near[1] + x, near[2] + x, near[3] + x};
    BandRow(rest, width - x, far, half, to + x);
}
#endif

// The signed areas of the segments (moved by -left, -top) added to the
// strip's rows.
[[gnu::always_inline]] inline void AccumulateAll(const std::vector<Segment>& all,
                                                 std::span<const std::uint32_t> segments, float left,
                                                 float top, int width, int height, int rowLength, float* area)
{
    for (const std::uint32_t i : segments) {
        const Segment& s = all[i];
        AccumulateClipped(s.ax - left, s.ay - top, s.bx - left, s.by - top, width, height, rowLength, area);
    }
}

#if defined(MIROVAN_WIDE_REACH)
// AccumulateAll where the processor has AVX2: the same arithmetic (so the
// same bits), its rounding to whole pixels an instruction each.
__attribute__((target("avx2"))) void AccumulateAllWide(const std::vector<Segment>& all,
                                                       std::span<const std::uint32_t> segments, float left,
                                                       float top, int width, int height, int rowLength,
                                                       float* area)
{
    AccumulateAll(all, segments, left, top, width, height, rowLength, area);
}
#endif

}  // namespace

void Bound(Contours& contours)
{
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const Segment& s : contours.segments) {
        // Each segment starts where the one before it ended (or at a start
        // that the closing segment of its subpath ends at), but no segment
        // is counted on that: both ends are taken.
        left = std::min(left, std::min(s.ax, s.bx));
        right = std::max(right, std::max(s.ax, s.bx));
        top = std::min(top, std::min(s.ay, s.by));
        bottom = std::max(bottom, std::max(s.ay, s.by));
    }
    contours.left = left;
    contours.top = top;
    contours.right = right;
    contours.bottom = bottom;
}

PixelBox ReachedBox(const Contours& contours, float reach, PixelBox clip)
{
    return BoxOf(contours, reach, clip);
}

Contours Flatten(std::span<const cairo_path_data_t> path, double tolerance)
{
    Contours contours;
    double startX = 0, startY = 0, x = 0, y = 0;
    bool current = false;  // a current point exists
    bool drawn = false;    // the subpath has segments not yet closed
    auto lineTo = [&](double toX, double toY) {
        if (toX != x || toY != y) {
            contours.segments.push_back({static_cast<float>(x), static_cast<float>(y),
                                         static_cast<float>(toX), static_cast<float>(toY)});
            drawn = true;
        }
        x = toX;
        y = toY;
    };
    auto close = [&]() {
        lineTo(startX, startY);
        drawn = false;
    };
    for (std::size_t i = 0; i < path.size();
         i += static_cast<std::size_t>(std::max(1, path[i].header.length))) {
        const cairo_path_data_t& d = path[i];
        const int points = d.header.length - 1;
        switch (d.header.type) {
            case CAIRO_PATH_MOVE_TO:
                if (points < 1) break;
                if (drawn) {
                    contours.closed = false;
                    close();
                }
                startX = x = path[i + 1].point.x;
                startY = y = path[i + 1].point.y;
                current = true;
                break;
            case CAIRO_PATH_LINE_TO:
                if (points < 1) break;
                if (!current) {
                    startX = x = path[i + 1].point.x;
                    startY = y = path[i + 1].point.y;
                    current = true;
                }
                lineTo(path[i + 1].point.x, path[i + 1].point.y);
                break;
            case CAIRO_PATH_CURVE_TO: {
                if (points < 3) break;
                const double x1 = path[i + 1].point.x, y1 = path[i + 1].point.y;
                const double x2 = path[i + 2].point.x, y2 = path[i + 2].point.y;
                const double x3 = path[i + 3].point.x, y3 = path[i + 3].point.y;
                if (!current) {
                    startX = x = x1;
                    startY = y = y1;
                    current = true;
                }
                const double x0 = x, y0 = y;
                // Uniform steps: the distance from the curve is at most
                // 3/4 of the larger second difference over n squared.
                auto size = [](double x, double y) { return std::sqrt(x * x + y * y); };
                const double dd = std::max(size(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2),
                                           size(x1 - 2 * x2 + x3, y1 - 2 * y2 + y3));
                const double wanted = std::ceil(std::sqrt(0.75 * dd / tolerance));
                // Also for NaN: the comparison fails, and the most pieces are taken.
                const int pieces =
                    wanted < kMaxPiecesPerCurve ? std::max(1, static_cast<int>(wanted)) : kMaxPiecesPerCurve;
                for (int k = 1; k < pieces; ++k) {
                    const double t = static_cast<double>(k) / pieces;
                    const double u = 1 - t;
                    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
                    lineTo(a * x0 + b * x1 + c * x2 + e * x3, a * y0 + b * y1 + c * y2 + e * y3);
                }
                lineTo(x3, y3);
                break;
            }
            case CAIRO_PATH_CLOSE_PATH:
                if (current) close();
                break;
        }
    }
    if (drawn) {
        contours.closed = false;
        close();
    }
    Bound(contours);
    return contours;
}

bool EvenOddMask(const Contours& contours, PixelBox clip, const StripPainter& paint)
{
    const PixelBox box = BoxOf(contours, 0.0f, clip);
    if (box.Empty()) return true;
    const StripIndex index(contours.segments, 1.0f, box);
    const int width = box.Width();
    const int rowLength = width + 2;
    static const bool wide = HasWideReach();
    const ScratchLease lease;
    std::vector<float>& area = (*lease).area;
    CoverageMask& mask = (*lease).mask;
    for (int strip = 0; strip < index.Strips(); ++strip) {
        const PixelBox rows = index.Strip(box, strip);
        Clear(mask, rows);
        const std::span<const std::uint32_t> segments = index.Of(strip);
        if (!segments.empty()) {
            area.assign(static_cast<std::size_t>(rowLength) * static_cast<std::size_t>(rows.Height()), 0.0f);
            const float left = static_cast<float>(rows.left);
            const float top = static_cast<float>(rows.top);
#if defined(MIROVAN_WIDE_REACH)
            if (wide) {
                AccumulateAllWide(contours.segments, segments, left, top, width, rows.Height(), rowLength,
                                  area.data());
            } else
#endif
            {
                AccumulateAll(contours.segments, segments, left, top, width, rows.Height(), rowLength,
                              area.data());
            }
            for (int y = 0; y < rows.Height(); ++y) {
                const float* from = area.data() + static_cast<std::ptrdiff_t>(y) * rowLength;
                std::uint8_t* to = mask.bytes.data() + static_cast<std::ptrdiff_t>(y) * mask.stride;
                const float most = WindingRow(from, width, to);
                // A winding beyond 1: outlines of one direction overlap, and
                // where they do the even-odd rule needs more than the sum.
                if (most > kMostWinding) {
                    std::fill(mask.bytes.begin(), mask.bytes.end(), 0);
                    mask.overlapping = true;
                    break;
                }
            }
        }
        if (!paint(mask)) return false;
    }
    return true;
}

bool BandMask(const Contours& contours, float half, PixelBox clip, const StripPainter& paint)
{
    // Beyond half + 1/2 from the contours a pixel's centre has no share.
    const float reach = half + 0.5f;
    const PixelBox box = BoxOf(contours, reach + 1.0f, clip);
    if (box.Empty()) return true;
    const StripIndex index(contours.segments, reach + 1.0f, box);
    const int width = box.Width();
    const float far = reach * reach;
    const ScratchLease lease;
    Nearest nearest{(*lease).near};
    CoverageMask& mask = (*lease).mask;
    // Whole groups of eight, and room for one more at a row's end.
    nearest.stride = (width + 7) / 8 * 8 + 8;
    static const bool wide = HasWideReach();
    for (int strip = 0; strip < index.Strips(); ++strip) {
        const PixelBox rows = index.Strip(box, strip);
        Clear(mask, rows);
        const std::span<const std::uint32_t> segments = index.Of(strip);
        if (!segments.empty()) {
            const std::size_t size =
                static_cast<std::size_t>(nearest.stride) * static_cast<std::size_t>(rows.Height());
            for (std::vector<float>& side : nearest.side) side.assign(size, 0.0f);
            for (const std::uint32_t i : segments) {
#if defined(MIROVAN_WIDE_REACH)
                if (wide) {
                    ReachWide(contours.segments[i], reach, rows, nearest);
                    continue;
                }
#endif
                Reach(contours.segments[i], reach, rows, nearest);
            }
            for (int y = 0; y < rows.Height(); ++y) {
                const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * nearest.stride;
                const float* near[Nearest::kSides] = {
                    nearest.side[0].data() + at, nearest.side[1].data() + at, nearest.side[2].data() + at,
                    nearest.side[3].data() + at};
                std::uint8_t* to = mask.bytes.data() + static_cast<std::ptrdiff_t>(y) * mask.stride;
#if defined(MIROVAN_WIDE_REACH)
                if (wide) {
                    BandRowWide(near, width, far, half, to);
                    continue;
                }
#endif
                BandRow(near, width, far, half, to);
            }
        }
        if (!paint(mask)) return false;
    }
    return true;
}

}  // namespace gfx::cairo
