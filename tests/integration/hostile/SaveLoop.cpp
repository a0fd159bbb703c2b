// Saves the player and level records in a loop, each time with new values and a new length, until
// it is killed: the kill test's victim. Usage: save_loop DATA_FOLDER FIRST_VALUE
// Writes one byte to standard output once the first pair is saved, so the test can aim its
// kill at the loop itself rather than at the start of the process.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "game/globals/GameGlobals.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    game::GameGlobals::Initialise(argv[1]);
    game::GameGlobals::LoadAllData();
    for (int value = std::atoi(argv[2]);; ++value) {
        game::GameGlobals::PlayerData.MainCurrency = value;
        game::GameGlobals::PlayerData.PlayerName = std::string(static_cast<size_t>(value % 97), 'x');
        if (!game::GameGlobals::SavePlayerInfo()) return 1;
        game::GameGlobals::Levels.at(0).BestJumpsCount = value;
        if (!game::GameGlobals::SaveLevelInfo()) return 1;
        if (value == std::atoi(argv[2]) && ::write(STDOUT_FILENO, "s", 1) != 1) return 1;
    }
}
