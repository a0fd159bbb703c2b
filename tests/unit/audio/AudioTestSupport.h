#pragma once
// A fixture that runs an engine with the audio system on a throwaway content
// folder (recipes in content/sounds, scenes in content/scenes), and reads back the
// null backend's record.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"
#include "tests/support/EngineFixture.h"

namespace fbtest {

// A plain tone of `seconds` (held, then a 10 ms release), or a seamless loop.
nlohmann::json ToneRecipe(double heldSeconds, float frequency = 440);
nlohmann::json LoopRecipe(double seconds, float frequency = 220);

class AudioTest : public EngineFixture {
protected:
    void SetUp() override;

    void WriteRecipe(const std::string& name, const nlohmann::json& recipe);
    void WriteScene(const std::string& name, const nlohmann::json& objects);
    // Builds the engine on the content folder and installs audio (null backend).
    fb::Engine& StartEngine();
    void Frames(int n);

    fb::NullAudioBackend& Record() { return *engine->GetSystem<fb::AudioSystem>()->Recorder(); }
    // The record's events as "event clip volume source" lines, for compact checks.
    std::vector<std::string> Events() const;
    std::vector<std::string> TakeEvents();
    // An object with an audio source playing nothing yet.
    fb::AudioSource* MakeSource(const std::string& name, const std::string& clip = {}, float volume = 1,
                                bool loop = false);

    size_t taken_ = 0;
};

}  // namespace fbtest
