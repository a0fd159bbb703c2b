/*
 * Turns a press of R into the manager's Restart once a focused text field and a foreign panel have
 * been ruled out.
 */
#include "game/level/LevelKeys.h"

#include "game/globals/FrameKeys.h"
#include "game/globals/GameGlobals.h"
#include "game/level/EndGamePanel.h"
#include "game/level/MainManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/UiSystem.h"

namespace game {

const fb::TypeInfo& LevelKeys::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<LevelKeys>("LevelKeys");
    return type;
}

void LevelKeys::OnUpdate() {
    fb::Engine& engine = GetEngine();
    MainManager* manager = GetComponent<MainManager>();
    if (!manager) return;
    if (const fb::UiSystem* ui = engine.GetSystem<fb::UiSystem>(); ui && ui->Focused()) return;
    if (GameGlobals::IsModalOpen()) {
        // The end-of-run panel has to be the top modal; being open beneath another is not enough.
        const EndGamePanel* panel = engine.FindComponent<EndGamePanel>(true);
        if (!panel || !GameGlobals::IsTopModal(*panel)) return;
    }
    // Tested last, so an R refused above is left untaken.
    if (TakeKey(engine, "r")) manager->Restart();
}

}  // namespace game
