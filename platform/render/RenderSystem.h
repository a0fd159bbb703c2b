#pragma once
// The render system: each frame it clears with the main camera's background,
// draws every active renderer of the world through the main camera, then the
// overlays (the UI canvas), then presents. Two targets share every line of the
// drawing code: a window's accelerated renderer, and a software surface of the
// headless runner's size (which can be saved as PNG at any frame).
//
// Draw order: ascending sortingOrder; within one order the larger z is farther
// away and drawn first (smaller z is nearer the viewer); ties keep the scene
// order (creation order, depth-first).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/render/DrawContext.h"

namespace fb {

class Engine;
class Window;
struct WindowState;
class SdlDrawContext;
struct HeadlessSurface;

// Where frames go.
struct RenderTarget {
    // A software surface of this size (0: the engine's screen size).
    static RenderTarget Headless(int width = 0, int height = 0);
    // The window's renderer (Window::Open installs this itself).
    static RenderTarget ForWindow(Window& window);

    int width = 0, height = 0;
    std::shared_ptr<WindowState> window;
};

struct RenderStats {
    int drawn = 0;   // renderers drawn last frame
    int culled = 0;  // renderers outside the camera's view
    int overlays = 0;
};

class RenderSystem : public EngineSystem {
public:
    explicit RenderSystem(RenderTarget target);
    ~RenderSystem() override;

    int Order() const override { return 1000; }  // after every other system has drawn its state
    void OnRender(Engine& engine) override;

    // Painters run after the world each frame, in ascending order, then in the
    // order added. The id removes one again.
    int AddOverlay(int order, Painter painter);
    void RemoveOverlay(int id);

    // Draws a frame into the target without presenting it.
    void DrawFrame(Engine& engine);
    // Writes the last frame as PNG (a window draws the current state again first).
    bool SaveScreenshot(Engine& engine, const std::string& path, std::string& error);
    // The last frame's pixels as 0xAARRGGBB, top row first; false without a target.
    bool ReadFrame(std::vector<uint32_t>& pixels, int& width, int& height);
    // The drawing context of the target; nullptr when the target could not be made.
    DrawContext* Context();
    const RenderStats& Stats() const { return stats_; }
    // Switches to another target (the window replacing a headless surface).
    void SetTarget(RenderTarget target);

private:
    struct Overlay {
        int id;
        int order;
        Painter painter;
    };
    void DrawWorld(Engine& engine);

    RenderTarget target_;
    std::shared_ptr<HeadlessSurface> surface_;
    std::unique_ptr<SdlDrawContext> context_;
    std::vector<Overlay> overlays_;
    int nextOverlayId_ = 1;
    RenderStats stats_;
    bool drewOnce_ = false;
    // A window looks once a second at the heap, and hands its free pages back when many
    // are free: what reading content and setting scenes up leaves behind (a level's 10 MB
    // and more) would otherwise stay resident for good.
    void HandBackFreePages();
    int framesToHeapCheck_ = 0;
};

// Installs the render system into the engine, or points the one there at the target.
RenderSystem& InstallRendering(Engine& engine, const RenderTarget& target);
// Saves the last frame as PNG; false with a message when there is no render system
// or the file cannot be written.
bool SaveScreenshot(Engine& engine, const std::string& path, std::string& error);

}  // namespace fb
