#pragma once
// A fixture that runs a small menu scene with the game's real dialog and toast templates (copied
// from content/templates), physics, gestures, UI and the null audio backend: a camera of size 5 with
// the touch layer, the canvas "Canvas", a music player, and what the test adds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Engine.h"
#include "tests/support/EngineFixture.h"

namespace menustest {

using nlohmann::json;

class MenusTest : public fbtest::EngineFixture {
protected:
    void SetUp() override;

    // Writes the scene (the standard objects, then `objects`) and loads it; one frame has run.
    fb::Engine& Start(const json& objects, int width = 1280, int height = 720);
    void Frames(int n, double seconds = 1.0 / 60.0);
    // A press and release at a world point (camera at the origin, size 5), then a few frames.
    void TapWorld(float x, float y);
    void TapScreen(fb::Vec2 pixels);
    void Key(const std::string& name);
    fb::Vec2 ScreenOf(float x, float y) const;
    // The centre in pixels of a UI element by name or path.
    fb::Vec2 UiCentre(const std::string& name);
    void ClickUi(const std::string& name);

    template <class T>
    T* Find() const {
        return engine->FindComponent<T>(true);
    }
    fb::GameObject* Object(const std::string& path) const { return engine->FindPath(path); }
    bool TouchLayerOn() const;

public:
    // A world button object: a box collider of `size` with a tap gesture and `button`.
    static json WorldButton(const std::string& name, fb::Vec2 at, fb::Vec2 size, const json& button);
    // A UI element at a screen rectangle (centre, size in pixels at 1280x720).
    static json UiElement(const std::string& name, fb::Vec2 centre, fb::Vec2 size, json components);

protected:

};

}  // namespace menustest
