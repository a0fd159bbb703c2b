#pragma once
// A fixture that runs the game's real content from its start scene, with the real client
// over a scripted service (ScriptedService.h), null audio and a fresh data folder.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/backend/ServiceClient.h"
#include "platform/core/Engine.h"
#include "tests/support/EngineFixture.h"
#include "tests/unit/scores/ScriptedService.h"

namespace scorestest {

class ScoresTest : public fbtest::EngineFixture {
protected:
    void SetUp() override;

    // Starts the engine in `scene` (one frame run).
    fb::Engine& Start(const std::string& scene = "StartScene");
    // Runs physics-step-sized frames for `seconds`, giving the client's worker a moment
    // after each while a request is in flight or the service is away.
    void Run(double seconds);
    // Runs until `done` or `seconds` have passed; whether it came true.
    bool RunUntil(const std::function<bool()>& done, double seconds);
    void ClickUi(const std::string& name);
    fb::backend::ServiceClient* Client() const;

    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
};

}  // namespace scorestest
