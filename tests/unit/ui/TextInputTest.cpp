// The single-line text field: UTF-8 editing by code point, the character limit,
// focus by tapping, and typed text and keys taken from the frame's input in order.

#include "platform/core/Engine.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "tests/unit/ui/UiTestSupport.h"

namespace fbtest {
namespace {

class TextInputTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Start(1280, 720);
        canvas = MakeCanvas();
        fb::GameObject* o = MakeBox("Name", canvas, {}, {400, 60});  // 440..840, 330..390
        o->AddComponent<fb::UiImage>();
        input = o->AddComponent<fb::TextInput>();
        input->ValueChanged.Add([this](fb::TextInput&, const fb::TextChangedArgs& e) { changes.push_back(e.text); });
        input->EditEnded.Add([this](fb::TextInput&, const fb::TextChangedArgs& e) { ended.push_back(e.text); });
    }
    void Type(const std::string& text) {
        fb::InputEvent e;
        e.kind = fb::InputEventKind::Text;
        e.text = text;
        engine->Input().Queue(e);
    }
    void Key(const std::string& name) {
        fb::InputEvent e;
        e.kind = fb::InputEventKind::Key;
        e.text = name;
        engine->Input().Queue(e);
    }

    fb::GameObject* canvas = nullptr;
    fb::TextInput* input = nullptr;
    std::vector<std::string> changes;
    std::vector<std::string> ended;
};

TEST_F(TextInputTest, BackspaceRemovesWholeCodePoints) {
    input->Type("Zoë 日本🙂");
    EXPECT_EQ(input->text, "Zoë 日本🙂");
    EXPECT_EQ(input->Length(), 7);
    EXPECT_EQ(input->Caret(), 7);
    input->Backspace();  // the four-byte emoji
    EXPECT_EQ(input->text, "Zoë 日本");
    input->Backspace();
    EXPECT_EQ(input->text, "Zoë 日");

    // Caret moves by code point too; typing and deleting happen at the caret.
    input->Key("left");
    input->Key("left");
    input->Key("left");  // between "Zo" and "ë"
    EXPECT_EQ(input->Caret(), 2);
    input->Type("é");
    EXPECT_EQ(input->text, "Zoéë 日");
    input->Key("delete");
    EXPECT_EQ(input->text, "Zoé 日");
    input->Key("home");
    input->Backspace();  // nothing before the caret
    input->Key("end");
    input->Key("right");  // nothing after it
    EXPECT_EQ(input->Caret(), 5);
    EXPECT_EQ(changes.back(), "Zoé 日");
    EXPECT_EQ(changes.size(), 5u);  // type, two backspaces, type, delete
}

TEST_F(TextInputTest, TheLimitCountsCodePointsAndBadTextIsCleaned) {
    input->characterLimit = 4;
    input->Type("ñañ");
    input->Type("úé");  // one fits
    EXPECT_EQ(input->text, "ñañú");
    changes.clear();
    input->Type("x");  // full: no change
    EXPECT_TRUE(changes.empty());

    input->characterLimit = 0;
    input->SetText("a\nb\tc\x7f");  // single line: control characters go
    EXPECT_EQ(input->text, "abc");
    input->SetText("ok\xff\xfe");  // ill-formed UTF-8 is repaired, never kept
    EXPECT_EQ(input->text, "ok\xEF\xBF\xBD\xEF\xBF\xBD");
    input->Backspace();
    EXPECT_EQ(input->text, "ok\xEF\xBF\xBD");

    changes.clear();
    input->SetText("ok\xEF\xBF\xBD");  // the same text: no news
    input->SetText("Bob");
    EXPECT_EQ(changes, (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(input->Caret(), 3);
}

TEST_F(TextInputTest, TappingFocusesAndTheFramesTypingArrivesInOrder) {
    Type("ignored");  // not focused yet
    Frames();
    EXPECT_EQ(input->text, "");

    Tap({640, 360});
    EXPECT_TRUE(input->IsFocused());
    Type("ab");
    Key("backspace");
    Type("cé");
    Frames();
    EXPECT_EQ(input->text, "acé");

    // Time standing still changes nothing.
    engine->SetTimeScale(0);
    Type("!");
    Frames();
    EXPECT_EQ(input->text, "acé!");

    // A press elsewhere ends the editing.
    Tap({100, 100});
    EXPECT_FALSE(input->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"acé!"}));
    Type("x");
    Frames();
    EXPECT_EQ(input->text, "acé!");
}

TEST_F(TextInputTest, ReturnSubmitsAndEndsEditing) {
    std::vector<std::string> submitted;
    input->Submitted.Add([&](fb::TextInput&, const fb::TextChangedArgs& e) { submitted.push_back(e.text); });
    Tap({640, 360});
    Type("Ann");
    Key("return");
    Type("more");
    Frames();
    EXPECT_EQ(submitted, (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(input->text, "Ann");
    EXPECT_FALSE(input->IsFocused());
}

TEST_F(TextInputTest, FocusMovesBetweenFieldsAndHidingEndsIt) {
    fb::GameObject* o = MakeBox("Other", canvas, {0, 200}, {400, 60});  // 440..840, 530..590
    auto* other = o->AddComponent<fb::TextInput>();
    Tap({640, 360});
    Tap({640, 560});
    EXPECT_FALSE(input->IsFocused());
    EXPECT_TRUE(other->IsFocused());
    EXPECT_EQ(engine->GetSystem<fb::UiSystem>()->Focused(), other);
    EXPECT_EQ(ended.size(), 1u);

    input->Focus();
    input->Object().SetActive(false);
    EXPECT_FALSE(input->IsFocused());
    EXPECT_EQ(engine->GetSystem<fb::UiSystem>()->Focused(), nullptr);
    EXPECT_EQ(ended.size(), 2u);
}

}  // namespace
}  // namespace fbtest
