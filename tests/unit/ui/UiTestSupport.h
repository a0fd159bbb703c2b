#pragma once
// A fixture that runs an engine with the UI installed on a throwaway content folder,
// and helpers that build UI trees in code and press on them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

namespace fbtest {

class UiTest : public EngineFixture {
protected:
    void SetUp() override;

    // The engine on a screen of that size, reference resolution 1280 x 720.
    fb::Engine& Start(int width = 1280, int height = 720);
    fb::GameObject* MakeCanvas(const std::string& name = "Canvas", int sortOrder = 0);
    // An element with a RectTransform under `parent`.
    fb::GameObject* MakeElement(const std::string& name, fb::GameObject* parent, fb::Vec2 anchorMin,
                                fb::Vec2 anchorMax, fb::Vec2 pivot, fb::Vec2 position, fb::Vec2 size);
    // A centred element of that size at that anchored position.
    fb::GameObject* MakeBox(const std::string& name, fb::GameObject* parent, fb::Vec2 position, fb::Vec2 size) {
        return MakeElement(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    }
    static fb::UiRect ScreenRect(fb::GameObject* o) { return o->GetComponent<fb::RectTransform>()->ScreenRect(); }

    void Frames(int n = 1);
    // One finger: down, a frame, up, a frame.
    void Tap(fb::Vec2 at, int finger = 0);
    void Down(fb::Vec2 at, int finger = 0);
    void Move(fb::Vec2 at, int finger = 0);
    void Up(fb::Vec2 at, int finger = 0);

};

}  // namespace fbtest
