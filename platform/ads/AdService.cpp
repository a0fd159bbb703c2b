/*
 * Turns whatever a backend does with a show request into a queued result for the game. Show files
 * a ticketed entry in pending_ and gives the backend a callback that only writes to the
 * mutex-guarded inbox_. Once a frame OnInputRead advances the backend, pauses or resumes the game
 * by whether the advert covers the screen, and lets Deliver match inbox answers to pending entries
 * and run the game's callbacks. Painting takes a separate path, through an overlay that
 * AttachToRenderer hooks into the renderer.
 */
#include "platform/ads/AdService.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/ProjectSettings.h"
#include "platform/render/RenderSystem.h"

namespace fb {

AdService::AdService(std::unique_ptr<AdBackend> backend) : backend_(std::move(backend)) {}

AdService::~AdService() = default;

std::string AdService::IdentifierSetting(const ProjectSettings& project) {
    const nlohmann::json& raw = project.Raw();
    if (!raw.is_object()) return {};
    auto ads = raw.find("ads");
    if (ads == raw.end() || !ads->is_object()) return {};
    auto id = ads->find("identifier");
    return id != ads->end() && id->is_string() ? id->get<std::string>() : std::string();
}

void AdService::Initialise(const std::string& identifier, bool testMode) {
    identifier_ = identifier;
    testMode_ = testMode;
    initialised_ = true;
    if (identifier.empty()) Log::Line("the advert service has no identifier (\"ads\".\"identifier\" in project.json)");
    backend_->Initialise(identifier, testMode);
}

// The backend is asked last, so it sees no readiness query before Initialise or while a show is
// open.
bool AdService::IsReady() { return initialised_ && pending_.empty() && backend_->IsReady(); }

void AdService::Show(AdResultCallback onResult) {
    const uint64_t ticket = nextTicket_++;
    // Filed before the check below, so a size above 1 means another show was already open, and a
    // refused show still has an entry for its Failed answer to match.
    pending_.push_back({ticket, std::move(onResult), now_});
    // Held weakly: once the service is gone the lock fails and a late answer is discarded.
    std::weak_ptr<Inbox> weakInbox = inbox_;
    auto answer = [weakInbox, ticket](AdResult result) {
        if (auto inbox = weakInbox.lock()) {
            std::lock_guard<std::mutex> lock(inbox->mutex);
            inbox->answers.push_back({ticket, result});
        }
    };
    if (!initialised_ || pending_.size() > 1) {
        answer(AdResult::Failed);
        return;
    }
    ++shows_;
    backend_->Show(std::move(answer));
}

std::optional<Vec2> AdService::ElementCenter(std::string_view name) const {
    return backend_->Covering() ? backend_->ElementCenter(name) : std::nullopt;
}

void AdService::OnInputRead(Engine& engine) {
    now_ = engine.Time().unscaledTime;
    // Frame may end the advert, so Covering is read after it; the time scale is then restored
    // before Deliver runs the game's callback.
    backend_->Frame(engine);
    if (backend_->Covering()) {
        if (!pausedGame_) {
            // Saved on the first covered frame only; saving again later would store the 0 set
            // here.
            timeScaleBefore_ = engine.TimeScale();
            engine.SetTimeScale(0);
            pausedGame_ = true;
        }
        engine.Input().Swallow();
    } else if (pausedGame_) {
        engine.SetTimeScale(timeScaleBefore_);
        pausedGame_ = false;
    }
    Deliver(engine);
}

void AdService::Deliver(Engine& engine) {
    std::vector<Answer> answers;
    {
        std::lock_guard<std::mutex> lock(inbox_->mutex);
        // Taken out under the lock and handled without it, because a callback may call Show, whose
        // answer can lock the same mutex at once.
        answers.swap(inbox_->answers);
    }
    for (const Open& open : pending_) {
        // A show begun at 10 s is still open at 70 s and fails on the first frame after that.
        // Timeouts go behind real answers, so a real one arriving in the same frame wins.
        if (now_ - open.startedAt > kAnswerTimeout) {
            Log::Line("the advert service gave no result in time: counted as failed");
            answers.push_back({open.ticket, AdResult::Failed});
        }
    }
    for (const Answer& a : answers) {
        auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Open& o) { return o.ticket == a.ticket; });
        if (it == pending_.end()) {
            ++dropped_;  // a second or late answer for a show already answered
            continue;
        }
        // The entry goes before the callback runs, so a callback that calls Show is not refused
        // for its own finished show.
        AdResultCallback onResult = std::move(it->onResult);
        pending_.erase(it);
        results_.push_back(AdResultName(a.result));
        if (onResult) onResult(a.result);
        if (engine.QuitRequested()) break;
    }
}

void AdService::AttachToRenderer(Engine& engine) {
    auto* renderer = engine.GetSystem<RenderSystem>();
    // OnRender calls this repeatedly; the comparison keeps one renderer from collecting several
    // overlays.
    if (!renderer || renderer == overlayHost_) return;
    overlayHost_ = renderer;
    std::weak_ptr<int> alive = alive_;
    AdBackend* backend = backend_.get();
    renderer->AddOverlay(kOverlayOrder, [alive, backend](DrawContext& dc) {
        // The token expires with the service and must be tested first, since the backend pointer
        // dangles after that.
        if (!alive.expired() && backend->Covering()) backend->Paint(dc);
    });
}

nlohmann::json AdService::DumpJson() const {
    nlohmann::json out = {{"backend", backend_->Name()},
                          {"initialised", initialised_},
                          {"identifier", identifier_},
                          {"testMode", testMode_},
                          {"covering", backend_->Covering()},
                          {"open", pending_.size()},
                          {"shows", shows_},
                          {"results", results_},
                          {"droppedAnswers", dropped_}};
    nlohmann::json own = nlohmann::json::object();
    backend_->Dump(own);
    out["state"] = std::move(own);
    return out;
}

AdService& InstallAds(Engine& engine, std::unique_ptr<AdBackend> backend) {
    // A backend passed in when a service already exists is destroyed unused.
    if (AdService* there = engine.GetSystem<AdService>()) return *there;
    auto service = std::make_unique<AdService>(std::move(backend));
    // Ownership moves to the engine below, but the object keeps its address, so this reference
    // stays good for the dump section.
    AdService& ref = *service;
    engine.AddSystem(std::move(service));
    engine.AddDumpSection("ads", [&ref](nlohmann::json& out) { out = ref.DumpJson(); });
    return ref;
}

}  // namespace fb
