/*
 * Checks how image names become file paths and how the images look once drawn. The tests write
 * tiny PNG files into the temporary content folder, then either ask ImageLibrary for paths and
 * listings or draw through an overlay and read pixels back. The overlay draws during Frame, so the
 * pixel and log checks have to come after it.
 */
#include <SDL_image.h>
#include <gmock/gmock.h>

#include "platform/render/ImageLibrary.h"
#include "platform/render/SpriteRenderer.h"
#include "tests/unit/render/RenderTestSupport.h"

namespace fbtest {
namespace {

using fb::ImageLibrary;

// A 2x1 PNG: one opaque red pixel and one transparent.
std::string TinyPng(const TempDir& dir, const std::string& rel) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    static_cast<uint32_t*>(s->pixels)[0] = 0xffff0000u;
    static_cast<uint32_t*>(s->pixels)[1] = 0x00000000u;
    // IMG_SavePNG makes no folders itself, so a file is first written through TempDir and then
    // replaced by the PNG.
    dir.Write(rel, "");
    std::string path = dir / rel;
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

TEST_F(RenderTest, ImageNamesResolveToContentFilesAndTheFlagFolder) {
    std::string content = dir / "content";
    std::string own = TinyPng(dir, "content/images/Coin.png");
    std::string flag = TinyPng(dir, "content/images/Flags/UNKNOWN.png");
    EXPECT_EQ(ImageLibrary::PathOf(content, "Coin"), own);
    EXPECT_EQ(ImageLibrary::PathOf(content, "Flags/UNKNOWN"), flag);
    // The test writes no "us" image, so the name must resolve to the system flag folder, which has
    // to hold that file.
    EXPECT_EQ(ImageLibrary::PathOf(content, "Flags/us"), std::string(ImageLibrary::kSystemFlags) + "/us.png");
    // Empty names, climbs with "..", extra levels, a leading dot, a path through a file and an
    // unknown name all give an empty path.
    for (const char* bad : {"", "../secret", "Flags/../../etc/passwd", "a/b/c", ".hidden", "Coin.png/x", "Nope"}) {
        EXPECT_EQ(ImageLibrary::PathOf(content, bad), "") << bad;
    }
    std::vector<std::string> flags = ImageLibrary::Folder(content, "Flags");
    EXPECT_THAT(flags, testing::Contains("Flags/us"));
    EXPECT_THAT(flags, testing::Contains("Flags/UNKNOWN"));
    EXPECT_TRUE(std::is_sorted(flags.begin(), flags.end()));
    EXPECT_EQ(ImageLibrary::BaseName("Flags/gb"), "gb");
    EXPECT_TRUE(ImageLibrary::Folder(content, "..").empty());
}

TEST_F(RenderTest, ImagesAreDrawnTintedAndMissingOnesAreSkipped) {
    TinyPng(dir, "content/images/Coin.png");
    StartEngine(32, 32);
    render->AddOverlay(0, [](fb::DrawContext& d) {
        fb::Vec2 size;
        EXPECT_TRUE(d.ImageSize("Coin", size));
        EXPECT_EQ(size, (fb::Vec2{2, 1}));
        EXPECT_FALSE(d.ImageSize("Ghost", size));
        // The two source pixels are stretched to 16 columns each, so x 4 samples the red one and x
        // 28 the transparent one.
        d.DrawImage("Coin", {0, 0, 32, 16}, {1, 1, 1, 1});
        d.DrawImage("Coin", {0, 16, 32, 16}, {0.5f, 1, 1, 1});
        d.DrawImage("Ghost", {0, 0, 32, 32}, {1, 1, 1, 1});
    });
    Frame();
    EXPECT_EQ(At(4, 4), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(28, 4), (Rgb{0, 0, 0})) << "the transparent half shows what is below";
    // The tint halves red: 0.5 * 255 = 127.5, hence 128 give or take 1.
    EXPECT_NEAR(At(4, 20).r, 128, 1);
    EXPECT_THAT(fb::Log::TakeCaptured(), testing::Contains(testing::HasSubstr("image 'Ghost'")));
}

}  // namespace
}  // namespace fbtest
