// The client's promises: one callback per request, from Poll() only, with the typed
// answer; time-outs and an unreachable service answered as errors; its bookkeeping and
// session; the device id kept in the data folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/backend/ChangeUserDetailsRequest.h"
#include "platform/backend/DeviceAuthenticationRequest.h"
#include "platform/backend/ServiceClient.h"

namespace fb::backend {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A service stand-in: records what it was sent and answers as told.
struct FakeService {
    // Guards the fields below once a client is running: the transport reads and writes them under
    // this lock, and a test that changes up or hold meanwhile takes it too.
    std::mutex mutex;
    // Signalled when a request has been recorded, when the transport is interrupted and when a
    // test clears hold, so a waiter has to check its own condition again after each wake.
    std::condition_variable changed;
    std::vector<std::pair<json, std::string>> seen;  // body, token
    bool up = true;
    bool hold = false;  // keep the next exchanges waiting
    std::function<TransportReply(const json&)> answer = [](const json& request) {
        std::string cls = request["@class"];
        // Cuts the seven letters of "Request" and appends "Response": ".ChangeUserDetailsRequest"
        // becomes ".ChangeUserDetailsResponse". The request's id is echoed so that the client can
        // match the answer to its request.
        json a{{"@class", cls.substr(0, cls.size() - 7) + "Response"}, {"requestId", request["requestId"]}};
        if (cls == ".DeviceAuthenticationRequest") {
            a["authToken"] = "tok-1";
            a["userId"] = "u1";
        }
        return TransportReply{true, a.dump(), {}};
    };
};

// Carries the client's requests to a FakeService in the same process. The service is shared with
// the test, which can therefore still steer it and read what was sent after the client has taken
// ownership of the transport.
class FakeTransport : public Transport {
public:
    explicit FakeTransport(std::shared_ptr<FakeService> s) : s_(std::move(s)) {}
    bool Connect() override {
        std::lock_guard lock(s_->mutex);
        return s_->up;
    }
    TransportReply Exchange(const std::string& body, const std::string& token) override {
        std::unique_lock lock(s_->mutex);
        // Recorded before the wait below, so that a test holding the exchange can still see that
        // the request has arrived.
        s_->seen.emplace_back(json::parse(body), token);
        s_->changed.notify_all();
        // Passes straight through unless hold is set. While waiting it gives up the mutex, which
        // lets a test or Interrupt() change the condition.
        s_->changed.wait(lock, [&] { return !s_->hold || interrupted_; });
        // Looked at after the wait, so a held exchange is decided by the state of up when it is
        // let go, not by the one it began with.
        if (!s_->up) return TransportReply{false, {}, "connection refused"};
        // The answer function runs with the mutex held: it may read the service's fields directly,
        // but locking the mutex again would hang.
        return s_->answer(json::parse(body));
    }
    void Interrupt() override {
        std::lock_guard lock(s_->mutex);
        // Never set back: from here on this transport's exchanges no longer wait, even while hold
        // is set.
        interrupted_ = true;
        s_->changed.notify_all();
    }

private:
    std::shared_ptr<FakeService> s_;
    bool interrupted_ = false;
};

class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Test name and process id together keep tests that run at the same time in separate
        // processes out of each other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("fb-client-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(getpid()));
        // A process id can come round again, so a folder left by an earlier run is cleared. The
        // tests therefore begin without a data folder at all.
        std::filesystem::remove_all(folder);
    }
    void TearDown() override {
        // The client goes first, since it was given this folder as its data folder.
        client.reset();
        std::filesystem::remove_all(folder);
    }
    // Called by the test itself rather than by SetUp, so that a test can first set the service to
    // hold or to be down.
    void Start() {
        ClientOptions options;
        options.dataFolder = folder;
        options.country = "DE";
        options.reconnectInterval = 5ms;
        // The client's time stands still unless a test moves nowMs, so time-outs strike at an
        // exact millisecond however slow the machine is.
        options.clock = [this] { return ClientClock::time_point{} + std::chrono::milliseconds(nowMs.load()); };
        client = std::make_unique<ServiceClient>(options, std::make_unique<FakeTransport>(service));
    }
    // Waits for the next answer to come in, then delivers it.
    std::size_t Deliver() {
        // The ten seconds are real time and only bound a failing run. The check does not stop the
        // test, so Poll() runs either way and returns how many callbacks it made.
        EXPECT_TRUE(client->WaitForAnswer(10s));
        return client->Poll();
    }

    std::filesystem::path folder;
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    // Atomic because the client's clock may be read on another thread while the test moves it.
    std::atomic<long long> nowMs{1000};
    // Declared last and so destroyed first: its clock reads nowMs through the fixture, which has
    // to outlive it.
    std::unique_ptr<ServiceClient> client;
};

TEST_F(ClientFixture, CallsBackExactlyOnceFromPollOnTheCallingThread) {
    Start();
    int calls = 0;
    std::thread::id thread;
    client->Send(ChangeUserDetailsRequest().SetDisplayName("Ann"), [&](const UserDetailsAnswer& answer) {
        ++calls;
        thread = std::this_thread::get_id();
        EXPECT_FALSE(answer.HasError());
        EXPECT_EQ(answer.String("@class"), ".ChangeUserDetailsResponse");
    });
    ASSERT_TRUE(client->WaitForAnswer(10s));
    EXPECT_EQ(calls, 0);  // arrived, but waits for Poll
    EXPECT_EQ(client->Poll(), 1u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(thread, std::this_thread::get_id());
    // Far past the five-second time-out: a request already answered must not be answered a second
    // time as timed out.
    nowMs += 60000;
    EXPECT_EQ(client->Poll(), 0u);
    EXPECT_EQ(calls, 1);
}

TEST_F(ClientFixture, AddsItsBookkeepingAndCarriesTheSessionOnceAuthenticated) {
    Start();
    EXPECT_FALSE(client->IsAuthenticated());
    const DeviceAuthenticationRequest auth(client->Device());
    client->Send(auth, [](const AuthenticationAnswer& a) { EXPECT_EQ(a.UserId(), "u1"); });
    Deliver();
    EXPECT_TRUE(client->IsAuthenticated());
    EXPECT_EQ(client->UserId(), "u1");

    ChangeUserDetailsRequest rename;
    rename.SetDisplayName("Ann");
    // A request may be sent without a callback; its answer still has to be taken in by a Poll().
    client->Send(rename, nullptr);
    Deliver();

    // Held to the end of the test, because the bindings below are references into seen.
    std::lock_guard lock(service->mutex);
    ASSERT_EQ(service->seen.size(), 2u);
    const auto& [authBody, authToken] = service->seen[0];
    EXPECT_EQ(authBody["deviceId"], client->Device().deviceId);
    EXPECT_EQ(authBody["country"], "DE");
    EXPECT_EQ(authBody["requestId"], "1");
    // There is no session yet, so the first request goes out with an empty token.
    EXPECT_EQ(authToken, "");
    const auto& [renameBody, renameToken] = service->seen[1];
    // The whole body is compared, which also shows that the country is added to the authentication
    // but not to other requests.
    EXPECT_EQ(renameBody, (json{{"@class", ".ChangeUserDetailsRequest"}, {"displayName", "Ann"}, {"requestId", "2"}}));
    EXPECT_EQ(renameToken, "tok-1");
    // The built requests themselves are left as they were.
    EXPECT_FALSE(rename.Members().contains("requestId"));
    EXPECT_FALSE(auth.Members().contains("country"));
}

TEST_F(ClientFixture, ARefusedSessionIsDropped) {
    Start();
    client->Send(DeviceAuthenticationRequest(client->Device()), nullptr);
    Deliver();
    ASSERT_TRUE(client->IsAuthenticated());
    // Refuses whatever it is sent, an authentication included, so an attempt to renew the session
    // cannot succeed and the refusal has to reach the callback.
    service->answer = [](const json& r) {
        json a{{"@class", ".ChangeUserDetailsResponse"}, {"requestId", r["requestId"]},
               {"error", {{"code", "NOT_AUTHENTICATED"}, {"message", "no"}}}};
        return TransportReply{true, a.dump(), {}};
    };
    std::string code;
    client->Send(ChangeUserDetailsRequest().SetDisplayName("Ann"), [&](const UserDetailsAnswer& a) { code = a.ErrorCode(); });
    Deliver();
    EXPECT_EQ(code, "NOT_AUTHENTICATED");
    EXPECT_FALSE(client->IsAuthenticated());
}

TEST_F(ClientFixture, AGoneSessionIsRenewedAndTheRequestSentOnceMore) {
    // The service forgets session tok-1 (it expired); the next authentication opens tok-2.
    service->answer = [n = 0](const json& r) mutable {
        std::string cls = r["@class"];
        json a{{"@class", cls.substr(0, cls.size() - 7) + "Response"}, {"requestId", r["requestId"]}};
        if (cls == ".DeviceAuthenticationRequest") {
            // The counter lives in the function object and is copied with it. The copy taken after
            // the first authentication already holds 1, so the next session it opens is tok-2.
            a["authToken"] = "tok-" + std::to_string(++n);
            a["userId"] = "u1";
        }
        return TransportReply{true, a.dump(), {}};
    };
    Start();
    client->Send(DeviceAuthenticationRequest(client->Device()), nullptr);
    Deliver();
    // From now on the first session is refused (the exchange runs under the service's lock).
    auto plain = service->answer;
    service->answer = [plain, this](const json& r) {
        // Exchange() records the request before it asks for the answer, so the last entry is the
        // one being answered now. The mutex is already held here and must not be taken again.
        const std::string token = service->seen.back().second;
        if (token == "tok-1") {
            json a{{"@class", ".ChangeUserDetailsResponse"}, {"requestId", r["requestId"]},
                   {"error", {{"code", "NOT_AUTHENTICATED"}, {"message", "gone"}}}};
            return TransportReply{true, a.dump(), {}};
        }
        return plain(r);
    };
    int calls = 0;
    std::string code = "unset";
    client->Send(ChangeUserDetailsRequest().SetDisplayName("Ann"), [&](const UserDetailsAnswer& a) {
        ++calls;
        code = a.ErrorCode();
    });
    // One delivery is enough: the refusal, the new authentication and the repeated request all
    // happen before the caller sees an answer.
    Deliver();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(code, "");
    EXPECT_TRUE(client->IsAuthenticated());
    EXPECT_EQ(client->UserId(), "u1");
    std::vector<std::pair<std::string, std::string>> sent;  // class, token
    for (const auto& [body, token] : service->seen) sent.emplace_back(body["@class"], token);
    // Four exchanges for two calls to Send(). The renewing authentication carries no token, not
    // the refused one, and the rename is repeated with the new session's.
    const std::vector<std::pair<std::string, std::string>> expected{{".DeviceAuthenticationRequest", ""},
                                                                    {".ChangeUserDetailsRequest", "tok-1"},
                                                                    {".DeviceAuthenticationRequest", ""},
                                                                    {".ChangeUserDetailsRequest", "tok-2"}};
    EXPECT_EQ(sent, expected);
}

TEST_F(ClientFixture, ASilentServiceIsAnsweredByTheTimeOutAndOnlyOnce) {
    // Set before the client exists, so that its very first exchange is held.
    service->hold = true;
    Start();
    std::vector<std::string> codes;
    client->Send(ChangeUserDetailsRequest().SetDisplayName("Ann"), [&](const UserDetailsAnswer& a) {
        codes.push_back(a.ErrorCode());
        EXPECT_TRUE(a.HasError());
        // The client makes this answer itself, yet it bears the class that the real one would have
        // had.
        EXPECT_EQ(a.String("@class"), ".ChangeUserDetailsResponse");
    });
    {
        std::unique_lock lock(service->mutex);
        // Waits until the request is inside the transport, so that the time-out meets an exchange
        // under way and a late answer is certain to follow.
        service->changed.wait(lock, [&] { return !service->seen.empty(); });
    }
    // Sent at 1000, the request is still open at 5999 and times out at 6000: the limit is 5000 ms,
    // and reaching it exactly counts.
    nowMs += 4999;
    EXPECT_EQ(client->Poll(), 0u);
    nowMs += 1;
    EXPECT_EQ(client->Poll(), 1u);
    EXPECT_EQ(codes, std::vector<std::string>{"TIMEOUT"});
    {
        std::lock_guard lock(service->mutex);
        service->hold = false;
        service->changed.notify_all();
    }
    ASSERT_TRUE(client->WaitForAnswer(10s));  // the late answer comes in ...
    EXPECT_EQ(client->Poll(), 0u);            // ... and is dropped
    EXPECT_EQ(codes.size(), 1u);
}

TEST_F(ClientFixture, AnUnreachableServiceAnswersUnavailableUntilItIsBack) {
    service->up = false;
    Start();
    std::string code = "none";
    client->Send(ChangeUserDetailsRequest().SetDisplayName("Ann"), [&](const UserDetailsAnswer& a) { code = a.ErrorCode(); });
    Deliver();
    EXPECT_EQ(code, "UNAVAILABLE");
    EXPECT_FALSE(client->IsAvailable());
    {
        std::lock_guard lock(service->mutex);
        service->up = true;
    }
    // The test's clock is not moved here, so the search for the service has to go on without it;
    // the short reconnectInterval keeps the wait brief.
    EXPECT_TRUE(client->WaitUntilAvailable(10s));  // found again without a request
    client->Send(ChangeUserDetailsRequest().SetDisplayName("Ann"), [&](const UserDetailsAnswer& a) { code = a.ErrorCode(); });
    Deliver();
    EXPECT_EQ(code, "");
}

TEST_F(ClientFixture, AnAnswerThatIsNotTheServicesIsAnError) {
    Start();
    std::vector<std::string> codes;
    auto record = [&](const UserDetailsAnswer& a) { codes.push_back(a.ErrorCode()); };
    service->answer = [](const json&) { return TransportReply{true, "<html>bad gateway</html>", {}}; };
    client->Send(ChangeUserDetailsRequest(), record);
    Deliver();
    // Proper JSON this time, but with the id of a request that was never sent. It must end the
    // waiting request as an error rather than leave it to time out.
    service->answer = [](const json&) { return TransportReply{true, R"({"requestId":"999"})", {}}; };
    client->Send(ChangeUserDetailsRequest(), record);
    Deliver();
    EXPECT_EQ(codes, (std::vector<std::string>{"BAD_ANSWER", "BAD_ANSWER"}));
}

TEST_F(ClientFixture, CallbacksMaySendFurtherRequests) {
    Start();
    int second = 0;
    client->Send(ChangeUserDetailsRequest(), [&](const UserDetailsAnswer&) {
        // Sent from inside Poll(), so the client must allow Send() while it is running a callback.
        client->Send(ChangeUserDetailsRequest(), [&](const UserDetailsAnswer&) { ++second; });
    });
    Deliver();
    // The inner request needs a delivery of its own: the Poll() that sent it does not call it
    // back.
    EXPECT_EQ(second, 0);
    Deliver();
    EXPECT_EQ(second, 1);
}

TEST_F(ClientFixture, TheDeviceIdIsMadeOnceAndKeptInTheDataFolder) {
    // SetUp() leaves no folder behind, so the first load has to create it along with the id.
    const DeviceInfo first = LoadDeviceInfo(folder);
    const DeviceInfo again = LoadDeviceInfo(folder);
    EXPECT_TRUE(IsValidDeviceId(first.deviceId));
    EXPECT_EQ(first.deviceId, again.deviceId);
    EXPECT_EQ(first.deviceOS, "Linux");
    std::size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder)) {
        ++files;
        EXPECT_EQ(e.path().filename(), "device.id");  // no temporary file left behind
    }
    EXPECT_EQ(files, 1u);

    // A damaged id is replaced, but its text is kept beside it in device.id.corrupt and the
    // problem text names that file.
    std::ofstream(folder / "device.id") << "not an id!";
    std::string problem;
    const DeviceInfo fresh = LoadDeviceInfo(folder, &problem);
    EXPECT_TRUE(IsValidDeviceId(fresh.deviceId));
    EXPECT_NE(fresh.deviceId, first.deviceId);
    EXPECT_NE(problem.find("device.id.corrupt"), std::string::npos) << problem;
    std::ifstream kept(folder / "device.id.corrupt");
    std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text, "not an id!");
    // The replacement was written to the folder too, so the next load finds the same id instead of
    // making another.
    EXPECT_EQ(LoadDeviceInfo(folder).deviceId, fresh.deviceId);
}

// An id file that is there but cannot be read may hold the player's id: it is never replaced,
// and no new id is made (that would be a new player); reading it never blocks or runs without end.
TEST_F(ClientFixture, ADeviceIdThatCannotBeReadIsNeverReplaced) {
    // Each case puts something other than a regular file where the id belongs. Reading /dev/zero
    // would never end, and opening a FIFO that has no writer would block.
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    } cases[] = {
        {"a folder", [](const std::filesystem::path& f) { std::filesystem::create_directories(f / "inside"); },
         "a folder, not a file"},
        {"a link to /dev/zero", [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
         "not a regular file"},
        {"a FIFO", [](const std::filesystem::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto file = folder / "device.id";
        c.make(file);
        // symlink_status does not follow links, so the link itself is compared before and after,
        // not the device it points to.
        const auto kind = std::filesystem::symlink_status(file).type();
        std::string problem;
        const DeviceInfo info = LoadDeviceInfo(folder, &problem);
        // An empty id is how the caller learns that there is none to use; the reason is in the
        // problem text.
        EXPECT_TRUE(info.deviceId.empty());
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        EXPECT_NE(problem.find("left as it is"), std::string::npos) << problem;
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), kind);
        EXPECT_FALSE(std::filesystem::exists(folder / "device.id.corrupt"));
    }
    // One too large to be an id is damaged: kept aside and replaced.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "device.id") << std::string(100000, 'a');
    std::string problem;
    EXPECT_TRUE(IsValidDeviceId(LoadDeviceInfo(folder, &problem).deviceId));
    // The full size shows that the file was set aside whole, not cut to the part that was read.
    EXPECT_EQ(std::filesystem::file_size(folder / "device.id.corrupt"), 100000u);
}

// The embedded service is the game's wiring: the client library alone cannot make one.
TEST(ServiceClientAddress, NoAddressAndNoTransportIsRefused) {
    ClientOptions options;
    options.dataFolder = std::filesystem::temp_directory_path() / ("fb-client-none-" + std::to_string(getpid()));
    EXPECT_THROW(ServiceClient{options}, std::invalid_argument);
    // The refusal must also leave no database behind in the data folder.
    EXPECT_FALSE(std::filesystem::exists(options.dataFolder / "service.db"));
}

TEST(DeviceIdentity, TheCountryComesFromTheLocaleName) {
    // The country is the two letters after the underscore, put in capitals, with any encoding or
    // modifier cut off: "fr_ca@euro" gives "CA". A numeric region such as 419 is not a country
    // code and gives none, as does a name without a region.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"en_GB.UTF-8", "GB"}, {"de_DE", "DE"},        {"fr_ca@euro", "CA"}, {"C", std::nullopt},
        {"POSIX", std::nullopt}, {"en", std::nullopt}, {"es_419.UTF-8", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [locale, country] : cases) EXPECT_EQ(CountryOfLocale(locale), country) << locale;
}

}  // namespace
}  // namespace fb::backend
