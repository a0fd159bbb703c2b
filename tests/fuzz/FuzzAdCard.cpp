// House advert cards: any bytes as a card file, read by HouseAdCard::Load; a card that loads is
// painted on a headless frame at a time from the input, so its numbers reach the renderer's
// pixel arithmetic. A refusal is fine; a crash, a hang or an overflowing cast is not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/ads/HouseAdCard.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/render/RenderSystem.h"

namespace {

std::string g_content;
fb::Engine* g_engine = nullptr;  // kept to the end: engines outlive no static of the core
std::optional<fb::HouseAdCard> g_card;
float g_elapsed = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_content = std::filesystem::temp_directory_path() / ("fuzz-ads-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_content + "/ads");
    std::filesystem::create_directories(g_content + "/scenes");
    std::ofstream(g_content + "/project.json") << R"({"firstScene": "Empty"})";
    std::ofstream(g_content + "/scenes/Empty.json") << R"({"objects": []})";
    fb::Log::SetQuiet(true);
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = g_content;
    config.headless = true;
    config.screenWidth = 320;
    config.screenHeight = 180;
    g_engine = new fb::Engine(config);
    fb::RenderSystem& render = fb::InstallRendering(*g_engine, fb::RenderTarget::Headless());
    render.AddOverlay(0, [](fb::DrawContext& dc) {
        if (g_card) g_card->Paint(dc, g_elapsed, g_elapsed > 2);
    });
    g_engine->LoadSceneNow("Empty");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    std::memcpy(&g_elapsed, data, sizeof g_elapsed);  // any float, NaN and infinities too
    const std::string path = g_content + "/ads/Card.json";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data) + 4, static_cast<std::streamsize>(size - 4));
    }
    fb::HouseAdCard card;
    std::string error;
    g_card.reset();
    if (fb::HouseAdCard::Load(path, card, error)) {
        if (card.duration < 1 || card.duration > 30 || card.picture.size() > fb::HouseAdCard::kMaxShapes) __builtin_trap();
        g_card = std::move(card);
        g_engine->Frame(1.0 / 60);
    } else if (error.find(path) == std::string::npos) {
        __builtin_trap();  // every refusal names its file
    }
    return 0;
}
