#pragma once
// The score service and the application's start-up. One object "SocialManager" in the start
// scene carries it and survives every scene change; a second one arriving with a scene removes
// itself. At start-up: the flags, the advert service, the saved records, the music volume,
// then the name dialog (no name yet, or a saved one PlayerNameRule refuses, with the reason)
// or the main menu.
//
// Every physics step it serves the request flags (SocialManagerFlags). A flag is cleared only
// when its request goes out: while the service is away all four stay raised, and a name or
// total waits for a session. A failed authentication or post is raised again and tried after a
// back-off (1 s doubling to 60 s, real time), one request of a kind in flight at a time. A
// successful authentication raises the name and both totals.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/scores/LeaderBoardItemData.h"
#include "platform/core/Component.h"

namespace fb::backend {
class ServiceClient;
}

namespace fb {
class GameObject;
}

namespace game {

class EnterNamePanel;
class LeaderBoardEntry;

class SocialManager : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    static constexpr const char* SHORT_DISTANCE_LEADER = "LDR_END_DIST";
    static constexpr const char* SHORT_DISTANCE_SCORE = "DIST";
    static constexpr const char* SHORT_SMASH_LEADER = "LDR_BAT_SMASH";
    static constexpr const char* SHORT_SMASH_SCORE = "SMASH";
    static constexpr float SYNC_DELAY = 2.0f;
    static constexpr double FIRST_BACKOFF = 1.0;
    static constexpr double MAX_BACKOFF = 60.0;
    static constexpr const char* NO_NAME = "NoName";
    // Above the reason when the name saved by an earlier run is one the rule refuses.
    static constexpr const char* SAVED_NAME_REFUSED = "Please choose a new name.";

    fb::Ref<EnterNamePanel> EnterNameDialog;

    void SyncInit();
    // Each sends only with the service available and a session; false when nothing went out.
    bool UpdatePlayerName(const std::string& playerName);
    bool PostDistance(std::int64_t dist);
    bool PostBatSmash(std::int64_t smash);
    void OKButtonClicked();
    void ExitButtonClicked();
    void LoadMainMenu();

    // A distance total as posted: × 10 in single precision, halves to the even neighbour.
    static std::int64_t DistanceForPost(float distance);

    // Leaderboards. A query fills `parentObject` with rows made from the template when its
    // answers come; an answer is dropped when a newer query on the same dialog has started,
    // or the dialog has closed or gone. The busy indicator hides whatever the outcome.
    static constexpr int TOP_ENTRIES = 11;
    static constexpr int AROUND_ENTRIES = 2;
    static constexpr int TOP_WITH_AROUND = 5;
    static constexpr int MAX_AROUND_ROWS = TOP_ENTRIES - TOP_WITH_AROUND - 1;
    static constexpr const char* UNAVAILABLE_TEXT = "Unable to retrieve leaderboard, try later...";
    static constexpr const char* SEPARATOR_TEXT = ".......";
    void GetDistanceLeaderboard(fb::GameObject* parentObject, const fb::TemplateRef& leaderBoardEntryTemplate,
                                fb::GameObject* progressImage);
    void GetBatSmashLeaderboard(fb::GameObject* parentObject, const fb::TemplateRef& leaderBoardEntryTemplate,
                                fb::GameObject* progressImage);
    static std::vector<LeaderBoardItemData> ConvertRows(const nlohmann::json& data, bool isFloatScore);
    // Appends the rows; the player's place among them (1-based, the last match), 0 when absent.
    static int BuildLeaderItems(std::vector<LeaderBoardItemData>& outputItems,
                                const std::vector<LeaderBoardItemData>& resultItems);
    void BuildLeaderText(fb::GameObject* parentObject, const fb::TemplateRef& leaderBoardEntryTemplate,
                         fb::GameObject* progressImage, const std::vector<LeaderBoardItemData>& itemsMain,
                         std::vector<LeaderBoardItemData> itemsAdditional);
    LeaderBoardEntry* CreateLeaderboardEntry(const LeaderBoardItemData& item, const fb::TemplateRef& leaderBoardEntryTemplate);
    static void PlaceLeaderBoardEntry(LeaderBoardEntry& entry, int yPosCounter);
    // The message row alone, for a dialog without a manager too.
    static void ShowUnavailable(fb::Engine& engine, fb::GameObject* parentObject,
                                const fb::TemplateRef& leaderBoardEntryTemplate, fb::GameObject* progressImage);
    static bool IsOwnRow(const LeaderBoardItemData& item);

    bool CanSynchronise() const { return _canSynchrinise; }
    // Upper-case country code -> image name ("Flags/de"); "UNKNOWN" is ours.
    const std::map<std::string, std::string>& FlagSprites() const { return _flagSprites; }
    // The live manager, or nullptr.
    static SocialManager* Instance() { return instance.get(); }
    fb::backend::ServiceClient* Client() const;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnStep() override;

private:
    enum Kind { Auth, Name, Distance, Smash, KindCount };
    struct Retry {
        bool inFlight = false;
        double notBefore = 0;
        double backoff = FIRST_BACKOFF;
    };

    void RunQuery(bool distance, fb::GameObject* parentObject, const fb::TemplateRef& leaderBoardEntryTemplate,
                  fb::GameObject* progressImage);
    static void RemoveRows(fb::Engine& engine, fb::GameObject* parentObject);
    static LeaderBoardEntry* MessageRow(fb::Engine& engine, fb::GameObject* parentObject,
                                        const fb::TemplateRef& leaderBoardEntryTemplate, const std::string& text,
                                        int row);
    void LoadFlags();
    void ShowNameDialog();
    void FinishNameDialog(const std::string& name);
    void SetDialogStatus(const std::string& text);
    bool Ready(Kind kind) const;
    void Answered(Kind kind, bool failed);
    bool SendAuthentication();
    double Now() const;

    std::vector<std::string> _flagSpriteObjects;
    std::map<std::string, std::string> _flagSprites;
    bool _canSynchrinise = false;
    bool _duplicate = false;
    bool _nameDialogDone = false;
    std::array<Retry, KindCount> _retry{};
    std::uint64_t _lastQuery = 0;
    std::map<const fb::GameObject*, std::uint64_t> _latestQueryOf;

    static inline fb::Ref<SocialManager> instance;
};

}  // namespace game
