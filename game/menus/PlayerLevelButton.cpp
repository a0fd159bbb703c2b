/*
 * Fills a tile with one of the player's levels and decides whether a press on it gets through.
 * Show stores the name and the playable flag along with the texts; the press check uses that flag,
 * and the menu that receives the press reads the name back from the tile.
 */
#include "game/menus/PlayerLevelButton.h"

#include "game/globals/PlayerLevels.h"
#include "platform/render/TextRenderer.h"

namespace game {

const fb::TypeInfo& PlayerLevelButton::StaticType() {
    static const fb::TypeInfo type = [] {
        auto b = fb::TypeInfo::Define<PlayerLevelButton>("PlayerLevelButton");
        // The shared button fields go into the same builder first, which is why the table is built
        // in a lambda and not in one chain.
        WorldButtonFields(b);
        b.Field("LevelName", &PlayerLevelButton::LevelName)
            .Field("Edits", &PlayerLevelButton::Edits)
            .Field("CaptionText", &PlayerLevelButton::CaptionText)
            .Field("MakerText", &PlayerLevelButton::MakerText)
            .Field("ProgressText", &PlayerLevelButton::ProgressText)
            .Private("_playable", &PlayerLevelButton::_playable);
        return fb::TypeInfo(b);
    }();
    return type;
}

std::string PlayerLevelButton::ProgressLine(int best, int par) {
    const std::string bestText = best < 1 ? std::string() : "Best " + std::to_string(best);
    const std::string parText = par < 1 ? std::string() : "Par " + std::to_string(par);
    // With at most one part present the plain join is enough: best 0 and par 3 give an empty
    // bestText and so "Par 3", without a stray dot.
    return bestText.empty() || parText.empty() ? bestText + parText : bestText + " \u00b7 " + parText;
}

void PlayerLevelButton::Show(const PlayerLevels::Entry& entry, bool playable) {
    LevelName = entry.name;
    _playable = playable;
    if (fb::TextRenderer* caption = CaptionText.get()) caption->text = entry.name;
    if (fb::TextRenderer* maker = MakerText.get()) maker->text = entry.maker.empty() ? "" : "by " + entry.maker;
    if (fb::TextRenderer* progress = ProgressText.get()) {
        progress->text = playable ? ProgressLine(entry.best, entry.par) : "damaged";
        if (!playable) progress->color = {0.85f, 0.15f, 0.2f, 1};
    }
}

void PlayerLevelButton::OnButtonPressed(WorldButtonEventArgs& e) {
    // Returning without the base call means ButtonPressed is never raised. An Edits tile passes
    // even when not playable, so a damaged level can still be opened for repair.
    if (!Edits && !_playable) return;
    MainMenuButton::OnButtonPressed(e);
}

}  // namespace game
