// The saved records: any bytes as a data file (Base64, UTF-8, XML, values), and any text as the
// XML itself. A load never crashes; a record that reads writes back to text that reads the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "game/globals/GameGlobals.h"
#include "game/globals/RecordXml.h"
#include "platform/base/Log.h"

namespace {

template <class Record>
void RoundTrip(std::string_view xml) {
    Record record;
    std::string error;
    std::vector<std::string> bad;
    if (!game::RecordXml::Read(xml, record, error, &bad)) return;
    Record again;
    const std::string written = game::RecordXml::Write(record);
    if (!game::RecordXml::Read(written, again, error)) __builtin_trap();
    if (game::RecordXml::Write(again) != written) __builtin_trap();
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string f = std::filesystem::temp_directory_path() / ("fuzz-records-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        fb::Log::SetQuiet(true);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* files[] = {"Li.dat", "Si.dat", "Pi.dat"};
    const char* file = files[data[0] % 3];
    switch (data[0] % 3) {
        case 0: {
            std::vector<game::LevelInfo> levels;
            std::string error;
            std::vector<std::string> bad;
            if (game::RecordXml::ReadList(text, levels, error, &bad)) {
                std::vector<game::LevelInfo> again;
                if (!game::RecordXml::ReadList(game::RecordXml::WriteList(levels), again, error)) __builtin_trap();
            }
            break;
        }
        case 1: RoundTrip<game::SettingsInfo>(text); break;
        default: RoundTrip<game::PlayerInfo>(text); break;
    }
    // The same bytes as a file in the data folder, through the game's own load.
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    {
        std::ofstream out(Folder() + "/" + file, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // One record's load (LoadAllData would also write the other two files, flushing them to disk).
    game::GameGlobals::Initialise(Folder());
    switch (data[0] % 3) {
        case 0: game::GameGlobals::LoadLevelInfo(); break;
        case 1: game::GameGlobals::LoadSettingsInfo(); break;
        default: game::GameGlobals::LoadPlayerInfo(); break;
    }
    // Whatever was read is within its sense.
    const auto& s = game::GameGlobals::GameSettings;
    if (s.SFXVolume < 0 || s.SFXVolume > 100 || s.MusicVolume < 0 || s.MusicVolume > 100) __builtin_trap();
    const auto& p = game::GameGlobals::PlayerData;
    if (p.MaxLives < 0 || p.MainCurrency < 0 || !(p.Distance >= 0) || p.Checkpoint < 1) __builtin_trap();
    return 0;
}
