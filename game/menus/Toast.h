#pragma once
// A short message over the scene that fades out by itself: the template's animator, on real
// time so that it also fades under a pausing panel, calls OnAnimationFinished at its end.
// Show() puts one on the scene's canvas, in the template's place, with its first text label
// saying `text`; a new one replaces the one still showing, so quick presses never pile up.

#include <string>

#include "platform/core/Component.h"

namespace game {

class Toast : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    // Nothing without a template or a canvas; the toast made otherwise.
    static Toast* Show(fb::Engine& engine, const fb::TemplateRef& templ, const std::string& text);
    // Removes the toast showing on the scene's canvas, for a message shown in its place.
    static void Clear(fb::Engine& engine);

    void OnAnimationFinished();
};

}  // namespace game
