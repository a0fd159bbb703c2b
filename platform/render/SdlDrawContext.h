#pragma once
// DrawContext on an SDL renderer: the one drawing path for both targets. Shapes
// become outlines (Outlines.h); on the software target they are filled straight
// into the surface by coverage, on a window they are triangulated for
// SDL_RenderGeometry. Images and text are textures on both (SDL_ttf text is
// rendered white once per string and size, then tinted when drawn).

#include <SDL.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/DrawContext.h"
#include "platform/render/Outlines.h"
#include "platform/render/SoftwareRaster.h"

namespace fb {

struct TextPiece;

class SdlDrawContext : public DrawContext {
public:
    // `surface`: the software target, whose pixels the coverage filler writes;
    // nullptr on a window (everything goes through the renderer).
    SdlDrawContext(SDL_Renderer* renderer, SDL_Surface* surface, std::string contentDir);
    ~SdlDrawContext() override;
    SdlDrawContext(const SdlDrawContext&) = delete;
    SdlDrawContext& operator=(const SdlDrawContext&) = delete;

    // Reads the output size, drops the clip and clears.
    void BeginFrame(Color background);
    // Hands queued work to the target and forgets textures not drawn for a while.
    void EndFrame();
    // Triangles through the renderer even on the software target (tests compare both paths).
    void SetUseGeometry(bool geometry) { forceGeometry_ = geometry; }
    SDL_Renderer* Renderer() const { return renderer_; }
    // Where image names are looked up; a change forgets the images loaded so far.
    void SetContentDir(const std::string& dir);
    SDL_Surface* Surface() const { return surface_; }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void FillRect(const PixelRect& rect, Color color) override;
    void FillRoundedRect(const PixelRect& rect, float radius, Color color) override;
    void FillEllipse(Vec2 center, Vec2 radii, Color color) override;
    void FillPolygon(std::span<const Vec2> points, Color color) override;
    void FillConvexPolygon(std::span<const Vec2> points, Color color) override;
    void StrokePolyline(std::span<const Vec2> points, float startWidth, float endWidth, Color color,
                        bool closed) override;
    using DrawContext::StrokePolyline;
    void StrokeRoundedRect(const PixelRect& rect, float radius, float width, Color color) override;
    void FillTriangles(std::span<const DrawVertex> vertices) override;
    bool ImageSize(std::string_view name, Vec2& size) override;
    void DrawImage(std::string_view name, const PixelRect& dest, Color tint) override;
    void DrawImageQuad(std::string_view name, const std::array<Vec2, 4>& corners, Color tint) override;
    TextSize MeasureText(std::span<const TextRun> runs, const TextStyle& style) override;
    void DrawText(std::span<const TextRun> runs, Vec2 topLeft, const TextStyle& style) override;
    using DrawContext::DrawText;
    using DrawContext::MeasureText;
    void PushClip(const PixelRect& rect) override;
    void PopClip() override;

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        long lastUsed = 0;
    };
    bool UseRaster() const { return surface_ && !forceGeometry_; }
    Vec2 Flip(Vec2 p) const { return {p.x, static_cast<float>(height_) - p.y}; }
    void Fill(const OutlineSet& set, Color color);
    void FillGeometry(const OutlineSet& set, Color color);
    void EdgeNormals(const Vec2* pts, size_t n, bool outward, std::vector<Vec2>& out);
    void AddEdgeBand(const Vec2* pts, size_t n, bool outward, SDL_Color color, int& innerStart);
    void Flush();
    void ApplyClip();
    IntRect ClipPixels() const;  // the clip in the window's pixels, y down
    Texture* Image(std::string_view name);
    Texture* Text(const TextPiece& piece, int pixelSize, bool bold);

    SDL_Renderer* renderer_;
    SDL_Surface* surface_;
    std::string contentDir_;
    int width_ = 0, height_ = 0;
    bool forceGeometry_ = false;
    long frame_ = 0;
    std::vector<PixelRect> clips_;
    PixelRect clip_;
    bool clippedAway_ = false;
    SoftwareRaster raster_;
    OutlineSet outlines_;
    std::vector<Vec2> flipped_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<int> triangulation_;
    std::vector<Vec2> normals_;
    std::vector<std::span<const Vec2>> spans_;
    std::vector<Vec2> reversed_;
    std::unordered_map<std::string, Texture> images_;
    std::unordered_map<std::string, bool> missingImages_;
    std::unordered_map<std::string, Texture> texts_;
};

}  // namespace fb
