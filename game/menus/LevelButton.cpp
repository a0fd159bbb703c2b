/*
 * Drives one level tile: whether it is open, what progress it shows and what a press reports.
 * EnableLevel and DisableLevel set one flag, and SetOpacity applies it to the texts, colliders,
 * stars and lock. A press reaches the base class only from an open tile whose number has a level,
 * with that level attached.
 */
#include "game/menus/LevelButton.h"

#include <string>

#include "game/menus/MenuObjects.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"

namespace game {
namespace {

// What the tile holds and shows, including children the scene has not switched on yet.
template <class T>
std::vector<fb::Ref<T>> ActiveInTile(fb::GameObject& tile) {
    std::vector<fb::Ref<T>> out;
    for (T* c : tile.GetComponentsInChildren<T>(true)) {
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
            .Field("Stars", &LevelButton::Stars)
            .Field("Lock", &LevelButton::Lock)
            .Field("EarnedStarColor", &LevelButton::EarnedStarColor)
            .Field("EmptyStarColor", &LevelButton::EmptyStarColor)
            .Private("_isLevelEnabled", &LevelButton::_isLevelEnabled)
            .Private("_textComponents", &LevelButton::_textComponents);
        // _colliders stays out of the table: a collider has no type of its own to name in a dump.
        return fb::TypeInfo(b);
    }();
    return type;
}

const std::vector<fb::Ref<fb::TextRenderer>>& LevelButton::TextComponents() {
    // An empty list counts as not yet gathered. Once filled it is not refreshed, so a text
    // switched on later keeps its own alpha.
    if (_textComponents.empty()) _textComponents = ActiveInTile<fb::TextRenderer>(Object());
    return _textComponents;
}

const std::vector<fb::Ref<fb::Collider2D>>& LevelButton::Colliders() {
    // Keeping the list matters: SetOpacity disables these colliders and a fresh search skips
    // disabled ones, so a closed tile could not get them back.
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

void LevelButton::ShowProgress(int bestJumpsCount, int par, int stars) {
    if (fb::TextRenderer* text = BestText.get()) {
        // Counts below 1 are left out. Best 7 with par 5 shows both, joined by a middle dot; best
        // 0 with par 5 shows "Par 5" alone.
        const std::string best = bestJumpsCount < 1 ? std::string() : "Best " + std::to_string(bestJumpsCount);
        const std::string parText = par < 1 ? std::string() : "Par " + std::to_string(par);
        text->text = best.empty() || parText.empty() ? best + parText : best + " \u00b7 " + parText;
    }
    if (fb::GameObject* holder = Stars.get()) {
        int k = 0;
        for (fb::GameObject* star : holder->Children()) {
            // With stars at 2, children 0 and 1 take the earned colour and child 2 the empty one.
            // A child without a sprite still uses up a place.
            if (auto* sprite = star->GetComponent<fb::SpriteRenderer>()) sprite->color = k < stars ? EarnedStarColor : EmptyStarColor;
            ++k;
        }
    }
}

void LevelButton::SetOpacity() {
    for (const auto& ref : TextComponents()) {
        if (fb::TextRenderer* text = ref.get()) text->color.a = _isLevelEnabled ? 1.0f : 0.3f;
    }
    for (const auto& ref : Colliders()) {
        if (fb::Collider2D* collider = ref.get()) collider->SetEnabled(_isLevelEnabled);
    }
    if (fb::GameObject* stars = Stars.get()) stars->SetActive(_isLevelEnabled);
    if (fb::GameObject* lock = Lock.get()) lock->SetActive(!_isLevelEnabled);
}

void LevelButton::OnButtonPressed(WorldButtonEventArgs& e) {
    const auto& levels = GameGlobals::Levels;
    // Level 1 sits at index 0. The lower bound keeps out 0, which would pass the size test and
    // then wrap to a huge index below.
    const bool known = LevelNumber >= 1 && LevelNumber <= GameGlobals::MAX_LEVEL &&
                       static_cast<size_t>(LevelNumber) <= levels.size();
    if (!_isLevelEnabled || !known) return;
    e.AdditionalInfo = levels[static_cast<size_t>(LevelNumber) - 1];
    MainMenuButton::OnButtonPressed(e);
}

}  // namespace game
