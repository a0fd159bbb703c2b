#pragma once
// The rewarded-advert service of the engine: initialise it with the game's
// identifier, ask whether an advert is ready, show one with a result callback.
//
// Whatever the backend does, each Show gets exactly one result, on the main
// thread, at the start of a later frame (never inside Show): a second answer for
// the same show is dropped, an answer from another thread waits for the main
// thread, and a show that gets no answer within kAnswerTimeout seconds of real
// time counts as failed. While the backend's advert covers the screen the game is
// paused (time scale 0, restored afterwards) and gets no input.

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/AdBackend.h"
#include "platform/core/EngineSystem.h"

namespace fb {

class ProjectSettings;
class RenderSystem;

class AdService : public EngineSystem {
public:
    // Above the UI canvas (kUiOverlayOrder, 100).
    static constexpr int kOverlayOrder = 500;
    static constexpr double kAnswerTimeout = 60;

    explicit AdService(std::unique_ptr<AdBackend> backend);
    ~AdService() override;

    // The game's identifier: "ads"."identifier" of project.json ("" when missing).
    static std::string IdentifierSetting(const ProjectSettings& project);

    void Initialise(const std::string& identifier, bool testMode);
    bool Initialised() const { return initialised_; }
    const std::string& Identifier() const { return identifier_; }
    // False before Initialise and while a show awaits its result.
    bool IsReady();
    // Not initialised, or a show still open: answered "failed" (at the next frame).
    void Show(AdResultCallback onResult);
    // A show awaits its result.
    bool Showing() const { return !pending_.empty(); }
    bool Covering() const { return backend_->Covering(); }

    AdBackend& Backend() { return *backend_; }
    std::optional<Vec2> ElementCenter(std::string_view name) const;

    int Order() const override { return -1000; }
    void OnInputRead(Engine& engine) override;
    void OnRender(Engine& engine) override { AttachToRenderer(engine); }
    // Joins the render system's overlays once there is one.
    void AttachToRenderer(Engine& engine);

    nlohmann::json DumpJson() const;

private:
    struct Answer {
        uint64_t ticket;
        AdResult result;
    };
    // Shared with the callbacks handed to the backend, which may outlive the service.
    struct Inbox {
        std::mutex mutex;
        std::vector<Answer> answers;
    };
    struct Open {
        uint64_t ticket;
        AdResultCallback onResult;
        double startedAt;  // unscaled seconds
    };

    void Deliver(Engine& engine);

    std::unique_ptr<AdBackend> backend_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::vector<Open> pending_;
    uint64_t nextTicket_ = 1;
    double now_ = 0;
    bool initialised_ = false;
    bool testMode_ = false;
    std::string identifier_;
    bool pausedGame_ = false;
    float timeScaleBefore_ = 1;
    int shows_ = 0;
    int dropped_ = 0;
    std::vector<std::string> results_;
    RenderSystem* overlayHost_ = nullptr;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Adds the service with `backend` to the engine (or returns the one there) and its
// "ads" section to state dumps.
AdService& InstallAds(Engine& engine, std::unique_ptr<AdBackend> backend);

}  // namespace fb
