/*
 * Tests built on `AnimTest` write their animation files first, then call `StartEngine`, then
 * `MakeAnimated`, and then step time with `Frames`. The last two dereference `engine`, so they
 * crash if called before `StartEngine`. `dir` and `engine` come from the base fixture, while
 * `object` remembers what `MakeAnimated` built last, so a test can add components to it or read
 * its transform.
 */
#pragma once
// A throwaway content folder with animation files, an engine on it, and two
// small components: one that counts the end-of-clip call, one whose colour the
// animator drives.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/AnimationTarget.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/data/JsonSceneLoader.h"
#include "tests/support/EngineFixture.h"

namespace fbtest {

class FinishCounter : public fb::Component {
public:
    static const fb::TypeInfo& StaticType() {
        // The strings given to `Op` are what an event's "call" in an animation file must spell
        // exactly.
        static const fb::TypeInfo type = fb::TypeInfo::Define<FinishCounter>("FinishCounter")
                                             .Op("OnAnimationFinished", &FinishCounter::OnAnimationFinished)
                                             .Op("Halfway", &FinishCounter::Halfway);
        return type;
    }
    void OnAnimationFinished() { ++finished; }
    void Halfway() { ++halfway; }
    int finished = 0;
    int halfway = 0;
};

class Tinted : public fb::Component, public fb::AnimationTarget {
public:
    static const fb::TypeInfo& StaticType() {
        static const fb::TypeInfo type = fb::TypeInfo::Define<Tinted>("Tinted");
        return type;
    }
    fb::Color AnimatedColor() const override { return color; }
    void SetAnimatedColor(fb::Color c) override { color = c; }
    // The channels all differ, so a test can tell an alpha-only fade from one that overwrites the
    // whole colour.
    fb::Color color{0.2f, 0.4f, 0.6f, 1};
};

class AnimTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        fb::RegisterAnimTypes();
        dir.Write("content/project.json", R"({"firstScene": "Start"})");
    }
    void WriteAnimation(const std::string& name, const nlohmann::json& file) {
        // `name` goes in without its extension, and the same string is then the `controller` for
        // `MakeAnimated`.
        dir.Write("content/animations/" + name + ".json", file.dump(2));
    }
    fb::Engine& StartEngine() {
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = dir / "content";
        engine = std::make_unique<fb::Engine>(config);
        return *engine;
    }
    // An object at `position` with an animator on `controller`.
    fb::Animator* MakeAnimated(const std::string& controller, fb::Vec3 position = {}) {
        object = engine->CreateObject("Thing");
        object->SetPosition(position);
        auto* a = object->AddComponent<fb::Animator>();
        a->controller = controller;
        return a;
    }
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine->Frame(dt);
    }

    // Not owned, and overwritten by each `MakeAnimated`: a test with two objects must copy the
    // first pointer before making the second.
    fb::GameObject* object = nullptr;
};

}  // namespace fbtest
