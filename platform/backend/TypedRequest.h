#pragma once
// The base of every request: a map of members that starts with "@class" (the type name
// with a "." in front). A typed request names the answer class it expects and builds it
// from the raw answer object. Bookkeeping members ("requestId") and the session token are
// the client's, added when it sends.

#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/backend/Answer.h"

namespace fb::backend {

class Request {
public:
    virtual ~Request() = default;

    const nlohmann::json& Members() const { return members_; }
    // "@class", such as ".LogEventRequest".
    std::string ClassName() const { return members_.at("@class").get<std::string>(); }

protected:
    explicit Request(std::string_view typeName) : members_{{"@class", std::string(".").append(typeName)}} {}
    void Put(std::string_view name, nlohmann::json value) { members_[std::string(name)] = std::move(value); }

private:
    nlohmann::json members_;
};

template <class Self, class AnswerType>
class TypedRequest : public Request {
public:
    using Answer = AnswerType;

    // Wraps the raw answer object in the answer class.
    virtual AnswerType BuildResponse(RawAnswer raw) const = 0;

protected:
    explicit TypedRequest(std::string_view typeName) : Request(typeName) {}

    // Adds one member and returns the request, so that setters chain.
    Self& With(std::string_view name, nlohmann::json value) {
        Put(name, std::move(value));
        return static_cast<Self&>(*this);
    }
};

}  // namespace fb::backend
