/*
 * Gives read access to a shared JSON answer through a pointer that the constructor never leaves
 * null.
 */
#include "platform/backend/Answer.h"

#include "platform/backend/MemberValues.h"

namespace fb::backend {

namespace {

// Error() returns a reference, so its "no error" value must outlive the call.
const nlohmann::json& Null() {
    static const nlohmann::json null;
    return null;
}

}  // namespace

// A null pointer becomes an empty object, which reads as an answer without an error.
Answer::Answer(RawAnswer raw) : raw_(raw ? std::move(raw) : std::make_shared<const nlohmann::json>(nlohmann::json::object())) {}

bool Answer::HasError() const { return raw_->is_object() && raw_->contains("error"); }

const nlohmann::json& Answer::Error() const {
    if (!HasError()) return Null();
    return raw_->at("error");
}

std::string Answer::ErrorCode() const { return StringMember(Error(), "code").value_or(""); }

std::optional<std::string> Answer::String(std::string_view member) const { return StringMember(*raw_, member); }

std::optional<std::int64_t> Answer::Integer(std::string_view member) const { return IntegerMember(*raw_, member); }

}  // namespace fb::backend
