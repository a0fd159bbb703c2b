/*
 * Chooses how the client reaches the service: by URL when one is set, else through an in-process
 * transport.
 */
#include "game/main/ScoreServiceClient.h"

#include "game/main/InProcessTransport.h"

namespace game {

std::unique_ptr<fb::backend::ServiceClient> MakeScoreServiceClient(fb::backend::ClientOptions options) {
    if (!options.serviceUrl.empty()) return std::make_unique<fb::backend::ServiceClient>(std::move(options));
    // Must come before options is moved into the client.
    auto transport = std::make_unique<InProcessTransport>(options.dataFolder / "service.db", options.log);
    return std::make_unique<fb::backend::ServiceClient>(std::move(options), std::move(transport));
}

}  // namespace game
