#pragma once
// A picture the game drew against the one checked in: pixels that differ by more than a
// small tolerance in any colour channel, since anti-aliased edges move a little between
// builds and machines.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fbtest {

constexpr int kPictureTolerance = 12;  // per colour channel, out of 255

struct PictureComparison {
    bool sameSize = false;  // false too when either picture cannot be read
    long differing = 0;
    int worst = 0;  // the largest channel difference seen
};

// Compares two PNGs; when they differ and `diffPath` is given, writes the actual picture
// with the differing pixels in magenta there.
inline PictureComparison ComparePictures(const std::string& expected, const std::string& actual,
                                         const std::string& diffPath = {}) {
    const auto load = [](const std::string& path) -> SDL_Surface* {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return nullptr;
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        return argb;
    };
    PictureComparison c;
    SDL_Surface* a = load(expected);
    SDL_Surface* b = load(actual);
    if (a && b && a->w == b->w && a->h == b->h) {
        c.sameSize = true;
        for (int y = 0; y < a->h; ++y) {
            auto* pa = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(a->pixels) + y * a->pitch);
            auto* pb = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(b->pixels) + y * b->pitch);
            for (int x = 0; x < a->w; ++x) {
                int d = 0;
                for (int shift : {16, 8, 0}) {
                    d = std::max(d, std::abs(static_cast<int>((pa[x] >> shift) & 255) -
                                             static_cast<int>((pb[x] >> shift) & 255)));
                }
                c.worst = std::max(c.worst, d);
                if (d > kPictureTolerance) {
                    ++c.differing;
                    pb[x] = 0xffff00ffu;
                }
            }
        }
        if (c.differing > 0 && !diffPath.empty()) IMG_SavePNG(b, diffPath.c_str());
    }
    if (a) SDL_FreeSurface(a);
    if (b) SDL_FreeSurface(b);
    return c;
}

// A picture a run took against the one checked in: EXPECT_TRUE(LooksAsCheckedIn(...)).
// With FB_UPDATE_SCREENSHOTS set the new picture replaces the checked-in one instead. When
// they differ the new picture is kept in `keptFolder` to look at (the run's folder goes away),
// with NAME.diff.png beside it showing where in magenta.
inline ::testing::AssertionResult LooksAsCheckedIn(const std::string& actual, const std::string& checkedIn,
                                                   const std::filesystem::path& keptFolder) {
    namespace fs = std::filesystem;
    if (!fs::exists(actual)) return ::testing::AssertionFailure() << actual << " was not taken";
    if (std::getenv("FB_UPDATE_SCREENSHOTS")) {
        fs::create_directories(fs::path(checkedIn).parent_path());
        fs::copy_file(actual, checkedIn, fs::copy_options::overwrite_existing);
        return ::testing::AssertionSuccess();
    }
    const std::string name = fs::path(checkedIn).filename().string();
    if (!fs::exists(checkedIn)) {
        return ::testing::AssertionFailure() << "no checked-in picture " << checkedIn << " for " << actual
                                             << "\n  (FB_UPDATE_SCREENSHOTS=1 takes the new ones)";
    }
    fs::create_directories(keptFolder);
    const fs::path diff = keptFolder / (fs::path(name).stem().string() + ".diff.png");
    const PictureComparison c = ComparePictures(checkedIn, actual, diff.string());
    if (c.sameSize && c.differing == 0) return ::testing::AssertionSuccess();
    const fs::path kept = keptFolder / name;
    // A run may have taken its picture in the kept folder already.
    if (!fs::exists(kept) || !fs::equivalent(actual, kept)) {
        fs::copy_file(actual, kept, fs::copy_options::overwrite_existing);
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the picture " << name << " changed: ";
    if (c.sameSize) {
        failure << c.differing << " pixels beyond the tolerance (worst " << c.worst << ").\n  where it differs: "
                << diff.string();
    } else {
        failure << "another size, or unreadable.";
    }
    return failure << "\n  new picture: " << kept.string() << "\n  expected: " << checkedIn
                   << "\n  (FB_UPDATE_SCREENSHOTS=1 takes the new ones)";
}

}  // namespace fbtest
