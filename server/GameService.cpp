/*
 * Turns one JSON request into one JSON reply. Handle parses the body, finds the session, charges a
 * budget, and then picks the method for the request's class. Reads are answered on the spot;
 * writing methods only validate and return a Pending, a change plus the function that builds its
 * answer, which Handle submits to the store and completes in a callback. The helpers report bad
 * input by throwing Refusal, which Handle alone turns into an error reply. The order matters: what
 * has been read by the time of a failure decides how much the error reply can echo.
 */
#include "server/GameService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <optional>

#include "server/DisplayName.h"
#include "server/Tokens.h"

namespace fb::service {

using nlohmann::json;

namespace {

// A request that is answered with an error.
struct Refusal {
    int status;
    std::string code;
    std::string message;
    // Set only for the 429 refusals, from the wait the budget returned; 0 for the others.
    int retryAfter = 0;
};

// "\"DIST\" must be a whole number"
std::string About(std::string_view member, std::string_view what) {
    std::string text;
    // The 3 covers two quotes and one space: "DIST" with "is missing" takes 4 + 10 + 3 = 17
    // characters.
    text.reserve(member.size() + what.size() + 3);
    text.append(1, '"').append(member).append("\" ").append(what);
    return text;
}

Refusal BadType(std::string_view member, std::string_view what) {
    return {400, "BAD_TYPE", About(member, std::string("must be ").append(what))};
}

Refusal BadValue(std::string_view member, std::string_view what) { return {400, "BAD_VALUE", About(member, what)}; }

Refusal Missing(std::string_view member) { return {400, "MISSING_MEMBER", About(member, "is missing")}; }

// Null means the member is absent. A member whose value is JSON null is present, so the typed
// readers below refuse it as a wrong type instead of treating it as left out. The pointer leads
// into `object` and lasts no longer than it.
const json* Member(const json& object, std::string_view name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::string RequiredString(const json& object, std::string_view name) {
    const json* m = Member(object, name);
    if (!m) throw Missing(name);
    if (!m->is_string()) throw BadType(name, "a string");
    return m->get<std::string>();
}

std::optional<std::string> OptionalString(const json& object, std::string_view name) {
    const json* m = Member(object, name);
    if (!m) return std::nullopt;
    if (!m->is_string()) throw BadType(name, "a string");
    return m->get<std::string>();
}

// Any whole number; values beyond the signed 64-bit range read as its ends.
std::optional<std::int64_t> OptionalWhole(const json& object, std::string_view name) {
    const json* m = Member(object, name);
    if (!m) return std::nullopt;
    // The parser stores non-negative whole numbers as unsigned, and is_number_integer() is true
    // for those too, so this test has to come first: 9223372036854775808 would turn negative if
    // read as signed, and here becomes 9223372036854775807. Numbers written as 1.0 or 1e3 are
    // floating point and are refused.
    if (m->is_number_unsigned()) {
        const auto u = m->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (m->is_number_integer()) return m->get<std::int64_t>();
    throw BadType(name, "a whole number");
}

std::int64_t RequiredBoardValue(const json& object, std::string_view name) {
    if (!Member(object, name)) throw Missing(name);
    // The presence check above makes the dereference valid, because OptionalWhole then either
    // returns a value or throws. A number cut to the signed maximum is still beyond the range and
    // is refused, not stored as something smaller.
    const std::int64_t v = *OptionalWhole(object, name);
    if (v < 0 || v > kMaxBoardValue) throw BadValue(name, "must lie between 0 and 2^53 - 1");
    return v;
}

std::optional<bool> OptionalBool(const json& object, std::string_view name) {
    const json* m = Member(object, name);
    if (!m) return std::nullopt;
    if (!m->is_boolean()) throw BadType(name, "true or false");
    return m->get<bool>();
}

std::size_t OptionalStringListSize(const json& object, std::string_view name) {
    const json* m = Member(object, name);
    if (!m) return 0;
    // An empty list passes and counts as 0, the same as an absent member.
    if (!m->is_array() || !std::all_of(m->begin(), m->end(), [](const json& e) { return e.is_string(); })) {
        throw BadType(name, "a list of strings");
    }
    return m->size();
}

bool IsDeviceId(std::string_view id) {
    // Lengths and characters are compared as bytes against fixed ranges, so the result does not
    // depend on the locale, and any byte of a multi-byte character is refused.
    if (id.size() < 10 || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// ".LogEventRequest" answers as ".LogEventResponse"; a class name that is not a plain
// identifier is not echoed at all.
std::string AnswerClassFor(std::string_view requestClass) {
    // The limit of 65 is the leading dot plus up to 64 identifier characters.
    const bool plain = requestClass.size() >= 2 && requestClass.size() <= 65 && requestClass[0] == '.' &&
                       std::all_of(requestClass.begin() + 1, requestClass.end(), [](char c) {
                           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                  c == '_';
                       });
    if (!plain) return ".ErrorResponse";
    std::string root(requestClass);
    // Strips the 7 letters of "Request" only when something besides the dot stands before them:
    // ".LogEventRequest" becomes ".LogEventResponse", while a bare ".Request" has just 8
    // characters and becomes ".RequestResponse".
    if (root.size() > 8 && root.ends_with("Request")) root.resize(root.size() - 7);
    return root + "Response";
}

// Filters that select friends or teams: the service keeps no such groups, so asking
// for them is refused rather than answered with the whole board.
void RefuseGroupFilters(const json& request) {
    const bool social = OptionalBool(request, "social").value_or(false);
    // All three lists are read before the decision, so one of a wrong type is reported as BAD_TYPE
    // even when "social" is true. "social": false and empty lists ask for nothing and pass.
    const std::size_t groups = OptionalStringListSize(request, "friendIds") +
                               OptionalStringListSize(request, "teamIds") +
                               OptionalStringListSize(request, "teamTypes");
    if (social || groups > 0) throw Refusal{400, "NOT_SUPPORTED", "friend and team boards are not kept"};
}

// The body as JSON, refused when any object in it names a member twice: readers differ on
// which of the two counts (the first, the last, an error), so neither is taken.
json ParseRequest(std::string_view body) {
    // Works as a stack: a key belongs to the innermost open object, which is the last entry. The
    // same name in an outer and an inner object, as in {"a":{"a":1}}, is therefore no repetition.
    std::vector<std::vector<std::string>> open;  // the member names of each open object
    std::optional<std::string> twice;
    auto watch = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                open.emplace_back();
                break;
            case json::parse_event_t::key: {
                std::string name = parsed.get<std::string>();
                auto& names = open.back();
                if (std::find(names.begin(), names.end(), name) != names.end()) {
                    // Only the first repeated name is kept and parsing goes on, so a body that is
                    // also malformed further on is reported as invalid JSON. Throwing waits until
                    // the parser has finished.
                    if (!twice) twice = std::move(name);
                } else {
                    names.push_back(std::move(name));
                }
                break;
            }
            case json::parse_event_t::object_end:
                open.pop_back();
                break;
            default:
                break;
        }
        // Returning true keeps the parsed element; false would drop it from the result.
        return true;
    };
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // tests.
    json request = json::parse(body, watch, false);
    if (request.is_discarded()) throw Refusal{400, "BAD_JSON", "the request is not valid JSON"};
    if (twice) throw Refusal{400, "BAD_JSON", About(*twice, "appears twice in one object")};
    return request;
}

// "Bearer TOKEN": the scheme in any case, spaces around the token dropped.
std::string BearerToken(std::string_view authorization) {
    constexpr std::string_view scheme = "bearer";
    // The length test comes first so that the index is in range and at least one character follows
    // the scheme. An empty result stands for "no token".
    if (authorization.size() <= scheme.size() || authorization[scheme.size()] != ' ') return {};
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // Setting bit 0x20 lowers an ASCII capital: 'B' (0x42) becomes 'b' (0x62). As the scheme
        // holds only letters, no character but the two cases of each letter can match.
        if ((authorization[i] | 0x20) != scheme[i]) return {};
    }
    std::string_view token = authorization.substr(scheme.size());
    while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
    return std::string(token);
}

// What the request asks for, from its class alone, before anything else of it is checked.
RequestKind KindOfRequest(const json& request) {
    const json* c = Member(request, "@class");
    // Does not throw for a missing or mistyped class: the kind goes into each reply, including a
    // 429 that is sent before the class is properly checked.
    if (!c || !c->is_string()) return RequestKind::Invalid;
    const std::string& name = c->get_ref<const std::string&>();
    if (name == ".DeviceAuthenticationRequest") return RequestKind::Authenticate;
    if (name == ".ChangeUserDetailsRequest") return RequestKind::Rename;
    if (name == ".LogEventRequest") return RequestKind::Post;
    if (name == ".LeaderboardDataRequest") return RequestKind::Leaderboard;
    if (name == ".AroundMeLeaderboardRequest") return RequestKind::AroundMe;
    if (name == ".LogChallengeEventRequest") return RequestKind::ChallengeEvent;
    return RequestKind::Invalid;
}

BoardId RequiredBoard(const json& request) {
    auto board = FindBoardByLeaderboard(RequiredString(request, "leaderboardShortCode"));
    if (!board) throw Refusal{400, "UNKNOWN_LEADERBOARD", "no such leaderboard"};
    return *board;
}

}  // namespace

// The limiters take their limits from options_, because the parameter has been moved from.
GameService::GameService(ScoreStore& store, ServiceOptions options)
    : store_(store),
      options_(std::move(options)),
      perToken_(options_.limits.requestsPerMinutePerToken),
      perAddress_(options_.limits.requestsPerMinutePerAddress),
      authenticationsPerAddress_(options_.limits.authenticationsPerMinutePerAddress),
      refusals_(options_.log) {
    // Without a clock of the caller's own, the real one is used. Budgets and refusal notes take
    // their time from here, so replacing it moves both.
    if (!options_.clock) options_.clock = [] { return Clock::now(); };
}

// Builds an error without a request at hand, hence with no requestId and the general answer class.
json GameService::ErrorAnswer(std::string_view code, std::string_view message) {
    return json{{"@class", ".ErrorResponse"}, {"error", {{"code", code}, {"message", message}}}};
}

std::string GameService::FormatUserId(std::int64_t playerId) {
    // Room for 16 hex digits and the closing NUL. The width is fixed with leading zeros: player
    // 255 is "00000000000000ff".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(playerId));
    return text;
}

void GameService::NoteRefusal(std::string_view code) { Refused(code, options_.clock()); }

// Each refusal is counted in two places, the refusal log and, if one is set, the metrics.
void GameService::Refused(std::string_view code, Clock::time_point now) {
    refusals_.Refused(code, now);
    if (options_.metrics) options_.metrics->Refused(code);
}

void GameService::FlushLog() { refusals_.Flush(); }

// The blocking form: it waits for the callback, which also keeps the promise alive while the
// lambda refers to it. It must not run on a thread that the store needs for completing changes, or
// it would wait for itself.
ServiceReply GameService::Handle(const ServiceRequest& in) {
    std::promise<ServiceReply> promise;
    std::future<ServiceReply> reply = promise.get_future();
    Handle(in, [&promise](ServiceReply r) { promise.set_value(std::move(r)); });
    return reply.get();
}

void GameService::Handle(const ServiceRequest& in, ReplyDone done) {
    // Both this and requestId fill in as the request is read. A refusal before that, such as for
    // size, bad JSON or a spent budget, goes out as ".ErrorResponse" without a requestId.
    std::string answerClass = ".ErrorResponse";
    std::optional<std::string> requestId;
    const auto now = options_.clock();
    RequestKind kind = RequestKind::Invalid;
    // Captures by reference, so it sees the class, id and kind as they stand when it is called.
    // That is valid only while Handle runs; the store's callback below builds its own error answer
    // for this reason.
    auto failed = [&](int status, const std::string& code, const std::string& message, int retryAfter) {
        Refused(code, now);
        json answer{{"@class", answerClass}, {"error", {{"code", code}, {"message", message}}}};
        if (requestId) answer["requestId"] = *requestId;
        done(ServiceReply{status, std::move(answer), retryAfter, kind});
    };
    std::optional<Pending> pending;
    json answer;
    try {
        // Checked before parsing, so that an oversized body costs no parsing work.
        if (in.body.size() > options_.maxBodyBytes) {
            throw Refusal{413, "TOO_LARGE", "the request is larger than " + std::to_string(options_.maxBodyBytes) +
                                                " bytes"};
        }
        // The JSON reader stops at a NUL as at the end; a body is one JSON value and nothing else.
        if (in.body.find('\0') != std::string_view::npos) {
            throw Refusal{400, "BAD_JSON", "the request is not one JSON value"};
        }
        const json request = ParseRequest(in.body);
        if (!request.is_object()) throw Refusal{400, "BAD_REQUEST", "the request is not a JSON object"};
        // Set before the budgets are charged so that a rate-limited reply still carries the kind.
        kind = KindOfRequest(request);

        // A request with a live session is limited by its session; anything else that got
        // this far by its address.
        const std::string token = BearerToken(in.authorization);
        std::optional<std::int64_t> player;
        // The store is asked with the token's digest, not the token, and only if the text has a
        // token's form. An unknown token leaves `player` empty, so the request counts against its
        // address and cannot gain a fresh budget by making up tokens.
        if (LooksLikeSessionToken(token)) player = store_.FindSession(Sha256(token));
        const std::string address(in.address);
        if (player) {
            if (auto wait = Take(perToken_, "token", token, options_.limits.requestsPerMinutePerToken, now)) {
                throw Refusal{429, "RATE_LIMITED", "too many requests for this session", *wait};
            }
        } else if (auto wait = Take(perAddress_, "address", address, options_.limits.requestsPerMinutePerAddress, now)) {
            throw Refusal{429, "RATE_LIMITED", "too many requests from this address", *wait};
        }

        const std::string requestClass = RequiredString(request, "@class");
        answerClass = AnswerClassFor(requestClass);
        requestId = OptionalString(request, "requestId");
        if (requestId && requestId->size() > 128) {
            // Dropped before throwing, since the error reply would otherwise echo the overlong id.
            requestId.reset();
            throw BadValue("requestId", "is longer than 128 characters");
        }

        if (requestClass == ".DeviceAuthenticationRequest") {
            // An authentication is charged here in addition to the session or address budget
            // above, and before the device id is validated, so malformed attempts use up the
            // budget too.
            if (auto wait = Take(authenticationsPerAddress_, "auth", address,
                                 options_.limits.authenticationsPerMinutePerAddress, now)) {
                throw Refusal{429, "RATE_LIMITED", "too many authentications from this address", *wait};
            }
            pending = Authenticate(request);
        } else {
            using Writer = Pending (GameService::*)(const json&, std::int64_t);
            Writer writer = nullptr;
            if (requestClass == ".ChangeUserDetailsRequest") writer = &GameService::ChangeUserDetails;
            if (requestClass == ".LogEventRequest") writer = &GameService::LogEvent;
            const bool known = writer || requestClass == ".LeaderboardDataRequest" ||
                               requestClass == ".AroundMeLeaderboardRequest" ||
                               requestClass == ".LogChallengeEventRequest";
            // Comes before the session check: an unknown class is answered with 400 whether or not
            // the caller has a session, and a known one without a session with 401.
            if (!known) throw Refusal{400, "UNKNOWN_CLASS", "no such request"};
            if (!player) throw Refusal{401, "NOT_AUTHENTICATED", "no valid session; authenticate the device first"};

            if (writer) {
                // Only validates and prepares. A Refusal thrown in here leaves the store
                // untouched, because the change is submitted after the try block.
                pending = (this->*writer)(request, *player);
            } else if (requestClass == ".LeaderboardDataRequest") {
                answer = LeaderboardData(request);
            } else if (requestClass == ".AroundMeLeaderboardRequest") {
                answer = AroundMe(request, *player);
            } else {
                answer = LogChallengeEvent(request);
            }
        }
    } catch (const Refusal& r) {
        failed(r.status, r.code, r.message, r.retryAfter);
        return;
    } catch (const StoreUnavailable& e) {
        if (options_.log) options_.log(std::string("request failed: ") + e.what());
        failed(503, "UNAVAILABLE", "the service cannot answer now; try again shortly", RetryAfter(e));
        return;
    } catch (const std::exception& e) {
        // Storage failed: nothing was changed, and the caller may try again.
        if (options_.log) options_.log(std::string("request failed: ") + e.what());
        failed(500, "INTERNAL", "the service failed", 0);
        return;
    }

    // Reads end here, with `done` called on the caller's thread. The class and id are added in one
    // place, so the methods return only their own members.
    if (!pending) {
        answer["@class"] = answerClass;
        if (requestId) answer["requestId"] = *requestId;
        done(ServiceReply{200, std::move(answer), 0, kind});
        return;
    }
    // The callback may run after Handle has returned and on another thread, so it owns copies of
    // all it needs and must not refer to `in` or to locals. It does hold `this`, so the service
    // has to outlive every change it has submitted.
    store_.Submit(std::move(pending->change),
                  [this, answerClass, requestId, now, kind, makeAnswer = std::move(pending->answer),
                   done = std::move(done)](const StoreResult& result) {
                      json a;
                      if (result.error) {
                          bool unavailable = false;
                          int retryAfter = 0;
                          try {
                              // An exception_ptr cannot be inspected directly; throwing it again
                              // is how its type is found, here to tell a passing outage (503 with
                              // a wait) from any other failure (500).
                              std::rethrow_exception(result.error);
                          } catch (const StoreUnavailable& e) {
                              unavailable = true;
                              retryAfter = RetryAfter(e);
                              if (options_.log) options_.log(std::string("request failed: ") + e.what());
                          } catch (const std::exception& e) {
                              if (options_.log) options_.log(std::string("request failed: ") + e.what());
                          }
                          const char* code = unavailable ? "UNAVAILABLE" : "INTERNAL";
                          // `now` is the time the request arrived, not the time the store failed.
                          Refused(code, now);
                          a = json{{"@class", answerClass},
                                   {"error",
                                    {{"code", code},
                                     {"message", unavailable ? "the service cannot answer now; try again shortly"
                                                             : "the service failed"}}}};
                          if (requestId) a["requestId"] = *requestId;
                          done(ServiceReply{unavailable ? 503 : 500, std::move(a), retryAfter, kind});
                          return;
                      }
                      // Called only after the store reported success, so a session token or a new
                      // name is never handed out for a change that failed.
                      a = makeAnswer(result);
                      a["@class"] = answerClass;
                      if (requestId) a["requestId"] = *requestId;
                      done(ServiceReply{200, std::move(a), 0, kind});
                  });
}

int GameService::RetryAfter(const StoreUnavailable& e) {
    // A full disk is not mended in a moment; an engine coming back or a node catching up is.
    return dynamic_cast<const StoreFull*>(&e) ? 30 : 2;
}

// Charges the same address bucket and key that Handle uses, so requests admitted here and there
// share one limit. An empty result means admitted; otherwise it is the wait, and the refusal is
// noted here.
std::optional<int> GameService::AdmitUnmetered(std::string_view address) {
    const auto now = options_.clock();
    auto wait = Take(perAddress_, "address", std::string(address), options_.limits.requestsPerMinutePerAddress, now);
    if (wait) Refused("RATE_LIMITED", now);
    return wait;
}

std::optional<int> GameService::Take(RateLimiter& local, std::string_view kind, const std::string& key, int perMinute,
                                     Clock::time_point now) {
    // A limit of zero or less means no limit: the request is admitted without touching a bucket.
    if (perMinute <= 0) return std::nullopt;
    // The local bucket is used only when there are no shared budgets or their call throws. While
    // the shared ones answer it is not charged, so it knows nothing of those requests when it has
    // to stand in.
    if (!options_.sharedBudgets) return local.Take(key, now);
    try {
        return options_.sharedBudgets->Take(kind, key, perMinute);
    } catch (const std::exception& e) {
        // The shared budget cannot be reached: this node's own budget stands in.
        if (options_.log) options_.log(std::string("shared limits unavailable: ") + e.what());
        return local.Take(key, now);
    }
}

ServiceReply GameService::Health() const {
    const StoreHealth h = store_.Health();
    json storage{{"kind", h.kind}, {"writes", h.writesOk ? "ok" : "failing"}, {"players", h.players}};
    if (!h.writesOk && !h.lastError.empty()) storage["error"] = h.lastError;
    bool ok = h.writesOk;
    for (const auto& [part, state] : h.parts) {
        storage[part] = state;
        // One part in any state other than "ok" degrades the whole node, and a later good part
        // cannot undo that.
        ok = ok && state == "ok";
    }
    if (h.freshness) {
        const StoreFreshness& f = *h.freshness;
        // Rounds to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
        auto ms = [](double v) { return std::round(v * 10) / 10; };
        storage["stream"] = {{"caughtUp", f.caughtUp},         {"behindMs", ms(f.behindMs)},
                             {"watermark", f.watermark},       {"samples", f.samples},
                             {"visibleP50Ms", ms(f.visibleP50Ms)}, {"visibleP99Ms", ms(f.visibleP99Ms)},
                             {"visibleMaxMs", ms(f.visibleMaxMs)}};
        // Answers that may be more than a moment old are flagged.
        ok = ok && f.behindMs <= kFreshEnoughMs;
    }
    // "starting" takes precedence over the other two. A degraded node still answers 200 below, so
    // a caller that looks only at the status code does not see the difference; it has to read
    // "status".
    json answer{{"status", h.starting ? "starting" : ok ? "ok" : "degraded"}, {"storage", std::move(storage)}};
    if (!options_.publicUrl.empty()) {
        json web{{"home", options_.publicUrl + "/"}};
        for (const BoardDefinition& b : kBoards) web[std::string(b.leaderboard)] = options_.publicUrl + "/boards/" + std::string(b.page);
        answer["web"] = std::move(web);
    }
    // A node still loading answers health, but not as one to send players to.
    if (h.starting) return ServiceReply{503, std::move(answer), 2, RequestKind::Health};
    return ServiceReply{200, std::move(answer), 0, RequestKind::Health};
}

GameService::Pending GameService::Authenticate(const json& request) {
    const std::string deviceId = RequiredString(request, "deviceId");
    if (!IsDeviceId(deviceId)) throw BadValue("deviceId", "must be 10 to 128 characters of A-Z, a-z, 0-9 and -");
    // The values are not kept. The calls are made for their type check, so a number in one of
    // these members is refused while an absent member is fine.
    for (const char* name : {"deviceOS", "deviceType", "operatingSystem"}) OptionalString(request, name);
    std::optional<std::string> country = OptionalString(request, "country");
    if (country) {
        auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        if (country->size() != 2 || !letter((*country)[0]) || !letter((*country)[1])) {
            throw BadValue("country", "must be a two-letter country code");
        }
        // Clearing bit 0x20 raises a letter to its capital: 'd' (0x64) becomes 'D' (0x44). This
        // holds for ASCII letters only, which the check above has ensured, and makes "de" and "DE"
        // the same country.
        for (char& c : *country) c = static_cast<char>(c & ~0x20);
    }
    std::string token = NewSessionToken();
    Pending p;
    p.change.kind = StoreChange::Kind::Authenticate;
    p.change.deviceHash = Sha256(deviceId);
    p.change.country = country;
    // The change carries only the digest; the token itself lives in the answer function and
    // reaches the client once the store has accepted the change. The digest must be taken before
    // the next statement moves the token away.
    p.change.sessionHash = Sha256(token);
    p.answer = [token = std::move(token)](const StoreResult& r) {
        const Authentication& who = r.authentication;
        return json{{"userId", FormatUserId(who.playerId)},
                    {"authToken", token},
                    {"displayName", who.displayName},
                    {"newPlayer", who.newPlayer}};
    };
    return p;
}

GameService::Pending GameService::ChangeUserDetails(const json& request, std::int64_t playerId) {
    auto cleaned = CleanDisplayName(RequiredString(request, "displayName"));
    if (auto* refusal = std::get_if<NameRefusal>(&cleaned)) throw Refusal{400, "INVALID_NAME", refusal->message};
    Pending p;
    p.change.kind = StoreChange::Kind::Rename;
    p.change.playerId = playerId;
    p.change.name = std::get<std::string>(cleaned);
    // Answers with the cleaned name, which can differ from what was sent, so that the client shows
    // what the boards will show.
    p.answer = [name = p.change.name](const StoreResult&) { return json{{"displayName", name}}; };
    return p;
}

GameService::Pending GameService::LogEvent(const json& request, std::int64_t playerId) {
    auto board = FindBoardByEvent(RequiredString(request, "eventKey"));
    if (!board) throw Refusal{400, "UNKNOWN_EVENT", "no such event"};
    Pending p;
    p.change.kind = StoreChange::Kind::Post;
    p.change.board = *board;
    p.change.playerId = playerId;
    // The member that holds the value is named after the board's column, so it can only be looked
    // up once the event has picked the board. Rows uses the same name when it sends the value
    // back.
    p.change.value = RequiredBoardValue(request, kBoards[*board].column);
    p.answer = [](const StoreResult&) { return json::object(); };
    return p;
}

json GameService::LogChallengeEvent(const json& request) {
    // Each path through this method throws. The checks run from the event to the challenge id, so
    // a caller hears of a wrong event or a missing member before learning that the challenge is
    // unknown.
    if (!FindBoardByEvent(RequiredString(request, "eventKey"))) throw Refusal{400, "UNKNOWN_EVENT", "no such event"};
    RequiredString(request, "challengeInstanceId");
    throw Refusal{400, "UNKNOWN_CHALLENGE", "no such challenge"};
}

json GameService::LeaderboardData(const json& request) {
    const BoardId board = RequiredBoard(request);
    RefuseGroupFilters(request);
    if (OptionalString(request, "challengeInstanceId")) throw Refusal{400, "UNKNOWN_CHALLENGE", "no such challenge"};
    // Sizes out of range are pulled to the nearest bound and not refused: an entryCount of 500
    // gives 100, 0 gives 1, and none gives 10. A negative offset has no sensible nearest meaning
    // and is refused.
    const std::int64_t count = std::clamp<std::int64_t>(OptionalWhole(request, "entryCount").value_or(10), 1, 100);
    const std::int64_t offset = OptionalWhole(request, "offset").value_or(0);
    if (offset < 0) throw BadValue("offset", "must not be negative");
    const std::int64_t first = std::clamp<std::int64_t>(OptionalWhole(request, "includeFirst").value_or(0), 0, 100);
    const std::int64_t last = std::clamp<std::int64_t>(OptionalWhole(request, "includeLast").value_or(0), 0, 100);

    // The page, the first rows and the last rows are separate reads, and nothing here holds the
    // board still between them, so a score arriving meanwhile may show in one list and not in
    // another. "first" and "last" are left out unless asked for.
    json answer{{"leaderboardShortCode", kBoards[board].leaderboard}, {"data", Rows(board, store_.Slice(board, offset, count))}};
    if (first > 0) answer["first"] = Rows(board, store_.Slice(board, 0, first));
    if (last > 0) answer["last"] = Rows(board, store_.Last(board, last));
    return answer;
}

json GameService::AroundMe(const json& request, std::int64_t playerId) {
    const BoardId board = RequiredBoard(request);
    RefuseGroupFilters(request);
    // Capped at 50, half of what LeaderboardData allows. The player comes from the session and not
    // from the request, so a client can only ask for the surroundings of its own player.
    const std::int64_t n = std::clamp<std::int64_t>(OptionalWhole(request, "entryCount").value_or(10), 1, 50);
    const std::int64_t first = std::clamp<std::int64_t>(OptionalWhole(request, "includeFirst").value_or(0), 0, 100);
    const std::int64_t last = std::clamp<std::int64_t>(OptionalWhole(request, "includeLast").value_or(0), 0, 100);

    json answer{{"leaderboardShortCode", kBoards[board].leaderboard},
                {"data", Rows(board, store_.Around(board, playerId, n))}};
    if (first > 0) answer["first"] = Rows(board, store_.Slice(board, 0, first));
    if (last > 0) answer["last"] = Rows(board, store_.Last(board, last));
    return answer;
}

json GameService::Rows(BoardId board, const std::vector<BoardRow>& rows) const {
    // Created as an array so that a board without rows is sent as [] and not as null.
    json list = json::array();
    for (const BoardRow& row : rows) {
        json r{{"userId", FormatUserId(row.playerId)}, {"userName", row.userName}, {"rank", row.rank}};
        // Left out when unknown, so clients must expect rows without this member.
        if (row.country) r["country"] = *row.country;
        r[std::string(kBoards[board].column)] = row.value;
        list.push_back(std::move(r));
    }
    return list;
}

}  // namespace fb::service
