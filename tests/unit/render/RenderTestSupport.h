#pragma once
// An engine on a throwaway content folder with the render types registered and
// a small headless render target, a main camera showing 10 units of height
// (16 pixels per unit at 160x160), and pixel look-ups from the bottom-left.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/data/JsonSceneLoader.h"
#include "tests/support/EngineFixture.h"

namespace fbtest {

struct Rgb {
    int r, g, b;
};

class RenderTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        fb::RegisterRenderTypes();
        fb::RegisterCameraTypes();
        dir.Write("content/project.json", R"({"firstScene": "Start"})");
    }
    fb::Engine& StartEngine(int width = 160, int height = 160) {
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = dir / "content";
        config.screenWidth = width;
        config.screenHeight = height;
        engine = std::make_unique<fb::Engine>(config);
        render = &fb::InstallRendering(*engine, fb::RenderTarget::Headless());
        return *engine;
    }
    fb::Camera* AddCamera(fb::Color background = {0, 0, 0, 1}) {
        fb::GameObject* o = engine->CreateObject("Main Camera");
        auto* c = o->AddComponent<fb::Camera>();
        c->size = 5;
        c->background = background;
        return c;
    }
    template <class T>
    T* Add(const std::string& name, fb::Vec3 position = {}) {
        fb::GameObject* o = engine->CreateObject(name);
        o->SetPosition(position);
        return o->AddComponent<T>();
    }
    void Frame() {
        engine->Frame(1.0 / 60.0);
        ASSERT_TRUE(render->ReadFrame(pixels, width, height));
    }
    // The pixel at (x, y) from the bottom-left.
    Rgb At(int x, int y) const {
        uint32_t p = pixels[static_cast<size_t>((height - 1 - y) * width + x)];
        return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
    }
    // The pixel under a world point of the default camera (16 px per unit, centred).
    Rgb AtWorld(float x, float y) const {
        return At(static_cast<int>(width / 2 + x * 16), static_cast<int>(height / 2 + y * 16));
    }

    fb::RenderSystem* render = nullptr;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

inline bool operator==(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

}  // namespace fbtest
