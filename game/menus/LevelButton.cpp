/*
 * Runs a level tile that can be locked. EnableLevel and DisableLevel set _isLevelEnabled, and
 * SetOpacity applies it to the tile's texts and colliders, which are looked up on first use and
 * then kept. OnButtonPressed checks the flag again and attaches the level's entry to the event
 * before the base class handles the press.
 */
#include "game/menus/LevelButton.h"

#include <string>

#include "game/menus/MenuObjects.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/TextRenderer.h"

namespace game {
namespace {

// What the tile holds and shows, including children the scene has not switched on yet.
template <class T>
std::vector<fb::Ref<T>> ActiveInTile(fb::GameObject& tile) {
    std::vector<fb::Ref<T>> out;
    for (T* c : tile.GetComponentsInChildren<T>(true)) {
        // The template keyword is required because the type of c depends on T.
        if (c->Enabled() && ActiveInScene(c->Object())) out.push_back(c->template Self<T>());
    }
    return out;
}

}  // namespace

const fb::TypeInfo& LevelButton::StaticType() {
    static const fb::TypeInfo type = [] {
        auto b = fb::TypeInfo::Define<LevelButton>("LevelButton");
        WorldButtonFields(b);
        b.Field("LevelNumber", &LevelButton::LevelNumber)
            .Field("BestText", &LevelButton::BestText)
            .Private("_isLevelEnabled", &LevelButton::_isLevelEnabled)
            .Private("_textComponents", &LevelButton::_textComponents);
        // _colliders stays out of the table: a collider has no type of its own to name in a dump.
        return fb::TypeInfo(b);
    }();
    return type;
}

const std::vector<fb::Ref<fb::TextRenderer>>& LevelButton::TextComponents() {
    // An empty list counts as not looked up yet, so a tile without matching texts is searched
    // again at each call.
    if (_textComponents.empty()) _textComponents = ActiveInTile<fb::TextRenderer>(Object());
    return _textComponents;
}

const std::vector<fb::Ref<fb::Collider2D>>& LevelButton::Colliders() {
    // The kept list matters: the lookup takes only enabled colliders, so after DisableLevel a new
    // search would miss the ones EnableLevel has to switch back on.
    if (_colliders.empty()) _colliders = ActiveInTile<fb::Collider2D>(Object());
    return _colliders;
}

void LevelButton::EnableLevel() {
    _isLevelEnabled = true;
    SetOpacity();
}

void LevelButton::DisableLevel() {
    _isLevelEnabled = false;
    SetOpacity();
}

void LevelButton::ShowBest(int bestJumpsCount) {
    if (fb::TextRenderer* text = BestText.get()) {
        // A count of 0 clears the label; 12 shows "Best 12".
        text->text = bestJumpsCount < 1 ? std::string() : "Best " + std::to_string(bestJumpsCount);
    }
}

void LevelButton::SetOpacity() {
    for (const auto& ref : TextComponents()) {
        // Only alpha changes, so the text keeps its colour.
        if (fb::TextRenderer* text = ref.get()) text->color.a = _isLevelEnabled ? 1.0f : 0.3f;
    }
    for (const auto& ref : Colliders()) {
        if (fb::Collider2D* collider = ref.get()) collider->SetEnabled(_isLevelEnabled);
    }
}

void LevelButton::OnButtonPressed(WorldButtonEventArgs& e) {
    const auto& levels = GameGlobals::Levels;
    // Levels count from 1 and the table from 0, so level 3 reads levels[2]. The lower bound keeps
    // 0 from wrapping round to a huge index.
    const bool known = LevelNumber >= 1 && LevelNumber <= GameGlobals::MAX_LEVEL &&
                       static_cast<size_t>(LevelNumber) <= levels.size();
    // A locked or unknown level stops here, before the base class gets the event.
    if (!_isLevelEnabled || !known) return;
    e.AdditionalInfo = levels[static_cast<size_t>(LevelNumber) - 1];
    MainMenuButton::OnButtonPressed(e);
}

}  // namespace game
