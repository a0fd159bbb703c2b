/*
 * Sets up the main menu on start and then reacts to its world buttons, the Escape key and the quit
 * dialog. Start-up loads the records first, then applies the music volume, builds both dialogs
 * hidden and subscribes to the buttons. From then on a press arrives as an event whose ButtonType
 * selects a scene or a dialog. Both the Exit button and Escape lead to the same question, and its
 * OK button ends the program.
 */
#include "game/menus/MainMenuManager.h"

#include "game/audio/GlobalMusic.h"
#include "game/globals/FrameKeys.h"
#include "game/globals/GameGlobals.h"
#include "game/globals/PlayerLevels.h"
#include "game/menus/MainMenuButton.h"
#include "game/menus/MenuObjects.h"
#include "game/menus/OKCancelPanel.h"
#include "game/menus/SettingsPanel.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"

namespace game {

const fb::TypeInfo& MainMenuManager::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<MainMenuManager>("MainMenuManager")
                                         .Field("Buttons", &MainMenuManager::Buttons)
                                         .Field("SettingsDialog", &MainMenuManager::SettingsDialog)
                                         .Field("OKCancelDialog", &MainMenuManager::OKCancelDialog)
                                         .Private("_mainCanvasInstance", &MainMenuManager::_mainCanvasInstance)
                                         .Private("_settingsDialog", &MainMenuManager::_settingsDialog)
                                         .Private("_okCancelDialog", &MainMenuManager::_okCancelDialog)
                                         .Op("ExitOKPressed", &MainMenuManager::ExitOKPressed);
    return type;
}

void MainMenuManager::OnStart() {
    fb::Engine& engine = GetEngine();
    // Has to come before the volume is set, which is read from the settings.
    GameGlobals::LoadAllData();
    if (fb::AudioSource* music = GlobalMusic::InstanceSource().get()) {
        // The setting is a percentage while the source takes a fraction: 80 becomes 0.8. The cast
        // keeps the division from being done in integers, which would give 0 for every value below
        // 100.
        music->volume = static_cast<float>(GameGlobals::GameSettings.MusicVolume) / 100.0f;
    }
    fb::GameObject* canvas = FirstTopLevelCanvas(engine);
    if (canvas) _mainCanvasInstance = canvas->Self();

    // A dialog that is already referenced is kept, not built a second time. Without a canvas the
    // new one is still made, just without a parent.
    if (!_settingsDialog) {
        if (SettingsPanel* dialog = CreateDialog<SettingsPanel>(engine, SettingsDialog, canvas)) {
            _settingsDialog = dialog->Self<SettingsPanel>();
            dialog->Hide();
        }
    }
    if (!_okCancelDialog) {
        if (OKCancelPanel* dialog = CreateDialog<OKCancelPanel>(engine, OKCancelDialog, canvas)) {
            _okCancelDialog = dialog->Self<OKCancelPanel>();
            if (fb::Button* ok = dialog->OKButton.get()) {
                // Added after the panel's own listener, which its creation put there, so the panel
                // is closed by the time ExitOKPressed runs.
                ok->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { ExitOKPressed(); });
            }
            dialog->Hide();
        }
    }
    for (const fb::Ref<MainMenuButton>& ref : Buttons) {
        if (MainMenuButton* button = ref.get()) {
            button->ButtonPressed.Add(Lifetime(), [this](MainMenuButton& sender, const WorldButtonEventArgs& e) {
                OnButtonPressed(sender, e);
            });
        }
    }
}

void MainMenuManager::OnButtonPressed(MainMenuButton&, const WorldButtonEventArgs& e) {
    using Types = GameGlobals::WorldButtonTypes;
    // Decides by the type carried in the event, not by the sender, so a listed button acts on
    // whatever type its event holds. Types without a case here, such as LevelButton, do nothing.
    switch (e.ButtonType) {
        case Types::MainMenuPlayLevel: GameGlobals::LoadSceneThroughLoader("LevelsScene"); break;
        case Types::MainMenuSettings:
            if (SettingsPanel* dialog = _settingsDialog.get()) dialog->Show();
            break;
        case Types::MainMenuExit: ShowQuitQuestion(); break;
        case Types::MainMenuEndless: GameGlobals::LoadSceneThroughLoader("EndlessScene"); break;
        case Types::BatSmashButton: GameGlobals::LoadSceneThroughLoader("BatSmashScene"); break;
        case Types::MainMenuCreate: GameGlobals::LoadSceneThroughLoader(PlayerLevels::EDITOR_SCENE); break;
        default: break;
    }
}

void MainMenuManager::ExitOKPressed() {
    fb::Log::Line("BYE!");
    GetEngine().Quit(0);
}

void MainMenuManager::OnUpdate() {
    fb::Engine& engine = GetEngine();
    // An open panel answers Escape itself (Cancel).
    if (GameGlobals::IsModalOpen()) return;
    // Asked for only after the check above, so an Escape meant for an open panel is not taken here
    // first.
    if (TakeKey(engine, "escape")) ShowQuitQuestion();
}

void MainMenuManager::ShowQuitQuestion() {
    // If the dialog could not be built, a request to quit does nothing.
    if (OKCancelPanel* dialog = _okCancelDialog.get()) dialog->Show(QUIT_QUESTION);
}

}  // namespace game
