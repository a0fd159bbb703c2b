/*
 * Builds four requests, one for each pairing of event (distance, bat smash) and kind (plain,
 * challenge). A constructor fixes the request type and the event key, the setters add the value
 * and, for a challenge, its instance id, and BuildResponse wraps the raw answer in the answer type
 * of that kind. The keys and value names are written out here and again in ScoreCodes with nothing
 * tying them together, so a change has to be made in both places.
 */
#pragma once
// Posting the player's running totals, as plain events and as challenge events.

#include <cstdint>
#include <string>

#include "platform/backend/EventAnswers.h"
#include "platform/backend/TypedRequest.h"

namespace fb {

// Set_DIST(57) on a new request gives it DIST = 57 beside eventKey = POST_END_DIST. The class
// names itself as the base's first template argument, so With can hand back this type and calls
// chain.
class LogEventRequest_POST_END_DIST
    : public backend::TypedRequest<LogEventRequest_POST_END_DIST, backend::EventAnswer> {
public:
    LogEventRequest_POST_END_DIST() : TypedRequest("LogEventRequest") { With("eventKey", "POST_END_DIST"); }
    LogEventRequest_POST_END_DIST& Set_DIST(std::int64_t value) { return With("DIST", value); }
    backend::EventAnswer BuildResponse(backend::RawAnswer raw) const override {
        return backend::EventAnswer(std::move(raw));
    }
};

class LogEventRequest_POST_BAT_SMASH
    : public backend::TypedRequest<LogEventRequest_POST_BAT_SMASH, backend::EventAnswer> {
public:
    LogEventRequest_POST_BAT_SMASH() : TypedRequest("LogEventRequest") { With("eventKey", "POST_BAT_SMASH"); }
    LogEventRequest_POST_BAT_SMASH& Set_SMASH(std::int64_t value) { return With("SMASH", value); }
    backend::EventAnswer BuildResponse(backend::RawAnswer raw) const override {
        return backend::EventAnswer(std::move(raw));
    }
};

class LogChallengeEventRequest_POST_END_DIST
    : public backend::TypedRequest<LogChallengeEventRequest_POST_END_DIST, backend::ChallengeEventAnswer> {
public:
    LogChallengeEventRequest_POST_END_DIST() : TypedRequest("LogChallengeEventRequest") {
        With("eventKey", "POST_END_DIST");
    }
    // The constructor sets no instance id, so the request names a challenge only once this has
    // been called.
    LogChallengeEventRequest_POST_END_DIST& SetChallengeInstanceId(const std::string& id) {
        return With("challengeInstanceId", id);
    }
    LogChallengeEventRequest_POST_END_DIST& Set_DIST(std::int64_t value) { return With("DIST", value); }
    backend::ChallengeEventAnswer BuildResponse(backend::RawAnswer raw) const override {
        return backend::ChallengeEventAnswer(std::move(raw));
    }
};

class LogChallengeEventRequest_POST_BAT_SMASH
    : public backend::TypedRequest<LogChallengeEventRequest_POST_BAT_SMASH, backend::ChallengeEventAnswer> {
public:
    LogChallengeEventRequest_POST_BAT_SMASH() : TypedRequest("LogChallengeEventRequest") {
        With("eventKey", "POST_BAT_SMASH");
    }
    LogChallengeEventRequest_POST_BAT_SMASH& SetChallengeInstanceId(const std::string& id) {
        return With("challengeInstanceId", id);
    }
    LogChallengeEventRequest_POST_BAT_SMASH& Set_SMASH(std::int64_t value) { return With("SMASH", value); }
    backend::ChallengeEventAnswer BuildResponse(backend::RawAnswer raw) const override {
        return backend::ChallengeEventAnswer(std::move(raw));
    }
};

}  // namespace fb
