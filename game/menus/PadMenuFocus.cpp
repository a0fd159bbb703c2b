/*
 * Lets a gamepad work the menus by moving a highlight over whatever can be pressed at the moment.
 * On each update OnUpdate has Targets collect the reachable widgets and world buttons, finds the
 * highlighted one among them again, applies the D-pad step through Next, and then shows the frame
 * and handles A. _focus names the object, _shown tells whether the highlight is on, and _cameFrom
 * remembers places lost under dialogs. The target list is rebuilt each time, so pointers into it
 * must not outlive the update.
 */
#include "game/menus/PadMenuFocus.h"

#include <algorithm>
#include <cmath>

#include "game/globals/GameGlobals.h"
#include "game/menus/MainMenuButton.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/input/InputState.h"
#include "platform/physics/Collider2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiTree.h"
#include "platform/ui/UiWidget.h"

namespace game {
namespace {

// Dialogs seldom open over more than two others.
constexpr size_t kMaxCameFrom = 8;

// The centre alone decides, edges included: a half-visible widget stays reachable while its centre
// is on the screen.
bool OnScreen(const fb::UiRect& r, const fb::Engine& engine) {
    const fb::Vec2 c = r.Center();
    return c.x >= 0 && c.y >= 0 && c.x <= static_cast<float>(engine.ScreenWidth()) &&
           c.y <= static_cast<float>(engine.ScreenHeight());
}

// The widget a tap at the point would press: the nearest one at or above the topmost hit.
const fb::GameObject* PressedAt(fb::Engine& engine, fb::Vec2 point) {
    // The climb starts at the topmost hit alone. A label inside a button leads up to that button,
    // while an unrelated image lying over it hides it.
    const std::vector<fb::GameObject*> hits = fb::UiRaycast(engine, point);
    if (hits.empty()) return nullptr;
    for (const fb::GameObject* o = hits.front(); o; o = o->Parent()) {
        for (const fb::UiWidget* w : o->GetComponents<fb::UiWidget>()) {
            if (w->IsInteractive()) return o;
        }
    }
    return nullptr;
}

// Applies the same test as MainMenuButton's own tap check, so the highlight skips world buttons
// that a tap at the centre could not press.
bool UiButtonOver(fb::Engine& engine, fb::Vec2 point) {
    for (fb::GameObject* hit : fb::UiRaycast(engine, point)) {
        if (hit->GetComponent<fb::Button>()) return true;
    }
    return false;
}

// Where a world button's colliders lie on the screen; empty when none is on.
fb::UiRect WorldButtonRect(fb::GameObject& object, const fb::Camera& camera) {
    fb::UiRect out{};
    bool any = false;
    for (fb::Collider2D* collider : object.GetComponentsInChildren<fb::Collider2D>()) {
        if (!collider->IsActiveAndEnabled()) continue;
        const fb::Box2 b = collider->Bounds();
        const fb::Vec2 a = camera.WorldToScreen({b.Min().x, b.Min().y, 0});
        const fb::Vec2 c = camera.WorldToScreen({b.Max().x, b.Max().y, 0});
        // The projected corners are put in order again: x values of 300 and 200 give a rectangle
        // from 200 to 300.
        const fb::UiRect r{{std::min(a.x, c.x), std::min(a.y, c.y)}, {std::max(a.x, c.x), std::max(a.y, c.y)}};
        // The first collider sets the rectangle outright; joining it with the zero rectangle would
        // stretch the result to the screen's origin.
        out = any ? fb::UiRect{{std::min(out.min.x, r.min.x), std::min(out.min.y, r.min.y)},
                               {std::max(out.max.x, r.max.x), std::max(out.max.y, r.max.y)}}
                  : r;
        any = true;
    }
    return any ? out : fb::UiRect{};
}

}  // namespace

const fb::TypeInfo& PadMenuFocus::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<PadMenuFocus>("PadMenuFocus")
                                         .Field("Highlight", &PadMenuFocus::Highlight)
                                         .Field("Margin", &PadMenuFocus::Margin)
                                         .Field("OnlyUnderPanels", &PadMenuFocus::OnlyUnderPanels)
                                         .Private("_focus", &PadMenuFocus::_focus)
                                         .Private("_shown", &PadMenuFocus::_shown)
                                         .Private("_highlight", &PadMenuFocus::_highlight)
                                         .Private("_cameFrom", &PadMenuFocus::_cameFrom);
    return type;
}

void PadMenuFocus::OnStart() {
    if (Highlight) {
        if (fb::GameObject* made = GetEngine().Instantiate(Highlight)) {
            _highlight = made->Self();
            // Stays off until Show. Without a highlight template the focus still works, with no
            // frame drawn.
            made->SetActive(false);
        }
    }
}

std::vector<PadMenuFocus::Target> PadMenuFocus::Targets() {
    fb::Engine& engine = GetEngine();
    std::vector<Target> out;
    const auto addWidget = [&](fb::UiWidget& widget) {
        if (!widget.IsInteractive()) return;
        fb::RectTransform* rect = widget.GetComponent<fb::RectTransform>();
        if (!rect || !fb::Canvas::RootOf(widget.Object())) return;
        const fb::UiRect screen = rect->ScreenRect();
        if (screen.Empty() || !OnScreen(screen, engine)) return;
        // Drops widgets covered by a dialog, and those whose centre belongs to another interactive
        // widget.
        if (PressedAt(engine, screen.Center()) != &widget.Object()) return;
        out.push_back({widget.Object().Self(), screen});
    };
    for (fb::Button* button : engine.FindComponents<fb::Button>()) addWidget(*button);
    for (fb::Toggle* toggle : engine.FindComponents<fb::Toggle>()) addWidget(*toggle);
    for (fb::Slider* slider : engine.FindComponents<fb::Slider>()) addWidget(*slider);
    // The world sits under every panel, and the touch layer is off while one is open.
    const fb::Camera* camera = fb::Camera::Main(engine);
    if (camera && !GameGlobals::IsModalOpen()) {
        for (MainMenuButton* button : engine.FindComponents<MainMenuButton>()) {
            if (!button->IsActiveAndEnabled()) continue;
            const fb::UiRect screen = WorldButtonRect(button->Object(), *camera);
            if (screen.Empty() || !OnScreen(screen, engine) || UiButtonOver(engine, screen.Center())) continue;
            out.push_back({button->Object().Self(), screen});
        }
    }
    // Reading order: rows from the top (centres within half a target's height share a row).
    std::stable_sort(out.begin(), out.end(), [](const Target& a, const Target& b) {
        const float rowTolerance = 0.5f * std::min(a.screen.Height(), b.screen.Height());
        const float dy = a.screen.Center().y - b.screen.Center().y;
        // Screen y grows upwards, so the larger centre comes first.
        if (std::fabs(dy) > rowTolerance) return dy > 0;
        return a.screen.Center().x < b.screen.Center().x;
    });
    return out;
}

// Picks the target with the lowest score, or -1 when none lies that way. Each offset is split into
// a part along the direction and a part across it, which counts double. Going right, an offset of
// (100, 30) scores 100 + 60 = 160 and beats (80, 60) with 80 + 120 = 200, although the latter is
// nearer.
int PadMenuFocus::Next(const std::vector<Target>& targets, const fb::UiRect& from, fb::Vec2 direction) {
    const fb::Vec2 d = direction.Normalized();
    const fb::Vec2 c = from.Center();
    int best = -1;
    float bestScore = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        const fb::Vec2 v = targets[i].screen.Center() - c;
        const float along = v.x * d.x + v.y * d.y;
        const float across = std::fabs(v.x * d.y - v.y * d.x);
        // Ahead, and more ahead than to the side.
        if (along < 1 || across > 2 * along) continue;
        const float score = along + 2 * across;
        // On equal scores the earlier target in reading order is kept.
        if (best < 0 || score < bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

void PadMenuFocus::OnUpdate() {
    fb::Engine& engine = GetEngine();
    fb::InputState& input = engine.Input();
    for (const fb::Pointer& p : input.Pointers()) {
        // A touch or click turns the highlight off; the next D-pad press brings it back at the
        // first target, not at its old place.
        if (p.phase == fb::PointerPhase::Began) Hide();
    }
    if (OnlyUnderPanels && !GameGlobals::IsModalOpen()) {
        Hide();
        return;
    }
    const std::vector<Target> targets = Targets();
    if (targets.empty()) {
        Hide();
        return;
    }
    // Passes on whether the highlight is showing at this point, so a pad press that first brings
    // it up comes before any claim.
    input.ClaimPadForMenu(_shown);

    // The highlighted target as it is now, if it is still there.
    const Target* focused = nullptr;
    for (const Target& t : targets) {
        // Matched by object and not by index, since the list is rebuilt and its order may change.
        if (_shown && t.object.get() == _focus.get()) focused = &t;
    }
    if (_shown && !focused) {
        // Gone under a dialog that opened, or a dialog that closed: back to where the
        // highlight was before that dialog, else into the new targets.
        // The latest place that can be reached again wins (one under two dialogs waits).
        for (size_t i = _cameFrom.size(); i-- > 0 && !focused;) {
            for (const Target& t : targets) {
                if (_cameFrom[i] && t.object.get() == _cameFrom[i].get()) focused = &t;
            }
            // Drops the place just used and all later ones: with three entries and the second
            // reachable, i is 1 and one entry stays.
            if (focused) _cameFrom.resize(i);
        }
        if (!focused) {
            // Reached when no remembered place can be used, as when a dialog opens. A focus whose
            // object is gone is not stored.
            if (_focus) _cameFrom.push_back(_focus);
            // The oldest place is given up first.
            if (_cameFrom.size() > kMaxCameFrom) _cameFrom.erase(_cameFrom.begin());
            focused = &targets.front();
        }
    }

    using fb::PadButton;
    // Opposite directions pressed together cancel out, and two neighbouring ones make a diagonal
    // step.
    fb::Vec2 step{};
    if (input.PadPressed(PadButton::DpadUp)) step.y += 1;
    if (input.PadPressed(PadButton::DpadDown)) step.y -= 1;
    if (input.PadPressed(PadButton::DpadRight)) step.x += 1;
    if (input.PadPressed(PadButton::DpadLeft)) step.x -= 1;
    fb::Slider* slider = _shown && focused ? focused->object->GetComponent<fb::Slider>() : nullptr;
    // Needs a purely sideways step; up, down and diagonal steps still move the highlight off the
    // slider.
    if (slider && step.x != 0 && step.y == 0) {
        // Left and right move a highlighted slider instead of the highlight.
        slider->SetValue(slider->value + SLIDER_STEP * step.x);
    } else if (step.LengthSquared() > 0) {
        // The first press makes the highlight appear without also moving it on.
        if (!_shown) {
            focused = &targets.front();
        } else if (const int next = Next(targets, focused->screen, step); next >= 0) {
            focused = &targets[static_cast<size_t>(next)];
        }
    }
    // Nothing is focused while the highlight is hidden and no direction was pressed, so A does
    // nothing then.
    if (!focused) return;
    // Runs on every update that has a focus, so the frame follows a target that moves or changes
    // size. It also sets _focus before A is handled, so a step and A in one frame press the new
    // target.
    Show(*focused);
    if (input.PadPressed(PadButton::A)) PressFocused();
}

void PadMenuFocus::Show(const Target& target) {
    // Set before the early returns below, so pressing works even when there is no frame to draw.
    _focus = target.object;
    _shown = true;
    fb::GameObject* highlight = _highlight.get();
    if (!highlight) return;
    highlight->SetActive(true);
    fb::Canvas* canvas = highlight->GetComponent<fb::Canvas>();
    fb::GameObject* frameObject = highlight->FindChild("Frame");
    fb::RectTransform* frame = frameObject ? frameObject->GetComponent<fb::RectTransform>() : nullptr;
    if (!canvas || !frame) return;
    // The lower limit prevents a division by zero when the canvas reports no scale.
    const float scale = std::max(canvas->ScaleFactor(), 1e-6f);
    const fb::Vec2 margin{Margin, Margin};
    // Dividing by the scale turns screen pixels into canvas units. At scale 2 with Margin 5, a
    // target at (200, 100) sized 160 by 60 gets a frame at (95, 45) sized 90 by 40.
    frame->Set({0, 0}, {0, 0}, {0, 0}, target.screen.min / scale - margin, target.screen.Size() / scale + margin * 2);
}

void PadMenuFocus::Hide() {
    // _focus is left as it was; OnUpdate ignores it while _shown is false.
    _shown = false;
    if (fb::GameObject* highlight = _highlight.get()) highlight->SetActive(false);
}

// The first component found takes the press, in the order button, toggle, world button. A slider
// alone gives false, as A has no action for it.
bool PadMenuFocus::PressFocused() {
    fb::GameObject* target = Focused();
    if (!target) return false;
    if (fb::Button* button = target->GetComponent<fb::Button>()) {
        button->Click();
        return true;
    }
    if (fb::Toggle* toggle = target->GetComponent<fb::Toggle>()) {
        toggle->Click();
        return true;
    }
    if (MainMenuButton* world = target->GetComponent<MainMenuButton>()) {
        // Goes past the tap's UI check, which Targets has already made for the button's centre.
        world->Press();
        return true;
    }
    return false;
}

}  // namespace game
