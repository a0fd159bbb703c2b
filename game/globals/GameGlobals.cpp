/*
 * Keeps the saved records, the shared pause and the hand-over between scenes. Each record is
 * stored as one Base64 line of XML: a load decodes it into a fresh record, falls back to salvaging
 * single values, clamps the result and only then replaces the live one. Loads also note the files
 * that must not be written over, and every save asks that note first, so the two sides depend on
 * each other. Initialise has to run before both, because the paths are empty until then. Open
 * panels sit in a separate stack that decides when time runs again.
 */
#include "game/globals/GameGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <set>
#include <nlohmann/json.hpp>
#include <system_error>
#include <type_traits>

#include "game/globals/LevelStars.h"
#include "game/globals/PowerUps.h"
#include "game/globals/RecordXml.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/Base64.h"
#include "platform/data/DamagedFile.h"
#include "platform/data/GuardedFile.h"
#include "platform/data/Utf8.h"

namespace game {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Chooses at compile time between the list and the single-record functions of RecordXml, so that
// all three records share one load path and one save path.
template <class Data>
constexpr bool kIsLevelList = std::is_same_v<Data, std::vector<LevelInfo>>;

// Strings in the dump must be valid UTF-8 whatever the player typed.
nlohmann::json JsonText(std::string_view text) { return fb::Utf8::Repaired(text); }

// Walks the record's field table, so a field listed there appears in the dump without a change
// here. Strings take the JsonText branch because nlohmann's dump() throws on invalid UTF-8 by
// default.
template <class Record>
nlohmann::json RecordJson(const Record& record) {
    nlohmann::json out = nlohmann::json::object();
    ForEachField<Record>([&](const auto& field) {
        const auto& value = record.*field.member;
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
            out[std::string(field.name)] = JsonText(value);
        } else {
            out[std::string(field.name)] = value;
        }
    });
    return out;
}

// Appends locked, uncompleted levels up to MAX_LEVEL; a longer list stays as it is.
void PadLevels(std::vector<LevelInfo>& levels) {
    // Numbering goes on from the list's length, which keeps level n at entry n - 1: a list of 18
    // gains levels 19 and 20, an empty one gains 1 to 20.
    for (int n = static_cast<int>(levels.size()) + 1; n <= GameGlobals::MAX_LEVEL; ++n) {
        LevelInfo level;
        level.LevelNumber = n;
        level.Stars = 1;
        level.IsEnabled = false;
        level.BestJumpsCount = 0;
        levels.push_back(level);
    }
}

// Files that exist but could not be read at their last load, and whether that was said already.
std::set<std::string>& UnreadableFiles() {
    static std::set<std::string> files;
    return files;
}
// Paths for which a refused save needs no further log line, either because one was written or
// because LoadInto has already said that the record stays in memory.
std::set<std::string>& RefusedSaveSaid() {
    static std::set<std::string> files;
    return files;
}

// Values outside their sense, set back into it; one log line each.
template <class Value>
void ClampField(const std::string& file, const char* name, Value& value, Value low, Value high) {
    // The bounds must have exactly the field's type, or template deduction fails; hence 0.0f for a
    // float field and 0 for an int.
    Value kept = value;
    if constexpr (std::is_floating_point_v<Value>) {
        // Tested before the clamp because std::clamp hands a NaN back unchanged. Infinity also
        // goes to the low bound, not the high one, so an infinite Distance becomes 0.
        if (!std::isfinite(value)) {
            value = low;
        } else {
            value = std::clamp(value, low, high);
        }
    } else {
        value = std::clamp(value, low, high);
    }
    // A NaN equals nothing, itself included, so a replaced NaN is logged like any other change. A
    // volume of 140 logs 140 and the 100 used instead.
    if (!(kept == value)) {
        std::string was = std::isnan(static_cast<double>(kept)) ? std::string("NaN") : std::to_string(kept);
        fb::Log::Line("data file " + file + ": " + name + " " + was + " is out of range; using " + std::to_string(value));
    }
}

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr float kFloatMax = std::numeric_limits<float>::max();

void ClampRecord(const std::string& file, SettingsInfo& s) {
    ClampField(file, "SFXVolume", s.SFXVolume, 0, 100);
    ClampField(file, "MusicVolume", s.MusicVolume, 0, 100);
}

// The upper bounds are the types' own maxima, so for finite values only the lower bounds can
// change anything: MaxLives -3 becomes 0 and Checkpoint 0 becomes 1.
void ClampRecord(const std::string& file, PlayerInfo& p) {
    ClampField(file, "MaxLives", p.MaxLives, 0, kIntMax);
    ClampField(file, "MainCurrency", p.MainCurrency, 0, kIntMax);
    ClampField(file, "Distance", p.Distance, 0.0f, kFloatMax);
    ClampField(file, "Checkpoint", p.Checkpoint, 1, kIntMax);
    ClampField(file, "Smash", p.Smash, 0, kIntMax);
    ClampField(file, "EasySmash", p.EasySmash, 0, kIntMax);
    ClampField(file, "MediumSmash", p.MediumSmash, 0, kIntMax);
    ClampField(file, "HardSmash", p.HardSmash, 0, kIntMax);
}

void ClampRecord(const std::string& file, std::vector<LevelInfo>& levels) {
    for (LevelInfo& level : levels) {
        ClampField(file, "Stars", level.Stars, 0, LevelStars::MAX_STARS);
        ClampField(file, "BestJumpsCount", level.BestJumpsCount, 0, kIntMax);
    }
}

// Asked before every load and save, so that an empty path does not reach the file functions.
bool HasDataFolder(const std::string& filePath) {
    if (!filePath.empty()) return true;
    fb::Log::Line("saved data: no data folder is set, so nothing is loaded or saved");
    return false;
}

}  // namespace

void GameGlobals::Initialise(const std::string& dataFolder) {
    // Same order as a fresh process: paths, records, run totals, service id; then the hand-over.
    // No folder means no files, not files in the root folder.
    const bool hasFolder = !dataFolder.empty();
    FilePathLevelInfo = hasFolder ? dataFolder + "/Li.dat" : std::string();
    FilePathSettingsInfo = hasFolder ? dataFolder + "/Si.dat" : std::string();
    FilePathPlayerInfo = hasFolder ? dataFolder + "/Pi.dat" : std::string();
    // Both sets are keyed by path. An entry left from an earlier use of the same folder would go
    // on refusing saves there.
    UnreadableFiles().clear();
    RefusedSaveSaid().clear();
    Levels.clear();
    GameSettings = SettingsInfo();
    PlayerData = PlayerInfo();
    DistanceTemp = 0;
    SmashTemp = 0;
    ServiceUserID.clear();
    PlayLevelIntros = false;
    SceneToLoad.reset();
}

int GameGlobals::GetSlideMenuPrice(SlideMenuPanelButtonTypes buttonType) {
    const PowerUp* powerUp = FindPowerUp(buttonType);
    return powerUp ? powerUp->price : 0;
}

// Handles the three records one after another, and none of them stops the next. Testing one path
// is enough, since Initialise sets or empties all three together.
void GameGlobals::LoadAllData() {
    if (!HasDataFolder(FilePathLevelInfo)) return;
    // A missing file, or a damaged one that is now set aside, gets a fresh one. A file that could
    // not be read, or not be moved aside, is left alone: writing over it could lose it.
    ReadStatus status;
    // A repaired record is written back at once: its old file is aside now.
    if (LoadInto(FilePathLevelInfo, Levels, &status)) {
        if (status == ReadStatus::Repaired || status == ReadStatus::Salvaged) {
            // A salvaged list may be short or even lack its first levels, so it is padded before
            // front() is used and before the new file is written.
            PadLevels(Levels);
            Levels.front().IsEnabled = true;
            SaveLevelInfo();
        }
    } else {
        if (status == ReadStatus::Missing || status == ReadStatus::Damaged) {
            BuildLevelsInfo();
            SaveLevelInfo();
        } else if (Levels.empty()) {
            // The file stays unwritten here, so the list lives in memory only. A list from an
            // earlier load is worth more than the defaults and is kept.
            BuildLevelsInfo();
        }
    }
    // Needed after a clean load too: a valid file may hold fewer than MAX_LEVEL levels, or none,
    // and front() on an empty list is undefined.
    PadLevels(Levels);
    // The first level can always be played, whatever the file said (the file waits for the next save).
    Levels.front().IsEnabled = true;

    // True when the path is free for a new file. LoadInto reports Loaded or Unreadable when a bad
    // file could not be moved aside, and both give false here, so that file is not replaced.
    auto needsSave = [](bool loaded, ReadStatus s) {
        return loaded ? (s == ReadStatus::Repaired || s == ReadStatus::Salvaged)
                      : (s == ReadStatus::Missing || s == ReadStatus::Damaged);
    };
    bool loaded = LoadInto(FilePathSettingsInfo, GameSettings, &status);
    if (needsSave(loaded, status)) SaveSettingsInfo();
    loaded = LoadInto(FilePathPlayerInfo, PlayerData, &status);
    // After a missing or damaged file the record was not touched by the load, so what gets written
    // is its present value, the defaults right after Initialise.
    if (needsSave(loaded, status)) SavePlayerInfo();
}

// Pads a new local list rather than Levels itself, because PadLevels keeps existing entries and
// would leave old progress in place.
void GameGlobals::BuildLevelsInfo() {
    std::vector<LevelInfo> levels;
    PadLevels(levels);
    levels.front().IsEnabled = true;
    Levels = std::move(levels);
}

// Reads into a separate record, so a failed load leaves `target` as it was. The status handed out
// can differ from the one read: a failed move aside changes it, to tell LoadAllData not to write
// the file.
template <class Data>
bool GameGlobals::LoadInto(const std::string& filePath, Data& target, ReadStatus* status) {
    Data loaded{};
    ReadResult result = LoadFileData(filePath, loaded);
    // A file left alone at an earlier load is said again only once it has changed its state.
    const bool saidBefore = UnreadableFiles().count(filePath) != 0;
    // Must come after saidBefore is taken, or that would be false every time. The branches below
    // put the path back if the file cannot be moved.
    if (result.status != ReadStatus::Unreadable) UnreadableFiles().erase(filePath);
    switch (result.status) {
        case ReadStatus::Loaded:
            ClampRecord(filePath, loaded);
            target = std::move(loaded);
            break;
        case ReadStatus::Repaired:
        case ReadStatus::Salvaged: {
            ClampRecord(filePath, loaded);
            target = std::move(loaded);
            const std::string what = result.status == ReadStatus::Repaired
                                         ? " has values that do not parse (" + result.reason +
                                               "): they take their defaults, the rest is kept"
                                         : " is damaged (" + result.reason + ")";
            std::string keptAs, error;
            // Moving the file frees its path, which is what lets a later save create a new file
            // there without losing the old bytes.
            if (fb::DamagedFile::MoveAside(filePath, keptAs, error)) {
                fb::Log::Line("data file " + filePath + what + "; the file is kept aside as " + keptAs);
            } else {
                // Its bytes are all there is of the original: never written over.
                if (!saidBefore) {
                    fb::Log::Line("data file " + filePath + what + "; the file is left in place: " + error +
                                  "; the record is kept in memory only");
                }
                UnreadableFiles().insert(filePath);
                // The log has already said that the record stays in memory, so the first refused
                // save adds no second line.
                RefusedSaveSaid().insert(filePath);
                // The values are in use, but Repaired or Salvaged would make LoadAllData write
                // them back over the file that is still in place.
                result.status = ReadStatus::Loaded;
            }
            break;
        }
        case ReadStatus::Missing:
            break;
        case ReadStatus::Unreadable:
            // Said when it becomes unreadable, not at every load that finds it so again.
            UnreadableFiles().insert(filePath);
            if (!saidBefore) {
                fb::Log::Line("cannot load data file " + filePath + ": " + result.reason +
                              "; it is left as it is and this record is kept in memory only");
                // An entry from an earlier unreadable spell would silence the next refused save,
                // so it is dropped when a new spell begins.
                RefusedSaveSaid().erase(filePath);
            }
            break;
        case ReadStatus::Damaged: {
            std::string keptAs, error;
            if (fb::DamagedFile::MoveAside(filePath, keptAs, error)) {
                fb::Log::Line("data file " + filePath + " is damaged (" + result.reason + "); kept aside as " +
                              keptAs);
            } else {
                if (!saidBefore) {
                    fb::Log::Line("data file " + filePath + " is damaged (" + result.reason + ") and left in place: " +
                                  error);
                }
                // As Damaged, this would make LoadAllData write defaults to the path; Unreadable
                // makes it keep the record in memory instead.
                result.status = ReadStatus::Unreadable;
                UnreadableFiles().insert(filePath);
            }
            break;
        }
    }
    if (status) *status = result.status;
    return result.status == ReadStatus::Loaded || result.status == ReadStatus::Repaired ||
           result.status == ReadStatus::Salvaged;
}

// Logs a missing file itself, since LoadInto passes over that case silently; for LoadAllData it is
// the normal first start. The list is neither padded nor is its first level unlocked here.
bool GameGlobals::LoadLevelInfo() {
    if (!HasDataFolder(FilePathLevelInfo)) return false;
    ReadStatus status;
    bool loaded = LoadInto(FilePathLevelInfo, Levels, &status);
    if (status == ReadStatus::Missing) fb::Log::Line("cannot load data file " + FilePathLevelInfo + ": no such file");
    return loaded;
}

bool GameGlobals::LoadSettingsInfo() {
    if (!HasDataFolder(FilePathSettingsInfo)) return false;
    ReadStatus status;
    bool loaded = LoadInto(FilePathSettingsInfo, GameSettings, &status);
    if (status == ReadStatus::Missing) {
        fb::Log::Line("cannot load data file " + FilePathSettingsInfo + ": no such file");
    }
    return loaded;
}

bool GameGlobals::LoadPlayerInfo() {
    if (!HasDataFolder(FilePathPlayerInfo)) return false;
    ReadStatus status;
    bool loaded = LoadInto(FilePathPlayerInfo, PlayerData, &status);
    if (status == ReadStatus::Missing) fb::Log::Line("cannot load data file " + FilePathPlayerInfo + ": no such file");
    return loaded;
}

bool GameGlobals::SaveAllowed(const std::string& filePath) {
    if (!UnreadableFiles().count(filePath)) return true;
    // insert() reports true only when the path was not in the set yet, so repeated saves of one
    // record log a single line.
    if (RefusedSaveSaid().insert(filePath).second) {
        fb::Log::Line("not saving data file " + filePath +
                      ": it could not be read, so writing it could lose it; the record is kept in memory only");
    }
    return false;
}

bool GameGlobals::SaveLevelInfo() { return HasDataFolder(FilePathLevelInfo) && SaveFileData(FilePathLevelInfo, Levels); }

bool GameGlobals::SaveSettingsInfo() {
    return HasDataFolder(FilePathSettingsInfo) && SaveFileData(FilePathSettingsInfo, GameSettings);
}

bool GameGlobals::SavePlayerInfo() {
    return HasDataFolder(FilePathPlayerInfo) && SaveFileData(FilePathPlayerInfo, PlayerData);
}

// Undoes the saved form layer by layer: size cap, byte order mark, first line, Base64, UTF-8
// check, a second byte order mark inside the text, then XML. A failure from the size cap or from
// the decoding onwards goes to Salvaged with the raw bytes, not with the half-decoded text.
template <class Data>
GameGlobals::ReadResult GameGlobals::LoadFileData(const std::string& filePath, Data& data) {
    // Only a regular file of at most the cap: a device or a FIFO would never end or never answer.
    fb::FileBytes read = fb::GuardedFile::Read(filePath, kMaxDataFileBytes);
    switch (read.status) {
        case fb::FileBytes::Status::Missing: return {ReadStatus::Missing, "no such file"};
        case fb::FileBytes::Status::Unreadable: return {ReadStatus::Unreadable, read.why};
        case fb::FileBytes::Status::TooLarge: return Salvaged(read.why, read.bytes, data);
        case fb::FileBytes::Status::Read: break;
    }
    const std::string& bytes = read.bytes;
    std::string error;
    std::string_view line = bytes;
    if (line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
    // Cuts off the newline that SaveFileData appends, and anything after it. Without a line break
    // find_first_of gives npos and the whole text is kept.
    line = line.substr(0, line.find_first_of("\r\n"));
    if (line.empty()) return {ReadStatus::Damaged, bytes.empty() ? "the file is empty" : "the first line is empty"};

    std::string xml;
    if (!Base64Decode(line, xml, error)) return Salvaged(error, bytes, data);

    std::string_view text = xml;
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    bool ok;
    std::vector<std::string> badFields;
    if constexpr (kIsLevelList<Data>) {
        ok = RecordXml::ReadList(text, data, error, &badFields);
    } else {
        ok = RecordXml::Read(text, data, error, &badFields);
    }
    if (!ok) return Salvaged(error, bytes, data);
    // The record was read, but some fields were not. Their descriptions are joined with "; " to
    // become the reason in the log line.
    if (!badFields.empty()) {
        std::string reason;
        for (const std::string& b : badFields) reason += (reason.empty() ? "" : "; ") + b;
        return {ReadStatus::Repaired, reason};
    }
    return {ReadStatus::Loaded, {}};
}

// Starts again from the raw bytes, because the strict path stopped at its first error and its
// output may be incomplete.
template <class Data>
GameGlobals::ReadResult GameGlobals::Salvaged(const std::string& reason, std::string_view bytes, Data& data) {
    // The first line as far as it goes, decoded whatever its damage, and the bad bytes replaced.
    std::string_view line = bytes;
    if (line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
    line = line.substr(0, line.find_first_of("\r\n"));
    const std::string xml = fb::Utf8::Repaired(fb::Base64::DecodeTolerant(line));
    size_t values;
    if constexpr (kIsLevelList<Data>) {
        values = RecordXml::SalvageList(xml, data);
    } else {
        values = RecordXml::Salvage(xml, data);
    }
    // With no value recovered the record would be nothing but defaults, so the caller is told
    // Damaged and keeps its present record instead.
    if (values == 0) return {ReadStatus::Damaged, reason};
    return {ReadStatus::Salvaged, reason + "; the " + std::to_string(values) + " value" + (values == 1 ? "" : "s") +
                                      " that could still be read are kept, the rest take their defaults"};
}

// Asks SaveAllowed before any encoding, so a refused save does not touch the file. The write goes
// through AtomicFile, which leaves the previous file in place on failure.
template <class Data>
bool GameGlobals::SaveFileData(const std::string& filePath, const Data& data) {
    if (!SaveAllowed(filePath)) return false;
    std::string xml;
    if constexpr (kIsLevelList<Data>) {
        xml = RecordXml::WriteList(data);
    } else {
        xml = RecordXml::Write(data);
    }
    const std::string line = Base64Encode(xml) + "\n";
    std::string error;
    if (!fb::AtomicFile::Write(filePath, line, error)) {
        fb::Log::Line("cannot save data file " + filePath + " (the previous file is kept): " + error);
        return false;
    }
    return true;
}

std::string GameGlobals::Base64Encode(const std::string& plainText) {
    // Our strings hold UTF-8 already.
    return fb::Base64::Encode(plainText);
}

// Also fails when the Base64 is sound but the decoded bytes are not UTF-8. `plainText` may be
// filled by then, so callers must look at the result first.
bool GameGlobals::Base64Decode(std::string_view base64EncodedData, std::string& plainText, std::string& error) {
    if (!fb::Base64::Decode(base64EncodedData, plainText, error)) return false;
    return fb::Utf8::IsValid(plainText, &error);
}

nlohmann::json GameGlobals::DumpJson() {
    nlohmann::json levels = nlohmann::json::array();
    for (const LevelInfo& level : Levels) levels.push_back(RecordJson(level));
    nlohmann::json out = nlohmann::json::object();
    out["MIN_CAMERA_SIZE"] = MIN_CAMERA_SIZE;
    out["MAX_CAMERA_SIZE"] = MAX_CAMERA_SIZE;
    out["MAX_LEVEL"] = MAX_LEVEL;
    out["SHOW_FPS"] = SHOW_FPS;
    out["UI_MARGINS"] = nlohmann::json::array({UI_MARGINS.x, UI_MARGINS.y});  // as the engine dumps a Vec2
    // Each price is listed under the name in its own table row, so a new row in kPowerUps shows up
    // here by itself. ExtraLifeCost has no row and is added by hand.
    for (const PowerUp& powerUp : kPowerUps) out[powerUp.priceName] = powerUp.price;
    out["ExtraLifeCost"] = ExtraLifeCost;
    out["SceneToLoad"] = SceneToLoad ? JsonText(*SceneToLoad) : nlohmann::json(nullptr);
    out["FilePathLevelInfo"] = JsonText(FilePathLevelInfo);
    out["FilePathSettingsInfo"] = JsonText(FilePathSettingsInfo);
    out["FilePathPlayerInfo"] = JsonText(FilePathPlayerInfo);
    out["Levels"] = std::move(levels);
    out["GameSettings"] = RecordJson(GameSettings);
    out["PlayerData"] = RecordJson(PlayerData);
    out["DistanceTemp"] = DistanceTemp;
    out["SmashTemp"] = SmashTemp;
    out["ServiceUserID"] = JsonText(ServiceUserID);
    out["PlayLevelIntros"] = PlayLevelIntros;
    return out;
}

}  // namespace game

namespace game {

void GameGlobals::HandleTouchLayer(fb::Component* cameraLayer, bool isEnabled) {
    if (cameraLayer) cameraLayer->SetEnabled(isEnabled);
}

namespace {

// The panels that hold the pause. They are held weakly, so the stack does not keep a closed
// scene's panel alive. `capturedTimeScale` has a meaning only while a panel is open.
struct ModalStack {
    std::vector<std::weak_ptr<const void>> open;  // in opening order
    float capturedTimeScale = 1;

    void DropGone() {
        std::erase_if(open, [](const std::weak_ptr<const void>& p) { return p.expired(); });
    }
    // Compares addresses, which works as long as Lifetime() points at the component itself. An
    // expired entry locks to null and so matches no panel.
    auto Find(const fb::Component& panel) {
        const void* key = &panel;
        return std::find_if(open.begin(), open.end(), [key](const std::weak_ptr<const void>& p) {
            auto locked = p.lock();
            return locked.get() == key;
        });
    }
};

ModalStack& Modals() {
    static ModalStack stack;
    return stack;
}

}  // namespace

void GameGlobals::OpenModal(const fb::Component& panel, fb::Component* cameraLayer, float restoreTimeScale) {
    ModalStack& modals = Modals();
    // Gone panels must leave first: one left behind would make the stack look occupied, and the
    // new panel's time scale would not be captured.
    modals.DropGone();
    // A second entry for the same panel would outlive its one close and leave the game paused.
    if (modals.Find(panel) != modals.open.end()) return;
    // Only the first panel's scale counts. If A opens with 1 and B, created during the pause,
    // opens with 0, the last close still restores 1.
    if (modals.open.empty()) modals.capturedTimeScale = restoreTimeScale;
    modals.open.push_back(panel.Lifetime());
    HandleTouchLayer(cameraLayer, false);
    panel.GetEngine().SetTimeScale(0);
}

void GameGlobals::CloseModal(const fb::Component& panel, fb::Component* cameraLayer, float restoreTimeScale) {
    ModalStack& modals = Modals();
    modals.DropGone();
    auto it = modals.Find(panel);
    if (it == modals.open.end()) {
        if (!modals.open.empty()) return;  // never unpause under another panel
        modals.capturedTimeScale = restoreTimeScale;
    } else {
        modals.open.erase(it);
        // Panels may close in any order. With A and B open, closing A keeps the pause, and closing
        // B then restores the scale that A brought.
        if (!modals.open.empty()) return;
    }
    HandleTouchLayer(cameraLayer, true);
    panel.GetEngine().SetTimeScale(modals.capturedTimeScale);
}

bool GameGlobals::IsModalOpen() {
    Modals().DropGone();
    return !Modals().open.empty();
}

bool GameGlobals::IsModalOpen(const fb::Component& panel) {
    ModalStack& modals = Modals();
    modals.DropGone();
    return modals.Find(panel) != modals.open.end();
}

bool GameGlobals::IsTopModal(const fb::Component& panel) {
    ModalStack& modals = Modals();
    modals.DropGone();
    // DropGone has just removed expired entries, so the last one is the newest panel still alive,
    // even if a later one was destroyed without closing.
    return !modals.open.empty() && modals.open.back().lock().get() == static_cast<const void*>(&panel);
}

void GameGlobals::LoadSceneThroughLoader(const std::string& sceneName) {
    // Set before the load is requested, so the target is in place whenever the loading scene looks
    // for it.
    SceneToLoad = sceneName;
    fb::Engine& engine = fb::Engine::Current();
    engine.LoadScene(engine.Project().loadingScene);
}

}  // namespace game
