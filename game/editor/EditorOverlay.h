#pragma once
// What the editor draws over the level, in screen pixels so it reads the same at every zoom:
// the grid, the level's edges and spawn spot, the selection's boxes, links as arrows, handles
// tied to their objects, terrain points, the line being drawn, the box being dragged and the
// problem markers, and the proof's route as ghost dots. The editor fills `shapes` each frame; drawn last of the world, under the UI.

#include <string>
#include <vector>

#include "platform/render/Renderer.h"

namespace game {

struct OverlayShapes {
    struct Segment {
        fb::Vec2 from, to;
    };
    float gridStep = 0;  // 0: no grid
    fb::Vec2 spawn;
    fb::Vec2 edgeTopLeft, edgeBottomRight;
    std::vector<fb::Box2> selected;
    std::vector<Segment> links;    // arrows from the linking object to its target
    std::vector<Segment> tethers;  // an object to one of its handles
    std::vector<fb::Vec2> handles;
    std::vector<fb::Vec2> points;  // the selected terrain's points
    int chosenPoint = -1;
    std::vector<fb::Vec2> drawing;  // a terrain line being drawn, then the pointer
    bool drawingClosed = false;
    bool boxing = false;
    fb::Vec2 boxFrom, boxTo;
    std::vector<fb::Vec2> problems;  // where a problem marker goes
    std::vector<std::string> errors;  // an object the loader refused: its name at `problems`' place
    std::vector<fb::Vec2> route;      // the proof's route, as ghost dots
};

class EditorOverlay : public fb::Renderer {
public:
    static const fb::TypeInfo& StaticType();
    EditorOverlay();

    OverlayShapes shapes;

    fb::Box2 Bounds() const override;  // everywhere: never culled
    void Draw(const fb::RenderView& view) override;
};

}  // namespace game
