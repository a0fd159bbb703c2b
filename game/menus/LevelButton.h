#pragma once
// A level tile of the level list: a world button that opens level LevelNumber. The list's
// manager unlocks or locks it once; a locked tile shows its texts at alpha 0.3, switches its
// colliders off (taps cannot reach it) and swallows any press that still arrives. A number
// outside 1..MAX_LEVEL is always locked. BestText, when set, shows the level's best jumps.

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

    void EnableLevel();
    void DisableLevel();
    bool IsLevelEnabled() const { return _isLevelEnabled; }
    // "Best 3"; nothing for a level without a best (below 1).
    void ShowBest(int bestJumpsCount);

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
