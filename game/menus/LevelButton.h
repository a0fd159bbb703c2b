#pragma once
// A level tile of the level list: a world button that opens level LevelNumber. The list's
// manager unlocks or locks it once; a locked tile shows its texts at alpha 0.3, switches its
// colliders off (taps cannot reach it) and swallows any press that still arrives. A number
// outside 1..MAX_LEVEL is always locked; it hides its Stars and shows its Lock.
//
// An unlocked tile shows its progress: BestText the best jumps against the level's par, and the
// children of Stars (each with a sprite), as many in EarnedStarColor as the level has earned and
// the rest in EmptyStarColor.

#include <vector>

#include "game/menus/MainMenuButton.h"

namespace fb {
class Collider2D;
class TextRenderer;
}  // namespace fb

namespace game {

class LevelButton : public MainMenuButton {
public:
    static const fb::TypeInfo& StaticType();

    int LevelNumber = 0;
    fb::Ref<fb::TextRenderer> BestText;
    fb::Ref<fb::GameObject> Stars;
    fb::Ref<fb::GameObject> Lock;
    fb::Color EarnedStarColor{1, 0.79f, 0.2f, 1};
    fb::Color EmptyStarColor{0.1f, 0.08f, 0.2f, 0.35f};

    void EnableLevel();
    void DisableLevel();
    bool IsLevelEnabled() const { return _isLevelEnabled; }
    // "Best 4 · Par 3", "Best 4" without a par (below 1), "Par 3" without a best (below 1);
    // `stars` of the stars lit.
    void ShowProgress(int bestJumpsCount, int par, int stars);

    // Every active text mesh, and every active 2D collider, on the tile and its children,
    // collected on first use.
    const std::vector<fb::Ref<fb::TextRenderer>>& TextComponents();
    const std::vector<fb::Ref<fb::Collider2D>>& Colliders();

protected:
    void OnStart() override { MainMenuButton::OnStart(); }
    void OnButtonPressed(WorldButtonEventArgs& e) override;

private:
    void SetOpacity();

    bool _isLevelEnabled = false;
    std::vector<fb::Ref<fb::TextRenderer>> _textComponents;
    std::vector<fb::Ref<fb::Collider2D>> _colliders;
};

}  // namespace game
