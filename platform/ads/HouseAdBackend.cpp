/*
 * Runs one advert at a time, with showing_ as its state. Show picks the next card and keeps the
 * caller's answer; Frame advances the time, watches for a skip and hands the result to End, which
 * clears the state and answers. Frame has to run between adverts too, because it supplies the
 * clock for the spacing and the screen size for finding the Skip button.
 */
#include "platform/ads/HouseAdBackend.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/GuardedFile.h"

namespace fb {

HouseAdBackend::HouseAdBackend(std::string contentDir, float spacing)
    : contentDir_(std::move(contentDir)), spacing_(spacing) {}

void HouseAdBackend::Initialise(const std::string&, bool) {
    // The identifier names the game to an advert network; our own cards need none.
    initialised_ = true;
    if (CardFiles().empty()) Log::Line("no house adverts in " + contentDir_ + "/ads");
}

std::vector<std::string> HouseAdBackend::CardFiles() const {
    const std::string folder = contentDir_ + "/ads";
    FolderEntries listed = GuardedFile::List(folder, ".json", kMaxCards);
    // The folder is listed again on each readiness check, so without the flag this line would fill
    // the log. Both folder messages share the flag: whichever comes first is the one logged.
    if (listed.status == FolderEntries::Status::Unreadable && !folderSaid_) {
        folderSaid_ = true;
        Log::Line(folder + ": the folder cannot be read (" + listed.why + "); no house adverts");
    }
    if (listed.files.size() > kMaxCards) {
        listed.files.resize(kMaxCards);
        if (!folderSaid_) {
            folderSaid_ = true;
            Log::Line(folder + " holds more than " + std::to_string(kMaxCards) + " cards; the first " +
                      std::to_string(kMaxCards) + " are shown");
        }
    }
    return listed.files;
}

bool HouseAdBackend::IsReady() {
    if (!initialised_ || showing_) return false;
    // Before the first advert has ended lastEnded_ is empty and there is no wait. With a spacing
    // of 30 and an end at 100 seconds, this refuses until 130.
    if (lastEnded_ && now_ - *lastEnded_ < spacing_) return false;
    for (const std::string& file : CardFiles()) {
        HouseAdCard card;
        std::string error;
        if (HouseAdCard::Load(file, card, error)) return true;
    }
    return false;
}

void HouseAdBackend::Show(AdResultCallback answer) {
    const std::vector<std::string> files = CardFiles();
    if (!initialised_ || showing_ || files.empty()) {
        answer(AdResult::Failed);
        return;
    }
    const std::string& file = files[next_ % files.size()];
    // The turn moves on before the card is loaded, so a broken card is passed over next time
    // instead of blocking the rest. With 3 cards and next_ at 4, the modulo picks index 1.
    ++next_;
    lastCard_ = std::filesystem::path(file).stem().string();
    HouseAdCard card;
    std::string error;
    if (!HouseAdCard::Load(file, card, error)) {
        Log::Line("house advert not shown: " + error);
        // A failed load counts as an ended advert, so the spacing applies before the next try.
        lastEnded_ = now_;
        answer(AdResult::Failed);
        return;
    }
    showing_ = std::move(card);
    answer_ = std::move(answer);
    elapsed_ = 0;
    skipPointer_.reset();
}

void HouseAdBackend::End(AdResult result) {
    showing_.reset();
    lastEnded_ = now_;
    // The state is cleared and the callback moved out before it is called, so a callback that
    // calls Show again finds no advert showing and its new answer is not wiped.
    AdResultCallback answer = std::move(answer_);
    answer_ = nullptr;
    if (answer) answer(result);
}

void HouseAdBackend::Frame(Engine& engine) {
    now_ = engine.Time().unscaledTime;
    screenWidth_ = engine.ScreenWidth();
    screenHeight_ = engine.ScreenHeight();
    if (!showing_) return;
    elapsed_ += engine.Time().unscaledDeltaTime;
    const HouseAdLayout layout(screenWidth_, screenHeight_);
    if (SkipVisible()) {
        for (const InputEvent& e : engine.Input().Events()) {
            const bool onSkip = layout.skip.Contains(e.position);
            if (e.kind == InputEventKind::Key && e.text == "escape") {
                End(AdResult::Skipped);
                return;
            }
            if (e.kind == InputEventKind::PointerDown && onSkip) skipPointer_ = e.pointer;
            // A skip needs press and release on the button by the same pointer; sliding off before
            // release cancels it.
            if (e.kind == InputEventKind::PointerUp && skipPointer_ == e.pointer) {
                skipPointer_.reset();
                if (onSkip) {
                    End(AdResult::Skipped);
                    return;
                }
            }
        }
    }
    if (elapsed_ >= showing_->duration) End(AdResult::Finished);
}

void HouseAdBackend::Paint(DrawContext& dc) {
    if (showing_) showing_->Paint(dc, elapsed_, SkipVisible());
}

std::optional<Vec2> HouseAdBackend::ElementCenter(std::string_view name) const {
    if (name != kSkipElement || !SkipVisible()) return std::nullopt;
    return HouseAdLayout(screenWidth_, screenHeight_).skip.Center();
}

void HouseAdBackend::Dump(nlohmann::json& out) const {
    out = {{"cards", CardFiles().size()},
           {"showing", showing_ ? nlohmann::json(lastCard_) : nlohmann::json()},
           {"lastCard", lastCard_},
           {"elapsed", showing_ ? elapsed_ : 0.0f},
           {"skipVisible", SkipVisible()}};
}

}  // namespace fb
