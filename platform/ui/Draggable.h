#pragma once
// Drag notifications for its element (a joystick knob, say). A pointer that goes
// down on the element (or on an element below it without a nearer Draggable) starts
// a drag once it has moved a little (UiSystem::DragThresholdPixels): DragBegan, then
// Dragged for that move and every later one, and DragEnded when the pointer goes up.
// DragEnded is sent even if the element was hidden or disabled during the drag, so
// whoever reacted to DragBegan can always undo it. A drag cancels the tap.

#include "platform/core/Component.h"
#include "platform/ui/UiEvents.h"

namespace fb {

class Draggable : public Component {
public:
    static const TypeInfo& StaticType();

    Event<Draggable, UiPointerArgs> DragBegan;
    Event<Draggable, UiPointerArgs> Dragged;
    Event<Draggable, UiPointerArgs> DragEnded;

    bool IsDragging() const { return _dragging; }

private:
    friend class UiSystem;
    bool _dragging = false;
};

}  // namespace fb
