#pragma once
// One displayed leaderboard row (the LeaderBoardEntry template): rank, flag, name and
// score. Its labels show plain text (no colour tags), so a name is shown exactly as the
// service gave it; the player's own row is coloured by SetOwnRow.

#include <string>

#include "platform/core/Component.h"

namespace fb {
class UiImage;
class UiText;
}  // namespace fb

namespace game {

class LeaderBoardEntry : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<fb::UiText> PositionText;
    fb::Ref<fb::UiImage> FlagImage;
    fb::Ref<fb::UiText> PlayerNameText;
    std::string Position;
    std::string Country;
    std::string PlayerName;

    // Switches on every outline under the row.
    void SetOutline();
    // Outlined, and both labels yellow.
    void SetOwnRow();
    // Copies Position and PlayerName into the labels (also done at start-up).
    void ShowTexts();

protected:
    void OnStart() override { ShowTexts(); }
};

}  // namespace game
