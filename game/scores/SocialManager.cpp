/*
 * Keeps the player's name and two totals in step with the score service, asks for a name when none
 * usable is saved, and fills the leaderboard dialog. The shared Synchronise flags say what is
 * still to be sent: OnStep turns a raised flag into a request, and Answered raises it again after
 * a failure, with a growing wait. Authentication comes first, because the other three requests are
 * held back until the client is authenticated. Board queries run apart from the flags: RunQuery
 * asks for the top rows, then perhaps for those around the player, and BuildLeaderText makes the
 * row objects.
 */
#include "game/scores/SocialManager.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "game/audio/GlobalMusic.h"
#include "game/globals/GameGlobals.h"
#include "game/globals/PlayerNameRule.h"
#include "game/scores/EnterNamePanel.h"
#include "game/scores/EventRequests.h"
#include "game/scores/LeaderBoardEntry.h"
#include "game/scores/LeaderboardRequests.h"
#include "game/scores/ScoreService.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/ads/AdService.h"
#include "platform/audio/AudioSource.h"
#include "platform/backend/ChangeUserDetailsRequest.h"
#include "platform/backend/DeviceAuthenticationRequest.h"
#include "platform/backend/ServiceClient.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/ProjectSettings.h"
#include "platform/render/DrawContext.h"
#include "platform/render/ImageLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace game {

namespace {

// Upper case without the locale: country codes are ASCII.
std::string AsciiUpper(std::string s) {
    // Bytes outside a to z pass unchanged, so "de" and "DE" both give "DE" and a digit or a UTF-8
    // byte stays as it is.
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// An answer's "data" rows; none when it has no such list.
const nlohmann::json& DataOf(const fb::backend::Answer& answer) {
    // Static because a reference is returned: the empty list has to outlive the call. A list that
    // is found belongs to the answer, so callers convert it while the answer is still at hand.
    static const nlohmann::json none = nlohmann::json::array();
    const nlohmann::json& raw = answer.Raw();
    if (!raw.is_object()) return none;
    auto it = raw.find("data");
    return it != raw.end() && it->is_array() ? *it : none;
}

}  // namespace

const fb::TypeInfo& SocialManager::StaticType() {
    // OnStart names SyncInit by its string when it calls Invoke, so the spelling there and in this
    // table go together.
    static const fb::TypeInfo type = fb::TypeInfo::Define<SocialManager>("SocialManager")
                                         .Field("EnterNameDialog", &SocialManager::EnterNameDialog)
                                         .Private("_canSynchrinise", &SocialManager::_canSynchrinise)
                                         .Private("_flagSpriteObjects", &SocialManager::_flagSpriteObjects)
                                         .Op("SyncInit", &SocialManager::SyncInit)
                                         .Op("OKButtonClicked", &SocialManager::OKButtonClicked)
                                         .Op("ExitButtonClicked", &SocialManager::ExitButtonClicked)
                                         .Op("LoadMainMenu", &SocialManager::LoadMainMenu);
    return type;
}

std::int64_t SocialManager::DistanceForPost(float distance) {
    const float scaled = distance * 10.0f;
    // nearbyint follows the thread's current rounding mode, so the mode is set for this one call
    // and then put back for the rest of the program.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const float rounded = std::nearbyint(scaled);
    std::fesetround(saved);
    // Catches NaN and infinity, including a finite distance that overflowed when multiplied by
    // ten.
    if (!std::isfinite(rounded)) return 0;
    // 9.2e18 lies just under the largest 64-bit value. Casting a float outside the integer's range
    // is undefined in C++, so the ends are cut off before the cast.
    if (rounded >= 9.2e18f) return INT64_MAX;
    if (rounded <= -9.2e18f) return INT64_MIN;
    return static_cast<std::int64_t>(rounded);
}

// Gives null both when no ScoreService is installed and when it holds no client; callers need only
// the one test.
fb::backend::ServiceClient* SocialManager::Client() const {
    const ScoreService* service = GetEngine().GetSystem<ScoreService>();
    return service ? service->Client() : nullptr;
}

// Unscaled time runs on while the game is paused, so the waits between retries do not stretch with
// a pause.
double SocialManager::Now() const { return GetEngine().Time().unscaledTime; }

// The first manager stays for the whole run. One created later, for instance when its scene is
// loaded again, marks itself and removes its whole object.
void SocialManager::OnCreate() {
    SocialManager* live = Instance();
    if (live && live != this) {
        // OnStart and OnStep test this mark, so a duplicate does nothing even if they are still
        // called before it is gone.
        _duplicate = true;
        GetEngine().Destroy(&Object());
        return;
    }
    instance = Self<SocialManager>();
    GetEngine().SurviveSceneChanges(&Object());
}

void SocialManager::OnStart() {
    if (_duplicate) return;
    fb::Engine& engine = GetEngine();
    // Nothing is sent before SYNC_DELAY has passed: until SyncInit runs, OnStep returns at its
    // first test.
    Invoke("SyncInit", SYNC_DELAY);
    LoadFlags();
    if (auto* ads = engine.GetSystem<fb::AdService>()) {
        if (!ads->Initialised()) ads->Initialise(fb::AdService::IdentifierSetting(engine.Project()), false);
    }
    // Has to come before the music volume and the player's name are read from GameGlobals below.
    GameGlobals::LoadAllData();
    if (fb::AudioSource* music = GlobalMusic::InstanceSource().get()) {
        // The setting is a percentage and the source takes a fraction: 50 becomes 0.5.
        music->volume = static_cast<float>(GameGlobals::GameSettings.MusicVolume) / 100.0f;
    }
    const std::string& stored = GameGlobals::PlayerData.PlayerName;
    // With no saved name the main menu waits: it is loaded by FinishNameDialog once OK or Cancel
    // has settled the name.
    if (stored.empty()) {
        ShowNameDialog();
        return;
    }
    // A saved name the service would refuse (kept by an older game, or edited by hand) is
    // never sent: the player is asked for another, told why, with the old one to mend.
    if (const PlayerNameRule::Verdict verdict = PlayerNameRule::Check(stored); verdict != PlayerNameRule::Verdict::Accepted) {
        fb::Log::Line("SocialManager: the saved name is refused, asking for another: " + PlayerNameRule::Explain(verdict));
        ShowNameDialog();
        // If there is no dialog, ShowNameDialog has already gone on under NO_NAME; the field is
        // then null and the status call below does nothing.
        EnterNamePanel* dialog = EnterNameDialog.get();
        fb::TextInput* field = dialog ? dialog->NameInputField.get() : nullptr;
        if (field) field->SetText(stored);
        // Comes after ShowNameDialog, which empties the status line.
        SetDialogStatus(std::string(SAVED_NAME_REFUSED) + " " + PlayerNameRule::Explain(verdict));
        return;
    }
    if (EnterNamePanel* dialog = EnterNameDialog.get()) dialog->Object().SetActive(false);
    LoadMainMenu();
}

// Builds the map from upper-cased image name to image. CreateLeaderboardEntry puts a row's country
// into the same form, so the case of neither side matters.
void SocialManager::LoadFlags() {
    const std::string content = GetEngine().Config().contentDir;
    _flagSpriteObjects = fb::ImageLibrary::Folder(content, fb::ImageLibrary::kFlagFolder);
    for (const std::string& image : _flagSpriteObjects) {
        // With two names equal in upper case the first (sorted) one stays.
        _flagSprites.emplace(AsciiUpper(fb::ImageLibrary::BaseName(image)), image);
    }
}

void SocialManager::ShowNameDialog() {
    EnterNamePanel* dialog = EnterNameDialog.get();
    if (!dialog) {
        // Without a dialog there is no way to name oneself here; the settings have one.
        fb::Log::Line("SocialManager: no name dialog; going on as " + std::string(NO_NAME));
        ExitButtonClicked();
        return;
    }
    dialog->Object().SetActive(true);
    SetDialogStatus("");
    // Each call adds the handlers anew, so this is to be called once per manager; OnStart reaches
    // it on at most one of its paths.
    if (fb::Button* ok = dialog->OKButton.get()) {
        ok->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { OKButtonClicked(); });
    }
    if (fb::Button* cancel = dialog->CancelButton.get()) {
        cancel->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { ExitButtonClicked(); });
    }
}

// A missing dialog or status label is allowed; the text is then dropped.
void SocialManager::SetDialogStatus(const std::string& text) {
    EnterNamePanel* dialog = EnterNameDialog.get();
    if (fb::UiText* status = dialog ? dialog->StatusText.get() : nullptr) status->text = text;
}

// Takes the typed name only if PlayerNameRule accepts it. A refused name leaves the dialog open
// with the reason shown, and an empty one leaves it as it was.
void SocialManager::OKButtonClicked() {
    // Once a name is settled, a further click or key press must not save again or load the main
    // menu a second time.
    if (_nameDialogDone) return;
    EnterNamePanel* dialog = EnterNameDialog.get();
    const fb::TextInput* field = dialog ? dialog->NameInputField.get() : nullptr;
    const std::string name = field ? field->text : std::string();
    if (name.empty()) return;
    const PlayerNameRule::Verdict verdict = PlayerNameRule::Check(name);
    if (verdict != PlayerNameRule::Verdict::Accepted) {
        SetDialogStatus(PlayerNameRule::Explain(verdict));
        return;
    }
    FinishNameDialog(name);
}

void SocialManager::ExitButtonClicked() {
    if (_nameDialogDone) return;
    // NO_NAME takes the same way as a typed name: stored, saved, flagged for the service and
    // followed by the main menu.
    FinishNameDialog(NO_NAME);
}

void SocialManager::FinishNameDialog(const std::string& name) {
    _nameDialogDone = true;
    GameGlobals::PlayerData.PlayerName = name;
    // A failed save costs only the question again at the next start; the name holds for this run.
    if (!GameGlobals::SavePlayerInfo()) fb::Log::Line("SocialManager: could not save the player's name");
    // Raised even when saving failed. The request itself goes out from a later OnStep, which the
    // manager still gets in the next scene because it survives scene changes.
    SocialManagerFlags::Synchronise_UserName = true;
    if (EnterNamePanel* dialog = EnterNameDialog.get()) dialog->Object().SetActive(false);
    LoadMainMenu();
}

void SocialManager::LoadMainMenu() { GameGlobals::LoadSceneThroughLoader("MainMenuScene"); }

// Opens the gate for OnStep and also for BuildLeaderText, which shows the unavailable message for
// any board asked for earlier. Nothing in this class's code closes it again.
void SocialManager::SyncInit() { _canSynchrinise = true; }

// Each kind has at most one request under way, and after a failure it waits until notBefore. A
// success sets notBefore to 0, so the next change can go out at once.
bool SocialManager::Ready(Kind kind) const {
    const Retry& r = _retry[kind];
    return !r.inFlight && Now() >= r.notBefore;
}

// Closes the request of one kind, whatever its outcome. Every request sent from OnStep has to end
// here, or its kind stays in flight and is never ready again.
void SocialManager::Answered(Kind kind, bool failed) {
    Retry& r = _retry[kind];
    r.inFlight = false;
    if (!failed) {
        r.backoff = FIRST_BACKOFF;
        r.notBefore = 0;
        return;
    }
    // The wait is taken before it is doubled. With F for FIRST_BACKOFF, failures in a row after a
    // success wait F, 2F, 4F and so on, up to MAX_BACKOFF.
    r.notBefore = Now() + r.backoff;
    r.backoff = std::min(r.backoff * 2, MAX_BACKOFF);
    // OnStep lowered the flag when the request went out, so a failure has to raise it again or the
    // value would not be retried.
    switch (kind) {
        case Auth: SocialManagerFlags::Synchronise_DeviceAuthentiction = true; break;
        case Name: SocialManagerFlags::Synchronise_UserName = true; break;
        case Distance: SocialManagerFlags::Synchronise_DistanceScore = true; break;
        case Smash: SocialManagerFlags::Synchronise_BatSmashScore = true; break;
        case KindCount: break;
    }
}

// Runs the sending side, step by step: it does nothing in a duplicate or before SyncInit, and
// otherwise looks at the four flags in turn.
void SocialManager::OnStep() {
    if (_duplicate || !_canSynchrinise) return;
    fb::backend::ServiceClient* client = Client();
    if (!client || !client->IsAvailable()) {
        // While the service is away everything counts as unsent, so its return brings a fresh
        // authentication and then the name and both totals.
        SocialManagerFlags::Synchronise_DeviceAuthentiction = true;
        SocialManagerFlags::Synchronise_UserName = true;
        SocialManagerFlags::Synchronise_DistanceScore = true;
        SocialManagerFlags::Synchronise_BatSmashScore = true;
        return;
    }
    if (SocialManagerFlags::Synchronise_DeviceAuthentiction && Ready(Auth)) {
        // The client was found just above, so this send does go out and the flag can be lowered
        // first.
        SocialManagerFlags::Synchronise_DeviceAuthentiction = false;
        SendAuthentication();
    }
    // Each flag stays raised until its request really goes out.
    if (SocialManagerFlags::Synchronise_UserName && Ready(Name) &&
        UpdatePlayerName(GameGlobals::PlayerData.PlayerName)) {
        SocialManagerFlags::Synchronise_UserName = false;
    }
    // The order of the tests matters: the last one sends the request, so it may run only with the
    // flag up and the kind ready. The total is read at that moment; if it changes and the flag is
    // raised while a request is in flight, the flag waits and the newest total follows.
    if (SocialManagerFlags::Synchronise_DistanceScore && Ready(Distance) &&
        PostDistance(DistanceForPost(GameGlobals::PlayerData.Distance))) {
        SocialManagerFlags::Synchronise_DistanceScore = false;
    }
    // The smash total is already a whole count, so unlike the distance it is not scaled.
    if (SocialManagerFlags::Synchronise_BatSmashScore && Ready(Smash) &&
        PostBatSmash(static_cast<std::int64_t>(GameGlobals::PlayerData.Smash))) {
        SocialManagerFlags::Synchronise_BatSmashScore = false;
    }
}

bool SocialManager::SendAuthentication() {
    fb::backend::ServiceClient* client = Client();
    if (!client) return false;
    _retry[Auth].inFlight = true;
    // The callback holds a Ref and not this, because the answer may come after the manager is
    // gone.
    client->Send(fb::backend::DeviceAuthenticationRequest(client->Device()),
                 [self = Self<SocialManager>()](const fb::backend::AuthenticationAnswer& answer) {
                     SocialManager* me = self.get();
                     if (answer.HasError()) {
                         fb::Log::Line("DeviceAuthenticationRequest Failed");
                         if (me) me->Answered(Auth, true);
                         return;
                     }
                     fb::Log::Line("DeviceAuthenticationRequest Successful");
                     // An answer without an id leaves the known one alone. The id is global and is
                     // kept even when the manager no longer exists; IsOwnRow compares rows with
                     // it.
                     const std::string id = answer.UserId().value_or("");
                     if (!id.empty()) GameGlobals::ServiceUserID = id;
                     if (!me) return;
                     me->Answered(Auth, false);
                     // A new session: the service hears the name and both totals again.
                     SocialManagerFlags::Synchronise_UserName = true;
                     SocialManagerFlags::Synchronise_DistanceScore = true;
                     SocialManagerFlags::Synchronise_BatSmashScore = true;
                 });
    return true;
}

// Returns whether a request was sent. OnStep lowers the flag only on true, so a name that cannot
// go yet is tried again in a later step.
bool SocialManager::UpdatePlayerName(const std::string& playerName) {
    fb::backend::ServiceClient* client = Client();
    if (!client || !client->IsAvailable() || !client->IsAuthenticated()) return false;
    // No name yet (the first start's dialog is still open), or one the service would
    // refuse: the flag stays raised until the player has chosen one.
    if (!PlayerNameRule::IsAcceptable(playerName)) return false;
    // Marked before Send, so that the answer's clearing of the mark comes after it however early
    // the answer arrives.
    _retry[Name].inFlight = true;
    client->Send(fb::backend::ChangeUserDetailsRequest().SetDisplayName(playerName),
                 [self = Self<SocialManager>()](const fb::backend::UserDetailsAnswer& answer) {
                     fb::Log::Line(answer.HasError() ? "ChangeUserDetailsRequest Failed"
                                                     : "ChangeUserDetailsRequest Successful");
                     if (SocialManager* me = self.get()) me->Answered(Name, answer.HasError());
                 });
    return true;
}

// Expects tenths, as DistanceForPost makes them. False means nothing was sent, and the caller
// keeps its flag.
bool SocialManager::PostDistance(std::int64_t dist) {
    fb::backend::ServiceClient* client = Client();
    if (!client || !client->IsAvailable() || !client->IsAuthenticated()) return false;
    _retry[Distance].inFlight = true;
    client->Send(fb::LogEventRequest_POST_END_DIST().Set_DIST(dist),
                 [self = Self<SocialManager>()](const fb::backend::Answer& answer) {
                     fb::Log::Line(answer.HasError() ? "LogEventRequest_POST_END_DIST Failed"
                                                     : "LogEventRequest_POST_END_DIST Successful");
                     if (SocialManager* me = self.get()) me->Answered(Distance, answer.HasError());
                 });
    return true;
}

// Works as PostDistance does, with its own retry slot, so a failing smash post does not delay the
// distance.
bool SocialManager::PostBatSmash(std::int64_t smash) {
    fb::backend::ServiceClient* client = Client();
    if (!client || !client->IsAvailable() || !client->IsAuthenticated()) return false;
    _retry[Smash].inFlight = true;
    client->Send(fb::LogEventRequest_POST_BAT_SMASH().Set_SMASH(smash),
                 [self = Self<SocialManager>()](const fb::backend::Answer& answer) {
                     fb::Log::Line(answer.HasError() ? "LogEventRequest_POST_BAT_SMASH Failed"
                                                     : "LogEventRequest_POST_BAT_SMASH Successful");
                     if (SocialManager* me = self.get()) me->Answered(Smash, answer.HasError());
                 });
    return true;
}

}  // namespace game

namespace game {

// Both ids must be present. Without that test, a row lacking an id would equal the empty id of a
// player not yet authenticated and be marked as their own.
bool SocialManager::IsOwnRow(const LeaderBoardItemData& item) {
    return !item.UserId.empty() && !GameGlobals::ServiceUserID.empty() && item.UserId == GameGlobals::ServiceUserID;
}

// Unreadable rows drop out without a gap: three rows with a bad second one give two items. Places
// counted later are therefore places in this shortened list.
std::vector<LeaderBoardItemData> SocialManager::ConvertRows(const nlohmann::json& data, bool isFloatScore) {
    std::vector<LeaderBoardItemData> out;
    if (!data.is_array()) return out;
    for (const auto& row : data) {
        if (auto item = LeaderBoardItemData::FromRow(row, isFloatScore)) out.push_back(std::move(*item));
    }
    return out;
}

// Appends the rows and returns the player's place counted from 1, or 0 when the player is not
// among them. The place comes from the order of the list, not from the Rank member; if the
// player's row is repeated, the last one counts.
int SocialManager::BuildLeaderItems(std::vector<LeaderBoardItemData>& outputItems,
                                    const std::vector<LeaderBoardItemData>& resultItems) {
    int position = 0;
    int counter = 1;
    for (const LeaderBoardItemData& item : resultItems) {
        outputItems.push_back(item);
        if (IsOwnRow(item)) position = counter;
        ++counter;
    }
    return position;
}

// The flag given to RunQuery picks the request class and also tells ConvertRows to read the rows
// as distance scores.
void SocialManager::GetDistanceLeaderboard(fb::GameObject* parentObject, const fb::TemplateRef& leaderBoardEntryTemplate,
                                           fb::GameObject* progressImage) {
    RunQuery(true, parentObject, leaderBoardEntryTemplate, progressImage);
}

void SocialManager::GetBatSmashLeaderboard(fb::GameObject* parentObject, const fb::TemplateRef& leaderBoardEntryTemplate,
                                           fb::GameObject* progressImage) {
    RunQuery(false, parentObject, leaderBoardEntryTemplate, progressImage);
}

void SocialManager::RemoveRows(fb::Engine& engine, fb::GameObject* parentObject) {
    if (!parentObject) return;
    // Walks a copy of the child list, so destroying a child cannot disturb the loop. Children
    // without a LeaderBoardEntry, such as the dialog's own controls, stay.
    for (fb::GameObject* child : std::vector<fb::GameObject*>(parentObject->Children())) {
        if (child->GetComponent<LeaderBoardEntry>()) engine.Destroy(child);
    }
}

// Clears the old rows, asks for the top of the board and, if the player is not near the top, for
// the rows around them. The callbacks run after this method has returned, so all they need is kept
// in a shared State.
void SocialManager::RunQuery(bool distance, fb::GameObject* parentObject, const fb::TemplateRef& entryTemplate,
                             fb::GameObject* progressImage) {
    if (!parentObject) return;
    fb::Engine& engine = GetEngine();
    RemoveRows(engine, parentObject);
    // One counter serves all dialogs, and the map keeps the newest number for each. If query 4 is
    // still open when the player switches boards, query 5 is stored and the answer to 4 is
    // dropped.
    const std::uint64_t query = ++_lastQuery;
    _latestQueryOf[parentObject] = query;
    fb::backend::ServiceClient* client = Client();
    if (!client) {
        // Empty lists make BuildLeaderText show the unavailable message and switch off the
        // progress image.
        BuildLeaderText(parentObject, entryTemplate, progressImage, {}, {});
        return;
    }
    // Refs and not pointers: the dialog may be destroyed before the answer comes, and its Ref then
    // yields null.
    struct State {
        fb::Ref<fb::GameObject> parent;
        fb::TemplateRef entryTemplate;
        fb::Ref<fb::GameObject> progress;
        std::vector<LeaderBoardItemData> itemsMain, itemsAdditional;
    };
    auto state = std::make_shared<State>();
    state->parent = parentObject->Self();
    state->entryTemplate = entryTemplate;
    if (progressImage) state->progress = progressImage->Self();
    const fb::Ref<SocialManager> self = Self<SocialManager>();
    // Still the question the dialog is waiting for: the same dialog, open, no newer query.
    auto current = [self, state, query]() -> SocialManager* {
        SocialManager* me = self.get();
        fb::GameObject* parent = state->parent.get();
        // A closed dialog gets no rows; opening it again starts a query of its own.
        if (!me || !parent || !parent->ActiveInHierarchy()) return nullptr;
        auto it = me->_latestQueryOf.find(parent);
        return it != me->_latestQueryOf.end() && it->second == query ? me : nullptr;
    };
    auto finish = [current, state] {
        if (SocialManager* me = current()) {
            me->BuildLeaderText(state->parent.get(), state->entryTemplate, state->progress.get(), state->itemsMain,
                                state->itemsAdditional);
        }
    };
    auto onTop = [current, state, finish, distance](const fb::backend::Answer& answer) {
        SocialManager* me = current();
        if (!me) return;
        // The main list is still empty here, so finishing shows the unavailable message.
        if (answer.HasError()) return finish();
        // The player's place decides what follows. Places 1 to 9 finish with the top rows alone;
        // place 10 or beyond, or 0 with a known user id, asks for the rows around the player.
        const int p = BuildLeaderItems(state->itemsMain, ConvertRows(DataOf(answer), distance));
        // Nobody to stand around while the service does not know the player.
        if ((p >= 1 && p <= 9) || (p == 0 && GameGlobals::ServiceUserID.empty())) return finish();
        fb::backend::ServiceClient* client = me->Client();
        if (!client) return finish();
        auto onAround = [state, finish, distance](const fb::backend::Answer& around) {
            // An error here leaves the additional list empty, so the top rows are still shown. No
            // test for a stale query is needed, as finish makes it.
            if (!around.HasError()) {
                state->itemsAdditional = ConvertRows(DataOf(around), distance);
            }
            finish();
        };
        if (distance) {
            client->Send(fb::AroundMeLeaderboardRequest_LDR_END_DIST().SetEntryCount(AROUND_ENTRIES), onAround);
        } else {
            client->Send(fb::AroundMeLeaderboardRequest_LDR_BAT_SMASH().SetEntryCount(AROUND_ENTRIES), onAround);
        }
    };
    if (distance) {
        client->Send(fb::LeaderboardDataRequest_LDR_END_DIST().SetEntryCount(TOP_ENTRIES), onTop);
    } else {
        client->Send(fb::LeaderboardDataRequest_LDR_BAT_SMASH().SetEntryCount(TOP_ENTRIES), onTop);
    }
}

// Makes a row that carries only a text, for the unavailable message and the separator. It gives
// null when the template is empty or has no LeaderBoardEntry.
LeaderBoardEntry* SocialManager::MessageRow(fb::Engine& engine, fb::GameObject* parentObject,
                                            const fb::TemplateRef& entryTemplate, const std::string& text, int row) {
    fb::GameObject* made = entryTemplate.empty() ? nullptr : engine.Instantiate(entryTemplate);
    if (!made) return nullptr;
    made->SetParent(parentObject, false);
    LeaderBoardEntry* entry = made->GetComponent<LeaderBoardEntry>();
    if (!entry) return nullptr;
    if (fb::UiText* t = entry->PositionText.get()) t->Object().SetActive(false);
    if (fb::UiImage* f = entry->FlagImage.get()) f->Object().SetActive(false);
    // Without rank and flag the message has the whole row, centred.
    if (fb::UiText* name = entry->PlayerNameText.get()) {
        name->alignment = fb::UiTextAlign::Center;
        if (auto* rect = name->GetComponent<fb::RectTransform>()) rect->Set({0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, rect->size.y});
    }
    // Set through the member and not straight into the label: ShowTexts runs again in the entry's
    // OnStart and would overwrite the label with PlayerName.
    entry->PlayerName = text;
    entry->ShowTexts();
    PlaceLeaderBoardEntry(*entry, row);
    return entry;
}

// Takes the engine as an argument and uses no manager, so LeaderPanel can call it when none
// exists. Earlier rows go first, as the message takes row 0.
void SocialManager::ShowUnavailable(fb::Engine& engine, fb::GameObject* parentObject, const fb::TemplateRef& entryTemplate,
                                    fb::GameObject* progressImage) {
    if (parentObject) {
        RemoveRows(engine, parentObject);
        MessageRow(engine, parentObject, entryTemplate, UNAVAILABLE_TEXT, 0);
    }
    if (progressImage) progressImage->SetActive(false);
}

// Lays out the finished board: top rows, then a separator and the rows around the player if there
// are any. It only adds rows; RunQuery has already removed the old ones.
void SocialManager::BuildLeaderText(fb::GameObject* parentObject, const fb::TemplateRef& entryTemplate,
                                    fb::GameObject* progressImage, const std::vector<LeaderBoardItemData>& itemsMain,
                                    std::vector<LeaderBoardItemData> itemsAdditional) {
    fb::Engine& engine = GetEngine();
    if (itemsMain.empty() || !_canSynchrinise) {
        ShowUnavailable(engine, parentObject, entryTemplate, progressImage);
        return;
    }
    // Shown once: rows of one player repeated by the service, or standing both at the top and around.
    std::vector<std::string> seen;
    auto firstTime = [&seen](const LeaderBoardItemData& item) {
        // Rows without an id cannot be told apart, so they are all kept.
        if (item.UserId.empty()) return true;
        if (std::find(seen.begin(), seen.end(), item.UserId) != seen.end()) return false;
        seen.push_back(item.UserId);
        return true;
    };
    std::vector<LeaderBoardItemData> top;
    for (const auto& item : itemsMain) {
        if (firstTime(item)) top.push_back(item);
    }
    // The top is cut shorter when rows around the player follow. The clamp keeps the cut within
    // the list: with 4 rows and a larger limit, n is 4 and nothing is erased.
    const int n = std::clamp(itemsAdditional.empty() ? TOP_ENTRIES : TOP_WITH_AROUND, 0, static_cast<int>(top.size()));
    top.erase(top.begin() + n, top.end());
    // The list of ids still holds players just cut from the top. It is rebuilt from the rows that
    // remain, otherwise such a player would be missing from the rows around as well.
    seen.clear();
    for (const auto& item : top) firstTime(item);
    std::vector<LeaderBoardItemData> around;
    for (const auto& item : itemsAdditional) {
        if (static_cast<int>(around.size()) < MAX_AROUND_ROWS && firstTime(item)) around.push_back(item);
    }
    int row = 0;
    for (const auto& item : top) {
        if (LeaderBoardEntry* entry = CreateLeaderboardEntry(item, entryTemplate)) {
            entry->Object().SetParent(parentObject, false);
            PlaceLeaderBoardEntry(*entry, row);
        }
        // The place is used up even if no entry could be made, so the other rows keep their
        // positions.
        ++row;
    }
    // The separator takes a row of its own: after three top rows (0 to 2) it stands in row 3 and
    // the rows around start at 4. It is left out when every additional row already stands at the
    // top.
    if (!around.empty()) {
        MessageRow(engine, parentObject, entryTemplate, SEPARATOR_TEXT, row++);
        for (const auto& item : around) {
            if (LeaderBoardEntry* entry = CreateLeaderboardEntry(item, entryTemplate)) {
                entry->Object().SetParent(parentObject, false);
                PlaceLeaderBoardEntry(*entry, row);
            }
            ++row;
        }
    }
    if (progressImage) progressImage->SetActive(false);
}

// Fills one entry from the template but neither parents nor places it; the caller does both. Null
// means there was no usable template.
LeaderBoardEntry* SocialManager::CreateLeaderboardEntry(const LeaderBoardItemData& item, const fb::TemplateRef& entryTemplate) {
    fb::GameObject* made = entryTemplate.empty() ? nullptr : GetEngine().Instantiate(entryTemplate);
    LeaderBoardEntry* entry = made ? made->GetComponent<LeaderBoardEntry>() : nullptr;
    if (!entry) return nullptr;
    const std::string rank = item.Rank ? std::to_string(*item.Rank) : std::string();
    // A right-to-left name keeps to itself: the score after it stays on its right.
    const std::string line = fb::IsolateDirection(ShownName(item.UserName)) + " >>> " + item.ScoreFormat();
    if (IsOwnRow(item)) {
        entry->SetOwnRow();
        // The player's own row has a star: rank 7 reads "* 7." here and "7." for others. Without a
        // rank only the star is left.
        entry->Position = rank.empty() ? "*" : "* " + rank + ".";
    } else {
        entry->Position = rank.empty() ? "" : rank + ".";
    }
    entry->PlayerName = line;
    entry->Country = item.Country;
    auto flag = _flagSprites.find(AsciiUpper(item.Country));
    // A missing or unlisted country falls back to the image named UNKNOWN; if that is not there
    // either, the image reference is left empty.
    if (item.Country.empty() || flag == _flagSprites.end()) flag = _flagSprites.find("UNKNOWN");
    if (fb::UiImage* image = entry->FlagImage.get()) {
        image->image = fb::ImageRef{flag == _flagSprites.end() ? std::string() : flag->second};
    }
    // Comes after Position and PlayerName are set, since it copies them into the labels.
    entry->ShowTexts();
    return entry;
}

void SocialManager::PlaceLeaderBoardEntry(LeaderBoardEntry& entry, int yPosCounter) {
    if (auto* rect = entry.GetComponent<fb::RectTransform>()) {
        // Rows go down in steps of 32 from -75: row 0 at -75, row 1 at -107, row 2 at -139. Only
        // the height changes; x stays as the template has it.
        rect->anchoredPosition.y = -75.0f - 32.0f * static_cast<float>(yPosCounter);
    }
}

}  // namespace game
