/*
 * Shows the outcome of a run as a modal card. The three end-of-run calls share one path: choose
 * the sound and the buttons, then Open, which registers the panel as a modal, activates it, fills
 * in the text, rebuilds the figure tiles and lays out the card. SetFigures has to come before
 * them, since the tiles are built from the stored list. The buttons' visibility is settled before
 * Open because the layout counts just the active ones. While the panel is up, OnUpdate refreshes
 * the coins and turns Escape and Return into button clicks.
 */
#include "game/level/EndGamePanel.h"

#include <algorithm>

#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "game/globals/FrameKeys.h"
#include "game/globals/GameGlobals.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/gestures/TouchLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiText.h"

namespace game {
namespace {

// Does nothing when the reference resolves to null, so a panel without that button still opens.
void ShowObject(const fb::Ref<fb::Button>& button, bool visible) {
    if (fb::Button* b = button.get()) b->Object().SetActive(visible);
}

fb::TouchLayer* SceneTouchLayer(fb::Engine& engine) { return engine.FindComponent<fb::TouchLayer>(true); }

fb::RectTransform* RectOf(fb::GameObject* object) { return object ? object->GetComponent<fb::RectTransform>() : nullptr; }

// Null both when the child is missing and when it carries no UiText, so callers need a single
// test.
fb::UiText* LabelOf(fb::GameObject& tile, const char* child) {
    fb::GameObject* holder = tile.FindChild(child);
    return holder ? holder->GetComponent<fb::UiText>() : nullptr;
}

// Puts a rectangle's top edge `top` units below its parent's top edge, centred across.
void PlaceFromTop(fb::RectTransform& rect, float top) {
    // The three (0.5, 1) points stand for the top centre. y grows upwards, so a top of 40 becomes
    // -40; passing rect.size back keeps the size.
    rect.Set({0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -top}, rect.size);
}

}  // namespace

const fb::TypeInfo& EndGamePanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<EndGamePanel>("EndGamePanel")
                                         .Field("MainPanelText", &EndGamePanel::MainPanelText)
                                         .Field("ButtonNextLevel", &EndGamePanel::ButtonNextLevel)
                                         .Field("ButtonPlayAgain", &EndGamePanel::ButtonPlayAgain)
                                         .Field("ButtonMainMenu", &EndGamePanel::ButtonMainMenu)
                                         .Field("ButtonExtraLife", &EndGamePanel::ButtonExtraLife)
                                         .Field("SuccessSound", &EndGamePanel::SuccessSound)
                                         .Field("FailSound", &EndGamePanel::FailSound)
                                         .Field("Figures", &EndGamePanel::Figures)
                                         .Field("FigureTemplate", &EndGamePanel::FigureTemplate)
                                         .Field("EarnButtonObject", &EndGamePanel::EarnButtonObject)
                                         .Field("Spacing", &EndGamePanel::Spacing)
                                         .Private("_originalTimeScale", &EndGamePanel::_originalTimeScale)
                                         .Private("_audioSource", &EndGamePanel::_audioSource)
                                         .Private("_figureTiles", &EndGamePanel::_figureTiles)
                                         .Private("_coinsValue", &EndGamePanel::_coinsValue)
                                         .Op("Hide", &EndGamePanel::Hide);
    return type;
}

void EndGamePanel::OnCreate() {
    // Whatever scale holds at creation is what both OpenModal and CloseModal get later, so
    // creating the panel while the scale is 0 would store 0.
    _originalTimeScale = GetEngine().TimeScale();
    _audioSource = GlobalSound::InstanceSource();
}

void EndGamePanel::SetFigures(std::vector<EndFigure> figures) { _figures = std::move(figures); }

// Next needs a success and a number from 1 to MAX_LEVEL - 1, so the last level offers none. Play
// Again's caption is left as it stands, unlike in the two calls below.
void EndGamePanel::ShowLevelEnd(const std::string& displayText, int levelNumber, bool isLevelSuccessful, int) {
    PlayResultSound(isLevelSuccessful);
    ShowButtons(isLevelSuccessful && levelNumber >= 1 && levelNumber < GameGlobals::MAX_LEVEL, !isLevelSuccessful);
    Open(displayText);
}

void EndGamePanel::ShowSmashEnd(const std::string& displayText, bool isLevelSuccessful) {
    SetPlayAgainCaption("Play Again");
    PlayResultSound(isLevelSuccessful);
    ShowButtons(false, !isLevelSuccessful);
    Open(displayText);
}

void EndGamePanel::ShowEndlessEnd(const std::string& displayText, bool isLevelSuccessful) {
    // Both outcomes write the caption, so a "Next" from an earlier opening does not survive into a
    // failure.
    SetPlayAgainCaption(isLevelSuccessful ? "Next" : "Play Again");
    PlayResultSound(isLevelSuccessful);
    ShowButtons(false, !isLevelSuccessful);
    Open(displayText);
}

// Undoes Open in the same order, modal state first and active flag second. The tiles stay in place
// until the next Open replaces them.
void EndGamePanel::Hide() {
    GameGlobals::CloseModal(*this, SceneTouchLayer(GetEngine()), _originalTimeScale);
    Object().SetActive(false);
}

void EndGamePanel::PlayResultSound(bool isLevelSuccessful) {
    GlobalSoundPlayer::PlaySound(_audioSource, isLevelSuccessful ? SuccessSound : FailSound);
}

void EndGamePanel::ShowButtons(bool showNextLevel, bool showExtraLife) {
    ShowObject(ButtonNextLevel, showNextLevel);
    ShowObject(ButtonExtraLife, showExtraLife);
    // LayOut reserves height for this object while it is active, so its flag must be right before
    // Open runs.
    if (fb::GameObject* earn = EarnButtonObject.get()) earn->SetActive(showExtraLife);
}

// A missing button, child or text component leaves the caption untouched.
void EndGamePanel::SetPlayAgainCaption(const char* caption) {
    fb::Button* button = ButtonPlayAgain.get();
    fb::GameObject* holder = button ? button->Object().FindChild("Text") : nullptr;
    if (fb::UiText* text = holder ? holder->GetComponent<fb::UiText>() : nullptr) text->text = caption;
}

// The order matters: LayOut measures the message, so the text goes in first, and ShowCoins writes
// through _coinsValue, which MakeFigureTiles sets.
void EndGamePanel::Open(const std::string& displayText) {
    GameGlobals::OpenModal(*this, SceneTouchLayer(GetEngine()), _originalTimeScale);
    Object().SetActive(true);
    if (fb::UiText* text = MainPanelText.get()) text->text = displayText;
    MakeFigureTiles();
    ShowCoins();
    LayOut();
}

void EndGamePanel::OnUpdate() {
    // Comes before the top-modal test, so the coins stay current even while another panel lies
    // over this one.
    ShowCoins();
    if (!GameGlobals::IsTopModal(*this)) return;
    fb::Engine& engine = GetEngine();
    // Escape is tested first; with both keys in one frame, Return is left untaken.
    if (TakeKey(engine, "escape")) {
        if (fb::Button* menu = ButtonMainMenu.get()) menu->Click();
    } else if (TakeKey(engine, "return")) {
        fb::Button* next = ButtonNextLevel.get();
        // A hidden Next is passed over: after a failed level, Return therefore presses Play Again.
        fb::Button* chosen = next && next->Object().ActiveInHierarchy() ? next : ButtonPlayAgain.get();
        if (chosen) chosen->Click();
    }
}

void EndGamePanel::MakeFigureTiles() {
    fb::Engine& engine = GetEngine();
    // Tiles of the previous opening go first, or a second opening would show both sets.
    // _coinsValue is emptied with them because it refers into one of those tiles.
    for (const fb::Ref<fb::GameObject>& tile : _figureTiles) {
        if (fb::GameObject* t = tile.get()) engine.Destroy(t);
    }
    _figureTiles.clear();
    _coinsValue = {};
    fb::GameObject* holder = Figures.get();
    if (!holder || !FigureTemplate) return;
    // Works on a copy, so the coins entry does not pile up in _figures: two figures give three
    // tiles at each opening.
    std::vector<EndFigure> figures = _figures;
    figures.push_back({COINS_LABEL, ""});
    for (const EndFigure& figure : figures) {
        fb::GameObject* tile = engine.Instantiate(FigureTemplate);
        // Tiles made so far are kept and still laid out. The coins tile comes last, so _coinsValue
        // stays empty here and ShowCoins does nothing.
        if (!tile) return;
        tile->SetParent(holder, false);
        if (fb::UiText* label = LabelOf(*tile, "Label")) label->text = figure.label;
        if (fb::GameObject* flourish = tile->FindChild("Flourish")) flourish->SetActive(figure.flourish);
        if (fb::UiText* value = LabelOf(*tile, "Value")) {
            value->text = figure.value;
            // Compares addresses, not labels, so a mode's own figure named "Coins" is not mistaken
            // for the player's coins. This relies on the loop variable being a reference into the
            // vector.
            if (&figure == &figures.back()) _coinsValue = value->Self<fb::UiText>();
        }
        _figureTiles.push_back(tile->Self());
    }
}

void EndGamePanel::ShowCoins() {
    if (fb::UiText* coins = _coinsValue.get()) coins->text = std::to_string(GameGlobals::PlayerData.MainCurrency);
}

// Moves a running `top` down the card, the message's parent. A message at 20 that is 40 high puts
// the next row at 76 with a Spacing of 16. Without a message or a parent rectangle nothing is
// placed, the buttons included.
void EndGamePanel::LayOut() {
    fb::UiText* message = MainPanelText.get();
    fb::RectTransform* messageRect = message ? message->GetComponent<fb::RectTransform>() : nullptr;
    fb::RectTransform* card = messageRect ? RectOf(message->Object().Parent()) : nullptr;
    if (!card) return;
    // The message keeps the top it has in the template; everything else follows it.
    float top = std::max(0.0f, -messageRect->anchoredPosition.y);
    PlaceFromTop(*messageRect, top);
    // At least one font size high, so an empty message still takes up a line.
    messageRect->size.y = std::max(message->Measure().height, message->fontSize);
    top += messageRect->size.y + Spacing;

    if (fb::RectTransform* figures = RectOf(Figures.get())) {
        PlaceFromTop(*figures, top);
        figures->size.y = LayOutFigures();
        // Without tiles the height is 0 and no gap is added, so the next row moves up into the
        // place.
        if (figures->size.y > 0) top += figures->size.y + Spacing;
    }
    fb::GameObject* earn = EarnButtonObject.get();
    if (fb::RectTransform* earnRect = RectOf(earn); earnRect && earn->ActiveSelf()) {
        PlaceFromTop(*earnRect, top);
        top += earnRect->size.y + Spacing;
    }
    // The buttons keep their distance from the bottom edge, as the template places them.
    float buttonsHeight = 0;
    for (const fb::Ref<fb::Button>* button : {&ButtonNextLevel, &ButtonExtraLife, &ButtonPlayAgain, &ButtonMainMenu}) {
        fb::RectTransform* rect = button->get() ? RectOf(&(*button)->Object()) : nullptr;
        if (rect && (*button)->Object().ActiveSelf()) {
            // Measures how far the highest button reaches above the card's bottom edge: a y of 24
            // and a height of 60 give 84.
            buttonsHeight = std::max(buttonsHeight, rect->anchoredPosition.y + rect->size.y);
        }
    }
    LayOutButtonRow();
    // `top` already ends with a Spacing, which becomes the gap above the buttons: 192 and 84 make
    // a card 276 high.
    card->size.y = top + buttonsHeight;
    card->Refresh();
}

float EndGamePanel::LayOutFigures() {
    std::vector<fb::RectTransform*> tiles;
    for (const fb::Ref<fb::GameObject>& tile : _figureTiles) {
        if (fb::RectTransform* rect = RectOf(tile.get())) tiles.push_back(rect);
    }
    if (tiles.empty()) return 0;
    // The first tile's size is applied to the others too, which keeps the grid even.
    const fb::Vec2 tileSize = tiles.front()->size;
    // Division rounded up: 3 tiles give 5 / 3 = 1 row, 4 tiles give 6 / 3 = 2.
    const size_t rows = (tiles.size() + FIGURES_PER_ROW - 1) / FIGURES_PER_ROW;
    for (size_t row = 0; row < rows; ++row) {
        const size_t first = row * FIGURES_PER_ROW;
        // The last row may be short, yet it holds at least one tile because of the rounding above,
        // so the unsigned count - 1 cannot wrap.
        const size_t count = std::min<size_t>(FIGURES_PER_ROW, tiles.size() - first);
        const float width = static_cast<float>(count) * tileSize.x + static_cast<float>(count - 1) * Spacing;
        for (size_t k = 0; k < count; ++k) {
            // Centres the row on 0. Three tiles 100 wide with a Spacing of 16 make a width of 332
            // and sit at -116, 0 and 116.
            const float x = -width / 2 + tileSize.x / 2 + static_cast<float>(k) * (tileSize.x + Spacing);
            const float y = -static_cast<float>(row) * (tileSize.y + Spacing);
            tiles[first + k]->Set({0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {x, y}, tileSize);
        }
    }
    // Gaps lie between rows, with none after the last: two rows of 80 with a Spacing of 16 give
    // 176.
    return static_cast<float>(rows) * tileSize.y + static_cast<float>(rows - 1) * Spacing;
}

void EndGamePanel::LayOutButtonRow() {
    std::vector<fb::RectTransform*> shown;
    for (const fb::Ref<fb::Button>* button : {&ButtonNextLevel, &ButtonExtraLife, &ButtonPlayAgain, &ButtonMainMenu}) {
        fb::Button* b = button->get();
        if (fb::RectTransform* rect = b ? RectOf(&b->Object()) : nullptr; rect && b->Object().ActiveSelf()) {
            shown.push_back(rect);
        }
    }
    float width = 0;
    for (const fb::RectTransform* rect : shown) width += rect->size.x;
    // The test for an empty row is needed because size() - 1 is unsigned and would wrap to a huge
    // number.
    if (!shown.empty()) width += static_cast<float>(shown.size() - 1) * Spacing;
    float left = -width / 2;
    for (fb::RectTransform* rect : shown) {
        // x is the button's centre and y stays as it was. Widths of 200 and 100 with a Spacing of
        // 16 start at -158 and give centres at -58 and 108.
        rect->Set({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {left + rect->size.x / 2, rect->anchoredPosition.y}, rect->size);
        left += rect->size.x + Spacing;
    }
}

}  // namespace game
