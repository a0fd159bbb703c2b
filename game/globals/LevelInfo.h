#pragma once
// Progress of one numbered level, as kept in the level file.

#include "game/globals/RecordFields.h"

namespace game {

struct LevelInfo {
    int LevelNumber = 0;
    int Stars = 1;  // the most stars the level has earned (LevelStars.h); 1 in files from before stars
    bool IsEnabled = false;
    int BestJumpsCount = 0;  // 0: never completed

    bool operator==(const LevelInfo&) const = default;
};

template <>
struct RecordTraits<LevelInfo> {
    static constexpr std::string_view ElementName = "LevelInfo";
    static constexpr auto Fields = std::make_tuple(
        Field("LevelNumber", &LevelInfo::LevelNumber),
        Field("Stars", &LevelInfo::Stars),
        Field("IsEnabled", &LevelInfo::IsEnabled),
        Field("BestJumpsCount", &LevelInfo::BestJumpsCount));
};

}  // namespace game
