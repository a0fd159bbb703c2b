/*
 * Runs one frame from camera to target. SetTarget chooses between a window's own renderer and a
 * software surface, and builds the drawing context over it; a null context means there is nothing
 * to draw on, and the frame methods check for that. OnRender first replaces a software window
 * frame that no longer fits, then DrawFrame clears, draws the sorted world and the overlays, and
 * the window presents. ReadFrame and SaveScreenshot take pixels from the same context, directly
 * from the surface when there is one and by reading back from the renderer otherwise.
 */
#include "platform/render/RenderSystem.h"

#include <SDL_image.h>
#include <malloc.h>

#include <algorithm>
#include <string>

#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/data/AtomicFile.h"
#include "platform/render/Renderer.h"
#include "platform/render/SdlDrawContext.h"
#include "platform/render/Window.h"
#include "platform/render/WindowState.h"

namespace fb {
// The software target: a surface and SDL's software renderer drawing into it.
struct HeadlessSurface {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    // The renderer draws into the surface, so it has to go first. Either may be null when creation
    // stopped halfway.
    ~HeadlessSurface() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

namespace {

// Boxes are a center and half sizes, so they meet when the centers are no farther apart than the
// summed half sizes on both axes. Centers 0 and 5 with half sizes 2 and 3 just touch, and that
// counts as overlapping.
bool Overlaps(const Box2& a, const Box2& b) {
    return std::abs(a.center.x - b.center.x) <= a.extents.x + b.extents.x &&
           std::abs(a.center.y - b.center.y) <= a.extents.y + b.extents.y;
}

// Returns null after logging when either part fails; the shared pointer then frees whatever was
// already made. Sizes below 1 become 1.
std::shared_ptr<HeadlessSurface> MakeSurface(int width, int height) {
    auto s = std::make_shared<HeadlessSurface>();
    s->surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                SDL_PIXELFORMAT_ARGB8888);
    if (!s->surface) {
        Log::Line(std::string("render: cannot make a surface: ") + SDL_GetError());
        return nullptr;
    }
    s->renderer = SDL_CreateSoftwareRenderer(s->surface);
    if (!s->renderer) {
        Log::Line(std::string("render: cannot make the software renderer: ") + SDL_GetError());
        return nullptr;
    }
    return s;
}

// The window's own surface as the frame, when its pixels are laid out as ours (an X
// server's 32-bit surface leaves the top byte unused): nothing to copy when presenting.
// Otherwise a frame of our own, converted when presented.
std::shared_ptr<HeadlessSurface> MakeWindowFrame(SDL_Window* window, int width, int height) {
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (!screen || screen->w != width || screen->h != height ||
        (screen->format->format != SDL_PIXELFORMAT_ARGB8888 && screen->format->format != SDL_PIXELFORMAT_RGB888)) {
        return MakeSurface(width, height);
    }
    auto s = std::make_shared<HeadlessSurface>();
    // This surface borrows the window's pixels instead of owning them. SDL marks such a surface
    // with SDL_PREALLOC, which OnRender tests to know that the frame depends on the window surface
    // staying in place.
    s->surface = SDL_CreateRGBSurfaceWithFormatFrom(screen->pixels, screen->w, screen->h, 32, screen->pitch,
                                                    SDL_PIXELFORMAT_ARGB8888);
    s->renderer = s->surface ? SDL_CreateSoftwareRenderer(s->surface) : nullptr;
    // Without a renderer over the borrowed pixels, a separate frame still works, at the cost of a
    // copy when presenting.
    if (!s->renderer) return MakeSurface(width, height);
    return s;
}

}  // namespace

RenderTarget RenderTarget::Headless(int width, int height) {
    RenderTarget t;
    t.width = width;
    t.height = height;
    return t;
}

// Width and height stay 0 here; SetTarget fills them in from the window when it draws in software.
RenderTarget RenderTarget::ForWindow(Window& window) {
    RenderTarget t;
    t.window = window.State();
    return t;
}

RenderSystem::RenderSystem(RenderTarget target) { SetTarget(std::move(target)); }

RenderSystem::~RenderSystem() {
    context_.reset();  // textures go before their renderer
    surface_.reset();
}

// Tears down the old context before its surface, then builds the new pair. When a step fails,
// context_ stays null and drawing does nothing until another target is set. Overlays are kept
// across the switch.
void RenderSystem::SetTarget(RenderTarget target) {
    context_.reset();
    surface_.reset();
    target_ = std::move(target);
    drewOnce_ = false;
    std::string contentDir = Engine::HasCurrent() ? Engine::Current().Config().contentDir : FB_CONTENT_DIR;
    // An accelerated window brings its own renderer, so surface_ stays empty and the context gets
    // no surface. Later code reads that null as a sign that pixels must be read back from the
    // renderer.
    if (target_.window && !target_.window->software) {
        if (target_.window->renderer) {
            context_ = std::make_unique<SdlDrawContext>(target_.window->renderer, nullptr, contentDir);
        }
        return;
    }
    int w = target_.width, h = target_.height;
    if (target_.window) {
        // The window's own software frame: the headless surface at the window's size.
        target_.window->PixelSize(w, h);
    } else if ((w <= 0 || h <= 0) && Engine::HasCurrent()) {
        // One missing dimension is enough to take both from the engine, so a width of 800 with a
        // height of 0 does not keep the 800.
        w = Engine::Current().ScreenWidth();
        h = Engine::Current().ScreenHeight();
    }
    target_.width = w;
    target_.height = h;
    auto surface = target_.window ? MakeWindowFrame(target_.window->window, w, h) : MakeSurface(w, h);
    if (!surface) return;
    // The context takes raw pointers out of the surface holder, so it is built before the holder
    // is moved into surface_, which then keeps both alive for it.
    context_ = std::make_unique<SdlDrawContext>(surface->renderer, surface->surface, contentDir);
    surface_ = std::move(surface);
}

DrawContext* RenderSystem::Context() { return context_.get(); }

// The stable sort keeps overlays of equal order in the order they were added: adding orders 5, 1,
// 5 gives the 1 first, then the two 5s as they came. Ids count upwards and are not reused after a
// removal.
int RenderSystem::AddOverlay(int order, Painter painter) {
    int id = nextOverlayId_++;
    overlays_.push_back({id, order, std::move(painter)});
    std::stable_sort(overlays_.begin(), overlays_.end(),
                     [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
    return id;
}

void RenderSystem::RemoveOverlay(int id) {
    std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

void RenderSystem::OnRender(Engine& engine) {
    if (!context_) return;
    if (target_.window && target_.window->minimised) return;
    if (target_.window && target_.window->software) {
        int w = 0, h = 0;
        target_.window->PixelSize(w, h);
        SDL_Surface* frame = surface_ ? surface_->surface : nullptr;
        // True when the frame borrows the window surface's pixels. SDL may replace that surface,
        // so its pixel pointer is compared with the frame's before anything is drawn.
        const bool onScreen = frame && (frame->flags & SDL_PREALLOC);
        SDL_Surface* screen = onScreen ? SDL_GetWindowSurface(target_.window->window) : nullptr;
        // A window reporting a zero size keeps its old frame. Otherwise a changed size, or a
        // window surface that is gone or has moved, calls for a new frame, as drawing would go to
        // pixels the window no longer shows.
        if (frame && w > 0 && h > 0 &&
            (frame->w != w || frame->h != h || (onScreen && (!screen || screen->pixels != frame->pixels)))) {
            SetTarget(target_);  // resized: a frame of the new size (the window's surface is made again)
            if (!context_) return;
        }
    }
    DrawFrame(engine);
    if (!target_.window) return;
    // An accelerated window has no surface of ours, so it is presented with null.
    target_.window->Present(surface_ ? surface_->surface : nullptr);
    HandBackFreePages();
}

void RenderSystem::HandBackFreePages() {
    // The counter starts at 0, so the first presented frame checks at once; after that 59 calls
    // return here and the 60th checks again.
    if (--framesToHeapCheck_ > 0) return;
    framesToHeapCheck_ = 60;
    constexpr size_t kWorthHandingBack = size_t{4} << 20;
    // fordblks is the free memory malloc still holds. Below 4 MiB (4 << 20 bytes) the trim is
    // skipped.
    if (mallinfo2().fordblks >= kWorthHandingBack) malloc_trim(0);
}

void RenderSystem::DrawFrame(Engine& engine) {
    if (!context_) return;
    context_->SetContentDir(engine.Config().contentDir);
    Camera* camera = Camera::Main(engine);
    // With no main camera the frame is cleared to black and the world is skipped, but the overlays
    // still run.
    context_->BeginFrame(camera ? camera->background : Color{0, 0, 0, 1});
    stats_ = {};
    if (camera) DrawWorld(engine);
    // Painters may add or remove overlays while they run.
    std::vector<Painter> painters;
    // The painters are copied rather than pointed to, since adding an overlay can move the storage
    // of overlays_ and re-sort it. One removed during the frame therefore still runs this time,
    // and one added waits for the next.
    for (const Overlay& o : overlays_) painters.push_back(o.painter);
    for (const Painter& p : painters) {
        if (p) p(*context_);
    }
    stats_.overlays = static_cast<int>(painters.size());
    context_->EndFrame();
    drewOnce_ = true;
}

void RenderSystem::DrawWorld(Engine& engine) {
    Camera* camera = Camera::Main(engine);
    const float w = static_cast<float>(context_->Width()), h = static_cast<float>(context_->Height());
    // size is half the visible height in world units. With size 5 on an 800 by 600 target,
    // pixelsPerUnit is 600 / 10 = 60 and the visible half sizes are about 6.67 by 5. The lower
    // bound keeps a zero or negative size from dividing by zero.
    const float size = std::max(camera->size, 1e-6f);
    Vec3 camPos = camera->Object().Position();
    RenderView view{*context_, camPos.xy(), h / (2.0f * size), {w * 0.5f, h * 0.5f}, {}};
    view.visible = {camPos.xy(), {w * 0.5f / view.pixelsPerUnit, h * 0.5f / view.pixelsPerUnit}};

    struct Item {
        Renderer* renderer;
        int order;
        float z;
        size_t index;
    };
    std::vector<Item> items;
    // A margin for outlines and edge fades that bounds do not count.
    Box2 cull = view.visible;
    // The margin is two pixels turned into world units, so it covers the same width on screen at
    // any zoom.
    cull.extents = cull.extents + Vec2{2, 2} / view.pixelsPerUnit;
    size_t index = 0;
    for (Renderer* r : engine.FindComponents<Renderer>()) {
        // A disabled renderer is left out of both the drawn and the culled count.
        if (!r->Enabled()) continue;
        if (!Overlaps(r->Bounds(), cull)) {
            ++stats_.culled;
            continue;
        }
        items.push_back({r, r->sortingOrder, r->Object().Position().z, index++});
    }
    // The running index settles the last tie, so no two items compare equal and a plain sort gives
    // the same order every frame. Within one order, z 3 is drawn before z 1, which then covers it.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;
        return a.index < b.index;
    });
    for (const Item& item : items) item.renderer->Draw(view);
    stats_.drawn = static_cast<int>(items.size());
}

bool RenderSystem::ReadFrame(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!context_) return false;
    // SDL queues its drawing commands; without the flush the surface could still lack the latest
    // ones.
    SDL_RenderFlush(context_->Renderer());
    width = context_->Width();
    height = context_->Height();
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (SDL_Surface* s = context_->Surface()) {
        for (int y = 0; y < height; ++y) {
            // The pitch counts bytes and may exceed width * 4, so rows are found by pitch and
            // copied one by one into the tightly packed result.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
            std::copy(row, row + width, pixels.begin() + static_cast<long>(y) * width);
        }
        return true;
    }
    return SDL_RenderReadPixels(context_->Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
}

namespace {

// The PNG of `surface`, appended to `out` through a stream that only grows the string.
bool EncodePng(SDL_Surface* surface, std::string& out) {
    // The stream cannot be read or sought and reports its size as unknown. The callbacks are plain
    // function pointers without captures, so the string travels in data1 and must outlive the
    // stream.
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* bytes, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(self->hidden.unknown.data1)->append(static_cast<const char*>(bytes), size * count);
        // The result is counted in items, not bytes; returning count tells the writer that
        // everything was taken.
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    // The last argument makes SDL_image close the stream, which runs the close callback above and
    // frees it.
    return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

}  // namespace

bool RenderSystem::SaveScreenshot(Engine& engine, const std::string& path, std::string& error) {
    if (!context_) {
        error = "there is no render target";
        return false;
    }
    // A window's back buffer need not keep its contents after presenting, so the frame is drawn
    // again. A headless surface still holds its last frame and is drawn only if there has been
    // none since the target was set.
    if (target_.window || !drewOnce_) DrawFrame(engine);
    SDL_Renderer* renderer = context_->Renderer();
    SDL_RenderFlush(renderer);
    SDL_Surface* shot = context_->Surface();
    // The context's own surface is only borrowed; a copy read back from the renderer belongs to
    // this method and is freed on each way out.
    bool owned = false;
    if (!shot) {
        int w = context_->Width(), h = context_->Height();
        shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!shot || SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) != 0) {
            error = std::string("cannot read the frame: ") + SDL_GetError();
            if (shot) SDL_FreeSurface(shot);
            return false;
        }
        owned = true;
    }
    // Encoded in memory, then written whole: never into whatever a stale name leads to.
    std::string png;
    bool ok = EncodePng(shot, png);
    if (!ok) error = "cannot write " + path + ": " + IMG_GetError();
    if (owned) SDL_FreeSurface(shot);
    if (ok && !AtomicFile::Write(path, png, error, false)) {
        error = "cannot write " + path + ": " + error;
        ok = false;
    }
    return ok;
}

RenderSystem& InstallRendering(Engine& engine, const RenderTarget& target) {
    // A headless target with a full size also sets the engine's screen size, so that both agree. A
    // window target leaves it alone.
    if (!target.window && target.width > 0 && target.height > 0) engine.SetScreenSize(target.width, target.height);
    if (auto* existing = engine.GetSystem<RenderSystem>()) {
        // Reusing the installed system keeps its overlays and any references to it valid.
        existing->SetTarget(target);
        return *existing;
    }
    auto system = std::make_unique<RenderSystem>(target);
    // Taken before the move; the engine then owns the system, and the object itself stays at the
    // same address.
    RenderSystem& ref = *system;
    engine.AddSystem(std::move(system));
    return ref;
}

bool SaveScreenshot(Engine& engine, const std::string& path, std::string& error) {
    auto* system = engine.GetSystem<RenderSystem>();
    if (!system) {
        error = "rendering is not installed";
        return false;
    }
    return system->SaveScreenshot(engine, path, error);
}

}  // namespace fb
