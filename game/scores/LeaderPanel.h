#pragma once
// The leaderboard dialog: two toggles in one group choose the board, each choice (and each
// opening) runs a fresh query through SocialManager. Modal like every panel
// (GameGlobals::OpenModal): paused while shown, the time scale of its creation restored after.
// While it is the panel opened last, Escape and Return close it, as OK does.
// Under the rows, when the game plays against a server with board pages, a line says
// where the chosen board is on the web.

#include "platform/core/Component.h"

namespace fb {
class Button;
class Toggle;
class UiText;
}  // namespace fb

namespace game {

class SocialManager;

class LeaderPanel : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    static constexpr const char* DISTANCE_TITLE = "Endless Distance Leaderboard";
    static constexpr const char* BAT_SMASH_TITLE = "Dir Odedo Leaderboard";
    static constexpr const char* WEB_ADDRESS_TEXT = "On the web: ";

    fb::Ref<fb::UiText> TitleText;
    fb::Ref<fb::Button> OKButton;
    fb::Ref<fb::GameObject> ProgressImage;
    fb::TemplateRef LeaderBoardEntryTemplate;
    fb::Ref<fb::Toggle> DistanceToggle;
    fb::Ref<fb::Toggle> BatSmashToggle;
    fb::Ref<fb::UiText> WebAddressText;  // none, or hidden: no web address known

    void Show();
    void Hide();
    void OKPressed() { Hide(); }
    void DistanceToggleChanged(bool isChecked);
    void BatSmashToggleChanged(bool isChecked);
    // The live manager, found by name and cached; nullptr when there is none.
    SocialManager* GetSocialManager();

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void ShowWebAddress(std::string_view board);

    float _originalTimeScale = 1;
    fb::Ref<SocialManager> _socialManager;
};

}  // namespace game
