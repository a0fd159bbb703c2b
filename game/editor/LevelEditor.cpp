/*
 * Runs the level editor's scene: keys, buttons, palette, pointer and property panel lead to edits
 * of the document that EditorSession holds, and the view, links, problems and panel are brought up
 * to date from that document. An edit goes through Do, which hands it to the history and then
 * calls AfterChange. Level, selection and camera place live in the session, so a later start of
 * the scene can take them up again. The game's time stands still while the editor runs and gets
 * its old scale back on leaving.
 */
#include "game/editor/LevelEditor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/editor/EditorOverlay.h"
#include "game/editor/EditorSession.h"
#include "game/editor/EditorView.h"
#include "game/editor/FieldRows.h"
#include "game/editor/LevelLook.h"
#include "game/editor/LevelPicker.h"
#include "game/editor/PropertyPanel.h"
#include "game/editor/ShareFile.h"
#include "game/globals/FrameKeys.h"
#include "game/globals/GameGlobals.h"
#include "game/globals/LevelPars.h"
#include "game/globals/PlayerLevels.h"
#include "game/menus/MenuObjects.h"
#include "platform/base/Log.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/JsonFile.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/data/LoadContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"

namespace game {
namespace {

using nlohmann::json;

// The test play's scene file is kept here in the data folder, apart from the player's levels.
constexpr const char* kTestPlayFolder = "editor";
constexpr const char* kUntitled = "Untitled";
constexpr const char* kSharedFolder = "shared";  // exported levels, in the data folder
// Degrees for each press of a rotate button; left turns by plus this much, right by minus.
constexpr float kRotateStep = 15;
// The view a level opens with: the spawn spot and the portals within the middle share of the
// screen's width (the palette and the panel take the sides), this much world around them, the
// middle a little right of the screen's.
constexpr float kOpeningShare = 0.62f;
constexpr float kOpeningMargin = 2.5f;
constexpr float kOpeningShift = 0.17f;
constexpr float kOpeningMost = 9;  // a wide level opens at its spawn side, at a zoom that shows its pieces
constexpr int kProblemLinesShown = 5;
constexpr double kCheckShare = 4;        // a check waits at least this many times its own cost
constexpr int kStillFramesForCheck = 10;  // unless the level has stood still this long
// Objects this far past the view (a share of its size) stay switched on, so a pan shows them at once.
constexpr float kShownBeyondView = 1.25f;

const char* ToolName(LevelEditor::Tool tool) {
    switch (tool) {
        case LevelEditor::Tool::Select: return "Select";
        case LevelEditor::Tool::Box: return "Box";
        case LevelEditor::Tool::Link: return "Link";
        case LevelEditor::Tool::Place: return "Place";
        case LevelEditor::Tool::Ground: return "Ground";
        case LevelEditor::Tool::Rock: return "Rock";
    }
    return "";
}

const char* ToolHelp(LevelEditor::Tool tool) {
    switch (tool) {
        case LevelEditor::Tool::Select: return "Tap to pick, drag to move; a drag on nothing pans";
        case LevelEditor::Tool::Box: return "Drag a box around what to pick";
        case LevelEditor::Tool::Link: return "Drag from one object to another to link them";
        case LevelEditor::Tool::Ground: return "Tap the ground line's points; Return finishes it";
        case LevelEditor::Tool::Rock: return "Tap the rock's corners; the first one again closes it";
        case LevelEditor::Tool::Place: return "";
    }
    return "";
}

// Gives the position row its "[x, y]" form, which FieldRows::Read can read back as a list.
std::string Pair(fb::Vec2 p) { return FieldRows::Shown(json::array({LevelEdits::Rounded(p.x), LevelEdits::Rounded(p.y)})); }

// A copy of a shipped level as the player's: the level manager loses its number, and the mode
// that carried the par becomes the player's level's.
void MakeOwn(LevelDocument& doc, const std::string& maker, int par) {
    const auto index = doc.FindTemplate(LevelDocument::MANAGER_TEMPLATE);
    json mode = {{"type", PlayerLevels::MODE_COMPONENT}, {PlayerLevels::MAKER_FIELD, maker}, {PlayerLevels::PAR_FIELD, par}};
    // Without a level manager there is nothing to carry the mode, and the document stays as it is.
    if (!index) return;
    json manager = doc.At(*index);
    // The list is built anew without the shipped par component and without any earlier mode, so
    // exactly one mode, the one appended below, remains.
    json components = json::array();
    for (json c : manager.value("components", json::array())) {
        if (!c.is_object()) continue;
        const json type = c.value("type", json());
        if (type == LevelPars::COMPONENT || type == PlayerLevels::MODE_COMPONENT) continue;
        if (type == "MainManager") c.erase("LevelNumber");
        // An entry with no more than one key is dropped, such as a MainManager that has only its
        // type left once the level number is gone.
        if (c.size() > 1) components.push_back(std::move(c));
    }
    components.push_back(std::move(mode));
    manager["components"] = std::move(components);
    // Applied straight to the document and not through a history, so making the copy is no step
    // that could be undone.
    doc.Apply({"", {{*index, doc.At(*index), std::move(manager)}}});
}

}  // namespace

const fb::TypeInfo& LevelEditor::StaticType() {
    // Built on the first call and kept for the whole run, so later calls hand out the same table.
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<LevelEditor>("LevelEditor")
            .Field("PaletteTemplates", &LevelEditor::PaletteTemplates)
            .Field("PaletteCaptions", &LevelEditor::PaletteCaptions)
            .Field("PaletteButton", &LevelEditor::PaletteButton)
            .Field("Palette", &LevelEditor::Palette)
            .Field("PaletteButtonHeight", &LevelEditor::PaletteButtonHeight)
            .Field("Looks", &LevelEditor::Looks)
            .Field("GridStep", &LevelEditor::GridStep)
            .Field("PairDistance", &LevelEditor::PairDistance)
            .Field("DuplicateOffset", &LevelEditor::DuplicateOffset)
            .Field("MinCameraSize", &LevelEditor::MinCameraSize)
            .Field("MaxCameraSize", &LevelEditor::MaxCameraSize)
            .Field("Properties", &LevelEditor::Properties)
            .Field("Picker", &LevelEditor::Picker)
            .Field("NameField", &LevelEditor::NameField)
            .Field("StatusText", &LevelEditor::StatusText)
            .Field("ProblemsText", &LevelEditor::ProblemsText)
            .Field("LookCaption", &LevelEditor::LookCaption)
            .Field("GridCaption", &LevelEditor::GridCaption)
            .Field("ToolCaption", &LevelEditor::ToolCaption)
            .Field("ProofText", &LevelEditor::ProofText)
            .Field("ProofBar", &LevelEditor::ProofBar)
            .Field("ChosenColor", &LevelEditor::ChosenColor)
            .Enum("_tool", &LevelEditor::_tool, "EditorTool",
                  {{"Select", 0}, {"Box", 1}, {"Link", 2}, {"Place", 3}, {"Ground", 4}, {"Rock", 5}}, false)
            .Private("_placing", &LevelEditor::_placing)
            .Private("_grid", &LevelEditor::_grid)
            .Private("_drawing", &LevelEditor::_drawing)
            .Private("_chosenPoint", &LevelEditor::_chosenPoint)
            .Private("_status", &LevelEditor::_status)
            .Private("_pendingConfirm", &LevelEditor::_pendingConfirm)
            .Private("_proving", &LevelEditor::_proving);
    return type;
}

LevelEditor::LevelEditor() = default;
// A unique_ptr to EditorView can be destroyed only where EditorView is a complete type, as it is
// in this file.
LevelEditor::~LevelEditor() = default;

EditorSession& LevelEditor::Session() const { return EditorSession::Current(); }

const std::vector<std::string>& LevelEditor::Selection() const { return Session().selection; }

fb::Camera* LevelEditor::MainCamera() const { return fb::Camera::Main(GetEngine()); }

// ---- start ---------------------------------------------------------------------------------

void LevelEditor::OnStart() {
    fb::Engine& engine = GetEngine();
    // Nothing placed moves or plays while it is edited.
    _timeScaleBefore = engine.TimeScale() > 0 ? engine.TimeScale() : 1;
    // The scale saved above falls back to 1 when time already stood still; otherwise leaving the
    // editor would restore a stopped game.
    engine.SetTimeScale(0);
    // The looks come before any level is opened: NewLevel asks CurrentLook, which takes the first
    // of _looks when nothing matches.
    ReadLooks();
    EditorSession& session = Session();
    session.testPlayFile.clear();
    // A request to open a level wins over the one the session still holds. Without a request an
    // open session goes on as it was, unsaved changes included.
    if (PlayerLevels::OpenInEditor) {
        OpenFromRequest();
    } else if (!session.open) {
        NewLevel();
    }
    // The view has to exist before MakePalette, which asks it for a specimen of each template.
    _view = std::make_unique<EditorView>(engine);
    fb::GameObject* overlay = engine.CreateObject("EditorOverlay");
    _overlay = overlay->AddComponent<EditorOverlay>()->Self<EditorOverlay>();
    MakePalette();
    WireButtons();
    if (PropertyPanel* panel = Properties.get()) {
        panel->Changed.Add(Lifetime(), [this](PropertyPanel&, const PropertyArgs& args) { OnPropertyChanged(args); });
    }
    if (LevelPicker* picker = Picker.get()) {
        picker->Picked.Add(Lifetime(), [this](LevelPicker&, const PickedArgs& args) { OnPicked(args.key); });
        picker->Hide();
    }
    // StartOn fills the name field too, but it does not run when the session was already open.
    if (fb::TextInput* name = NameField.get()) name->SetText(session.levelName);
    if (session.hasView) {
        if (fb::Camera* camera = MainCamera()) {
            camera->size = session.cameraSize;
            // Only x and y are remembered, so the camera keeps its own z.
            camera->Object().SetPosition({session.cameraAt.x, session.cameraAt.y, camera->Object().Position().z});
        }
    } else {
        FrameLevel();
    }
    AfterChange();
    // A message set by an earlier step, such as NewLevel's, is left standing.
    if (_status.empty()) Status(session.Unsaved() ? "Unsaved changes" : "");
}

void LevelEditor::ReadLooks() {
    fb::Engine& engine = GetEngine();
    auto* loader = dynamic_cast<fb::JsonSceneLoader*>(engine.Loader());
    _looks.clear();
    for (const fb::TemplateRef& templ : Looks) {
        // A look is read from a live instance of its template, made far below the level and
        // destroyed again at the end of the loop body.
        fb::GameObject* instance = engine.Instantiate(templ, {0, -1e6f, 0});
        const LevelLook* look = instance ? instance->GetComponent<LevelLook>() : nullptr;
        if (look && loader) {
            try {
                _looks.push_back(look->Palette(loader->Templates().Get(templ.name)));
            } catch (const fb::LoadError& e) {
                // A look whose template cannot be loaded is logged and left out; the others still
                // count.
                fb::Log::Line(e.what());
            }
        }
        if (instance) engine.Destroy(instance);
    }
    // _looks must never be empty: CurrentLook returns its front, and NextLook divides by its size.
    if (_looks.empty()) _looks.push_back(LevelLook().Palette(json::object()));
}

void LevelEditor::OpenFromRequest() {
    const std::string name = *PlayerLevels::OpenInEditor;
    // The request is used up here, so the next start goes back to the session's level. The name is
    // copied first because reset destroys the string.
    PlayerLevels::OpenInEditor.reset();
    if (name.empty()) {
        NewLevel();
    } else {
        OpenOwn(name);
        // A level that cannot be opened leaves an already open one in place; a new level is made
        // only when there is none.
        if (!Session().open) NewLevel();
    }
}

void LevelEditor::FrameLevel() {
    fb::Camera* camera = MainCamera();
    if (!camera) return;
    // The spawn spot and the portals in view, between the palette and the property panel.
    const LevelDocument& doc = Session().document;
    // The limits start inside out, so the first point sets both. If no object matches, lo.x stays
    // above hi.x and the view centres on the origin.
    fb::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const json& object : doc.Objects()) {
        const std::string templ = LevelDocument::TemplateOf(object);
        if (LevelDocument::NameOf(object) != LevelDocument::SPAWN_SPOT && templ != "Portal") continue;
        const fb::Vec2 at = LevelEdits::PositionOf(object);
        lo = {std::min(lo.x, at.x), std::min(lo.y, at.y)};
        hi = {std::max(hi.x, at.x), std::max(hi.y, at.y)};
    }
    if (lo.x > hi.x) lo = hi = {};
    fb::Engine& engine = GetEngine();
    const float aspect = static_cast<float>(engine.ScreenWidth()) / static_cast<float>(std::max(1, engine.ScreenHeight()));
    // The size counts as half the height seen. With an aspect of 16:9, a spawn spot at x 0 and a
    // portal at x 10 on the same height need 5 / (1.778 * 0.62) = 4.54, and the margin makes it
    // 7.04. At x 30 it would be 16.1, which the next line cuts to 9.
    const float size = std::max((hi.y - lo.y) * 0.5f, (hi.x - lo.x) * 0.5f / (aspect * kOpeningShare)) + kOpeningMargin;
    camera->size = std::clamp(std::min(size, kOpeningMost), MinCameraSize, MaxCameraSize);
    // Too wide to show whole: its left end, where the spawn spot usually is.
    const float halfWidth = camera->size * aspect * kOpeningShare;
    fb::Vec2 centre = (lo + hi) * 0.5f;
    // In the case of x 0 to 30 at size 9, half the usable width is 9.92, less than the 15 needed.
    // The centre moves to 0 + 9.92 - 2.5 = 7.42, so 2.5 units stay free to the left of the spawn
    // spot.
    if (hi.x - lo.x > 2 * halfWidth) centre.x = lo.x + halfWidth - kOpeningMargin;
    const float shift = camera->size * aspect * kOpeningShift;
    // Adding the shift moves the camera to the right, which leaves the framed part left of the
    // screen's middle.
    camera->Object().SetPosition({centre.x + shift, centre.y, camera->Object().Position().z});
}

void LevelEditor::MakePalette() {
    fb::Engine& engine = GetEngine();
    // Both lists run parallel to PaletteTemplates. An empty string means the template is placed
    // singly; PlaceAt reads them by the same index.
    _pairComponent.assign(PaletteTemplates.size(), "");
    _pairField.assign(PaletteTemplates.size(), "");
    fb::GameObject* container = Palette.get();
    for (size_t i = 0; i < PaletteTemplates.size(); ++i) {
        const std::string caption = i < PaletteCaptions.size() ? PaletteCaptions[i] : PaletteTemplates[i].name;
        // An object that links to its own kind comes as a pair (a ring and its partner).
        if (fb::GameObject* specimen = _view->Specimen({{"template", PaletteTemplates[i].name}})) {
            for (const LinkField& link : EditorView::LinkFieldsOf(*specimen)) {
                // The first link field whose target type the specimen itself carries makes the
                // pair. A field without a target type does not count, since it says nothing about
                // its own kind.
                if (!link.targetType.empty() && EditorView::HasComponent(*specimen, link.targetType)) {
                    _pairComponent[i] = link.component;
                    _pairField[i] = link.field;
                    break;
                }
            }
        }
        // Pairing is worked out before this test, so it is known even where no buttons can be
        // made.
        if (!container || PaletteButton.empty()) continue;
        fb::GameObject* button = engine.Instantiate(PaletteButton);
        if (!button) continue;
        button->SetName("Palette" + caption);
        button->SetParent(container, false);
        if (auto* rect = button->GetComponent<fb::RectTransform>()) {
            // Each button hangs one height below the one before: at a height of 40, the button
            // with index 3 sits at -120.
            rect->anchoredPosition = {rect->anchoredPosition.x, -PaletteButtonHeight * static_cast<float>(i)};
            rect->Refresh();
        }
        fb::GameObject* text = button->FindChild("Text");
        if (auto* label = text ? text->GetComponent<fb::UiText>() : nullptr) label->text = caption;
        if (auto* b = button->GetComponent<fb::Button>()) {
            b->Clicked.Add(Lifetime(), [this, i](fb::Button&, const fb::EventArgs&) { ChoosePlacing(i); });
        }
        if (auto* image = button->GetComponent<fb::UiImage>()) {
            // The image's own colour is kept, so that RefreshCaptions can put it back when the
            // button is no longer the chosen one. Palette entries fill the template name and leave
            // the tool empty; tool buttons do the reverse.
            _marked.push_back({image->Self<fb::UiImage>(), image->color, PaletteTemplates[i].name, ""});
        }
    }
}

void LevelEditor::WireButtons() {
    // Buttons are matched by the name of their object in the canvas, so these names must agree
    // with the scene. An entry with no object of that name is simply never wired.
    const struct {
        const char* name;
        void (*action)(LevelEditor&);
    } buttons[] = {
        {"MenuButton", [](LevelEditor& e) { e.Leave("MainMenuScene"); }},
        {"NewButton", [](LevelEditor& e) { e.NewLevel(); }},
        {"OpenButton", [](LevelEditor& e) { e.ShowOpen(); }},
        {"SaveButton", [](LevelEditor& e) { e.Save(); }},
        {"PlayButton", [](LevelEditor& e) { e.Play(); }},
        {"UndoButton", [](LevelEditor& e) { e.Undo(); }},
        {"RedoButton", [](LevelEditor& e) { e.Redo(); }},
        {"SelectTool", [](LevelEditor& e) { e.SetTool(Tool::Select); }},
        {"BoxTool", [](LevelEditor& e) { e.SetTool(Tool::Box); }},
        {"LinkTool", [](LevelEditor& e) { e.SetTool(Tool::Link); }},
        {"GroundTool", [](LevelEditor& e) { e.SetTool(Tool::Ground); }},
        {"RockTool", [](LevelEditor& e) { e.SetTool(Tool::Rock); }},
        {"GridButton", [](LevelEditor& e) { e.ToggleGrid(); }},
        {"LookButton", [](LevelEditor& e) { e.NextLook(); }},
        {"RotateLeftButton", [](LevelEditor& e) { e.RotateSelection(kRotateStep); }},
        {"RotateRightButton", [](LevelEditor& e) { e.RotateSelection(-kRotateStep); }},
        {"DuplicateButton", [](LevelEditor& e) { e.DuplicateSelection(); }},
        {"DeleteButton", [](LevelEditor& e) { e.DeleteSelection(); }},
        {"CloseShapeButton", [](LevelEditor& e) { e.CloseOrOpenShape(); }},
        {"ProveButton", [](LevelEditor& e) { e.ProveOrCancel(); }},
        {"ExportButton", [](LevelEditor& e) { e.Export(); }},
    };
    fb::GameObject* canvas = FirstTopLevelCanvas(GetEngine());
    if (!canvas) return;
    std::vector<fb::GameObject*> stack{canvas};
    while (!stack.empty()) {
        fb::GameObject* o = stack.back();
        stack.pop_back();
        for (fb::GameObject* child : o->Children()) stack.push_back(child);
        auto* button = o->GetComponent<fb::Button>();
        if (!button) continue;
        for (const auto& b : buttons) {
            if (o->Name() != b.name) continue;
            // The action is copied into the handler because `buttons` is a local array, gone by
            // the time of a click.
            button->Clicked.Add(Lifetime(), [this, action = b.action](fb::Button&, const fb::EventArgs&) { action(*this); });
        }
        // The tools' buttons show which one is in use.
        const std::string name = o->Name();
        auto* image = o->GetComponent<fb::UiImage>();
        // "BoxTool" is kept as "Box", the text ToolName gives for that tool, which is what
        // RefreshCaptions compares. A bare "Tool" is too short to count.
        if (image && name.size() > 4 && name.ends_with("Tool")) {
            _marked.push_back({image->Self<fb::UiImage>(), image->color, "", name.substr(0, name.size() - 4)});
        }
    }
}

// ---- every frame ---------------------------------------------------------------------------

void LevelEditor::OnUpdate() {
    fb::Engine& engine = GetEngine();
    if (_leaving) return;
    // Time is stopped again if anything has set it going since the last frame.
    if (engine.TimeScale() != 0) engine.SetTimeScale(0);
    Keys();
    _pointer.Update(*this, engine);
    // Do, Undo and Redo call AfterChange themselves; this catches a version of the history that
    // changed in some other way.
    if (Session().history.Version() != _syncedVersion) AfterChange();
    if (_problemsStale) {
        // Counts the frames since the last change. From the tenth on, a check that was put off for
        // its cost is made in any case.
        ++_stillFrames;
        CheckProblems(_stillFrames >= kStillFramesForCheck);
    }
    FollowProof();
    if (fb::Camera* camera = MainCamera()) {
        // The camera's place is stored every frame, so OnStart finds the latest one whichever way
        // the scene was left.
        Session().hasView = true;
        Session().cameraAt = camera->Object().Position().xy();
        Session().cameraSize = camera->size;
        fb::Box2 seen = camera->VisibleArea();
        seen.extents = seen.extents * kShownBeyondView;
        _view->ShowWithin(seen);
    }
    // Comes last, so the shapes show what the keys, the pointer and the proof did in this frame.
    FillOverlay();
}

void LevelEditor::Keys() {
    fb::Engine& engine = GetEngine();
    // The keys of a frame in which a field was typed into are the field's, also those after the
    // Return that ended the typing.
    const fb::UiSystem* ui = engine.GetSystem<fb::UiSystem>();
    const bool typing = ui && ui->Focused();
    const bool typed = _typing;
    // Remembers the focus for one frame more, so the frame right after the typing ended is skipped
    // too.
    _typing = typing;
    if (typing || typed) return;
    // While the list of levels is open, Escape closes it and the other editor keys do nothing.
    if (LevelPicker* picker = Picker.get(); picker && picker->Showing()) {
        if (TakeKey(engine, "escape")) picker->Hide();
        return;
    }
    if (TakeKey(engine, "ctrl+z")) Undo();
    if (TakeKey(engine, "ctrl+shift+z") || TakeKey(engine, "ctrl+y")) Redo();
    if (TakeKey(engine, "delete") || TakeKey(engine, "backspace")) DeleteSelection();
    if (TakeKey(engine, "ctrl+d")) DuplicateSelection();
    if (TakeKey(engine, "ctrl+s")) Save();
    if (TakeKey(engine, "ctrl+a")) {
        std::vector<std::string> all;
        for (const std::string& name : _view->Names()) {
            const LevelPartKind kind = _view->KindOf(name);
            // Markers, backdrop and set-up stay out, so selecting everything gathers only placed
            // objects and terrain.
            if (kind == LevelPartKind::Object || kind == LevelPartKind::Terrain) all.push_back(name);
        }
        Select(std::move(all));
    }
    if (TakeKey(engine, "return")) FinishDrawing();
    // An arrow key moves by one grid step, or by 0.1 when the grid is off or has no step.
    const float step = _grid && GridStep > 0 ? GridStep : 0.1f;
    const struct {
        const char* key;
        fb::Vec2 by;
    } nudges[] = {{"left", {-step, 0}}, {"right", {step, 0}}, {"up", {0, step}}, {"down", {0, -step}}};
    for (const auto& n : nudges) {
        if (TakeKey(engine, n.key)) Do(LevelEdits::Move(Session().document, Selection(), n.by));
    }
    if (TakeKey(engine, "escape")) {
        // Escape takes back one thing at a time: first the line being drawn, then the tool, the
        // chosen point and the selection. Only when none of these is left does it leave for the
        // menu.
        if (!_drawing.empty()) {
            _drawing.clear();
            Status("Line dropped");
        } else if (_tool != Tool::Select) {
            SetTool(Tool::Select);
        } else if (_chosenPoint >= 0) {
            _chosenPoint = -1;
        } else if (!Selection().empty()) {
            Select({});
        } else {
            Leave("MainMenuScene");
        }
    }
}

void LevelEditor::AfterChange() {
    EditorSession& session = Session();
    // A drag still under way belongs to the level before the change, so it is cancelled before the
    // view takes over the new document.
    _pointer.Cancel(*this);
    _view->Sync(session.document);
    // Noting the version here keeps OnUpdate from calling this again for the same change.
    _syncedVersion = session.history.Version();
    _links = session.document.Links();
    _refused.clear();
    for (const std::string& name : _view->Names()) {
        // Objects the view has an error for are gathered by name; FillOverlay marks them.
        if (!_view->ErrorOf(name).empty()) _refused.push_back(name);
    }
    // What went is no longer selected.
    std::erase_if(session.selection, [&](const std::string& name) { return !session.document.Find(name); });
    // Must follow the pruning of the selection and the view's sync: the name then surely stands in
    // the document, and the result of Find below can be dereferenced. A chosen point past the last
    // one, as after an undo, is let go.
    const std::string terrain = SelectedTerrain();
    if (terrain.empty() || _chosenPoint >= static_cast<int>(LevelEdits::TerrainPoints(session.document.At(*session.document.Find(terrain))).size())) {
        _chosenPoint = -1;
    }
    // Marked stale before the check, which may decide to wait; the flag then stays set and
    // OnUpdate tries again.
    _problemsStale = true;
    _stillFrames = 0;
    CheckProblems(false);
    RefreshPanel();
    RefreshCaptions();
}

// Covers every way the scene can end, also those that do not pass through Leave. With no current
// engine there is no time scale to restore, hence the test.
void LevelEditor::OnDestroyed() {
    // A proof runs only while its level is being edited.
    if (_proving) {
        if (LevelProver* prover = LevelChecks::Prover()) prover->Cancel();
        _proving = false;
    }
    // The game's time runs again wherever the player goes next.
    if (fb::Engine::HasCurrent()) GetEngine().SetTimeScale(_timeScaleBefore);
}

// ---- what the pointer works with -----------------------------------------------------------

fb::Vec2 LevelEditor::Snap(fb::Vec2 world) const {
    // With a step of 0.5, 1.3 becomes round(2.6) * 0.5 = 1.5. The test for a step of zero or less
    // also keeps the division below from failing.
    if (!_grid || GridStep <= 0) return world;
    return {std::round(world.x / GridStep) * GridStep, std::round(world.y / GridStep) * GridStep};
}

bool LevelEditor::Do(LevelEdit edit) {
    // The message is copied first, since the edit is moved into the history. When the history does
    // not take the edit, neither status nor view is touched, and callers use the false to say why.
    const std::string what = edit.what;
    if (!Session().history.Do(Session().document, std::move(edit))) return false;
    Status(what);
    AfterChange();
    return true;
}

void LevelEditor::Select(std::vector<std::string> names) {
    std::vector<std::string> kept;
    for (std::string& name : names) {
        // The first of equal names wins and the order stays: A, B, A becomes A, B. The names are
        // not looked up in the document here; AfterChange drops those that are not in it.
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) kept.push_back(std::move(name));
    }
    Session().selection = std::move(kept);
    // A chosen point is an index into the terrain that was selected before, so it means nothing
    // for the new selection.
    _chosenPoint = -1;
    RefreshPanel();
}

std::string LevelEditor::SelectedTerrain() const {
    const auto& selection = Selection();
    // Point editing needs exactly one selected object, and a terrain; with anything else the
    // answer is "".
    if (selection.size() != 1 || !_view || _view->KindOf(selection.front()) != LevelPartKind::Terrain) return "";
    return selection.front();
}

void LevelEditor::PlaceAt(fb::Vec2 world) {
    const LevelDocument& doc = Session().document;
    const auto entry = std::find_if(PaletteTemplates.begin(), PaletteTemplates.end(),
                                    [&](const fb::TemplateRef& t) { return t.name == _placing; });
    const size_t i = static_cast<size_t>(entry - PaletteTemplates.begin());
    // A template missing from the palette gives i equal to the palette's size, which fails the
    // first test, and it is placed singly.
    LevelEdit edit = i < _pairField.size() && !_pairField[i].empty()
                         ? LevelEdits::PlacePair(doc, _placing, world, {PairDistance, 0}, _pairComponent[i], _pairField[i])
                         : LevelEdits::Place(doc, _placing, world);
    std::vector<std::string> placed;
    // The names are read before Do takes the edit away. Selecting waits until after Do, because
    // AfterChange drops names the document does not have yet. Both halves of a pair end up
    // selected.
    for (const ObjectChange& c : edit.changes) placed.push_back(LevelDocument::NameOf(c.after));
    if (Do(std::move(edit))) Select(std::move(placed));
}

void LevelEditor::AddDrawingPoint(fb::Vec2 world) {
    const bool rock = _tool == Tool::Rock;
    // Closing is measured on the screen, so it works alike at every zoom. At 50 pixels to the
    // unit, a tap 0.2 units from the first corner is 10 pixels off and closes the rock; one 0.3
    // units off is 15 and adds a corner.
    if (rock && _drawing.size() >= 3 && MainCamera() &&
        fb::Distance(world, _drawing.front()) * MainCamera()->PixelsPerUnit() <= 12) {
        FinishDrawing();
        return;
    }
    // A second tap on the same, possibly snapped, spot would add a segment of no length, so it is
    // ignored.
    if (!_drawing.empty() && _drawing.back() == world) return;
    _drawing.push_back(world);
    Status(std::string(rock ? "Rock" : "Ground") + ": " + std::to_string(_drawing.size()) + " points (" +
           (rock ? "tap the first point or press Return to close it" : "Return finishes the line") + ")");
}

void LevelEditor::FinishDrawing() {
    if (_drawing.empty()) return;
    const bool closed = _tool == Tool::Rock;
    LevelEdit edit = LevelEdits::AddTerrain(Session().document, _drawing, closed, CurrentLook());
    // With too few points the drawing is kept, so more can be added.
    if (edit.Empty()) {
        Status(closed ? "A rock needs 3 points or more" : "Ground needs 2 points or more");
        return;
    }
    const std::string name = LevelDocument::NameOf(edit.changes.front().after);
    // The edit has been made from the points by now, so they can go before it is applied.
    _drawing.clear();
    if (Do(std::move(edit))) Select({name});
}

void LevelEditor::LinkObjects(const std::string& from, const std::string& to) {
    const LevelDocument& doc = Session().document;
    // A drag that ends on nothing, or on the object it began at, takes away the first link
    // starting there; further links need a drag each.
    if (to.empty() || to == from) {
        for (const LevelDocument::Link& link : _links) {
            if (link.from == from) {
                Do(LevelEdits::Link(doc, from, link.component, link.field, ""));
                // The loop has to end here: Do rebuilds _links, and `link` refers into the old
                // list.
                return;
            }
        }
        Status(from + " has no link to take away");
        return;
    }
    // Either way round: a door's button names its door, a ring names its partner.
    for (const auto& [a, b] : {std::pair{from, to}, std::pair{to, from}}) {
        for (const LinkField& field : _view->LinkFields(a)) {
            // A field without a target type takes any object; otherwise the other end must have
            // that component. The fields of `from` are all tried before those of `to`, and the
            // first that fits is set.
            if (!field.targetType.empty() && !_view->Has(b, field.targetType)) continue;
            Do(LevelEdits::Link(doc, a, field.component, field.field, b));
            return;
        }
    }
    Status(from + " and " + to + " cannot be linked");
}

// Only the view is changed. The session's document and the synced version stay as they were, and
// the next AfterChange shows the real level again.
void LevelEditor::Preview(const LevelDocument& preview) { _view->Sync(preview); }

void LevelEditor::Status(const std::string& text) {
    _status = text;
    if (fb::UiText* status = StatusText.get()) status->text = text;
}

// ---- commands ------------------------------------------------------------------------------

void LevelEditor::Undo() {
    const LevelEdit* next = Session().history.NextUndo();
    // The text is copied before the history moves, because `next` points to an edit the history
    // holds.
    const std::string what = next ? next->what : "";
    if (Session().history.Undo(Session().document)) {
        Status("Undone: " + what);
        AfterChange();
    } else {
        Status("Nothing to undo");
    }
}

void LevelEditor::Redo() {
    const LevelEdit* next = Session().history.NextRedo();
    const std::string what = next ? next->what : "";
    if (Session().history.Redo(Session().document)) {
        Status("Redone: " + what);
        AfterChange();
    } else {
        Status("Nothing to redo");
    }
}

void LevelEditor::DeleteSelection() {
    const std::string terrain = SelectedTerrain();
    // A chosen point goes before the object: Delete takes the point alone and leaves the terrain
    // selected.
    if (!terrain.empty() && _chosenPoint >= 0) {
        if (!Do(LevelEdits::RemovePoint(Session().document, terrain, static_cast<size_t>(_chosenPoint)))) {
            Status("A line keeps at least 2 points, a rock 3");
        }
        _chosenPoint = -1;
        return;
    }
    // The message appears only if something was selected and none of it could be removed; with an
    // empty selection the key does nothing.
    if (!Do(LevelEdits::Remove(Session().document, Selection())) && !Selection().empty()) {
        Status("The spawn spot and the edges stay; move them instead");
    }
}

void LevelEditor::DuplicateSelection() {
    std::vector<std::string> copies;
    // The copies land to the right and below by the same distance, and their new names come back
    // in `copies` to be selected.
    LevelEdit edit = LevelEdits::Duplicate(Session().document, Selection(), {DuplicateOffset, -DuplicateOffset}, copies);
    if (Do(std::move(edit))) Select(std::move(copies));
}

void LevelEditor::RotateSelection(float degrees) { Do(LevelEdits::Rotate(Session().document, Selection(), degrees)); }

bool LevelEditor::Save() {
    EditorSession& session = Session();
    const std::string name = NameField ? NameField->text : session.levelName;
    std::string error;
    if (!PlayerLevels::IsGoodName(name, error)) {
        Status("Not saved: " + error);
        return false;
    }
    if (!PlayerLevels::Save(GetEngine().Config().dataDir, name, session.document.SceneText(), error)) {
        Status("Not saved: " + error);
        return false;
    }
    // Name and saved version change only once the file is written, so a failed save leaves the
    // session as it was.
    session.levelName = name;
    session.savedVersion = session.history.Version();
    Status("Saved as " + name);
    return true;
}

void LevelEditor::Play() {
    // A check that was put off is made now, so the decision rests on the level as it stands.
    if (_problemsStale) CheckProblems(true);
    if (!_problems.empty()) {
        Status("Mend the problems first: " + ProblemLine());
        return;
    }
    EditorSession& session = Session();
    fb::Engine& engine = GetEngine();
    const std::string& data = engine.Config().dataDir;
    if (data.empty()) {
        Status("Cannot play: there is no data folder to write the level to");
        return;
    }
    std::string name = NameField ? NameField->text : session.levelName;
    std::string why;
    // The name typed stays the level's when the editor comes back.
    if (PlayerLevels::IsGoodName(name, why)) {
        session.levelName = name;
    } else {
        // A name that cannot be used does not prevent playing: the file is called Untitled and the
        // session keeps its old name.
        name = kUntitled;
    }
    // Played from the editor: Back and Menu come straight back here.
    LevelDocument played = session.document;
    // The back button is redirected in the copy alone, so these settings get into neither the
    // session's document nor a later save.
    if (const auto manager = played.FindTemplate(LevelDocument::MANAGER_TEMPLATE)) {
        played.Apply(LevelEdits::SetField(played, LevelDocument::NameOf(played.At(*manager)), "", "MainManager",
                                          "BackButtonNavigationTarget", PlayerLevels::EDITOR_SCENE));
        played.Apply(LevelEdits::SetField(played, LevelDocument::NameOf(played.At(*manager)), "", "MainManager",
                                          "BackButtonShowDialog", false));
    }
    const std::string folder = data + "/" + kTestPlayFolder;
    const std::string file = folder + "/" + name + ".json";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string error;
    if (ec || !fb::AtomicFile::Write(file, played.SceneText(), error)) {
        Status("Cannot play: " + (ec ? ec.message() : error));
        return;
    }
    // The written file is tried before the scene is left, so a level that is refused shows its
    // reason here with the editor still open.
    if (!PlayerLevels::Loads(engine, file, error)) {
        Status("Cannot play: " + error);
        return;
    }
    session.testPlayFile = file;
    Leave(file);
}

void LevelEditor::ProveOrCancel() {
    LevelProver* prover = LevelChecks::Prover();
    // The same button starts and stops. _proving is cleared before ShowProof, which picks the
    // button's caption by it.
    if (_proving) {
        if (prover) prover->Cancel();
        _proving = false;
        ShowProof("Proof cancelled", -1);
        // FollowProof rewrites the proof line in each frame without a running proof, so the status
        // line is where this message lasts.
        Status("Proof cancelled");
        return;
    }
    if (!prover) {
        Status("This build cannot prove levels");
        return;
    }
    if (_problemsStale) CheckProblems(true);
    if (!_problems.empty()) {
        Status("Mend the problems first: " + ProblemLine());
        return;
    }
    std::string error;
    if (!prover->Start(Session().document, error)) {
        Status("Cannot prove it: " + error);
        return;
    }
    _proving = true;
    // The version the proof was started on; FollowProof stops the proof as soon as the history
    // shows another.
    _provingVersion = Session().history.Version();
    ShowProof("Proving: looking for a route...", 0);
}

void LevelEditor::ShowProof(const std::string& line, float fraction) {
    if (fb::UiText* text = ProofText.get()) {
        text->text = line;
        text->Object().SetActive(!line.empty());
    }
    // The button that started the proof stops it.
    if (fb::GameObject* prove = GetEngine().FindPath("EditorCanvas/TopBar/ProveButton/Text")) {
        if (auto* caption = prove->GetComponent<fb::UiText>()) caption->text = _proving ? "Cancel" : "Prove";
    }
    fb::GameObject* bar = ProofBar.get();
    if (!bar) return;
    // A negative fraction hides the bar; zero shows it empty.
    bar->SetActive(fraction >= 0);
    fb::GameObject* fill = bar->FindChild("Fill");
    auto* whole = bar->GetComponent<fb::RectTransform>();
    auto* rect = fill ? fill->GetComponent<fb::RectTransform>() : nullptr;
    if (whole && rect) {
        // The fill takes its width from the whole bar: 200 wide at a fraction of 0.25 gives 50.
        // Clamping keeps it inside the bar when the time runs over the budget.
        rect->size = {whole->size.x * std::clamp(fraction, 0.0f, 1.0f), rect->size.y};
        rect->Refresh();
    }
}

void LevelEditor::FollowProof() {
    EditorSession& session = Session();
    LevelProver* prover = LevelChecks::Prover();
    if (!_proving || !prover) {
        // With no proof under way, the line shows the par for as long as the session counts the
        // level as proved, and is emptied otherwise.
        if (!_proving) ShowProof(session.Proved() ? "Proved: par " + std::to_string(session.proof.par) : "", -1);
        return;
    }
    if (session.history.Version() != _provingVersion) {
        prover->Cancel();
        _proving = false;
        ShowProof("", -1);
        Status("The level changed: its proof was stopped");
        return;
    }
    const ProofProgress p = prover->Progress();
    if (p.running) {
        char line[160];
        // The depth under search: one past the last the solver has finished.
        std::snprintf(line, sizeof line, "Proving: depth %d, %ld tries, %d s", p.depth + 1, p.tries,
                      static_cast<int>(p.seconds));
        // The bar follows time, not depth: 15 seconds of a budget of 60 fill a quarter. A budget
        // below one second counts as one, which also avoids dividing by zero.
        ShowProof(line, static_cast<float>(p.seconds / std::max(1.0, p.budget)));
        return;
    }
    // Cleared before the par edit below. That edit can change the version, which must not look
    // like a change made during the proof.
    _proving = false;
    if (!p.proved) {
        ShowProof("Not proved: " + p.message, -1);
        Status("Not proved: " + p.message);
        return;
    }
    // The route's jumps become the level's par; the proof holds for the level as it then stands.
    const LevelDocument& doc = session.document;
    if (const auto manager = doc.FindTemplate(LevelDocument::MANAGER_TEMPLATE)) {
        Do(LevelEdits::SetField(doc, LevelDocument::NameOf(doc.At(*manager)), "", PlayerLevels::MODE_COMPONENT,
                                PlayerLevels::PAR_FIELD, p.par));
    }
    // The version is read after the par edit, since one taken before it would belong to an older
    // state of the level than the one kept.
    session.proof = {session.history.Version(), p.par, p.script, p.route};
    Status("Proved in " + std::to_string(p.par) + " jump(s): that is its par");
}

bool LevelEditor::Export() {
    EditorSession& session = Session();
    const std::string name = NameField ? NameField->text : session.levelName;
    std::string error;
    if (!PlayerLevels::IsGoodName(name, error)) {
        Status("Not exported: " + error);
        return false;
    }
    // A proof has to be at hand before anything is written, because its par and script go into the
    // file.
    if (!session.Proved()) {
        Status("Not exported: prove the level first");
        return false;
    }
    const std::string& data = GetEngine().Config().dataDir;
    if (data.empty()) {
        Status("Not exported: there is no data folder");
        return false;
    }
    SharedLevel shared;
    shared.name = name;
    // The text is made once and used for both the proof and the file, so the two speak of the same
    // bytes.
    shared.scene = session.document.SceneText();
    PlayerLevels::Entry meta;
    // The maker is read out of the scene itself, so a copied or edited level is exported under the
    // name it carries.
    PlayerLevels::ReadMeta(json::parse(shared.scene), meta);
    shared.maker = meta.maker;
    shared.par = session.proof.par;
    shared.proof = ShareFile::Proof(name, shared.scene, shared.par, session.proof.script);
    const std::string folder = data + "/" + kSharedFolder;
    const std::string file = folder + "/" + name + ShareFile::EXTENSION;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !ShareFile::Write(file, shared, error)) {
        Status("Not exported: " + (ec ? ec.message() : error));
        return false;
    }
    Status("Exported to " + file);
    return true;
}

void LevelEditor::Leave(const std::string& scene) {
    _pointer.Cancel(*this);
    // From here on OnUpdate returns at once; otherwise it would stop the time again that the next
    // line sets going.
    _leaving = true;
    GetEngine().SetTimeScale(_timeScaleBefore);
    GameGlobals::LoadSceneThroughLoader(scene);
}

bool LevelEditor::Confirmed(const std::string& action, const std::string& question) {
    // The first call with unsaved changes stores the action and asks; a second call with the same
    // action goes ahead. A different action in between replaces the stored one and asks anew.
    if (!Session().Unsaved() || _pendingConfirm == action) {
        _pendingConfirm.clear();
        return true;
    }
    _pendingConfirm = action;
    Status(question);
    return false;
}

void LevelEditor::NewLevel() {
    // Nothing is asked when no level is open, as on the first start of the editor.
    if (Session().open && !Confirmed("new", "Unsaved changes: press New again to drop them")) return;
    // Made before StartOn replaces the document, since CurrentLook reads it: the new level takes
    // the look of the one being left.
    LevelDocument level = LevelEdits::NewLevel(CurrentLook(), GameGlobals::PlayerData.PlayerName);
    StartOn(std::move(level), "");
    Status("A new level");
}

void LevelEditor::StartOn(LevelDocument level, std::string name) {
    EditorSession& session = Session();
    session.Start(std::move(level), std::move(name));
    _drawing.clear();
    _chosenPoint = -1;
    _pendingConfirm.clear();
    if (fb::TextInput* field = NameField.get()) field->SetText(session.levelName);
    // While OnStart is still opening its level there is no view; OnStart then frames the level and
    // calls AfterChange itself.
    if (_view) {
        FrameLevel();
        AfterChange();
    }
}

void LevelEditor::ShowOpen() {
    LevelPicker* picker = Picker.get();
    if (!picker) return;
    std::vector<LevelPicker::Entry> entries;
    for (const PlayerLevels::Entry& e : PlayerLevels::List(GetEngine().Config().dataDir)) {
        // The prefix tells OnPicked where a level comes from, so a player's level called copy_3
        // has the key "mine_copy_3" and is not mixed up with a shipped one. Damaged levels are
        // listed too, with a note.
        entries.push_back({"mine_" + e.name, e.name + (e.problem.empty() ? "" : " (damaged)")});
    }
    const auto& levels = GameGlobals::Levels;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].IsEnabled) entries.push_back({"copy_" + std::to_string(i + 1), "Copy of level " + std::to_string(i + 1)});
    }
    picker->Show("Open a level", std::move(entries));
}

void LevelEditor::OnPicked(const std::string& key) {
    // The key is part of the action, so agreeing to drop the changes for one level does not hold
    // for another.
    if (!Confirmed("open " + key, "Unsaved changes: open it again to drop them")) return;
    if (key.rfind("mine_", 0) == 0) {
        OpenOwn(key.substr(5));
    } else if (key.rfind("copy_", 0) == 0) {
        // Skips the five characters of the prefix: "copy_12" gives 12. Text that is no number
        // gives 0, which CopyShipped turns down.
        CopyShipped(std::atoi(key.c_str() + 5));
    }
}

void LevelEditor::OpenOwn(const std::string& name) {
    const std::string file = PlayerLevels::FileOf(GetEngine().Config().dataDir, name);
    LevelDocument level;
    std::string error;
    try {
        // Thrown so that a missing level takes the same way out as an unreadable one. The open
        // level is replaced only after everything was read, so a failure leaves it alone.
        if (file.empty()) throw fb::LoadError("no level named \"" + name + "\"");
        if (!LevelDocument::ImportScene(fb::ReadJsonFile(file), level, error)) throw fb::LoadError(file + ": " + error);
    } catch (const fb::LoadError& e) {
        Status(std::string("Cannot open it: ") + e.what());
        return;
    }
    StartOn(std::move(level), name);
    Status("Opened " + name);
}

void LevelEditor::CopyShipped(int levelNumber) {
    const auto& levels = GameGlobals::Levels;
    // Level numbers start at 1 and the list at 0. The range is tested first, so the lookup after
    // it stays inside the list.
    if (levelNumber < 1 || static_cast<size_t>(levelNumber) > levels.size() ||
        !levels[static_cast<size_t>(levelNumber) - 1].IsEnabled) {
        Status("Only an unlocked level can be copied");
        return;
    }
    const std::string& content = GetEngine().Config().contentDir;
    const std::string file = content + "/scenes/Level" + std::to_string(levelNumber) + ".json";
    LevelDocument level;
    std::string error;
    try {
        if (!LevelDocument::ImportScene(fb::ReadJsonFile(file), level, error)) throw fb::LoadError(file + ": " + error);
    } catch (const fb::LoadError& e) {
        Status(std::string("Cannot copy it: ") + e.what());
        return;
    }
    // The par is looked up by the level's number, since MakeOwn removes the component of the
    // shipped level that goes with it.
    MakeOwn(level, GameGlobals::PlayerData.PlayerName, LevelPars::Of(content, levelNumber));
    // A copy of level 3 starts under the name Level3-copy.
    StartOn(std::move(level), "Level" + std::to_string(levelNumber) + "-copy");
    Status("A copy of level " + std::to_string(levelNumber) + ": save it under a name of yours");
}

const TerrainPalette& LevelEditor::CurrentLook() const {
    const LevelDocument& doc = Session().document;
    const auto camera = doc.FindTemplate(LevelDocument::CAMERA_TEMPLATE);
    if (camera) {
        // The document holds no name of its look, so it is recognised by the camera's background
        // colour.
        for (const json& c : doc.At(*camera).value("components", json::array())) {
            if (!c.is_object() || c.value("type", json()) != "Camera" || !c.contains("background")) continue;
            for (const TerrainPalette& look : _looks) {
                // The sky is rounded in the same way as the numbers the edits write, since an
                // unrounded colour could miss an exact match.
                const json sky = json::array({LevelEdits::Rounded(look.sky.r), LevelEdits::Rounded(look.sky.g),
                                              LevelEdits::Rounded(look.sky.b), LevelEdits::Rounded(look.sky.a)});
                if (c["background"] == sky) return look;
            }
        }
    }
    // A background that matches no look, or a level without a camera, counts as the first one.
    return _looks.front();
}

void LevelEditor::NextLook() {
    const TerrainPalette& now = CurrentLook();
    // CurrentLook returns a reference into _looks, so comparing addresses finds its index. The
    // modulo below wraps round: with three looks, the one after index 2 is index 0.
    size_t i = 0;
    while (i < _looks.size() && &_looks[i] != &now) ++i;
    Do(LevelEdits::SetPalette(Session().document, _looks[(i + 1) % _looks.size()]));
}

void LevelEditor::ToggleGrid() {
    _grid = !_grid;
    Status(_grid ? "Snapping to the grid" : "Free placing");
    RefreshCaptions();
}

void LevelEditor::CloseOrOpenShape() {
    const std::string terrain = SelectedTerrain();
    if (terrain.empty()) {
        Status("Select a ground line or a rock first");
        return;
    }
    bool closed = false;
    // Only the closed flag is wanted here; the points themselves are not used.
    LevelEdits::TerrainPoints(Session().document.At(*Session().document.Find(terrain)), &closed);
    if (!Do(LevelEdits::SetClosed(Session().document, terrain, !closed, CurrentLook()))) {
        Status("A rock needs 3 points or more");
    }
}

void LevelEditor::SetTool(Tool tool) {
    // Changing the tool finishes a started line and does not drop it. This must come before _tool
    // changes, because FinishDrawing reads it to tell a rock from ground. Choosing the same tool
    // again drops the line, and so does a change while it has too few points.
    if (!_drawing.empty() && tool != _tool) FinishDrawing();
    _drawing.clear();
    _tool = tool;
    if (tool != Tool::Place) _placing.clear();
    _pointer.Cancel(*this);
    Status(ToolHelp(tool));
    RefreshCaptions();
}

void LevelEditor::ChoosePlacing(size_t paletteIndex) {
    if (paletteIndex >= PaletteTemplates.size()) return;
    // SetTool comes first, since it sets a status and captions of its own; both are set again
    // below, once _placing holds the new template.
    SetTool(Tool::Place);
    _placing = PaletteTemplates[paletteIndex].name;
    const std::string caption = paletteIndex < PaletteCaptions.size() ? PaletteCaptions[paletteIndex] : _placing;
    Status("Tap where the " + caption + " goes");
    RefreshCaptions();
}

// ---- what shows ----------------------------------------------------------------------------

void LevelEditor::RefreshPanel() {
    PropertyPanel* panel = Properties.get();
    if (!panel || !_view) return;
    const LevelDocument& doc = Session().document;
    const auto& selection = Selection();
    std::vector<PropertyPanel::Property> rows;
    if (selection.size() == 1 && doc.Find(selection.front())) {
        const std::string& name = selection.front();
        const json& object = doc.At(*doc.Find(name));
        const std::string templ = LevelDocument::TemplateOf(object);
        // "position" and "rotation" are keys without a component; OnPropertyChanged knows them by
        // name and does not give them to ParseKey.
        rows.push_back({"position", "Position", Pair(LevelEdits::PositionOf(object)), true});
        if (LevelDocument::KindOf(object) == LevelPartKind::Object) {
            rows.push_back({"rotation", "Rotation", FieldRows::Shown(LevelEdits::Rounded(LevelEdits::RotationOf(object))), true});
        }
        // The rows come from the object built in the view and not from its JSON, so fields the
        // level does not set itself are shown as well.
        if (fb::GameObject* root = _view->Root(name)) {
            for (PropertyPanel::Property& p : FieldRows::Of(*root)) rows.push_back(std::move(p));
        }
        panel->Show(templ.empty() || templ == name ? name : name + " (" + templ + ")", std::move(rows));
        return;
    }
    if (selection.size() > 1) {
        panel->Show(std::to_string(selection.size()) + " objects", {});
        return;
    }
    // Nothing selected: the level's own settings, its mode's fields.
    if (const auto manager = doc.FindTemplate(LevelDocument::MANAGER_TEMPLATE)) {
        for (const json& c : doc.At(*manager).value("components", json::array())) {
            if (!c.is_object() || c.value("type", json()) != PlayerLevels::MODE_COMPONENT) continue;
            // A specimen with the mode as its only component is enough to get rows. The prefix
            // "level:" tells OnPropertyChanged to send the change to the level manager.
            if (fb::GameObject* specimen = _view->Specimen({{"name", "LevelSettings"}, {"components", json::array({c})}})) {
                rows = FieldRows::Of(*specimen, "level:");
            }
        }
    }
    panel->Show("Level", std::move(rows));
}

void LevelEditor::RefreshCaptions() {
    if (fb::UiText* look = LookCaption.get()) look->text = CurrentLook().caption;
    if (fb::UiText* grid = GridCaption.get()) grid->text = _grid ? "Grid on" : "Grid off";
    if (fb::UiText* tool = ToolCaption.get()) {
        tool->text = _tool == Tool::Place ? std::string("Place ") + _placing : ToolName(_tool);
    }
    for (const Marked& m : _marked) {
        // A palette button is lit when its template is being placed, a tool button when its name
        // is that of the tool in use; an image with neither name is never lit.
        const bool chosen = m.placing.empty() ? !m.tool.empty() && m.tool == ToolName(_tool)
                                              : _tool == Tool::Place && m.placing == _placing;
        if (fb::UiImage* image = m.image.get()) image->color = chosen ? ChosenColor : m.color;
    }
}

std::string LevelEditor::ProblemLine() const {
    if (_problems.empty()) return "";
    const LevelProblem& p = _problems.front();
    return (p.object.empty() ? "" : p.object + ": ") + p.what;
}

void LevelEditor::CheckProblems(bool now) {
    using Clock = std::chrono::steady_clock;
    // The wait counts from the end of the last check: one that took 0.05 seconds holds back the
    // next for 0.2. Returning early leaves _problemsStale set, so OnUpdate asks again.
    const double at = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    // A costly check (a large level) waits while the level keeps changing, so that editing
    // stays quick: it runs again once a few times its cost has passed, or the level stands still.
    if (!now && at - _checkedAt < kCheckShare * _checkSeconds) return;
    _problems = LevelChecks::Problems().Problems(Session().document);
    const double done = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    _checkSeconds = done - at;
    _checkedAt = done;
    _problemsStale = false;
    RefreshProblems();
}

void LevelEditor::RefreshProblems() {
    fb::UiText* text = ProblemsText.get();
    if (!text) return;
    std::string lines;
    for (size_t i = 0; i < _problems.size() && i < static_cast<size_t>(kProblemLinesShown); ++i) {
        const LevelProblem& p = _problems[i];
        lines += (i ? "\n" : "") + std::string("! ") + (p.object.empty() ? "" : p.object + ": ") + p.what;
    }
    // Eight problems give five lines and "+ 3 more".
    if (_problems.size() > static_cast<size_t>(kProblemLinesShown)) {
        lines += "\n+ " + std::to_string(_problems.size() - kProblemLinesShown) + " more";
    }
    text->text = lines;
    text->Object().SetActive(!_problems.empty());
}

void LevelEditor::FillOverlay() {
    EditorOverlay* overlay = _overlay.get();
    if (!overlay) return;
    OverlayShapes s;
    // A step of 0 stands for no grid.
    s.gridStep = _grid ? GridStep : 0;
    const auto placed = [&](const char* name) {
        fb::GameObject* root = _view->Root(name);
        // A marker without an object in the view is put at the origin.
        return root ? root->Position().xy() : fb::Vec2{};
    };
    s.spawn = placed(LevelDocument::SPAWN_SPOT);
    s.edgeTopLeft = placed(LevelDocument::EDGE_TOP_LEFT);
    s.edgeBottomRight = placed(LevelDocument::EDGE_BOTTOM_RIGHT);
    for (const std::string& name : Selection()) {
        s.selected.push_back(_view->Bounds(name));
        for (const EditorView::Handle& h : _view->Handles(name)) {
            s.handles.push_back(h.world);
            s.tethers.push_back({_view->Bounds(name).center, h.world});
        }
    }
    for (const LevelDocument::Link& link : _links) {
        s.links.push_back({_view->Bounds(link.from).center, _view->Bounds(link.to).center});
    }
    std::string linkFrom;
    fb::Vec2 linkTo;
    // The link being dragged runs from its object to the pointer and is drawn along with the
    // finished ones.
    if (_pointer.Linking(linkFrom, linkTo)) s.links.push_back({_view->Bounds(linkFrom).center, linkTo});
    const std::string terrain = SelectedTerrain();
    if (fb::GameObject* root = terrain.empty() ? nullptr : _view->Root(terrain)) {
        s.points = LevelEdits::TerrainPoints(Session().document.At(*Session().document.Find(terrain)));
        // The document holds the points relative to their object; they are turned into world
        // positions in place for drawing.
        root->TransformPoints(s.points.data(), s.points.size());
        s.chosenPoint = _chosenPoint;
    }
    if (!_drawing.empty()) {
        s.drawing = _drawing;
        // The spot under the pointer is added as the next point, snapped to the grid, so the line
        // shows where it would go.
        if (auto hover = _pointer.Hover()) s.drawing.push_back(Snap(*hover));
        // The hovered point counts too, so a rock is drawn closed from its second fixed corner on.
        s.drawingClosed = _tool == Tool::Rock && s.drawing.size() > 2;
    }
    s.boxing = _pointer.Boxing(s.boxFrom, s.boxTo);
    for (const LevelProblem& p : _problems) {
        if (p.object.empty() || !_view->Root(p.object)) continue;
        const fb::Box2 b = _view->Bounds(p.object);
        s.problems.push_back({b.Max().x, b.Max().y});
        // `errors` runs parallel to `problems`: an empty string for the checker's findings, the
        // object's name for one the view refused. Each push to one list needs a push to the other.
        s.errors.push_back("");
    }
    if (Session().Proved()) s.route = Session().proof.route;
    for (const std::string& name : _refused) {
        const auto index = Session().document.Find(name);
        // A refused object gets its marker at the position written in the document.
        s.problems.push_back(index ? LevelEdits::PositionOf(Session().document.At(*index)) : fb::Vec2{});
        s.errors.push_back(name);
    }
    overlay->shapes = std::move(s);
}

void LevelEditor::OnPropertyChanged(const PropertyArgs& args) {
    const LevelDocument& doc = Session().document;
    const auto& selection = Selection();
    std::string object;
    std::string key = args.key;
    if (key.rfind("level:", 0) == 0) {
        const auto manager = doc.FindTemplate(LevelDocument::MANAGER_TEMPLATE);
        if (!manager) return;
        object = LevelDocument::NameOf(doc.At(*manager));
        // Cuts off the six characters of "level:". args.key stays whole, because the panel's rows
        // below are found by the full key.
        key = key.substr(6);
    } else if (selection.size() == 1) {
        object = selection.front();
    } else {
        return;
    }
    const auto index = doc.Find(object);
    if (!index) return;
    // The value as shown, to read the typed text against its kind.
    json current;
    for (const PropertyPanel::Property& p : Properties->Properties()) {
        // A text row only has to say that it is text, so an empty string is enough; other rows are
        // parsed to tell a list from a single value.
        if (p.key == args.key) current = p.isText ? json(std::string()) : json::parse(p.value, nullptr, false);
    }
    std::string why;
    LevelEdit edit;
    if (key == "position" || key == "rotation") {
        json value = FieldRows::Read(args.text, key == "position" ? json::array() : json(0.0), why);
        if (key == "position") {
            if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) {
                Status("Not taken: a position is two numbers, x and y");
                RefreshPanel();
                return;
            }
            // Only x and y are typed, so z is taken from the document: [1, 2, 5] with "3, 4" typed
            // in becomes [3, 4, 5]. An object with no position, or one with only two numbers, gets
            // 0.
            const float z = doc.At(*index).value("position", json::array({0, 0, 0})).size() > 2
                                ? doc.At(*index)["position"][2].get<float>()
                                : 0.0f;
            value = json::array({LevelEdits::Rounded(value[0].get<float>()), LevelEdits::Rounded(value[1].get<float>()),
                                 LevelEdits::Rounded(z)});
        } else if (!value.is_number()) {
            Status("Not taken: a rotation is a number of degrees");
            RefreshPanel();
            return;
        }
        edit = LevelEdits::SetPlacement(doc, object, key, value);
    } else {
        const auto parsed = FieldRows::ParseKey(key);
        if (!parsed) return;
        const json value = FieldRows::Read(args.text, current, why);
        // Null counts as a failure only together with a reason; the word null itself is valid JSON
        // and goes on to the loader's judgement.
        if (value.is_null() && !why.empty()) {
            Status("Not taken: " + why);
            RefreshPanel();
            return;
        }
        edit = LevelEdits::SetField(doc, object, parsed->part, parsed->component, parsed->field, value);
    }
    // Nothing would change, but the panel is filled again so that the row shows the held value and
    // not the typed text.
    if (edit.Empty()) {
        RefreshPanel();
        return;
    }
    // The loader is the judge of a value: what it refuses is not taken. The set-up is judged by
    // the component alone, as it stands apart from the level it sets up.
    json judged = edit.changes.front().after;
    if (LevelDocument::KindOf(judged) == LevelPartKind::Setup) {
        json alone = json::array();
        for (const json& c : judged.value("components", json::array())) {
            // Only the component being edited is tried out, without the manager's other
            // components.
            if (c.is_object() && c.value("type", json()) == FieldRows::ParseKey(key)->component) alone.push_back(c);
        }
        judged = {{"name", LevelDocument::NameOf(judged)}, {"components", alone}};
    }
    // Probed before Do, so a refused value never reaches the document or the history, and filling
    // the panel again brings the old one back.
    if (const std::string error = _view->Probe(judged); !error.empty()) {
        Status("Not taken: " + error);
        RefreshPanel();
        return;
    }
    Do(std::move(edit));
}

}  // namespace game
