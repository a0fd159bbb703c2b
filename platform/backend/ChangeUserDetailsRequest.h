#pragma once
// The stock change of user details; the game sets only the display name.

#include <string>

#include "platform/backend/Answer.h"
#include "platform/backend/TypedRequest.h"

namespace fb::backend {

class UserDetailsAnswer : public Answer {
public:
    using Answer::Answer;
};

class ChangeUserDetailsRequest : public TypedRequest<ChangeUserDetailsRequest, UserDetailsAnswer> {
public:
    ChangeUserDetailsRequest() : TypedRequest("ChangeUserDetailsRequest") {}
    ChangeUserDetailsRequest& SetDisplayName(const std::string& name) { return With("displayName", name); }
    UserDetailsAnswer BuildResponse(RawAnswer raw) const override { return UserDetailsAnswer(std::move(raw)); }
};

}  // namespace fb::backend
