#pragma once
// The embedded service: the same service code as flingball-server, on a SQLite file in
// the data folder, with no HTTP in between. The game's default, so it works offline.
// It lives with the game's wiring, not in platform/backend, so the client library
// itself never links the service, SQLite or OpenSSL.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend/Transport.h"

namespace fb::service {
class GameService;
class SqliteScoreStore;
}  // namespace fb::service

namespace game {

class InProcessTransport final : public fb::backend::Transport {
public:
    InProcessTransport(std::filesystem::path databaseFile, std::function<void(std::string_view)> log);
    ~InProcessTransport() override;

    // Opens the database (once); false while it cannot be opened.
    bool Connect() override;
    fb::backend::TransportReply Exchange(const std::string& body, const std::string& token) override;

private:
    std::filesystem::path file_;
    std::function<void(std::string_view)> log_;
    std::unique_ptr<fb::service::SqliteScoreStore> store_;
    std::unique_ptr<fb::service::GameService> service_;
    bool reportedFailure_ = false;
};

}  // namespace game
