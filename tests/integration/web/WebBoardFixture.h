#pragma once
// A real flingball-server (its metrics on a listener of their own) on a database of
// players in several scripts and a set of hostile names, and one player who plays through
// the game's own client. The hostile names go into the file directly, as an older build
// or another writer could have stored them: the service refuses most of them today.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/scores/EventRequests.h"
#include "game/scores/LeaderboardRequests.h"
#include "platform/backend/ChangeUserDetailsRequest.h"
#include "platform/backend/DeviceIdentity.h"
#include "platform/backend/DeviceAuthenticationRequest.h"
#include "platform/backend/ServiceClient.h"
#include "server/SqliteScoreStore.h"
#include "server/Tokens.h"
#include "tests/integration/service/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace fbtest {

struct SeededPlayer {
    std::string name;
    std::optional<std::string> country;
    std::int64_t distance;
    std::optional<std::int64_t> smash;
};

// Names in the scripts players write, then names meant to break a page.
inline std::vector<SeededPlayer> SeededPlayers() {
    std::vector<SeededPlayer> players = {
        {"Ann", "GB", 98760, 41},
        {"José Müller", "ES", 97310, 38},
        {"Ólafur Þórsson", "IS", 96005, std::nullopt},
        {"Дмитрий", "RU", 95000, 35},
        {"Алёна Петрова", "UA", 94120, std::nullopt},
        {"محمد", "EG", 93001, 30},
        {"فاطمة الزهراء", "MA", 92500, std::nullopt},
        {"山田太郎", "JP", 91999, 28},
        {"王小明", "CN", 90800, std::nullopt},
        {"김민준", "KR", 89000, 22},
        {"<b>bold</b>", "DE", 88000, std::nullopt},
        {"<img src=x onerror=alert(1)>", "FR", 87000, 19},
        {"</td></tr><tr><td>9", std::nullopt, 86000, std::nullopt},
        {"&lt;i&gt; &amp; \"quoted\" 'single'", "ZZ", 85000, std::nullopt},
        {"\u202Eevil name", "US", 84000, 15},
        {"\u2067unclosed isolate", "IL", 83000, std::nullopt},
        {"ab\u202Dcd\u200F!!!", "SA", 82000, std::nullopt},
        {"123 456", "IN", 81000, std::nullopt},
        {std::string(20, 'W'), "BR", 80000, std::nullopt},
        {"\uFDFD\uFDFD\uFDFD\uFDFD\uFDFD\uFDFD\uFDFD\uFDFD\uFDFD\uFDFD", "IR", 79000, std::nullopt},
        // Marks stacked high and low on one letter.
        {"Z\u0300\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030A\u030B\u030C\u0316\u0317\u0318\u0319"
         "\u031C\u031D\u031E\u031F",
         "NO", 78000, std::nullopt},
    };
    std::string longest;
    for (int i = 0; i < 12; ++i) longest += "Averyveryverylongname ";
    players.push_back({longest, "CA", 77000, std::nullopt});
    // Enough more for three pages of 50.
    for (int i = 0; i < 100; ++i) {
        players.push_back({"Player " + std::to_string(i + 1), i % 3 == 0 ? std::optional<std::string>("SE") : std::nullopt,
                           70000 - 500 * i, i % 4 == 0 ? std::optional<std::int64_t>(10 - i / 10) : std::nullopt});
    }
    return players;
}

class WebBoardFixture : public ::testing::Test {
protected:
    // The player who plays through the game's client: a Cyrillic name, found by a search in
    // lower case.
    static constexpr const char* kPlayerName = "Ярослава";
    static constexpr std::int64_t kPlayerDistance = 60123;

    void SetUp() override {
        {
            fb::service::SqliteScoreStore::Options options;
            options.syncEveryCommit = false;
            fb::service::SqliteScoreStore store(Database(), options);
            std::vector<fb::service::SqliteScoreStore::ImportedPlayer> batch;
            int n = 0;
            for (const SeededPlayer& p : SeededPlayers()) {
                fb::service::SqliteScoreStore::ImportedPlayer imported;
                imported.deviceHash = fb::service::Sha256("web-seed-" + std::to_string(n++));
                imported.displayName = p.name;
                imported.country = p.country;
                imported.values = {p.distance, p.smash};
                batch.push_back(std::move(imported));
            }
            store.Import(batch);
        }
        server = std::make_unique<fb::service::ServerProcess>(
            Database(), std::vector<std::string>{"--metrics-listen", "127.0.0.1:0", "--address-limit", "100000"});
        const std::string& log = server->Log();
        const auto at = log.find("metrics on 127.0.0.1:");
        ASSERT_NE(at, std::string::npos) << log;
        metricsPort = std::stoi(log.substr(at + 21));

        fb::backend::ClientOptions options;
        options.dataFolder = folder / "player";
        options.serviceUrl = server->Url();
        options.country = "PL";
        client = std::make_unique<fb::backend::ServiceClient>(options);
        ASSERT_FALSE(Ask(fb::backend::DeviceAuthenticationRequest(client->Device())).HasError());
        ASSERT_FALSE(Ask(fb::backend::ChangeUserDetailsRequest().SetDisplayName(kPlayerName)).HasError());
        ASSERT_FALSE(Ask(fb::LogEventRequest_POST_END_DIST().Set_DIST(kPlayerDistance)).HasError());
    }

    std::string Database() const { return folder / "service.db"; }
    std::string Url(const std::string& path) const { return server->Url() + path; }

    template <class Request>
    typename Request::Answer Ask(const Request& request) {
        std::optional<typename Request::Answer> got;
        client->Send(request, [&](const typename Request::Answer& a) { got = a; });
        while (!got) {
            client->WaitForAnswer(std::chrono::seconds(1));
            client->Poll();
        }
        return *got;
    }

    TempDir folder;
    std::unique_ptr<fb::service::ServerProcess> server;
    int metricsPort = 0;
    std::unique_ptr<fb::backend::ServiceClient> client;
};

}  // namespace fbtest
