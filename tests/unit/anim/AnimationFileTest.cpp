/*
 * Feeds animation JSON to the controller parser as literal strings, then as the real content
 * files, and last through a running engine. `Parse` and `Load` give back a controller that tests
 * false on refusal, with the reason in `error`, so the tests check both the result and the text.
 * The `AnimTest` cases at the end have no return value to look at, so they read the captured log
 * and check that the engine has not asked to quit.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "tests/unit/anim/AnimTestSupport.h"

namespace fbtest {
namespace {

using testing::HasSubstr;

// "Zed" is written before "Alpha" on purpose: a parser that kept its states in a sorted map would
// put "Alpha" first and make it the default.
TEST(AnimationFile, StatesKeepFileOrderAndTheFirstIsTheDefault) {
    std::string error;
    auto c = fb::AnimationController::Parse(
        R"({"states": {"Zed": {"duration": 1}, "Alpha": {"tracks": {"alpha": [[0, 1], [0.4, 0]]}}},
            "parameters": {"IsOnScreen": false}})",
        "Panel.json", error);
    // Must be an ASSERT, as the lines below dereference `c`.
    ASSERT_TRUE(c) << error;
    ASSERT_EQ(c->states.size(), 2u);
    EXPECT_EQ(c->states[0].name, "Zed");
    EXPECT_EQ(c->defaultState, "Zed");
    EXPECT_FLOAT_EQ(c->Find("Alpha")->duration, 0.4f) << "duration defaults to the last key";
    EXPECT_FALSE(c->parameters.at("IsOnScreen"));
}

// A bare key list is linear, while the object form names a curve. At t = 0.25 the smooth curve
// gives 3 * 0.0625 - 2 * 0.015625 = 0.15625, which over a range of 100 is 15.625.
TEST(AnimationFile, CurvesShapeTheInterpolation) {
    std::string error;
    auto c = fb::AnimationController::Parse(
        R"({"states": {"S": {"tracks": {
              "rotation": {"curve": "smooth", "keys": [[0, 0], [1, 100]]},
              "alpha": [[0, 0], [1, 1]]}}}})",
        "S.json", error);
    ASSERT_TRUE(c) << error;
    const auto& s = c->states[0];
    EXPECT_FLOAT_EQ(s.alpha.Sample(0.25f), 0.25f);
    EXPECT_NEAR(s.rotation.Sample(0.25f), 15.625f, 1e-4f);  // 3t^2 - 2t^3
    // Times outside the keys hold the nearest end value rather than extrapolating.
    EXPECT_FLOAT_EQ(s.rotation.Sample(-1), 0.0f);
    EXPECT_FLOAT_EQ(s.rotation.Sample(9), 100.0f);
}

struct BadFile {
    const char* text;
    // Only a part of the expected error, matched as a substring, so the wording around it may
    // change freely.
    const char* message;
};

class AnimationFileRefusal : public testing::TestWithParam<BadFile> {};

TEST_P(AnimationFileRefusal, NamesTheFileAndThePlace) {
    std::string error;
    auto c = fb::AnimationController::Parse(GetParam().text, "content/animations/Door.json", error);
    EXPECT_FALSE(c);
    EXPECT_THAT(error, HasSubstr("content/animations/Door.json"));
    EXPECT_THAT(error, HasSubstr(GetParam().message));
}

// Most messages begin with a path to the bad value, with indices from zero: `position[0][1]` is
// the value half of the first key, and `alpha[1]` is the second key, whose time 0.5 falls behind
// the 1 before it. Apart from the first two, each text is well-formed JSON holding one mistake, so
// a new case should also break just one rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationFileRefusal,
    testing::Values(BadFile{"{", "parse error"}, BadFile{"[]", "expected an object"},
                    BadFile{R"({"states": {}})", "at least one state"},
                    BadFile{R"({"states": {"A": {"tracks": {"position": [[0, [1]]]}}}})",
                            "states.A.tracks.position[0][1]: expected [x, y]"},
                    BadFile{R"({"states": {"A": {"tracks": {"alpha": [[1, 0], [0.5, 1]]}}}})",
                            "states.A.tracks.alpha[1]: key times must be 0 or more and in order"},
                    BadFile{R"({"states": {"A": {"tracks": {"wobble": [[0, 1]]}}}})", "unknown key 'wobble'"},
                    BadFile{R"({"states": {"A": {"loop": true}}})", "a looping state needs a duration"},
                    BadFile{R"({"states": {"A": {"duration": 1, "events": [{"time": 2, "call": "X"}]}}})",
                            "states.A.events[0].time: must lie within"},
                    BadFile{R"({"states": {"A": {}}, "transitions": [{"to": "B"}]})",
                            "transitions[0].to: no state named 'B'"},
                    BadFile{R"({"states": {"A": {}}, "transitions": [{"to": "A", "when": {"IsClosed": 0}}]})",
                            "transitions[0].when.IsClosed: expected true or false"},
                    BadFile{R"({"states": {"A": {}}, "defaultState": "B"})", "defaultState: no state named 'B'"},
                    BadFile{R"({"states": {"A": {"tracks": {"rotation": [[0, 1e30]]}}}})",
                            "states.A.tracks.rotation[0][1]: must be between -1000000 and 1000000"},
                    BadFile{R"({"states": {"A": {"duration": 1e300}}})", "states.A.duration: must be between"}));

// Counts past their caps are refused before a single entry is read.
TEST(AnimationFile, ListsPastTheirCapsAreRefused) {
    // Joins `n` copies of `item` with commas, giving the inside of a JSON array.
    auto list = [](size_t n, const std::string& item) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += (i ? ", " : "") + item;
        return out;
    };
    std::string keys;
    // `<=` makes one key more than the cap. The index serves as the key's time, so times rise and
    // the ordering rule cannot be what refuses the list.
    for (size_t i = 0; i <= fb::AnimationController::kMaxKeys; ++i) keys += (i ? ", [" : "[") + std::to_string(i) + ", 0]";
    std::string states;
    // The numbers give every state its own name, so none of them collapse into one another.
    for (size_t i = 0; i <= fb::AnimationController::kMaxStates; ++i) states += (i ? ", \"" : "\"") + std::to_string(i) + "\": {}";
    // Two counts come from the controller's constants, but 257 and 1025 are written out, as are
    // the limits in the messages. A changed cap has to be changed here too.
    const std::pair<std::string, const char*> cases[] = {
        {R"({"states": {"A": {"tracks": {"alpha": [)" + keys + "]}}}}", "states.A.tracks.alpha: more than 4096 keys"},
        {"{\"states\": {" + states + "}}", "states: more than 256 states"},
        {R"({"states": {"A": {"duration": 1, "events": [)" + list(257, R"({"call": "X"})") + "]}}}",
         "states.A.events: more than 256 events"},
        {R"({"states": {"A": {}}, "transitions": [)" + list(1025, R"({"to": "A"})") + "]}", "transitions: more than 1024"},
    };
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(fb::AnimationController::Parse(text, "Busy.json", error));
        EXPECT_THAT(error, HasSubstr(message));
    }
    // At the caps it loads.
    std::string error;
    // Cuts the text at the separator before the last key, which leaves exactly `kMaxKeys` entries.
    keys = keys.substr(0, keys.rfind(", ["));
    EXPECT_TRUE(fb::AnimationController::Parse(R"({"states": {"A": {"tracks": {"alpha": [)" + keys + "]}}}}", "Busy.json", error))
        << error;
}

// The game's own animation files: every one must load.
TEST(AnimationFile, EveryContentAnimationLoads) {
    namespace fs = std::filesystem;
    // Counted so that an empty folder, or one with no JSON in it, fails instead of passing without
    // having checked anything.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(std::string(FB_CONTENT_DIR) + "/animations")) {
        if (entry.path().extension() != ".json") continue;
        std::string error;
        // `Load` takes the bare name, so the extension is stripped with `stem()`. A failure does
        // not stop the loop, and one run reports every broken file.
        EXPECT_TRUE(fb::AnimationController::Load(FB_CONTENT_DIR, entry.path().stem().string(), error)) << error;
        ++count;
    }
    EXPECT_GT(count, 0);
}

// Animation files are checked at start-up; one missing in play stills its animator, never the game.
TEST_F(AnimTest, MissingAnimationFileIsLoggedAndPlayGoesOn) {
    // No `WriteAnimation` comes first, so the controller named below has no file.
    StartEngine();
    MakeAnimated("NoSuchFile");
    Frames(1);
    EXPECT_FALSE(engine->QuitRequested());
    // Both parts must stand in the same log entry: the object tells a maintainer where to look,
    // the file name what is absent.
    EXPECT_THAT(fb::Log::TakeCaptured(),
                testing::Contains(testing::AllOf(HasSubstr("Animator on 'Thing'"), HasSubstr("NoSuchFile"))));
}

TEST_F(AnimTest, UnsafeControllerNameIsRefused) {
    StartEngine();
    // Followed from the animations folder, this name would reach `content/project.json`, which
    // `SetUp` did write. The refusal therefore has to come from the name itself and not from a
    // file that cannot be found.
    MakeAnimated("../project");
    Frames(1);
    EXPECT_FALSE(engine->QuitRequested());
    EXPECT_THAT(fb::Log::TakeCaptured(), testing::Contains(HasSubstr("not a usable name")));
}

}  // namespace
}  // namespace fbtest
