#pragma once
// The base of every answer: the answer object as the service sent it (or as the client
// made it when the service could not be reached). An answer with an "error" member is a
// failure, and nothing else of it should be read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fb::backend {

using RawAnswer = std::shared_ptr<const nlohmann::json>;

class Answer {
public:
    explicit Answer(RawAnswer raw);

    bool HasError() const;
    // The "error" member (an object with "code" and "message"), or null.
    const nlohmann::json& Error() const;
    // The error's "code" ("TIMEOUT", "UNAVAILABLE", "NOT_AUTHENTICATED" ...), or empty.
    std::string ErrorCode() const;

    const nlohmann::json& Raw() const { return *raw_; }
    std::optional<std::string> String(std::string_view member) const;
    std::optional<std::int64_t> Integer(std::string_view member) const;

protected:
    const RawAnswer& Shared() const { return raw_; }

private:
    RawAnswer raw_;
};

}  // namespace fb::backend
