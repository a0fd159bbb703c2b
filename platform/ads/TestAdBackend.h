#pragma once
// A backend for tests and scripted runs: its readiness and results are set by the
// test, it records every call, and it answers at once, late (when the test says),
// twice, or never. It draws nothing and covers nothing.

#include <string>
#include <thread>
#include <vector>

#include "platform/ads/AdBackend.h"

namespace fb {

class TestAdBackend : public AdBackend {
public:
    enum class Answering { AtOnce, Late, Twice, Never };

    bool ready = true;
    Answering answering = Answering::AtOnce;
    AdResult result = AdResult::Finished;

    // "Initialise ID test|live", "IsReady", "Show", in the order made.
    std::vector<std::string> calls;
    int Count(const std::string& call) const;

    // Late shows not answered yet.
    int Held() const { return static_cast<int>(held_.size()); }
    // Answers every held show now, on this thread.
    void AnswerHeld(AdResult answer);
    // The same from another thread (joined before this returns).
    void AnswerHeldFromAnotherThread(AdResult answer);

    ~TestAdBackend() override;
    const char* Name() const override { return "test"; }
    void Initialise(const std::string& identifier, bool testMode) override;
    bool IsReady() override;
    void Show(AdResultCallback answer) override;
    void Dump(nlohmann::json& out) const override;

private:
    std::vector<AdResultCallback> held_;
};

}  // namespace fb
