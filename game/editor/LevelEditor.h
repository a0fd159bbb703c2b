#pragma once
// The level editor, the controller of "EditorScene". It edits the level the session holds
// (EditorSession) through undoable steps (LevelEdits), shows it as it will play (EditorView)
// with the editor's marks over it (EditorOverlay), and wires the scene's canvas: the palette of
// level templates (a button each, "Palette" + caption), the tools, the property panel, the
// level picker, the name field and the status line. The pointer is read by EditorPointer.
//
// The game's time stands still in the editor, so nothing placed moves; it runs again when the
// editor is left. Keys (not while a text field has the focus): Ctrl+Z undo, Ctrl+Shift+Z and
// Ctrl+Y redo, Delete or Backspace removes the selection (or the chosen terrain point), Ctrl+D
// duplicates, Ctrl+S saves, Ctrl+A selects everything, the arrows nudge the selection a grid step,
// Return finishes a terrain line, Escape steps back (the line being drawn, the tool, the
// selection, then the editor itself).
//
// Buttons of the canvas, found by name: MenuButton, NewButton, OpenButton, SaveButton,
// PlayButton, UndoButton, RedoButton, SelectTool, BoxTool, LinkTool, GroundTool, RockTool,
// GridButton, LookButton, RotateLeftButton, RotateRightButton, DuplicateButton, DeleteButton,
// CloseShapeButton, ProveButton (Cancel while a proof runs), ExportButton.
//
// Prove runs the installed prover (LevelChecks) in the background, shown on ProofText and the
// fill of ProofBar (depth, tries, time); a route sets the level's par and shows as ghost dots until
// the level changes. Export writes the proved level as the data folder's shared/NAME.flingball.

#include <memory>
#include <string>
#include <vector>

#include "game/editor/EditorPointer.h"
#include "game/editor/LevelChecks.h"
#include "game/editor/LevelEdits.h"
#include "platform/core/Component.h"

namespace fb {
class Camera;
class TextInput;
class UiImage;
class UiText;
}  // namespace fb

namespace game {

class EditorOverlay;
class EditorView;
class LevelPicker;
class PropertyPanel;
struct EditorSession;
struct PropertyArgs;

class LevelEditor : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    enum class Tool : int { Select = 0, Box = 1, Link = 2, Place = 3, Ground = 4, Rock = 5 };

    std::vector<fb::TemplateRef> PaletteTemplates;  // every level object the palette offers
    std::vector<std::string> PaletteCaptions;       // their captions, one word each
    fb::TemplateRef PaletteButton;                  // a button with a child "Text"
    fb::Ref<fb::GameObject> Palette;                // where the palette's buttons go
    float PaletteButtonHeight = 40;
    std::vector<fb::TemplateRef> Looks;             // the terrain palettes (LevelLook), the first for new levels
    float GridStep = 0.5f;
    float PairDistance = 4;                         // a pair's second piece, to the right
    float DuplicateOffset = 1;
    float MinCameraSize = 5;
    float MaxCameraSize = 12;
    fb::Ref<PropertyPanel> Properties;
    fb::Ref<LevelPicker> Picker;
    fb::Ref<fb::TextInput> NameField;
    fb::Ref<fb::UiText> StatusText;
    fb::Ref<fb::UiText> ProblemsText;
    fb::Ref<fb::UiText> LookCaption;
    fb::Ref<fb::UiText> GridCaption;
    fb::Ref<fb::UiText> ToolCaption;
    fb::Ref<fb::UiText> ProofText;
    fb::Ref<fb::GameObject> ProofBar;  // its child "Fill" grows with the proof's time
    fb::Color ChosenColor{1, 0.8f, 0.25f, 1};  // the palette entry and the tool in use

    LevelEditor();
    ~LevelEditor() override;

    // The commands, as the buttons and keys give them.
    void Undo();
    void Redo();
    void DeleteSelection();
    void DuplicateSelection();
    void RotateSelection(float degrees);
    bool Save();
    void Play();
    void ProveOrCancel();
    bool Export();
    void NewLevel();
    void ShowOpen();
    void NextLook();
    void ToggleGrid();
    void CloseOrOpenShape();
    void SetTool(Tool tool);
    void ChoosePlacing(size_t paletteIndex);
    void Leave(const std::string& scene);

    // What the pointer works with.
    EditorSession& Session() const;
    EditorView& View() const { return *_view; }
    fb::Camera* MainCamera() const;
    Tool CurrentTool() const { return _tool; }
    const std::string& Placing() const { return _placing; }
    fb::Vec2 Snap(fb::Vec2 world) const;
    bool Do(LevelEdit edit);
    void Select(std::vector<std::string> names);
    const std::vector<std::string>& Selection() const;
    // The one selected terrain object, or "".
    std::string SelectedTerrain() const;
    int ChosenPoint() const { return _chosenPoint; }
    void ChoosePoint(int index) { _chosenPoint = index; }
    void PlaceAt(fb::Vec2 world);
    // A point for the terrain line being drawn; the first point again closes a rock.
    void AddDrawingPoint(fb::Vec2 world);
    void FinishDrawing();
    const std::vector<fb::Vec2>& Drawing() const { return _drawing; }
    void LinkObjects(const std::string& from, const std::string& to);
    // Shows the level as `preview` has it until the next change (a point or handle being dragged).
    void Preview(const LevelDocument& preview);
    void Status(const std::string& text);
    const std::vector<LevelProblem>& Problems() const { return _problems; }

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

private:
    void OpenFromRequest();
    void OpenOwn(const std::string& name);
    void CopyShipped(int levelNumber);
    void StartOn(LevelDocument level, std::string name);
    void FrameLevel();
    void ReadLooks();
    void MakePalette();
    void WireButtons();
    void Keys();
    void AfterChange();
    void RefreshPanel();
    void RefreshCaptions();
    void RefreshProblems();
    // The level's problems asked again (`now`: even when a costly check ran just before).
    void CheckProblems(bool now);
    void FollowProof();
    void ShowProof(const std::string& line, float fraction);
    void FillOverlay();
    void OnPropertyChanged(const PropertyArgs& args);
    void OnPicked(const std::string& key);
    // True when the same press came twice in a row (a step that drops unsaved changes).
    bool Confirmed(const std::string& action, const std::string& question);
    const TerrainPalette& CurrentLook() const;
    std::string ProblemLine() const;

    std::unique_ptr<EditorView> _view;
    EditorPointer _pointer;
    fb::Ref<EditorOverlay> _overlay;
    std::vector<TerrainPalette> _looks;
    std::vector<std::string> _pairComponent;  // per palette entry: the field that makes it a pair
    std::vector<std::string> _pairField;
    Tool _tool = Tool::Select;
    std::string _placing;
    bool _grid = true;
    std::vector<fb::Vec2> _drawing;
    int _chosenPoint = -1;
    std::vector<LevelProblem> _problems;
    uint64_t _syncedVersion = ~0ull;
    std::vector<LevelDocument::Link> _links;
    std::vector<std::string> _refused;
    // Buttons that show what is chosen: a palette entry (its template) or a tool (its name).
    struct Marked {
        fb::Ref<fb::UiImage> image;
        fb::Color color;
        std::string placing;
        std::string tool;
    };
    std::vector<Marked> _marked;  // objects the loader did not take, marked in the view
    std::string _pendingConfirm;
    std::string _status;
    float _timeScaleBefore = 1;
    bool _leaving = false;
    bool _typing = false;  // a text field had the focus at the end of the last frame
    bool _problemsStale = false;  // the level changed since its problems were asked
    int _stillFrames = 0;
    double _checkedAt = 0, _checkSeconds = 0;  // the last check's end and cost (real time)
    bool _proving = false;
    uint64_t _provingVersion = 0;  // the history's version the proof under way is of
};

}  // namespace game
