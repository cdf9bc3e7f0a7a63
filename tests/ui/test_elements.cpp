// Buttons, content-bound calls, sliders, text fields, dropdowns, event triggers and rich text,
// all driven by a finger through the routing the player uses.
#include "UiTestSupport.h"
#include "engine/core/SceneFile.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Selectable.h"

#include <nlohmann/json.hpp>

using namespace engine;
using uitest::UiTest;

namespace {

// A target for content-bound calls.
class Counter : public Behaviour {
    // Content names the type by this tag, not by the C++ class name: the template in the last test
    // lists "TestCounter" both as a component and as the component a call goes to.
    BRIM_TYPE(TestCounter)
  public:
    int total = 0;
    // One entry per call, in order, so a test sees a needless notification as an extra entry and
    // not just the final value.
    std::vector<float> values;
    void Add(int n) { total += n; }
    void Bump() { total += 1; }
    void Value(float v) { values.push_back(v); }
    // Defined on each instance because the lambda captures this. It gives bound calls a second way
    // to find a method, by name on the component, next to the ones registered for the whole type
    // in RegisterCounter.
    void OnCreate() override {
        DefineMethod("Reset", [this] { total = 0; });
    }
};

void RegisterCounter() {
    // SetUp runs before every test, but the registries outlive a single test. The initialiser of a
    // function-local static runs once per process, so later calls register nothing again.
    static bool done = [] {
        UiMethods::Register<Counter>("Add", &Counter::Add);
        UiMethods::Register<Counter>("Bump", &Counter::Bump);
        UiMethods::Register<Counter>("Value", &Counter::Value);
        TypeRegistry::Register<Counter>();
        return true;
    }();
    (void)done;
}

// Leaves the component name unset, so the method is looked up from the target object alone. With
// no argument given the CallValue stays empty, which suits methods that take none, such as Bump
// and Reset.
PersistentCall Call(GameObject* target, std::string method, CallValue arg = {}) {
    PersistentCall c;
    c.target = target;
    c.method = std::move(method);
    c.argument = std::move(arg);
    return c;
}

class UiElements : public UiTest {
  protected:
    // The base set-up must come first, as it registers the UI types and makes the canvas. Target
    // is created at the scene root, outside the canvas, so it is reached through bound calls and
    // not by the finger.
    void SetUp() override {
        UiTest::SetUp();
        RegisterCounter();
        target = rt.ActiveScene().CreateObject("Target");
        counter = target->AddComponent<Counter>();
    }
    GameObject* target = nullptr;
    Counter* counter = nullptr;
};

}  // namespace

TEST_F(UiElements, ButtonClickRunsBoundCallsThenListenersOnlyWhileInteractable) {
    GameObject* b = Element("Ok", {0, 0}, {300, 120});
    auto* button = b->AddComponent<Button>();
    // Add(5) and then Bump make 6. The listener records the total it finds, so a single 6 in seen
    // proves that both calls had run before it and that it ran once.
    button->onClick.calls = {Call(target, "Add", CallValue::Of(5)), Call(target, "Bump")};
    std::vector<int> seen;
    button->onClick.AddListener([&] { seen.push_back(counter->total); });
    Tap(center);
    EXPECT_EQ(counter->total, 6);
    EXPECT_EQ(seen, std::vector<int>{6});

    // From here the total has to stay at 6: another click that got through would make it 12.
    button->SetInteractable(false);
    Tap(center);
    EXPECT_EQ(counter->total, 6);
    // Up away from the button is no click either.
    button->SetInteractable(true);
    // The button reaches 150 to each side of the centre, so 400 to the right is well outside.
    // Press, two drag steps and release take one frame each, hence the four frames below.
    Input::Play(InputScript().Press(center).DragTo(center + Vec2(400, 0), 2).Release());
    Frame(4);
    EXPECT_EQ(counter->total, 6);
}

TEST_F(UiElements, BoundCallsReachNamedMethodsAndReportWhatIsMissing) {
    UiEvent<> e;
    e.calls = {Call(target, "Reset")};
    // Starts from a value other than 0, so that the 0 below can only come from Reset.
    counter->total = 9;
    e.Invoke();
    EXPECT_EQ(counter->total, 0);

    LogCapture log;
    // Add is registered with an int, so the string finds no match and is reported as an error,
    // while the null target gives a warning. Both messages come from one Invoke: a call that fails
    // does not stop those after it.
    e.calls = {Call(target, "Add", CallValue::Of(std::string("x"))), Call(nullptr, "Bump")};
    e.Invoke();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no method 'Add' taking \"x\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "target object is missing"));
    EXPECT_EQ(counter->total, 0);

    // "GameObject" reaches the object itself.
    PersistentCall hide = Call(target, "SetActive", CallValue::Of(false));
    hide.component = "GameObject";
    e.calls = {hide};
    e.Invoke();
    EXPECT_FALSE(target->activeSelf());
}

TEST_F(UiElements, SliderClampsRoundsAndNotifiesOnChangeOnly) {
    GameObject* s = Element("Slider", {0, 0}, {1000, 80});
    auto* slider = s->AddComponent<Slider>();
    slider->SetMaxValue(10);
    // The call carries no argument of its own, yet Value(float) receives the slider's new value.
    slider->onValueChanged.calls = {Call(target, "Value")};
    slider->SetWholeNumbers(true);
    slider->SetValue(3.6f);
    slider->SetValue(4.2f);
    slider->SetValue(20);
    slider->SetValueWithoutNotify(1);
    // 3.6 rounds to 4 and notifies. 4.2 also rounds to 4, which is no change, so nothing is sent.
    // 20 is clamped to the maximum of 10 and notifies. The silent set to 1 shows only in value().
    EXPECT_EQ(counter->values, (std::vector<float>{4, 10}));
    EXPECT_EQ(slider->value(), 1);

    // A finger sets the value from where it is along the slider.
    slider->SetWholeNumbers(false);
    counter->values.clear();
    // The slider is 1000 wide around the centre and runs from 0 to 10. At -250 the finger is 250
    // along it, giving 2.5, and at +400 it is 900 along, giving 9. The release adds no entry,
    // since the value stays the same.
    Input::Play(InputScript().Press(center + Vec2(-250, 0)).DragTo(center + Vec2(400, 0), 1).Release());
    Frame(3);
    EXPECT_EQ(counter->values, (std::vector<float>{2.5f, 9.0f}));
}

TEST_F(UiElements, TextFieldTakesFilteredTypingWhileFocused) {
    GameObject* f = Element("Field", {0, 0}, {400, 100});
    auto* field = f->AddComponent<InputField>();
    // Made without an image, so the finger lands on the field's own image and not on the text
    // shown over it.
    GameObject* shown = Element("Shown", {0, 0}, {400, 100}, f, false);
    field->textComponent = shown->AddComponent<Text>();
    field->SetContentType(ContentType::DecimalNumber);
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](std::string t) { ended.push_back(t); });

    Input::Play(InputScript().Type("7"));  // not focused yet: ignored
    Frame();
    Tap(center);
    EXPECT_TRUE(field->isFocused());
    // The filter drops the second point and the minus sign that is not at the start, leaving
    // 1.234, and Backspace removes the 4. Typing and the key press are separate steps, so two
    // frames are run.
    Input::Play(InputScript().Type("1.2.3-4").KeyPress(Key::Backspace));
    Frame(2);
    EXPECT_EQ(field->text(), "1.23");
    EXPECT_EQ(shown->GetComponent<Text>()->text(), "1.23");
    Input::Play(InputScript().KeyPress(Key::Return));
    Frame();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"1.23"});

    // A press elsewhere ends the edit too.
    Tap(center);
    // This point is outside the field, which covers x 340 to 740 and y 910 to 1010. Nothing was
    // typed since the field took focus again, so the second entry in ended shows that an edit is
    // reported even when the text is unchanged.
    Tap({10, 10});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended.size(), 2u);
}

TEST_F(UiElements, DropdownOpensPicksAnOptionAndClosesOnAPressElsewhere) {
    GameObject* d = Element("Mode", {0, 500}, {600, 100});
    auto* dropdown = d->AddComponent<Dropdown>();
    GameObject* caption = Element("Caption", {0, 0}, {600, 100}, d, false);
    dropdown->captionText = caption->AddComponent<Label>();
    dropdown->SetOptions({"Wheel", "Buttons", "Drag"});
    std::vector<int> picked;
    dropdown->onValueChanged.AddListener([&](int v) { picked.push_back(v); });
    // The first option is shown as soon as the options are set, before any pick.
    EXPECT_EQ(caption->GetComponent<Label>()->text(), "Wheel");

    Vec2 at = center + Vec2(0, 500);
    Tap(at);
    EXPECT_TRUE(dropdown->IsExpanded());
    // Options count from 0, so 2 is "Drag". The place to tap is asked from the dropdown while its
    // list is open, which keeps the test free of the list's row sizes.
    Tap(dropdown->OptionScreenRect(2).center());
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->GetComponent<Label>()->text(), "Drag");

    // Opens the list again and presses outside it. That closes the list without a pick, so picked
    // still holds the single 2 from before.
    Tap(at);
    Tap({10, 10});
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(picked, std::vector<int>{2});
}

TEST_F(UiElements, TriggerEntryAddedAtRunTimeCanRunOnce) {
    GameObject* w = Element("Wheel", {0, 0}, {300, 300});
    auto* trigger = w->AddComponent<EventTrigger>();
    trigger->AddEntry(EventTriggerType::PointerUp).callback.calls = {Call(target, "Bump")};
    trigger->AddEntry(EventTriggerType::PointerDown);
    // An index, unlike the reference AddEntry returns, still finds the entry if the container
    // grows. Here it is 1, after the PointerUp entry.
    std::size_t index = trigger->triggers.size() - 1;
    int downs = 0;
    // The listener clears the very list it is being called from. The second tap then finds no
    // listener, so downs stays at 1, while the PointerUp entry is untouched and runs Bump on both
    // taps.
    trigger->triggers[index].callback.AddListener([&] {
        ++downs;
        trigger->triggers[index].callback.RemoveAllListeners();
    });
    Tap(center);
    Tap(center);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(counter->total, 2);
}

TEST_F(UiElements, RichTextRuns) {
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
    } cases[] = {
        {"<size=45>x</size>12", {{"x", 45}, {"12", 30}}},
        {"a<size=50%>b<size=10>c</size>d</size>e", {{"a", 30}, {"b", 15}, {"c", 10}, {"d", 15}, {"e", 30}}},
        {"<size=20>open", {{"open", 20}}},
        {"<size=abc>x</size>", {{"<size=abc>x</size>", 30}}},
        {"<b>x</b><size=>y", {{"<b>x</b><size=>y", 30}}},
        {"", {}},
    };
    // The base size is 30, so 50% gives 15. A closing tag returns to the size around it: d is 15
    // again after the nested 10, and e is back at 30. An unclosed tag holds to the end. Tags with
    // no usable size, and tags other than size, stay in the text as written, and empty text gives
    // no runs.
    for (const auto& c : cases)
        EXPECT_EQ(ParseRichText(c.text, 30), c.runs) << c.text;

    GameObject* o = Element("Combo", {0, 0}, {100, 100}, nullptr, false);
    auto* label = o->AddComponent<Label>();
    label->SetFontSize(30);
    label->SetText("<size=45>x</size>3");
    // Label drops the tags it understands, while Text keeps the same string literally.
    EXPECT_EQ(label->PlainText(), "x3");
    auto* plain = o->AddComponent<Text>();
    plain->SetText("<size=45>x</size>3");
    EXPECT_EQ(plain->PlainText(), "<size=45>x</size>3");
}

TEST_F(UiElements, ContentBindingsLoadAndCopiesCallTheirOwnObjects) {
    Json doc = Json::parse(R"({"kind": "template", "object": {"name": "Menu",
        "components": [{"type": "RectTransform", "sizeDelta": [600, 600]}, {"type": "TestCounter"}],
        "children": [{"name": "Claim", "components": [
            {"type": "RectTransform", "sizeDelta": [200, 100]},
            {"type": "Image", "sprite": "sprites/button", "color": "#FF8000"},
            {"type": "Button", "onClick": [{"target": {"object": "Menu"}, "component": "TestCounter",
                                            "method": "Add", "argument": 3}]}]},
          {"name": "Level", "components": [
            {"type": "RectTransform", "anchoredPosition": [0, -200]},
            {"type": "Label", "text": "<size=45>x</size>1", "fontSize": 36, "color": [1, 1, 1, 0.5]},
            {"type": "Image", "imageType": "Filled", "fillAmount": 1.7}]}]}})");
    auto tpl = SceneFile::ReadTemplate(doc, "inline");
    GameObject* a = Instantiate(*tpl->root(), &canvasObject->transform());
    GameObject* b = Instantiate(*tpl->root(), &canvasObject->transform());
    // Both copies start at the centre of the canvas. Moving b puts its button around (100, 100),
    // so the tap at the centre can only reach the one in a.
    b->transform().SetPosition({100, 100, 0});
    Tap(center);
    // The target is given by the name "Menu", which both copies share. Each copy's call has to be
    // bound to its own Menu, so a gets 3 and b gets nothing.
    EXPECT_EQ(a->GetComponent<Counter>()->total, 3);
    EXPECT_EQ(b->GetComponent<Counter>()->total, 0);
    GameObject* level = a->transform().Find("Level")->gameObject();
    // The file asks for 1.7, and loading clamps it to a full 1.
    EXPECT_EQ(level->GetComponent<Image>()->fillAmount(), 1.0f);
    EXPECT_EQ(level->GetComponent<Label>()->alpha(), 0.5f);
    EXPECT_EQ(level->GetComponent<RectTransform>()->ScreenCenter(), center + Vec2(0, -200));

    Json bad = Json::parse(R"({"kind": "template", "object": {"name": "Bad", "components": [
        {"type": "Button", "onClick": [{"target": {"object": "Bad"}, "method": "Add", "argument": [1]}]}]}})");
    try {
        // The bad argument must be refused while the template is read, not at the first click.
        // FAIL leaves the test if nothing is thrown, and the checks below want the message to name
        // both the property and the faulty part.
        SceneFile::ReadTemplate(bad, "bad.json");
        FAIL() << "a list argument was accepted";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("onClick"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("call argument"), std::string::npos) << e.what();
    }
}
