/*
 * Fills outlines and triangles by writing 32-bit pixels directly, without a renderer. An outline
 * fill runs in stages: find the shape's box within the clip, turn each edge into signed area
 * values, sort the touched cells by row, then sweep each row left to right with a running sum that
 * gives the coverage. Long stretches between edges go to the run helpers, and pixels on edges are
 * blended one by one. The work buffers persist between calls, and the sweep must leave the area
 * buffer all zero for the next fill. Triangles take a separate path that tests pixel centres and
 * interpolates colours, with no edge coverage.
 */
#include "platform/render/SoftwareRaster.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fb {
namespace {

// Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps interpolated colours that
// overshoot slightly from spilling into a neighbouring channel.
inline uint32_t Channel(float v) { return static_cast<uint32_t>(SaturatingInt(Clamp01(v) * 255.0f + 0.5f)); }

// Blends (r, g, b) over the pixel with weight a in 0..256; red and blue share
// one multiply (each channel times 256 still fits its 16 bits).
inline uint32_t Blend(uint32_t dst, uint32_t r, uint32_t g, uint32_t b, int a) {
    // The weights sum to 256, so the shift by 8 divides exactly: weight 256 gives the new colour
    // unchanged and weight 0 keeps the pixel. A weight outside 0..256 would wrap wd and corrupt
    // the channels. The result's alpha is forced to opaque.
    const uint32_t wa = static_cast<uint32_t>(a), wd = 256u - wa;
    uint32_t rb = (((r << 16) | b) * wa + (dst & 0x00ff00ffu) * wd) >> 8;
    uint32_t gg = ((g << 8) * wa + (dst & 0x0000ff00u) * wd) >> 8;
    return 0xff000000u | (rb & 0x00ff00ffu) | (gg & 0x0000ff00u);
}

// Blend over a run of pixels with one weight, four at a time: each channel on its own
// 16-bit lane, (colour * a + pixel * (256 - a)) >> 8, which is Blend's sum exactly (at
// most 255 * 256, so no lane carries into the next).
void BlendRun(uint32_t* px, int n, uint32_t r, uint32_t g, uint32_t b, int a) {
    int i = 0;
#if defined(__SSE2__)
    // Products up to 255 * 256 = 65280 don't fit a signed short, but only the low 16 bits matter:
    // the multiply keeps them and the logical shift reads them as unsigned.
    const __m128i wd = _mm_set1_epi16(static_cast<short>(256 - a));
    // Arguments run from the highest lane to the lowest, so blue lands in the lowest byte of each
    // pixel. The alpha lanes stay 0 here because the opaque mask sets them at the end.
    const __m128i ca = _mm_set_epi16(0, static_cast<short>(r * a), static_cast<short>(g * a), static_cast<short>(b * a),
                                     0, static_cast<short>(r * a), static_cast<short>(g * a), static_cast<short>(b * a));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
        __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
        lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, wd), ca), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, wd), ca), 8);
        // After the shift each lane is at most 255, so the saturating pack never changes a value.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    // Handles the last one to three pixels, or the whole run where SSE2 is not available.
    for (; i < n; ++i) px[i] = Blend(px[i], r, g, b, a);
}

// Overwrites without blending, so the value must already hold its alpha byte.
void FillRun(uint32_t* px, int n, uint32_t value) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), v);
#endif
    for (; i < n; ++i) px[i] = value;
}

// floor and ceil for the non-negative values of the edge walk (the default
// x86-64 target has no rounding instruction, and the library calls are slow).
inline int FloorPos(float v) { return static_cast<int>(v); }
// Truncates, then adds one if anything was cut off: 2.0 stays 2 and 2.3 becomes 3. Negative input
// would break the truncation in FloorPos, so callers clamp to 0 first.
inline int CeilPos(float v) {
    int i = static_cast<int>(v);
    return i + (static_cast<float>(i) < v ? 1 : 0);
}

// Sutherland-Hodgman against one vertical line; keeps the side where keep(x) holds.
template <class Keep>
void ClipAgainstX(const std::vector<Vec2>& in, std::vector<Vec2>& out, float xLine, Keep keep) {
    out.clear();
    size_t n = in.size();
    // The index wraps, so the closing edge from the last point to the first is clipped too.
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = in[i], b = in[(i + 1) % n];
        bool ina = keep(a.x), inb = keep(b.x);
        if (ina) out.push_back(a);
        if (ina != inb) {
            // The two ends lie on different sides of the line, so their x values differ and the
            // division is defined. Cutting (-2, 0) to (2, 4) at x = 0 gives t = 0.5 and the point
            // (0, 2).
            float t = (xLine - a.x) / (b.x - a.x);
            out.push_back({xLine, a.y + (b.y - a.y) * t});
        }
    }
}

}  // namespace

// Wraps the single outline in a one-element array, so both entry points share the same fill.
void SoftwareRaster::FillOutline(const PixelBuffer& target, IntRect clip, std::span<const Vec2> outline,
                                 Color color) {
    std::span<const Vec2> one[1] = {outline};
    FillOutlines(target, clip, one, color);
}

// Signed-area accumulation: every edge adds the area it sweeps to the cells of
// each row it crosses; a running sum along the row is then the coverage.
void SoftwareRaster::AccumulateLine(Vec2 p0, Vec2 p1, int width, int height) {
    // A level edge sweeps no area, and skipping it also avoids dividing by a tiny height below.
    if (std::fabs(p0.y - p1.y) < 1e-6f) return;
    float dir = 1.0f;
    if (p0.y > p1.y) {
        // Edges are walked with y increasing; dir remembers the original direction. Opposite sides
        // of a shape therefore add areas of opposite sign and cancel beyond it.
        std::swap(p0, p1);
        dir = -1.0f;
    }
    float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    int yStart = std::max(0, SaturatingInt(std::floor(p0.y)));
    int yEnd = std::min(height, SaturatingInt(std::ceil(p1.y)));
    float x = p0.x;
    // Moves x along the edge to the first kept row when the edge starts above the region.
    if (p0.y < static_cast<float>(yStart)) x += (static_cast<float>(yStart) - p0.y) * dxdy;
    // Two spare cells per row: an edge lying exactly at x = width writes to cells width and width
    // + 1.
    const int stride = width + 2;
    const float maxX = static_cast<float>(width);
    for (int y = yStart; y < yEnd; ++y) {
        float* row = area_.data() + static_cast<size_t>(y) * stride;
        // The part of this row's height that the edge spans: an edge from y = 1.25 to 3 covers
        // 0.75 of row 1 and all of row 2.
        float dy = std::min(static_cast<float>(y + 1), p1.y) - std::max(static_cast<float>(y), p0.y);
        float xNext = x + dxdy * dy;
        float d = dy * dir;
        float x0 = std::clamp(std::min(x, xNext), 0.0f, maxX);
        float x1 = std::clamp(std::max(x, xNext), 0.0f, maxX);
        int x0i = FloorPos(x0);
        float x0Floor = static_cast<float>(x0i);
        int x1i = CeilPos(x1);
        float x1Ceil = static_cast<float>(x1i);
        // The end is x1i + 1 because the narrow case below writes x0i + 1 even when x1i equals
        // x0i. Cells left out of this record would be neither summed nor cleared later.
        cells_.push_back({y, x0i, x1i + 1});
        if (x1i <= x0i + 1) {
            // The edge stays within one column, so its mean x splits the area between two cells. A
            // full-height edge at x = 2.25 adds 0.75 to cell 2 and 0.25 to cell 3, so the running
            // sum goes 0.75, then 1.
            float xmf = 0.5f * (x0 + x1) - x0Floor;
            row[x0i] += d - d * xmf;
            row[x0i + 1] += d * xmf;
        } else {
            // The edge crosses several columns. The first and last cells get triangular pieces,
            // and the shares always add up to d. For x from 0.5 to 2.5 over a full row, s = 0.5
            // and the cells receive 0.0625, 0.4375, 0.4375 and 0.0625, giving running sums of
            // 0.0625, 0.5, 0.9375 and 1.
            float s = 1.0f / (x1 - x0);
            float x0f = x0 - x0Floor;
            float a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
            float x1f = x1 - x1Ceil + 1.0f;
            float am = 0.5f * s * x1f * x1f;
            row[x0i] += d * a0;
            if (x1i == x0i + 2) {
                row[x0i + 1] += d * (1.0f - a0 - am);
            } else {
                float a1 = s * (1.5f - x0f);
                row[x0i + 1] += d * (a1 - a0);
                for (int xi = x0i + 2; xi < x1i - 1; ++xi) row[xi] += d * s;
                float a2 = a1 + static_cast<float>(x1i - x0i - 3) * s;
                row[x1i - 1] += d * (1.0f - a2 - am);
            }
            row[x1i] += d * am;
        }
        x = xNext;
    }
}

void SoftwareRaster::FillOutlines(const PixelBuffer& target, IntRect clip,
                                  std::span<const std::span<const Vec2>> outlines, Color color) {
    // Written as a negated test so that a NaN alpha also draws nothing.
    if (!(color.a > 0.0f)) return;
    clip.x0 = std::max(clip.x0, 0);
    clip.y0 = std::max(clip.y0, 0);
    clip.x1 = std::min(clip.x1, target.width);
    clip.y1 = std::min(clip.y1, target.height);
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (auto outline : outlines) {
        for (Vec2 p : outline) {
            // One NaN or infinite point drops the whole fill, since no usable box or slope could
            // come from it.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
    // Coordinates far off the buffer are clamped before they become ints.
    IntRect r{std::max(clip.x0, SaturatingInt(std::floor(minX))), std::max(clip.y0, SaturatingInt(std::floor(minY))),
              std::min(clip.x1, SaturatingInt(std::ceil(maxX)) + 1), std::min(clip.y1, SaturatingInt(std::ceil(maxY)) + 1)};
    if (r.Empty()) return;
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    const size_t stride = static_cast<size_t>(w) + 2;
    // The buffer only grows, and it is not cleared when it is already large enough. That works
    // because the sweep below zeroes each cell it reads, so a new stride can be laid over old
    // contents.
    if (area_.size() < stride * static_cast<size_t>(h)) area_.assign(stride * static_cast<size_t>(h), 0.0f);
    cells_.clear();

    const float left = static_cast<float>(r.x0), right = static_cast<float>(r.x1);
    for (auto outline : outlines) {
        if (outline.size() < 3) continue;
        // Only the region's columns are kept: cut the outline at its left and right
        // edges (what lies left of the region still counts through the cut edge).
        clipped_.assign(outline.begin(), outline.end());
        if (minX < left) {
            ClipAgainstX(clipped_, scratch_, left, [left](float x) { return x >= left; });
            clipped_.swap(scratch_);
        }
        if (maxX > right) {
            ClipAgainstX(clipped_, scratch_, right, [right](float x) { return x <= right; });
            clipped_.swap(scratch_);
        }
        size_t n = clipped_.size();
        // An outline wholly to one side is clipped to nothing. Skipping it loses no coverage,
        // because its edges would have cancelled.
        if (n < 3) continue;
        // Edges are shifted so that the region's corner is (0, 0), which AccumulateLine expects.
        // It limits the rows itself, so no cut is needed at the top and bottom.
        const Vec2 origin{left, static_cast<float>(r.y0)};
        for (size_t i = 0; i < n; ++i) {
            AccumulateLine(clipped_[i] - origin, clipped_[(i + 1) % n] - origin, w, h);
        }
    }

    const uint32_t cr = Channel(color.r), cg = Channel(color.g), cb = Channel(color.b);
    const uint32_t solid = 0xff000000u | (cr << 16) | (cg << 8) | cb;
    // Scaled to 256 rather than 255 to match Blend's weights: alpha 0.5 gives 128, and half
    // coverage of that gives 64.
    const float alpha = Clamp01(color.a) * 256.0f;
    const bool opaque = color.a >= 1.0f;
    // Bucket the written cells by row.
    rowStart_.assign(static_cast<size_t>(h) + 1, 0);
    // Counting sort: counts go one slot up so that the sums become start positions. Rows with 2, 0
    // and 3 cells give starts 0, 2, 2 and 5.
    for (const Cells& c : cells_) ++rowStart_[static_cast<size_t>(c.y) + 1];
    for (int y = 0; y < h; ++y) rowStart_[static_cast<size_t>(y) + 1] += rowStart_[static_cast<size_t>(y)];
    byRow_.resize(cells_.size());
    {
        std::vector<int>& next = scratchStart_;
        // The insert positions advance as cells are placed, so they are a copy; the sweep still
        // needs the original starts.
        next.assign(rowStart_.begin(), rowStart_.end() - 1);
        for (const Cells& c : cells_) byRow_[static_cast<size_t>(next[static_cast<size_t>(c.y)]++)] = c;
    }

    // What to do with a pixel follows from the running coverage.
    enum Mode { Skip, Solid, Mix };
    for (int y = 0; y < h; ++y) {
        Cells* first = byRow_.data() + rowStart_[static_cast<size_t>(y)];
        Cells* last = byRow_.data() + rowStart_[static_cast<size_t>(y) + 1];
        // No edge touched this row, so its coverage is zero throughout.
        if (first == last) continue;
        // A row holds a handful of crossings: insertion sort by start.
        for (Cells* i = first + 1; i < last; ++i) {
            Cells c = *i;
            Cells* j = i;
            while (j > first && (j - 1)->x0 > c.x0) {
                *j = *(j - 1);
                --j;
            }
            *j = c;
        }
        float* row = area_.data() + static_cast<size_t>(y) * stride;
        uint32_t* px = target.pixels + static_cast<size_t>(r.y0 + y) * target.pitch + r.x0;
        float acc = 0;
        Mode mode = Skip;
        int weight = 0;
        int x = 0;  // the first pixel not yet done
        auto run = [&](int from, int to) {
            if (from >= to) return;
            if (mode == Solid) {
                FillRun(px + from, to - from, solid);
            } else if (mode == Mix) {
                BlendRun(px + from, to - from, cr, cg, cb, weight);
            }
        };
        for (Cells* c = first; c < last;) {
            int s0 = c->x0, s1 = c->x1;
            // Joins ranges that overlap or touch, so each cell is summed and cleared once: [2, 4]
            // and [5, 6] become [2, 6].
            for (++c; c < last && c->x0 <= s1 + 1; ++c) s1 = std::max(s1, c->x1);
            s0 = std::max(s0, x);
            // The gap before this group keeps the mode and weight left by the previous one; before
            // the first group that is Skip.
            run(x, std::min(s0, w));
            for (int i = s0; i <= s1; ++i) {
                const float v = row[i];
                // Restores the all-zero state that the next fill relies on.
                row[i] = 0;
                if (v != 0.0f) {
                    acc += v;
                    // Dropping the sign makes either winding work, and the cap makes overlapping
                    // outlines wound the same way count once instead of adding up to 2.
                    const float cover = std::min(std::fabs(acc), 1.0f);
                    // The margins near 0 and 1 absorb float rounding in the sum, so no faint trail
                    // follows a shape and full interiors take the fast solid path.
                    if (cover < 0.002f) {
                        mode = Skip;
                    } else if (opaque && cover >= 0.998f) {
                        mode = Solid;
                    } else {
                        mode = Mix;
                        weight = SaturatingInt(alpha * cover);
                    }
                }
                // Spare cells must still be read and cleared above, but they have no pixel to
                // paint.
                if (i >= w) continue;  // the spare cells past the region's edge
                if (mode == Solid) {
                    px[i] = solid;
                } else if (mode == Mix) {
                    px[i] = Blend(px[i], cr, cg, cb, weight);
                }
            }
            x = std::max(x, s1 + 1);
        }
        run(x, w);
    }
}

void SoftwareRaster::FillTriangle(const PixelBuffer& target, IntRect clip, const DrawVertex& a, const DrawVertex& b,
                                  const DrawVertex& c) {
    clip.x0 = std::max(clip.x0, 0);
    clip.y0 = std::max(clip.y0, 0);
    clip.x1 = std::min(clip.x1, target.width);
    clip.y1 = std::min(clip.y1, target.height);
    if (clip.Empty()) return;
    Vec2 pa = a.position, pb = b.position, pc = c.position;
    // Twice the signed area, and the divisor in the colour planes, so flat triangles leave before
    // any division.
    float area = (pb.x - pa.x) * (pc.y - pa.y) - (pc.x - pa.x) * (pb.y - pa.y);
    if (std::fabs(area) < 1e-6f) return;
    // Colour planes: value = v(a) + dx * (x - a.x) + dy * (y - a.y).
    auto plane = [&](float va, float vb, float vc, float& dx, float& dy) {
        // Solves for the change per pixel in x and y. With corners (0, 0), (10, 0) and (0, 10) and
        // values 0, 1 and 0, dx is 0.1 and dy is 0.
        dx = ((vb - va) * (pc.y - pa.y) - (vc - va) * (pb.y - pa.y)) / area;
        dy = ((vc - va) * (pb.x - pa.x) - (vb - va) * (pc.x - pa.x)) / area;
    };
    float rdx, rdy, gdx, gdy, bdx, bdy, adx, ady;
    plane(a.color.r, b.color.r, c.color.r, rdx, rdy);
    plane(a.color.g, b.color.g, c.color.g, gdx, gdy);
    plane(a.color.b, b.color.b, c.color.b, bdx, bdy);
    plane(a.color.a, b.color.a, c.color.a, adx, ady);

    Vec2 v[3] = {pa, pb, pc};
    std::sort(v, v + 3, [](Vec2 p, Vec2 q) { return p.y < q.y; });
    // A NaN area passes the small-area test, because comparisons with NaN are false, so it is
    // stopped here.
    if (!std::isfinite(area)) return;
    // A row is drawn when its centre lies in [top, bottom). A top at y = 1.2 starts at row 1,
    // whose centre is 1.5. Triangles meeting at a level edge therefore don't both paint a row.
    int y0 = std::max(clip.y0, SaturatingInt(std::ceil(v[0].y - 0.5f)));
    int y1 = std::min(clip.y1, SaturatingInt(std::ceil(v[2].y - 0.5f)));
    for (int y = y0; y < y1; ++y) {
        float yc = static_cast<float>(y) + 0.5f;
        // One side is the long edge from top to bottom, the other is the upper or lower short
        // edge. The row's centre lies within the chosen edge's height, so neither divisor is zero.
        float xl = v[0].x + (v[2].x - v[0].x) * (yc - v[0].y) / (v[2].y - v[0].y);
        float xr = yc < v[1].y ? v[0].x + (v[1].x - v[0].x) * (yc - v[0].y) / (v[1].y - v[0].y)
                               : v[1].x + (v[2].x - v[1].x) * (yc - v[1].y) / (v[2].y - v[1].y);
        // The middle corner may lie on either side of the long edge.
        if (xl > xr) std::swap(xl, xr);
        int xs = std::max(clip.x0, SaturatingInt(std::ceil(xl - 0.5f)));
        int xe = std::min(clip.x1, SaturatingInt(std::ceil(xr - 0.5f)));
        if (xs >= xe) continue;
        // Offsets are taken from corner a, where the colour planes are anchored, not from the
        // sorted top corner. Colours start at the first pixel's centre and then advance by one x
        // step per pixel.
        float fx = static_cast<float>(xs) + 0.5f - pa.x, fy = yc - pa.y;
        float cr = a.color.r + rdx * fx + rdy * fy, cg = a.color.g + gdx * fx + gdy * fy;
        float cb = a.color.b + bdx * fx + bdy * fy, ca = a.color.a + adx * fx + ady * fy;
        uint32_t* px = target.pixels + static_cast<size_t>(y) * target.pitch;
        for (int x = xs; x < xe; ++x) {
            int al = SaturatingInt(Clamp01(ca) * 256.0f);
            if (al > 0) px[x] = Blend(px[x], Channel(cr), Channel(cg), Channel(cb), al);
            cr += rdx, cg += gdx, cb += bdx, ca += adx;
        }
    }
}

}  // namespace fb
