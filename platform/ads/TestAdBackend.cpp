/*
 * Records the calls it gets and answers shows as the public fields dictate. In Late mode Show
 * parks the callbacks in held_ until one of the AnswerHeld methods releases them.
 */
#include "platform/ads/TestAdBackend.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace fb {

TestAdBackend::~TestAdBackend() = default;

// Compares whole entries, so an Initialise call is found only with its identifier and mode, as in
// "Initialise abc test".
int TestAdBackend::Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void TestAdBackend::Initialise(const std::string& identifier, bool testMode) {
    calls.push_back("Initialise " + identifier + (testMode ? " test" : " live"));
}

bool TestAdBackend::IsReady() {
    calls.emplace_back("IsReady");
    return ready;
}

void TestAdBackend::Show(AdResultCallback answer) {
    calls.emplace_back("Show");
    switch (answering) {
        case Answering::AtOnce:
            answer(result);
            break;
        case Answering::Twice:
            answer(result);
            answer(result);
            break;
        case Answering::Late:
            held_.push_back(std::move(answer));
            break;
        // The callback is dropped uncalled, which leaves AdService to its timeout.
        case Answering::Never:
            break;
    }
}

void TestAdBackend::AnswerHeld(AdResult answer) {
    std::vector<AdResultCallback> held;
    // Emptied first, so a show made from within a callback is held for the next round and not
    // answered in this one.
    held.swap(held_);
    for (auto& h : held) h(answer);
}

void TestAdBackend::AnswerHeldFromAnotherThread(AdResult answer) {
    std::thread worker([this, answer] { AnswerHeld(answer); });
    // Waiting here keeps the caller from touching held_ while the worker uses it.
    worker.join();
}

void TestAdBackend::Dump(nlohmann::json& out) const {
    out = {{"ready", ready}, {"result", AdResultName(result)}, {"calls", calls}, {"held", held_.size()}};
}

}  // namespace fb
