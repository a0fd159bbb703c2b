/*
 * Checks that filled outlines cover the right share of each pixel and that triangulation covers a
 * polygon. The raster tests fill in red on a black canvas and read the red channel back as
 * coverage, at single pixels or summed over the canvas for comparison with a known area. The
 * triangulation test needs no canvas and compares the triangles' areas with the polygon's own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/render/Outlines.h"
#include "platform/render/SoftwareRaster.h"

namespace fbtest {
namespace {

using fb::Vec2;

// A small ARGB canvas, black, for counting what a fill covered.
struct Canvas {
    explicit Canvas(int w, int h) : pixels(static_cast<size_t>(w * h), 0xff000000u), width(w), height(h) {}
    // The buffer points into pixels, so it is good only while the canvas lives and the vector
    // isn't resized.
    fb::PixelBuffer Buffer() { return {pixels.data(), width, height, width}; }
    fb::IntRect All() const { return {0, 0, width, height}; }
    // The red channel as coverage 0..1.
    float Red(int x, int y) const { return static_cast<float>((pixels[static_cast<size_t>(y * width + x)] >> 16) & 255) / 255.0f; }
    // With opaque red ink on black, the sum is the filled area in pixels. Half-transparent ink
    // would give half of it.
    float RedSum() const {
        float s = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) s += Red(x, y);
        return s;
    }
    std::vector<uint32_t> pixels;
    int width, height;
};

const fb::Color kInk{1, 0, 0, 1};

TEST(SoftwareRaster, FractionalEdgesGivePartialCoverage) {
    Canvas c(32, 16);
    fb::SoftwareRaster r;
    std::vector<Vec2> box{{4.25f, 2}, {10.75f, 2}, {10.75f, 6}, {4.25f, 6}};
    r.FillOutline(c.Buffer(), c.All(), box, kInk);
    // Column 4 is covered from 4.25 to 5 and column 10 from 10 to 10.75, so each gets 0.75.
    EXPECT_NEAR(c.Red(4, 3), 0.75f, 0.01f);
    EXPECT_NEAR(c.Red(7, 3), 1.0f, 0.01f);
    EXPECT_NEAR(c.Red(10, 3), 0.75f, 0.01f);
    EXPECT_NEAR(c.Red(11, 3), 0.0f, 0.01f);
    EXPECT_NEAR(c.Red(7, 1), 0.0f, 0.01f);
    // The box is 10.75 - 4.25 = 6.5 wide and 4 high, 26 pixels in all.
    EXPECT_NEAR(c.RedSum(), 6.5f * 4, 0.1f);
}

// Whatever the winding or shape, the covered amount is the polygon's area.
TEST(SoftwareRaster, CoveredAmountIsTheAreaForConvexConcaveAndEitherWinding) {
    struct Case {
        const char* name;
        std::vector<Vec2> points;
    };
    std::vector<Case> cases = {
        {"triangle", {{2, 2}, {30, 4}, {10, 28}}},
        {"L shape", {{2, 2}, {28, 2}, {28, 10}, {10, 10}, {10, 28}, {2, 28}}},
        {"L shape clockwise", {{2, 28}, {10, 28}, {10, 10}, {28, 10}, {28, 2}, {2, 2}}},
        {"star", {{16, 1}, {19, 12}, {30, 12}, {21, 18}, {25, 29}, {16, 22}, {7, 29}, {11, 18}, {2, 12}, {13, 12}}},
    };
    for (const auto& k : cases) {
        Canvas c(32, 32);
        fb::SoftwareRaster r;
        r.FillOutline(c.Buffer(), c.All(), k.points, kInk);
        // SignedArea changes sign with the winding, so its size is compared. The L shape has 26 *
        // 8 + 8 * 18 = 352 in both directions. The tolerance of one pixel is for the whole sum, as
        // each edge pixel is rounded to a colour level.
        EXPECT_NEAR(c.RedSum(), std::fabs(fb::SignedArea(k.points)), 1.0f) << k.name;
    }
}

TEST(SoftwareRaster, ShapesBeyondTheClipAreCutAtIt) {
    Canvas c(20, 20);
    fb::SoftwareRaster r;
    // Far wider than the canvas on both sides, clipped to columns 5..14.
    std::vector<Vec2> band{{-1000, 4}, {1000, 4}, {1000, 8}, {-1000, 8}};
    // The clip's right edge is exclusive: 5 to 15 leaves ten columns, and with rows 4 to 7 that
    // makes 40 pixels.
    r.FillOutline(c.Buffer(), {5, 0, 15, 20}, band, kInk);
    EXPECT_NEAR(c.RedSum(), 10 * 4, 0.1f);
    EXPECT_NEAR(c.Red(5, 5), 1.0f, 0.01f);
    EXPECT_NEAR(c.Red(4, 5), 0.0f, 0.01f);
    EXPECT_NEAR(c.Red(15, 5), 0.0f, 0.01f);
}

TEST(SoftwareRaster, OverlappingPiecesOfOneFillBlendOnce) {
    // Half-transparent red over black: 128 whether one square or two overlapping ones.
    Canvas one(16, 16), two(16, 16);
    fb::SoftwareRaster r;
    fb::Color half{1, 0, 0, 0.5f};
    std::vector<Vec2> a{{2, 2}, {10, 2}, {10, 10}, {2, 10}}, b{{6, 6}, {14, 6}, {14, 14}, {6, 14}};
    r.FillOutline(one.Buffer(), one.All(), a, half);
    std::span<const Vec2> both[2] = {a, b};
    // Both squares go into one call, so their overlap from 6 to 10 is covered once. Blending them
    // one after the other would give 1 - 0.5 * 0.5 = 0.75 at (8, 8).
    r.FillOutlines(two.Buffer(), two.All(), both, half);
    EXPECT_NEAR(two.Red(8, 8), one.Red(8, 8), 0.01f);
    EXPECT_NEAR(two.Red(8, 8), 0.5f, 0.01f);
}

TEST(SoftwareRaster, RingLeavesItsHoleEmpty) {
    Canvas c(40, 40);
    fb::SoftwareRaster r;
    fb::OutlineSet set;
    set.AddRoundedRectRing({4, 4}, {36, 36}, 6, 3);
    ASSERT_EQ(set.entries.size(), 1u);
    const auto& e = set.entries[0];
    std::vector<Vec2> outer(set.points.begin() + static_cast<long>(e.begin), set.points.begin() + static_cast<long>(e.end));
    // Copies points innerBegin up to innerEnd in reverse. With 40 points and an inner range of 20
    // to 40, it reads 39 down to 20. Overlapping outlines that wind the same way fill as one, so
    // the inner outline must run against the outer one to cut the hole.
    std::vector<Vec2> inner(set.points.rbegin() + static_cast<long>(set.points.size() - e.innerEnd),
                            set.points.rbegin() + static_cast<long>(set.points.size() - e.innerBegin));
    // The spans only view outer and inner, so both vectors must outlive the fill.
    std::span<const Vec2> parts[2] = {outer, inner};
    r.FillOutlines(c.Buffer(), c.All(), parts, kInk);
    // The samples are the middle of the hole, the top band of the ring, and a point above its edge
    // at y 4.
    EXPECT_NEAR(c.Red(20, 20), 0.0f, 0.01f);
    EXPECT_NEAR(c.Red(20, 5), 1.0f, 0.01f);
    EXPECT_NEAR(c.Red(20, 2), 0.0f, 0.01f);
}

TEST(Triangulate, TrianglesCoverThePolygonExactly) {
    std::vector<std::vector<Vec2>> polygons = {
        {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
        {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}},
        {{0, 6}, {2, 6}, {2, 2}, {6, 2}, {6, 0}, {0, 0}},            // clockwise
        {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {6, 3}, {3, 1}, {0, 3}},   // points on a straight edge
        {{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 9}, {10, 9}, {10, 10}, {0, 10}},  // a C
    };
    for (const auto& poly : polygons) {
        std::vector<int> idx;
        // The result is a flat list of indices into poly, three for each triangle.
        fb::Triangulate(poly, idx);
        ASSERT_EQ(idx.size() % 3, 0u);
        float sum = 0;
        for (size_t i = 0; i < idx.size(); i += 3) {
            std::vector<Vec2> t{poly[static_cast<size_t>(idx[i])], poly[static_cast<size_t>(idx[i + 1])],
                                poly[static_cast<size_t>(idx[i + 2])]};
            float a = fb::SignedArea(t);
            // The sign must not be negative even for the clockwise polygon, so the output winding
            // doesn't follow the input's. The small margin lets through triangles of no area,
            // which points on a straight edge can produce.
            EXPECT_GE(a, -1e-4f) << "every triangle winds the same way";
            sum += std::fabs(a);
        }
        // A gap would make the sum too small and an overlap too large. The L shape, for one, must
        // add up to 6 * 2 + 2 * 4 = 20.
        EXPECT_NEAR(sum, std::fabs(fb::SignedArea(poly)), 1e-3f);
    }
}

}  // namespace
}  // namespace fbtest
