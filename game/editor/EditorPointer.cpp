/*
 * Turns pointers and the wheel into camera moves, selections and edits. Update keeps the pointers
 * that began off the UI and sends one of them through Press, Drag and Release, or two of them to
 * Pinch. Press picks the action from the tool and what lies under the pointer, Drag shows its
 * effect without touching the session's document, and Release makes the edit, or calls Tap if the
 * pointer hardly moved. Drags are measured from the places stored at the press, not from the frame
 * before, so snapping errors do not add up.
 */
#include "game/editor/EditorPointer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/editor/EditorSession.h"
#include "game/editor/EditorView.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelEdits.h"
#include "game/editor/LevelPicker.h"
#include "game/editor/PropertyPanel.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/ui/UiTree.h"

namespace game {
namespace {

// A press that moves less than this (at 96 dpi; scaled with the display) is a tap.
constexpr float kDragPixels = 8;
// How near a point or handle the pointer must be to take it, and a terrain line to pick it.
constexpr float kReachPixels = 12;
// One wheel step zooms by this much.
constexpr float kWheelZoom = 0.87f;

fb::Vec2 ToWorld(const fb::Camera& camera, fb::Vec2 screen) { return camera.ScreenToWorld(screen).xy(); }

// The panel itself counts as below it, and a null object gives false.
bool Below(const fb::GameObject* object, const fb::GameObject* panel) {
    for (; object; object = object->Parent()) {
        if (object == panel) return true;
    }
    return false;
}

// The selected terrain's points in world units, and its object.
std::vector<fb::Vec2> WorldPoints(LevelEditor& editor, const std::string& terrain, fb::GameObject*& root,
                                  bool& closed) {
    // `closed` is passed on only after the early return, so callers must set it beforehand. The
    // result is empty when the terrain has no object in the view or no entry in the document.
    std::vector<fb::Vec2> points;
    root = terrain.empty() ? nullptr : editor.View().Root(terrain);
    const auto index = editor.Session().document.Find(terrain);
    if (!root || !index) return points;
    points = LevelEdits::TerrainPoints(editor.Session().document.At(*index), &closed);
    // The document keeps points in the object's own space; this turns them into world places in
    // the same vector.
    root->TransformPoints(points.data(), points.size());
    return points;
}

}  // namespace

// True only once the press has become a drag, so a plain tap shows no box. On false the outputs
// are left as they were.
bool EditorPointer::Boxing(fb::Vec2& from, fb::Vec2& to) const {
    if (!_dragging || _action != Action::Box) return false;
    from = _pressWorld;
    to = _at;
    return true;
}

bool EditorPointer::Linking(std::string& from, fb::Vec2& to) const {
    if (!_dragging || _action != Action::Link) return false;
    from = _grabbed;
    to = _at;
    return true;
}

void EditorPointer::Cancel(LevelEditor& editor) {
    // Worked out before the fields are reset. Moving objects, points or handles leaves the view
    // different from the document, so it must be synced back; a pan, a box or a link does not, and
    // a cancelled pan leaves the camera where it is.
    const bool showedOther = _dragging && _action != Action::Pan && _action != Action::Box && _action != Action::Link;
    _pressed = false;
    _dragging = false;
    _action = Action::None;
    _moving.clear();
    if (showedOther) editor.View().Sync(editor.Session().document);
}

void EditorPointer::Update(LevelEditor& editor, fb::Engine& engine) {
    fb::Camera* camera = editor.MainCamera();
    if (!camera) return;
    const fb::InputState& input = engine.Input();
    const LevelPicker* picker = editor.Picker.get();
    const bool picking = picker && picker->Showing();

    // Pointers that begin on the world (not on any UI element) are the editor's.
    for (const fb::Pointer& p : input.Pointers()) {
        // While the picker shows, no new press is taken, but one already owned runs on to its end.
        if (p.phase != fb::PointerPhase::Began || p.claimedByUi || picking) continue;
        if (!fb::UiRaycast(engine, p.position).empty()) continue;
        // Removing the id first keeps it in the list once, even if the input uses it again.
        std::erase(_owned, p.id);
        _owned.push_back(p.id);
    }
    std::vector<const fb::Pointer*> mine;
    for (int id : _owned) {
        if (const fb::Pointer* p = input.FindPointer(id)) mine.push_back(p);
    }

    // Ended and canceled pointers stay in `mine`, since Release and Cancel need to see that phase,
    // but they do not count as down. A third finger is ignored.
    const fb::Pointer* live[2] = {nullptr, nullptr};
    size_t down = 0;
    for (const fb::Pointer* p : mine) {
        if (p->phase != fb::PointerPhase::Ended && p->phase != fb::PointerPhase::Canceled && down < 2) live[down++] = p;
    }
    if (down == 2) {
        if (!_pinching) {
            // A second finger gives up what the first had begun, so a half-done drag is not turned
            // into an edit. The distance and middle stored here make the first Pinch call a move
            // of zero.
            Cancel(editor);
            _pinching = true;
            _pinchDistance = fb::Distance(live[0]->position, live[1]->position);
            _pinchMiddle = (live[0]->position + live[1]->position) * 0.5f;
        }
        Pinch(editor, live[0]->position, live[1]->position);
    } else if (_pinching) {
        // The pinch ends with its fingers; whatever stays down starts nothing new.
        if (down == 0) _pinching = false;
    } else if (!mine.empty()) {
        const fb::Pointer& p = *mine.front();
        // Updated before the phases are handled, because Drag reads `_at`, as do Boxing and
        // Linking.
        _at = ToWorld(*camera, p.position);
        if (p.phase == fb::PointerPhase::Began) {
            Press(editor, p.position);
        } else if (p.phase == fb::PointerPhase::Canceled) {
            Cancel(editor);
        } else if (p.phase == fb::PointerPhase::Ended) {
            // Cancel clears `_pressed`, so a pointer still down after it neither drags nor
            // releases anything.
            if (_pressed) Release(editor, p.position);
        } else if (_pressed) {
            Drag(editor, p.position);
        }
    }

    // Lifted fingers are done with.
    std::erase_if(_owned, [&](int id) {
        const fb::Pointer* p = input.FindPointer(id);
        return !p || p->phase == fb::PointerPhase::Ended || p->phase == fb::PointerPhase::Canceled;
    });

    const fb::Vec2 pointer = input.PointerPosition();
    const std::vector<fb::GameObject*> overUi = fb::UiRaycast(engine, pointer);
    _hover = overUi.empty() ? std::optional<fb::Vec2>(ToWorld(*camera, pointer)) : std::nullopt;
    if (const float steps = input.WheelSteps(); steps != 0) {
        PropertyPanel* panel = editor.Properties.get();
        // The wheel scrolls the panel when any object under the pointer belongs to it, and zooms
        // when no UI is there. Over other UI it does nothing.
        if (panel && std::any_of(overUi.begin(), overUi.end(), [&](auto* o) { return Below(o, &panel->Object()); })) {
            panel->Scroll(steps > 0 ? -1 : 1);
        } else if (overUi.empty() && !picking) {
            // The power lets several or partial steps add up smoothly: two steps give 0.87 * 0.87,
            // about 0.76 of the size.
            Zoom(editor, std::pow(kWheelZoom, steps), pointer);
        }
    }
}

void EditorPointer::Press(LevelEditor& editor, fb::Vec2 screen) {
    fb::Camera& camera = *editor.MainCamera();
    _pressed = true;
    _dragging = false;
    _pressScreen = screen;
    _pressWorld = ToWorld(camera, screen);
    _pressCamera = camera.Object().Position().xy();
    // Pan stands unless something below replaces it, so dragging on empty ground moves the camera
    // with every tool but Box.
    _action = Action::Pan;
    _grabbed.clear();
    _point = -1;
    _part.clear();
    // Pixels become world units so that the reach feels the same at every zoom: at 60 pixels a
    // unit, 12 pixels are 0.2 units.
    const float reach = kReachPixels / camera.PixelsPerUnit();
    const LevelEditor::Tool tool = editor.CurrentTool();
    // These tools act on a tap, so their drags are left to pan.
    if (tool == LevelEditor::Tool::Place || tool == LevelEditor::Tool::Ground || tool == LevelEditor::Tool::Rock) return;

    // Points are tried first, then handles, then whole objects. They can lie on top of an object,
    // which would otherwise take the press.
    if (tool == LevelEditor::Tool::Select) {
        fb::GameObject* root = nullptr;
        bool closed = false;
        const std::string terrain = editor.SelectedTerrain();
        const std::vector<fb::Vec2> points = WorldPoints(editor, terrain, root, closed);
        for (size_t i = 0; i < points.size(); ++i) {
            if (fb::Distance(points[i], _pressWorld) <= reach) {
                _action = Action::MovePoint;
                _grabbed = terrain;
                _point = static_cast<int>(i);
                _anchor = points[i];
                return;
            }
        }
        for (const std::string& name : editor.Selection()) {
            for (const EditorView::Handle& h : editor.View().Handles(name)) {
                if (fb::Distance(h.world, _pressWorld) <= reach) {
                    _action = Action::MoveHandle;
                    _grabbed = name;
                    _part = h.part;
                    _anchor = h.world;
                    return;
                }
            }
        }
    }
    const std::string picked = editor.View().Pick(_pressWorld, reach);
    if (!picked.empty()) {
        _grabbed = picked;
        // With the Box tool too, a press on an object moves it; a box starts only where nothing
        // was picked.
        _action = tool == LevelEditor::Tool::Link ? Action::Link : Action::MoveObjects;
        if (fb::GameObject* root = editor.View().Root(picked)) _anchor = root->Position().xy();
    } else if (tool == LevelEditor::Tool::Box) {
        _action = Action::Box;
    }
}

void EditorPointer::Drag(LevelEditor& editor, fb::Vec2 screen) {
    fb::Camera& camera = *editor.MainCamera();
    // The limit grows with the display: 8 pixels at 96 dpi, 16 at 192. Once a drag has started it
    // no longer applies, so the pointer may come back close to where it began.
    const float threshold = kDragPixels * editor.GetEngine().ScreenDpi() / 96.0f;
    if (!_dragging && fb::Distance(screen, _pressScreen) < threshold) return;
    const bool starting = !_dragging;
    _dragging = true;
    EditorSession& session = editor.Session();
    switch (_action) {
        case Action::Pan: {
            // Measured in screen pixels because the world place under the pointer shifts as the
            // camera moves. At 60 pixels a unit, a drag of 120 to the right puts the camera 2
            // units left of where it was at the press.
            const fb::Vec2 moved = (screen - _pressScreen) / camera.PixelsPerUnit();
            const fb::Vec3 at = camera.Object().Position();
            camera.Object().SetPosition({_pressCamera.x - moved.x, _pressCamera.y - moved.y, at.z});
            break;
        }
        case Action::MoveObjects: {
            if (starting) {
                const auto& selection = editor.Selection();
                // Dragging an object outside the selection selects it alone; dragging a selected
                // one takes the whole selection along.
                if (std::find(selection.begin(), selection.end(), _grabbed) == selection.end()) editor.Select({_grabbed});
                _moving = editor.Selection();
            }
            // The grabbed object's place is snapped, not the pointer, and all the others get the
            // same offset, so their spacing holds. If Snap rounds to 0.5, an anchor at 1.2 pulled
            // by 0.4 goes from 1.6 to 1.5, an offset of 0.3.
            _offset = editor.Snap(_anchor + (_at - _pressWorld)) - _anchor;
            editor.View().Offset(_moving, _offset);
            break;
        }
        case Action::MovePoint:
        case Action::MoveHandle: {
            fb::GameObject* root = editor.View().Root(_grabbed);
            if (!root) break;
            // Snapped in the world, then brought into the object's own space, in which the edit is
            // written.
            const fb::Vec2 local = root->InverseTransformPoint(editor.Snap(_anchor + (_at - _pressWorld)));
            const LevelEdit edit =
                _action == Action::MovePoint
                    ? LevelEdits::MovePoint(session.document, _grabbed, static_cast<size_t>(_point), local)
                    : LevelEdits::MovePart(session.document, _grabbed, _part, local);
            // The edit is tried on a copy made afresh from the session's document, so previews do
            // not pile up and the history gets nothing until Release.
            LevelDocument preview = session.document;
            preview.Apply(edit);
            editor.Preview(preview);
            break;
        }
        // Nothing to do here: Boxing and Linking report these drags from `_at`.
        case Action::Box:
        case Action::Link:
        case Action::None: break;
    }
}

void EditorPointer::Release(LevelEditor& editor, fb::Vec2 screen) {
    fb::Camera& camera = *editor.MainCamera();
    const fb::Vec2 world = ToWorld(camera, screen);
    const bool dragged = _dragging;
    const Action action = _action;
    _pressed = false;
    _dragging = false;
    _action = Action::None;
    if (!dragged) {
        Tap(editor, world);
        return;
    }
    EditorSession& session = editor.Session();
    switch (action) {
        case Action::MoveObjects:
            // If Do returns false, the objects still stand at the dragged offset on screen, so the
            // view is synced back to the document.
            if (!editor.Do(LevelEdits::Move(session.document, _moving, _offset))) editor.View().Sync(session.document);
            break;
        case Action::MovePoint:
        case Action::MoveHandle: {
            fb::GameObject* root = editor.View().Root(_grabbed);
            if (!root) break;
            // Worked out again from the release place, since the update that sees Ended calls
            // Release and not Drag.
            const fb::Vec2 local = root->InverseTransformPoint(editor.Snap(_anchor + (world - _pressWorld)));
            const bool done = editor.Do(
                action == Action::MovePoint
                    ? LevelEdits::MovePoint(session.document, _grabbed, static_cast<size_t>(_point), local)
                    : LevelEdits::MovePart(session.document, _grabbed, _part, local));
            if (!done) editor.View().Sync(session.document);
            if (action == Action::MovePoint) editor.ChoosePoint(_point);
            break;
        }
        case Action::Box: editor.Select(editor.View().Within(_pressWorld, world)); break;
        case Action::Link: {
            const float reach = kReachPixels / camera.PixelsPerUnit();
            // Letting go over nothing hands LinkObjects an empty name as the target.
            editor.LinkObjects(_grabbed, editor.View().Pick(world, reach));
            break;
        }
        case Action::Pan:
        case Action::None: break;
    }
    _moving.clear();
}

void EditorPointer::Tap(LevelEditor& editor, fb::Vec2 world) {
    switch (editor.CurrentTool()) {
        case LevelEditor::Tool::Place: editor.PlaceAt(editor.Snap(world)); return;
        case LevelEditor::Tool::Ground:
        case LevelEditor::Tool::Rock: editor.AddDrawingPoint(editor.Snap(world)); return;
        default: break;
    }
    if (_action == Action::MovePoint) {
        editor.ChoosePoint(_point);
        return;
    }
    if (_action == Action::MoveHandle) return;
    // A tap on the selected terrain's line, away from its points, adds a point there.
    const std::string terrain = editor.SelectedTerrain();
    if (!terrain.empty() && _grabbed == terrain && editor.CurrentTool() == LevelEditor::Tool::Select) {
        fb::GameObject* root = nullptr;
        bool closed = false;
        const std::vector<fb::Vec2> points = WorldPoints(editor, terrain, root, closed);
        const float reach = kReachPixels / editor.MainCamera()->PixelsPerUnit();
        size_t best = 0;
        float nearest = FLT_MAX;
        // Four points make four segments when closed, the last running from point 3 back to point
        // 0, and three when open. For an empty open line the subtraction wraps round to a huge
        // number, but the size test in the loop stops it before the first pass.
        const size_t segments = closed ? points.size() : points.size() - 1;
        for (size_t i = 0; i < segments && points.size() > 1; ++i) {
            const float d = DistanceToSegment(world, points[i], points[(i + 1) % points.size()]);
            if (d < nearest) {
                nearest = d;
                best = i;
            }
        }
        if (root && nearest <= reach) {
            const fb::Vec2 local = root->InverseTransformPoint(editor.Snap(world));
            // The new point goes after the start of the nearest segment: a tap between points 2
            // and 3 makes it point 3. On the closing segment, `best + 1` equals the point count,
            // so it goes at the end.
            if (editor.Do(LevelEdits::InsertPoint(editor.Session().document, terrain, best + 1, local))) {
                editor.ChoosePoint(static_cast<int>(best + 1));
            }
            return;
        }
    }
    // A tap on empty ground clears the selection.
    editor.Select(_grabbed.empty() ? std::vector<std::string>{} : std::vector<std::string>{_grabbed});
}

void EditorPointer::Zoom(LevelEditor& editor, float factor, fb::Vec2 aboutScreen) {
    fb::Camera& camera = *editor.MainCamera();
    const fb::Vec2 about = ToWorld(camera, aboutScreen);
    const float size = std::clamp(camera.size * factor, editor.MinCameraSize, editor.MaxCameraSize);
    // The ratio is taken after the clamp, so at a size limit it is 1 and the camera stays put.
    // Otherwise the place under the pointer holds still: with `about.x` 10, the camera at 4 and
    // the size going from 5 to 4, the ratio is 0.8 and the camera moves to 10 - 6 * 0.8 = 5.2.
    const float kept = size / camera.size;
    const fb::Vec3 at = camera.Object().Position();
    camera.size = size;
    camera.Object().SetPosition({about.x - (about.x - at.x) * kept, about.y - (about.y - at.y) * kept, at.z});
}

void EditorPointer::Pinch(LevelEditor& editor, fb::Vec2 a, fb::Vec2 b) {
    fb::Camera& camera = *editor.MainCamera();
    const float distance = fb::Distance(a, b);
    const fb::Vec2 middle = (a + b) * 0.5f;
    // Unlike Drag, this works from the last call's values, so both must be stored again at the
    // end. The pan comes first, so that Zoom then holds the place under the new middle.
    const fb::Vec2 moved = (middle - _pinchMiddle) / camera.PixelsPerUnit();
    const fb::Vec3 at = camera.Object().Position();
    camera.Object().SetPosition({at.x - moved.x, at.y - moved.y, at.z});
    // Distances of a pixel or less are skipped, as dividing by them would make the zoom jump.
    // Fingers going from 100 to 200 pixels apart give a factor of 0.5, which halves the camera's
    // size.
    if (distance > 1 && _pinchDistance > 1) Zoom(editor, _pinchDistance / distance, middle);
    _pinchDistance = distance;
    _pinchMiddle = middle;
}

}  // namespace game
