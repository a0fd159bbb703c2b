/*
 * Makes the UI usable in an engine: its component types go into the global TypeRegistry, and the
 * engine gets a UiSystem that is hooked to the renderer. The two functions do not call each other.
 */
#include "platform/ui/UiSetup.h"

#include <memory>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Draggable.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/UiClip.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"

namespace fb {

void RegisterUiTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Add<Canvas>();
    r.Add<RectTransform>();
    r.Add<UiImage>();
    r.Add<UiText>();
    r.Add<Outline>();
    r.Add<UiClip>();
    r.Add<Button>();
    r.Add<Toggle>();
    r.Add<ToggleGroup>();
    r.Add<Slider>();
    r.Add<TextInput>();
    r.Add<Draggable>();
}

void InstallUi(Engine& engine) {
    // An engine that already has a UiSystem keeps it, so a repeated call adds no second one.
    auto* ui = engine.GetSystem<UiSystem>();
    if (!ui) {
        auto system = std::make_unique<UiSystem>();
        // The raw pointer is taken first, because the move leaves `system` empty.
        ui = system.get();
        engine.AddSystem(std::move(system));
    }
    ui->AttachToRenderer(engine);  // when rendering is installed later, at the first frame
}

}  // namespace fb
