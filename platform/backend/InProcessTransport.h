#pragma once
// The embedded service: the same service code as flingball-server, on a SQLite file in
// the data folder, with no HTTP in between. The game's default, so it works offline.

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

namespace fb::backend {

class InProcessTransport final : public Transport {
public:
    InProcessTransport(std::filesystem::path databaseFile, std::function<void(std::string_view)> log);
    ~InProcessTransport() override;

    // Opens the database (once); false while it cannot be opened.
    bool Connect() override;
    TransportReply Exchange(const std::string& body, const std::string& token) override;

private:
    std::filesystem::path file_;
    std::function<void(std::string_view)> log_;
    std::unique_ptr<service::SqliteScoreStore> store_;
    std::unique_ptr<service::GameService> service_;
    bool reportedFailure_ = false;
};

}  // namespace fb::backend
