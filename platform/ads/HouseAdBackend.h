#pragma once
// Our own adverts: the cards in the content folder's ads/ (see HouseAdCard.h), in
// turn, each full screen for its duration with a countdown; a Skip button shows
// after kSkipAfter seconds. Skip (a tap) or Escape, once Skip shows, gives
// "skipped"; the end gives "finished"; a card that fails to load gives "failed".
// Ready: initialised, at least one card loads, and at least `spacing` seconds of
// real time since the last advert ended. Times are real (unscaled) time, since
// the game is paused meanwhile.

#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdBackend.h"
#include "platform/ads/HouseAdCard.h"

namespace fb {

class HouseAdBackend : public AdBackend {
public:
    static constexpr float kSkipAfter = 2.0f;
    static constexpr const char* kSkipElement = "AdSkip";
    static constexpr size_t kMaxCards = 64;  // cards of the folder taken in turn; the rest are said once

    // `contentDir` holds ads/*.json.
    explicit HouseAdBackend(std::string contentDir, float spacing = 30.0f);

    const char* Name() const override { return "house"; }
    void Initialise(const std::string& identifier, bool testMode) override;
    bool IsReady() override;
    void Show(AdResultCallback answer) override;
    void Frame(Engine& engine) override;
    bool Covering() const override { return showing_.has_value(); }
    void Paint(DrawContext& dc) override;
    std::optional<Vec2> ElementCenter(std::string_view name) const override;
    void Dump(nlohmann::json& out) const override;

    float Elapsed() const { return elapsed_; }
    bool SkipVisible() const { return showing_ && elapsed_ >= kSkipAfter; }

private:
    std::vector<std::string> CardFiles() const;
    void End(AdResult result);

    std::string contentDir_;
    float spacing_;
    bool initialised_ = false;
    size_t next_ = 0;
    std::optional<HouseAdCard> showing_;
    AdResultCallback answer_;
    float elapsed_ = 0;
    double now_ = 0;
    std::optional<double> lastEnded_;
    std::optional<int> skipPointer_;
    int screenWidth_ = 1280, screenHeight_ = 720;
    std::string lastCard_;
    mutable bool folderSaid_ = false;  // an unreadable or overfull folder is said once
};

}  // namespace fb
