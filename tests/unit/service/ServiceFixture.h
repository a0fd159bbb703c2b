/*
 * Drives a GameService end to end in a test by handing it requests as JSON text and checking the
 * replies. SetUp prepares a folder and, in PostgreSQL mode, a database; Open then builds the store
 * and, on top of it, the service. The helpers for signing in, renaming, posting and querying go
 * through Send and SendText to GameService::Handle, so they exercise the same path as a raw
 * request. The service's clock reads the member now, which a test changes to move time. A test may
 * call Open again to restart the service on the data already stored.
 */
#pragma once
// A service on a fresh store with a clock the test moves: a SQLite file in its own
// temporary folder, or (ServiceModes, for the tests that run in both storage modes) a
// fresh database on a private PostgreSQL cluster.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/GameService.h"
#include "server/PostgresScoreStore.h"
#include "server/SqliteScoreStore.h"
#include "tests/support/ServiceEngines.h"

namespace fb::service {

using nlohmann::json;

enum class StoreMode { Sqlite, Postgres };

// Supplies the suffix of a parameterised test's name; GoogleTest needs these to be unique and made
// of letters, digits and underscores.
inline std::string ModeName(const ::testing::TestParamInfo<StoreMode>& info) {
    return info.param == StoreMode::Sqlite ? "Sqlite" : "Postgres";
}

// One cluster per test process, started on first use and stopped at exit (or, if the
// process dies, by the signal it gets when it does). Throws without PostgreSQL.
struct SharedEngines {
    fbtest::PostgresCluster postgres;

    // The static is built on the first call, so runs that stay in SQLite mode need no PostgreSQL.
    // Callers don't own the returned pointer.
    static SharedEngines* Get() {
        static SharedEngines engines;
        return &engines;
    }
};

class ServiceFixture : public ::testing::Test {
protected:
    // SetUp, Open and StoredBytes each ask this, so an override must give the same answer for the
    // whole test.
    virtual StoreMode Mode() const { return StoreMode::Sqlite; }

    struct Device {
        std::string token;
        std::string userId;
    };

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes running side by side apart. A parameterised test's
        // name contains a slash, so the path can be nested, which create_directories handles.
        folder_ = std::filesystem::temp_directory_path() /
                  ("fb-service-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        // Ids get reused, so a folder left by a run that died could otherwise hand this test an
        // old database.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        if (Mode() == StoreMode::Postgres) {
            engines_ = SharedEngines::Get();
            database_ = engines_->postgres.NewDatabase();
        }
        Open();
    }
    void TearDown() override {
        service.reset();
        store.reset();
        std::filesystem::remove_all(folder_);
    }

    // Resets the service before the store it was built on. The path and database name stay as
    // SetUp chose them and now isn't touched, so a second call finds the earlier data and time.
    void Open(ServiceLimits limits = ServiceLimits::None()) {
        service.reset();
        store.reset();
        if (Mode() == StoreMode::Postgres) {
            PostgresScoreStore::Options pg;
            pg.conninfo = engines_->postgres.Conninfo(database_);
            store = std::make_unique<PostgresScoreStore>(pg);
            // A failure here leaves Open with service still null. When that happens during SetUp,
            // GoogleTest skips the test body.
            ASSERT_TRUE(store->WaitUntilReady(std::chrono::seconds(30)));
        } else {
            store = std::make_unique<SqliteScoreStore>(DatabasePath());
        }
        ServiceOptions options;
        options.limits = limits;
        options.clock = [this] { return now; };
        service = std::make_unique<GameService>(*store, options);
    }
    std::string DatabasePath() const { return (folder_ / "service.db").string(); }
    // Every byte the storage holds (after the store is closed), to look for secrets in.
    std::string StoredBytes() const {
        if (Mode() == StoreMode::Sqlite) {
            // SQLite in write-ahead mode can hold committed pages in the -wal file that aren't yet
            // in the main one.
            return fbtest::ReadAll(DatabasePath()) + fbtest::ReadAll(DatabasePath() + "-wal");
        }
        const auto dump = folder_ / "dump.sql";
        const std::string command = engines_->postgres.Bin() + "/pg_dump \"" +
                                    engines_->postgres.Conninfo(database_) + "\" > " + dump.string() + " 2>&1";
        // On failure the text returned is pg_dump's error output, because stderr goes to the same
        // file.
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "pg_dump failed";
        return fbtest::ReadAll(dump.string());
    }

    ServiceReply Send(const json& request, const std::string& token = "", const std::string& address = "10.0.0.1") {
        const std::string body = request.dump();
        return SendText(body, token, address);
    }
    ServiceReply SendText(const std::string& body, const std::string& token = "",
                          const std::string& address = "10.0.0.1") {
        // Without a token the header is empty, not a bare "Bearer ".
        const std::string authorization = token.empty() ? "" : "Bearer " + token;
        return service->Handle({body, authorization, address});
    }

    Device Authenticate(const std::string& deviceId, std::optional<std::string> country = std::nullopt,
                        const std::string& address = "10.0.0.1") {
        json request{{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", deviceId}};
        if (country) request["country"] = *country;
        const ServiceReply reply = Send(request, "", address);
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        // A key absent from the reply gives an empty string, so a refused sign-in fails the check
        // above and yields a Device whose later requests carry no authorization.
        return Device{reply.body.value("authToken", ""), reply.body.value("userId", "")};
    }
    // A player with a name and, where given, a value on each board.
    Device Player(const std::string& name, std::optional<std::int64_t> dist, std::optional<std::int64_t> smash = {}) {
        Device d = Authenticate("device-" + name + "-0123456789");
        Rename(d, name);
        // Tests whether a value was given, not whether it is nonzero: a 0 is posted too.
        if (dist) Post(d, "POST_END_DIST", "DIST", *dist);
        if (smash) Post(d, "POST_BAT_SMASH", "SMASH", *smash);
        return d;
    }
    void Rename(const Device& d, const std::string& name) {
        const ServiceReply reply = Send({{"@class", ".ChangeUserDetailsRequest"}, {"displayName", name}}, d.token);
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
    }
    void Post(const Device& d, const std::string& event, const std::string& column, std::int64_t value) {
        const ServiceReply reply = Send({{"@class", ".LogEventRequest"}, {"eventKey", event}, {column, value}}, d.token);
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
    }
    json Query(const Device& d, const std::string& requestClass, const std::string& board, json extra = json::object()) {
        json request{{"@class", requestClass}, {"leaderboardShortCode", board}};
        // Keys in extra replace the ones set above. The check matters because update throws on
        // anything but an object.
        if (extra.is_object()) request.update(extra);
        const ServiceReply reply = Send(request, d.token);
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        return reply.body;
    }
    // The names in "data", in order.
    static std::vector<std::string> Names(const json& answer, const char* list = "data") {
        std::vector<std::string> names;
        // A row without a name still adds an empty string, so positions match the rows.
        for (const auto& row : answer.value(list, json::array())) names.push_back(row.value("userName", ""));
        return names;
    }

    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    // Declared before service so that, when members are destroyed in reverse order, the service
    // goes first.
    std::unique_ptr<ScoreStore> store;
    std::unique_ptr<GameService> service;

private:
    std::filesystem::path folder_;
    // Stays null in SQLite mode.
    SharedEngines* engines_ = nullptr;
    std::string database_;
};

// The protocol's tests, once per storage mode.
class ServiceModes : public ServiceFixture, public ::testing::WithParamInterface<StoreMode> {
protected:
    StoreMode Mode() const override { return GetParam(); }
};

}  // namespace fb::service
