// Shared levels: any bytes as a NAME.flingball through ShareFile::Parse, every rule of a file from
// elsewhere. One that is taken is within its bounds (a good name, a par, a proof of plays only
// whose header is true to the scene) and writes back to text that parses to the same level; one that
// is refused says why. A crash, a hang or an overflow is not fine.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/editor/ShareFile.h"
#include "game/globals/PlayerLevels.h"
#include "platform/base/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fb::Log::SetQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    game::SharedLevel level;
    std::string error;
    if (!game::ShareFile::Parse(bytes, "fuzz.flingball", level, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    std::string why;
    if (!game::PlayerLevels::IsGoodName(level.name, why)) __builtin_trap();
    if (level.par < 1 || level.par > game::ShareFile::kMaxPar) __builtin_trap();
    if (level.proof.size() > game::ShareFile::kMaxProofBytes || level.scene.empty()) __builtin_trap();
    if (level.proof.find(game::ShareFile::ProofHeader(level.name, level.scene)) == std::string::npos) __builtin_trap();
    game::SharedLevel again;
    if (!game::ShareFile::Parse(game::ShareFile::Text(level), "again.flingball", again, error)) __builtin_trap();
    if (again.name != level.name || again.maker != level.maker || again.par != level.par || again.scene != level.scene ||
        again.proof != level.proof) {
        __builtin_trap();
    }
    return 0;
}
