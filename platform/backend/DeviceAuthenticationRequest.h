#pragma once
// The stock device authentication: the device's id and what it says about itself. The
// answer names the player ("userId"); the client keeps the session it opens.

#include <optional>
#include <string>

#include "platform/backend/Answer.h"
#include "platform/backend/DeviceIdentity.h"
#include "platform/backend/TypedRequest.h"

namespace fb::backend {

class AuthenticationAnswer : public Answer {
public:
    using Answer::Answer;
    std::optional<std::string> UserId() const { return String("userId"); }
    std::optional<std::string> DisplayName() const { return String("displayName"); }
};

class DeviceAuthenticationRequest : public TypedRequest<DeviceAuthenticationRequest, AuthenticationAnswer> {
public:
    explicit DeviceAuthenticationRequest(const DeviceInfo& device) : TypedRequest("DeviceAuthenticationRequest") {
        With("deviceId", device.deviceId);
        With("deviceOS", device.deviceOS);
        With("deviceType", device.deviceType);
        With("operatingSystem", device.operatingSystem);
    }
    AuthenticationAnswer BuildResponse(RawAnswer raw) const override { return AuthenticationAnswer(std::move(raw)); }
};

}  // namespace fb::backend
