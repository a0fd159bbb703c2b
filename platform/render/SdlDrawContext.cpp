/*
 * Draws shapes, images and text through an SDL renderer, turning the caller's upward y into the
 * downward y of the target. Shapes become outlines in a shared scratch set and pass through Fill,
 * which either writes coverage straight into the surface's pixels or sends triangles to
 * SDL_RenderGeometry. Images and text become cached textures, tinted at each draw. BeginFrame has
 * to come first, since it refreshes the size used for flipping and resets the clip; EndFrame
 * flushes and drops text that has gone unused. Direct pixel writes must be preceded by a flush to
 * keep the drawing order.
 */
#include "platform/render/SdlDrawContext.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/data/GuardedFile.h"
#include "platform/render/ImageLibrary.h"
#include "platform/render/TextLayout.h"

namespace fb {
namespace {

// Counted in frames, not seconds. It applies to text textures; images stay until the content
// folder changes or the context is destroyed.
constexpr long kTextureKeepFrames = 120;
constexpr size_t kMaxImageBytes = 32u << 20;  // a PNG of the largest texture worth drawing

// Clamps first, then adds a half to round to the nearest step: 0.5 becomes 127.5 + 0.5 = 128.
Uint8 Byte(float v) { return static_cast<Uint8>(SaturatingInt(Clamp01(v) * 255.0f + 0.5f)); }
SDL_Color ToSdl(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// The tint is state stored in the texture, and a cached texture is shared by draws of different
// colours, so it has to be set before each copy.
void Tint(SDL_Texture* t, Color c) {
    SDL_SetTextureColorMod(t, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(t, Byte(c.a));
}

}  // namespace

SdlDrawContext::SdlDrawContext(SDL_Renderer* renderer, SDL_Surface* surface, std::string contentDir)
    : renderer_(renderer), surface_(surface), contentDir_(std::move(contentDir)) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    width_ = w;
    height_ = h;
}

// Only the textures belong to the context, not the renderer or the surface. The renderer must
// still exist here, because SDL textures are tied to it.
SdlDrawContext::~SdlDrawContext() {
    for (auto& [k, t] : images_) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : texts_) SDL_DestroyTexture(t.texture);
}

// Called every frame, so an unchanged folder returns at once. A new folder also clears the record
// of missing names, since they may exist there. Text textures are kept.
void SdlDrawContext::SetContentDir(const std::string& dir) {
    if (dir == contentDir_) return;
    contentDir_ = dir;
    for (auto& [k, t] : images_) SDL_DestroyTexture(t.texture);
    images_.clear();
    missingImages_.clear();
}

void SdlDrawContext::BeginFrame(Color background) {
    // The frame number is what text textures are stamped with, and EndFrame measures their age by
    // it.
    ++frame_;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    width_ = w;
    height_ = h;
    // Clips left over from the previous frame are dropped, so a push without its pop cannot cut
    // into this one. SDL's own clip is lifted as well, to match the full-size clip_.
    clips_.clear();
    clip_ = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    clippedAway_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // The background's alpha is ignored: the frame is cleared opaque.
    SDL_SetRenderDrawColor(renderer_, Byte(background.r), Byte(background.g), Byte(background.b), 255);
    SDL_RenderClear(renderer_);
}

void SdlDrawContext::EndFrame() {
    Flush();
    for (auto it = texts_.begin(); it != texts_.end();) {
        // Text last drawn in frame 10 is still kept at the end of frame 130 and destroyed at the
        // end of frame 131, when the difference reaches 121.
        if (frame_ - it->second.lastUsed > kTextureKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlDrawContext::Flush() { SDL_RenderFlush(renderer_); }

// ---- shapes ----

void SdlDrawContext::FillRect(const PixelRect& rect, Color color) {
    if (rect.Empty()) return;
    outlines_.Clear();
    // Flipping y swaps top and bottom, so the rectangle's top left corner becomes the minimum and
    // its bottom right the maximum.
    Vec2 a = Flip({rect.x, rect.Top()}), b = Flip({rect.Right(), rect.y});
    outlines_.AddRoundedRect(a, b, 0);
    Fill(outlines_, color);
}

void SdlDrawContext::FillRoundedRect(const PixelRect& rect, float radius, Color color) {
    if (rect.Empty()) return;
    outlines_.Clear();
    outlines_.AddRoundedRect(Flip({rect.x, rect.Top()}), Flip({rect.Right(), rect.y}), radius);
    Fill(outlines_, color);
}

// Only the center is flipped; the radii are lengths and do not depend on the direction of y.
void SdlDrawContext::FillEllipse(Vec2 center, Vec2 radii, Color color) {
    outlines_.Clear();
    outlines_.AddEllipse(Flip(center), radii);
    Fill(outlines_, color);
}

void SdlDrawContext::FillPolygon(std::span<const Vec2> points, Color color) {
    outlines_.Clear();
    // flipped_ is a member so that its storage is reused from call to call. It holds the points of
    // the current shape only.
    flipped_.clear();
    for (Vec2 p : points) flipped_.push_back(Flip(p));
    // Simple leads to ear clipping on the GPU path, which allows concave outlines.
    // FillConvexPolygon takes the cheaper fan instead and relies on the caller for convexity.
    outlines_.AddPolygon(flipped_, OutlineKind::Simple);
    Fill(outlines_, color);
}

void SdlDrawContext::FillConvexPolygon(std::span<const Vec2> points, Color color) {
    outlines_.Clear();
    flipped_.clear();
    for (Vec2 p : points) flipped_.push_back(Flip(p));
    outlines_.AddPolygon(flipped_, OutlineKind::Convex);
    Fill(outlines_, color);
}

void SdlDrawContext::StrokePolyline(std::span<const Vec2> points, float startWidth, float endWidth, Color color,
                                    bool closed) {
    outlines_.Clear();
    flipped_.clear();
    for (Vec2 p : points) flipped_.push_back(Flip(p));
    outlines_.AddStroke(flipped_, startWidth, endWidth, closed);
    Fill(outlines_, color);
}

void SdlDrawContext::StrokeRoundedRect(const PixelRect& rect, float radius, float width, Color color) {
    if (rect.Empty()) return;
    outlines_.Clear();
    outlines_.AddRoundedRectRing(Flip({rect.x, rect.Top()}), Flip({rect.Right(), rect.y}), radius, width);
    Fill(outlines_, color);
}

void SdlDrawContext::Fill(const OutlineSet& set, Color color) {
    // The one place where shapes are skipped for being empty, transparent or wholly clipped, so
    // the shape methods above need not test for it.
    if (set.Empty() || color.a <= 0.0f || clippedAway_) return;
    if (!UseRaster()) {
        FillGeometry(set, color);
        return;
    }
    // Commands SDL has queued must reach the surface before the pixels are written directly, or
    // earlier drawing would land on top of this shape.
    Flush();
    // Holes wind against their outside so that they cancel; gather them first so
    // that the spans below point into a buffer that no longer grows.
    reversed_.clear();
    for (const auto& e : set.entries) {
        if (e.kind != OutlineKind::Ring) continue;
        std::span<const Vec2> outer(set.points.data() + e.begin, e.end - e.begin);
        std::span<const Vec2> inner(set.points.data() + e.innerBegin, e.innerEnd - e.innerBegin);
        // Equal signs mean that both outlines wind the same way, so the hole's points are copied
        // backwards; otherwise they are copied as they are.
        if ((SignedArea(outer) > 0) == (SignedArea(inner) > 0)) {
            reversed_.insert(reversed_.end(), inner.rbegin(), inner.rend());
        } else {
            reversed_.insert(reversed_.end(), inner.begin(), inner.end());
        }
    }
    spans_.clear();
    // Walks reversed_ in step with the rings. Both loops visit the entries in the same order, so
    // each ring finds the hole that was stored for it.
    size_t hole = 0;
    for (const auto& e : set.entries) {
        spans_.push_back(std::span<const Vec2>(set.points.data() + e.begin, e.end - e.begin));
        if (e.kind == OutlineKind::Ring) {
            size_t n = e.innerEnd - e.innerBegin;
            spans_.push_back(std::span<const Vec2>(reversed_.data() + hole, n));
            hole += n;
        }
    }
    // SDL's pitch is in bytes while the buffer counts 32-bit pixels, hence the division by 4.
    PixelBuffer buffer{static_cast<uint32_t*>(surface_->pixels), surface_->w, surface_->h, surface_->pitch / 4};
    // Direct writes bypass SDL's clip rectangle, so the clip is handed over explicitly.
    raster_.FillOutlines(buffer, ClipPixels(), spans_, color);
}

// Unit miter offsets pointing out of (or, with outward false, into) an outline.
void SdlDrawContext::EdgeNormals(const Vec2* pts, size_t n, bool outward, std::vector<Vec2>& out) {
    out.resize(n);
    bool positive = SignedArea(std::span<const Vec2>(pts, n)) > 0;
    // Chooses which perpendicular to take from the winding and the wanted side, so outlines of
    // either winding give the same result.
    float side = (positive == outward) ? 1.0f : -1.0f;
    for (size_t i = 0; i < n; ++i) {
        Vec2 prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
        Vec2 d0 = (cur - prev).Normalized(), d1 = (next - cur).Normalized();
        Vec2 n0{d0.y * side, -d0.x * side}, n1{d1.y * side, -d1.x * side};
        // The sum of the two edge normals points along the bisector of the corner. In a hairpin
        // turn they cancel, and the next edge's normal is used instead.
        Vec2 nrm = (n0 + n1).Normalized();
        if (nrm == Vec2{}) nrm = n1;
        // Dividing by the cosine of the half angle keeps both edges shifted by a full unit. At a
        // right angle the cosine is about 0.707, so the offset is about 1.41 long, for example (1,
        // -1). The floor of 0.35 limits it to about 2.86, so that sharp corners do not shoot out
        // into spikes.
        float cosHalf = std::max(0.35f, Dot(nrm, n1));
        out[i] = nrm * (1.0f / cosHalf);
    }
}

// An outline for the GPU: its points pulled in by half a pixel carry the colour,
// a band fading out to half a pixel outside carries the edge, as coverage would.
void SdlDrawContext::AddEdgeBand(const Vec2* pts, size_t n, bool outward, SDL_Color color, int& innerStart) {
    // For a hole, outward is false and the normals point into the empty middle. Either way they
    // lead away from the filled area, so subtracting half of one moves into the colour and adding
    // half moves out of it.
    EdgeNormals(pts, n, outward, normals_);
    SDL_Color clear = color;
    // Only the alpha drops to zero; keeping the same red, green and blue stops the fade from
    // shifting in hue.
    clear.a = 0;
    // The inner points are added in the order of the outline, so point i is vertex innerStart + i.
    // FillGeometry relies on this when it fills the inside.
    innerStart = static_cast<int>(vertices_.size());
    for (size_t i = 0; i < n; ++i) {
        Vec2 p = pts[i] - normals_[i] * 0.5f;
        vertices_.push_back({{p.x, p.y}, color, {0, 0}});
    }
    int outerStart = static_cast<int>(vertices_.size());
    for (size_t i = 0; i < n; ++i) {
        Vec2 p = pts[i] + normals_[i] * 0.5f;
        vertices_.push_back({{p.x, p.y}, clear, {0, 0}});
    }
    for (size_t i = 0; i < n; ++i) {
        int a = innerStart + static_cast<int>(i), b = innerStart + static_cast<int>((i + 1) % n);
        int oa = outerStart + static_cast<int>(i), ob = outerStart + static_cast<int>((i + 1) % n);
        // Two triangles for each edge join the inner pair a, b to the outer pair oa, ob; the
        // modulo closes the band from the last point back to the first.
        indices_.insert(indices_.end(), {a, b, ob, a, ob, oa});
    }
}

void SdlDrawContext::FillGeometry(const OutlineSet& set, Color color) {
    // All entries of the set are gathered into one vertex and index list and sent in a single
    // call.
    vertices_.clear();
    indices_.clear();
    SDL_Color c = ToSdl(color);
    for (const auto& e : set.entries) {
        const Vec2* pts = set.points.data() + e.begin;
        size_t n = e.end - e.begin;
        int base = 0;
        AddEdgeBand(pts, n, true, c, base);
        if (e.kind == OutlineKind::Convex) {
            // A fan around the first point: four points give the triangles 0, 1, 2 and 0, 2, 3.
            // Fewer than three points give none.
            for (size_t i = 1; i + 1 < n; ++i) {
                indices_.insert(indices_.end(), {base, base + static_cast<int>(i), base + static_cast<int>(i + 1)});
            }
        } else if (e.kind == OutlineKind::Simple) {
            Triangulate(std::span<const Vec2>(pts, n), triangulation_);
            // Triangulate numbers the points from 0 within this outline, so base moves the indices
            // to where its vertices begin.
            for (int idx : triangulation_) indices_.push_back(base + idx);
        } else {
            const Vec2* in = set.points.data() + e.innerBegin;
            // Points of the outside and the hole are paired by index, so the pairing stops at the
            // shorter of the two. The outlines have to start at matching corners and run the same
            // way for the quads not to cross.
            size_t m = std::min(n, e.innerEnd - e.innerBegin);
            int innerBase = 0;
            AddEdgeBand(in, m, false, c, innerBase);
            for (size_t i = 0; i < m; ++i) {
                int a = base + static_cast<int>(i), b = base + static_cast<int>((i + 1) % m);
                int ia = innerBase + static_cast<int>(i), ib = innerBase + static_cast<int>((i + 1) % m);
                // Fills the solid part between the two coloured edges; the fading bands on both
                // sides were already added by AddEdgeBand.
                indices_.insert(indices_.end(), {a, b, ib, a, ib, ia});
            }
        }
    }
    if (!indices_.empty()) {
        SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
    }
}

void SdlDrawContext::FillTriangles(std::span<const DrawVertex> vertices) {
    if (clippedAway_ || vertices.size() < 3) return;
    // Leftover vertices that do not make a full triangle are dropped: 7 vertices draw 2 triangles.
    size_t count = vertices.size() - vertices.size() % 3;
    if (UseRaster()) {
        Flush();
        PixelBuffer buffer{static_cast<uint32_t*>(surface_->pixels), surface_->w, surface_->h, surface_->pitch / 4};
        const IntRect clip = ClipPixels();
        for (size_t i = 0; i < count; i += 3) {
            // Copies, because the positions are flipped in place and the caller's vertices are
            // read only.
            DrawVertex a = vertices[i], b = vertices[i + 1], c = vertices[i + 2];
            a.position = Flip(a.position), b.position = Flip(b.position), c.position = Flip(c.position);
            raster_.FillTriangle(buffer, clip, a, b, c);
        }
        return;
    }
    vertices_.clear();
    for (size_t i = 0; i < count; ++i) {
        Vec2 p = Flip(vertices[i].position);
        vertices_.push_back({{p.x, p.y}, ToSdl(vertices[i].color), {0, 0}});
    }
    // Without an index list SDL takes each three consecutive vertices as one triangle.
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
}

// ---- images ----

SdlDrawContext::Texture* SdlDrawContext::Image(std::string_view name) {
    std::string key(name);
    auto it = images_.find(key);
    if (it != images_.end()) return &it->second;
    // A name that failed once is not tried again, so a missing image costs one load and one log
    // line rather than one per frame. Changing the content folder allows another try.
    if (missingImages_.count(key)) return nullptr;
    std::string path = ImageLibrary::PathOf(contentDir_, name);
    // Through the guarded read, then decoded from memory: a link to a kernel file or a huge file
    // never holds the frame.
    const FileBytes read = path.empty() ? FileBytes{} : GuardedFile::Read(path, kMaxImageBytes);
    SDL_Surface* surface = nullptr;
    // SDL reads straight from the bytes without copying them, so they must stay alive until
    // decoding ends. The size limit keeps the count well within an int, and the last argument lets
    // SDL_image close the stream.
    if (read.Ok()) surface = IMG_Load_RW(SDL_RWFromConstMem(read.bytes.data(), static_cast<int>(read.bytes.size())), 1);
    if (!surface) {
        missingImages_[key] = true;
        Log::Line("image '" + key + "': " + (path.empty() ? std::string("no such image in content/images")
                                             : path + ": " + (read.Ok() ? std::string(IMG_GetError()) : read.Phrase())));
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    // The size is taken from the surface before it is freed.
    Texture t{texture, surface->w, surface->h, frame_};
    SDL_FreeSurface(surface);
    if (!texture) {
        missingImages_[key] = true;
        Log::Line("image '" + key + "': " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return &(images_[key] = t);
}

bool SdlDrawContext::ImageSize(std::string_view name, Vec2& size) {
    Texture* t = Image(name);
    // An image that cannot be loaded reports a zero size along with false.
    size = t ? Vec2{static_cast<float>(t->width), static_cast<float>(t->height)} : Vec2{};
    return t != nullptr;
}

void SdlDrawContext::DrawImage(std::string_view name, const PixelRect& dest, Color tint) {
    if (clippedAway_ || dest.Empty() || tint.a <= 0) return;
    Texture* t = Image(name);
    if (!t) return;
    Tint(t->texture, tint);
    // SDL wants the top left corner in downward y, which is the height minus the rectangle's top
    // edge: a top of 80 in a 100 pixel high target gives 20.
    SDL_FRect r{dest.x, static_cast<float>(height_) - dest.Top(), dest.w, dest.h};
    SDL_RenderCopyF(renderer_, t->texture, nullptr, &r);
}

void SdlDrawContext::DrawImageQuad(std::string_view name, const std::array<Vec2, 4>& corners, Color tint) {
    if (clippedAway_ || tint.a <= 0) return;
    Texture* t = Image(name);
    if (!t) return;
    Tint(t->texture, tint);
    // A quad from a rotated, scaled or mirrored rectangle: its width along the
    // bottom edge, its height along the left edge.
    Vec2 bl = corners[0], br = corners[1], tl = corners[3];
    Vec2 across = br - bl, up = tl - bl;
    float w = across.Length(), h = up.Length();
    // A quad collapsed to a line has no usable direction or area.
    if (w < 1e-3f || h < 1e-3f) return;
    float angle = std::atan2(across.y, across.x);
    // The cross product turns negative when the up edge lies clockwise of the bottom edge.
    // Mirrored left to right, across is (-10, 0) and up is (0, 5), which gives -50; the angle is
    // then 180 degrees, and a vertical flip turned by 180 degrees is exactly the left to right
    // mirror.
    bool mirrored = across.x * up.y - across.y * up.x < 0;
    // The middle of a diagonal is the center of the quad, and SDL turns the unrotated rectangle
    // around its own center when no pivot is given.
    Vec2 center = (corners[0] + corners[2]) * 0.5f;
    SDL_FRect r{center.x - w * 0.5f, static_cast<float>(height_) - center.y - h * 0.5f, w, h};
    int flip = mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
    double degrees = -angle * 180.0 / kPi;  // SDL turns clockwise on screen
    // Tiny angles left by rounding are treated as upright.
    if (std::fabs(degrees) < 1e-3) degrees = 0;
    SDL_RenderCopyExF(renderer_, t->texture, nullptr, &r, degrees, nullptr, static_cast<SDL_RendererFlip>(flip));
}

// ---- text ----

SdlDrawContext::Texture* SdlDrawContext::Text(const TextPiece& piece, int pixelSize, bool bold) {
    // The key holds what changes the rendered shape: size, weight, font, script, direction and the
    // text. Colour is left out on purpose, as it is applied by tinting. Anything new that alters
    // the glyphs has to be added here, or the wrong texture would be reused.
    std::string key = std::to_string(pixelSize) + (bold ? "b" : "") + std::to_string(piece.font) + piece.shaping.script +
                      (piece.shaping.rightToLeft ? "<" : "") + "|" + piece.text;
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    const std::string& text = piece.text;
    TTF_Font* ttf = Fonts::Shaped(pixelSize, bold, piece.font, piece.shaping);
    if (!ttf) return nullptr;
    // Rendered in white, because tinting multiplies: white times the piece's colour gives that
    // colour.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(ttf, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    Texture t{texture, surface->w, surface->h, frame_};
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return &(texts_[key] = t);
}

// Uses the same layout as DrawText, so the measured size matches what is drawn.
TextSize SdlDrawContext::MeasureText(std::span<const TextRun> runs, const TextStyle& style) {
    return LayoutText(runs, style).size;
}

void SdlDrawContext::DrawText(std::span<const TextRun> runs, Vec2 topLeft, const TextStyle& style) {
    if (clippedAway_) return;
    const TextLayout& layout = LayoutText(runs, style);
    float top = static_cast<float>(height_) - topLeft.y;
    for (size_t li = 0; li < layout.lines.size(); ++li) {
        const TextLine& line = layout.lines[li];
        // The line's position is rounded once, before the shift of each piece, so that pieces on
        // one line share the same pixel row and the glyph textures are copied without resampling.
        float y = std::round(top + static_cast<float>(li) * layout.size.lineHeight);
        for (const TextPiece& piece : line.pieces) {
            if (piece.text.empty() || piece.color.a <= 0) continue;
            Texture* t = Text(piece, layout.pixelSize, layout.bold);
            if (!t) continue;
            Tint(t->texture, piece.color);
            SDL_Rect r{SaturatingInt(std::round(topLeft.x + piece.x)), SaturatingInt(y + std::round(piece.baselineShift)),
                       t->width, t->height};
            SDL_RenderCopy(renderer_, t->texture, nullptr, &r);
        }
    }
}

// ---- clipping ----

void SdlDrawContext::ApplyClip() {
    clip_ = {0, 0, static_cast<float>(width_), static_cast<float>(height_)};
    // Nested clips can only shrink the area. The intersection cannot be undone, so it is rebuilt
    // from the whole stack after each push or pop.
    for (const PixelRect& r : clips_) clip_ = Intersect(clip_, r);
    clippedAway_ = clip_.Empty();
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // SDL's clip keeps its old value here; the shape, image and text methods test clippedAway_ and
    // draw nothing until the clip opens again.
    if (clippedAway_) return;
    const IntRect c = ClipPixels();
    SDL_Rect r{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
    SDL_RenderSetClipRect(renderer_, &r);
}

IntRect SdlDrawContext::ClipPixels() const {
    // The clip can come from any rectangle a UI computed: clamped before it becomes ints.
    return {SaturatingInt(std::floor(clip_.x)), SaturatingInt(std::floor(height_ - clip_.Top())),
            SaturatingInt(std::ceil(clip_.Right())), SaturatingInt(std::ceil(height_ - clip_.y))};
}

void SdlDrawContext::PushClip(const PixelRect& rect) {
    clips_.push_back(rect);
    ApplyClip();
}

void SdlDrawContext::PopClip() {
    // A pop without a matching push leaves the full target as the clip.
    if (!clips_.empty()) clips_.pop_back();
    ApplyClip();
}

}  // namespace fb
