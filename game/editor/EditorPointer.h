#pragma once
// The editor's pointer in the world, mouse and touch alike (whatever began on the UI is the
// UI's). One finger or the mouse, by tool:
//   Select  a tap picks an object (or the selected terrain's point; on its line, between points,
//           it adds one); a drag moves what it began on (the whole selection when it began on a
//           selected object), a terrain point or a handle; a drag on nothing pans the view.
//   Box     a drag selects what lies in the box.
//   Link    a drag from an object to another links them (to nothing: unlinks it).
//   Place   a tap places the palette's choice; Ground and Rock: a tap adds a point.
// Two fingers zoom and pan, the wheel zooms about the pointer; a drag on nothing always pans.
// Moves snap to the grid and become one edit when the drag ends.

#include <optional>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace fb {
class Engine;
}

namespace game {

class LevelEditor;

class EditorPointer {
public:
    // Reads this frame's pointers and wheel.
    void Update(LevelEditor& editor, fb::Engine& engine);
    // Drops what a drag was doing; the level shows as the document has it.
    void Cancel(LevelEditor& editor);

    // The box being dragged, in world units.
    bool Boxing(fb::Vec2& from, fb::Vec2& to) const;
    // A link being dragged: from the object to the pointer.
    bool Linking(std::string& from, fb::Vec2& to) const;
    // Where the pointer is over the world, while it is.
    std::optional<fb::Vec2> Hover() const { return _hover; }

private:
    enum class Action { None, Pan, MoveObjects, MovePoint, MoveHandle, Box, Link };

    void Press(LevelEditor& editor, fb::Vec2 screen);
    void Drag(LevelEditor& editor, fb::Vec2 screen);
    void Release(LevelEditor& editor, fb::Vec2 screen);
    void Tap(LevelEditor& editor, fb::Vec2 world);
    void Zoom(LevelEditor& editor, float factor, fb::Vec2 aboutScreen);
    void Pinch(LevelEditor& editor, fb::Vec2 a, fb::Vec2 b);

    std::vector<int> _owned;  // pointers that began on the world, in the order they began
    bool _pressed = false;
    bool _dragging = false;
    fb::Vec2 _pressScreen, _pressWorld, _pressCamera;
    Action _action = Action::None;
    std::string _grabbed;
    int _point = -1;
    std::string _part;
    fb::Vec2 _anchor;  // the grabbed object's (or point's) place when the drag began
    fb::Vec2 _offset;
    std::vector<std::string> _moving;
    fb::Vec2 _at;  // the pointer now, world units
    bool _pinching = false;
    float _pinchDistance = 0;
    fb::Vec2 _pinchMiddle;
    std::optional<fb::Vec2> _hover;
};

}  // namespace game
