/*
 * Fills and marks one leaderboard row. The string fields don't update the labels by themselves, so
 * a field changed after start-up needs another ShowTexts call. SetOwnRow touches only outlines and
 * colours and ShowTexts only the text and its mode, so the two can run in either order.
 */
#include "game/scores/LeaderBoardEntry.h"

#include <functional>

#include "platform/core/GameObject.h"
#include "platform/ui/Outline.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& LeaderBoardEntry::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<LeaderBoardEntry>("LeaderBoardEntry")
                                         .Field("PositionText", &LeaderBoardEntry::PositionText)
                                         .Field("FlagImage", &LeaderBoardEntry::FlagImage)
                                         .Field("PlayerNameText", &LeaderBoardEntry::PlayerNameText)
                                         .Field("Position", &LeaderBoardEntry::Position)
                                         .Field("Country", &LeaderBoardEntry::Country)
                                         .Field("PlayerName", &LeaderBoardEntry::PlayerName)
                                         .Op("SetOutline", &LeaderBoardEntry::SetOutline);
    return type;
}

void LeaderBoardEntry::ShowTexts() {
    if (fb::UiText* t = PositionText.get()) {
        t->richText = false;
        t->text = Position;
    }
    if (fb::UiText* t = PlayerNameText.get()) {
        t->richText = false;
        t->text = PlayerName;
    }
}

void LeaderBoardEntry::SetOutline() {
    // A std::function rather than plain auto, because the lambda calls itself by name; capturing
    // by reference holds since walk outlives the whole recursion. An object is handled before its
    // children, so outlines on the row object itself are switched on too.
    std::function<void(fb::GameObject&)> walk = [&](fb::GameObject& o) {
        for (fb::Outline* outline : o.GetComponents<fb::Outline>()) outline->SetEnabled(true);
        for (fb::GameObject* child : o.Children()) walk(*child);
    };
    walk(Object());
}

void LeaderBoardEntry::SetOwnRow() {
    SetOutline();
    const fb::Color yellow{1.0f, 0.92f, 0.016f, 1.0f};
    if (fb::UiText* t = PositionText.get()) t->color = yellow;
    if (fb::UiText* t = PlayerNameText.get()) t->color = yellow;
}

}  // namespace game
