#pragma once
// The game's score-service client: flingball-server at `options.serviceUrl`, or the
// embedded service on "service.db" in the data folder when no address is given.

#include <memory>

#include "platform/backend/ServiceClient.h"

namespace game {

// Throws std::invalid_argument for a service URL that cannot be used.
std::unique_ptr<fb::backend::ServiceClient> MakeScoreServiceClient(fb::backend::ClientOptions options);

}  // namespace game
