// Typed Accessibility reads: every error is an absent value for the plain readers; the button
// test keeps "no such value" (a definite no) apart from a failure (undetermined).

#include <gtest/gtest.h>

#include "SystemFixture.hpp"
#include "platform/ax/AXElement.hpp"
#include "system/AXUIElement.hpp"
#include "system/AXWindowID.hpp"
#include "system/AccessibilitySettingsURL.hpp"

namespace sliverine::test {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::Value;
using platform::sim::ButtonSpec;
using platform::sim::WindowSpec;
namespace AX = sliverine::AXUIElement;

// Both helpers open a new window with a single attribute rigged, so several rigged reads can stand
// in one test without disturbing each other.
class AccessibilityReadersTest : public SystemFixture {
protected:
    // A window whose reads of one attribute fail with `error`.
    AXElement failing(const std::string& attribute, AXError error) {
        return openElement([&](WindowSpec& w) { w.behaviour.failingAttributes[attribute] = error; });
    }
    // A window whose reads of one attribute answer `value` (nothing: success without a value).
    AXElement answering(const std::string& attribute, std::optional<Value> value) {
        return openElement([&](WindowSpec& w) { w.behaviour.valueOverrides[attribute] = std::move(value); });
    }
};

// First reads an untouched window to show that the readers do find values, then rigs one attribute
// at a time. Without the first half, a reader that answered nothing at all would pass the rest.
TEST_F(AccessibilityReadersTest, PlainReadersAnswerOnlyAValueOfTheirType) {
    const AXElement plain = openElement([](WindowSpec& w) { w.title = "Notes"; });
    EXPECT_EQ(AX::copyString(plain, "AXTitle"), "Notes");
    EXPECT_EQ(AX::copyBool(plain, "AXModal"), false);
    // The parent of a top-level window is its application's element.
    EXPECT_EQ(AX::copyElement(plain, "AXParent"), AXElement::application(app));
    EXPECT_EQ(AX::copyValue(plain, "AXPosition"), Value(platform::Point{100, 100}));
    EXPECT_EQ(AX::copyTyped(plain, "AXTitle", AX::TypeID::text), Value("Notes"));
    EXPECT_EQ(AX::frame(plain), (platform::Rect{100, 100, 800, 600}));

    // Errors of every kind, no value, and values of another type are all absent.
    for (AXError error : {AXError::noValue, AXError::attributeUnsupported, AXError::cannotComplete, AXError::failure}) {
        EXPECT_EQ(AX::copyString(failing("AXTitle", error), "AXTitle"), std::nullopt);
        EXPECT_EQ(AX::copyBool(failing("AXModal", error), "AXModal"), std::nullopt);
        EXPECT_EQ(AX::copyElement(failing("AXParent", error), "AXParent"), std::nullopt);
        EXPECT_EQ(AX::copyValue(failing("AXSize", error), "AXSize"), std::nullopt);
    }
    EXPECT_EQ(AX::copyString(answering("AXTitle", std::nullopt), "AXTitle"), std::nullopt);
    EXPECT_EQ(AX::copyString(answering("AXTitle", Value(3)), "AXTitle"), std::nullopt);
    EXPECT_EQ(AX::copyBool(answering("AXModal", Value(1)), "AXModal"), std::nullopt);
    EXPECT_EQ(AX::copyElement(answering("AXParent", Value("app")), "AXParent"), std::nullopt);
    EXPECT_EQ(AX::copyValue(answering("AXPosition", Value(platform::Url{"file:///"})), "AXPosition"), std::nullopt);
    // The title is there, but as text; asking for the same attribute as a URL makes it absent.
    EXPECT_EQ(AX::copyTyped(plain, "AXTitle", AX::TypeID::url), std::nullopt);
}

TEST_F(AccessibilityReadersTest, ElementListsAreAllElementsOrNothing) {
    const auto a = open();
    const auto b = open();
    const AXElement appElement = AXElement::application(app);
    // The list runs from front to back, so the window opened last comes first.
    EXPECT_EQ(AX::copyElements(appElement, "AXWindows"), (std::vector<AXElement>{element(b), element(a)}));

    const Value list{platform::ValueArray{element(a).toValue(), element(b).toValue()}};
    EXPECT_EQ(AX::copyElements(answering("AXChildren", list), "AXChildren").size(), 2u);
    // One entry that is not an element empties the whole list instead of being dropped, so a
    // caller does not get a partial list that looks complete.
    const Value mixed{platform::ValueArray{element(a).toValue(), Value("stray")}};
    EXPECT_TRUE(AX::copyElements(answering("AXChildren", mixed), "AXChildren").empty());
    EXPECT_TRUE(AX::copyElements(answering("AXChildren", Value("not a list")), "AXChildren").empty());
    // A failed read gives the same empty list as a wrong type, so emptiness alone does not tell a
    // caller that there are no children.
    EXPECT_TRUE(AX::copyElements(failing("AXChildren", AXError::cannotComplete), "AXChildren").empty());
}

// One readable half is not enough: the missing half is not filled with zeros, which would
// otherwise look like a real frame at the origin or of no size.
TEST_F(AccessibilityReadersTest, AFrameNeedsBothAPointAndASize) {
    EXPECT_EQ(AX::frame(failing("AXPosition", AXError::cannotComplete)), std::nullopt);
    EXPECT_EQ(AX::frame(failing("AXSize", AXError::noValue)), std::nullopt);
    // A size where the origin belongs, or the other way round, gives no rectangle at all.
    EXPECT_EQ(AX::frame(answering("AXPosition", Value(platform::Size{10, 10}))), std::nullopt);
    EXPECT_EQ(AX::frame(answering("AXSize", Value(platform::Point{10, 10}))), std::nullopt);
}

// The answer has three states: true, false for a definite no, and empty when the read failed and
// nothing can be concluded. A caller that folds empty into false would take a busy application's
// window for one without a button.
TEST_F(AccessibilityReadersTest, ButtonStateTellsNoFromUndetermined) {
    struct Case {
        const char* name;
        // An empty function, as in the first case, stands for a window without edits.
        std::function<void(WindowSpec&)> edit;
        std::optional<bool> expected;
    };
    // Rigs a read on the button itself, while the cases that edit `w.behaviour` rig the window's
    // read of the button. The attribute and error are captured by value because the returned
    // function runs after this call has ended.
    auto onButton = [](std::string attribute, AXError error) {
        return [attribute, error](WindowSpec& w) { w.minimizeButton->failingAttributes[attribute] = error; };
    };
    // The step that fails decides the outcome. A failed read of the button or of its enabled state
    // leaves the answer open, but a missing enabled state counts as enabled. The subrole can only
    // rule a button out when it is readable and different; a failed subrole read still gives true.
    const Case cases[] = {
        {"enabled button", {}, true},
        {"no button", [](WindowSpec& w) { w.minimizeButton.reset(); }, false},
        {"button unsupported", [](WindowSpec& w) { w.behaviour.failingAttributes["AXMinimizeButton"] = AXError::attributeUnsupported; }, false},
        {"button read fails", [](WindowSpec& w) { w.behaviour.failingAttributes["AXMinimizeButton"] = AXError::cannotComplete; }, std::nullopt},
        {"button without value", [](WindowSpec& w) { w.behaviour.valueOverrides["AXMinimizeButton"] = std::nullopt; }, false},
        {"button not an element", [](WindowSpec& w) { w.behaviour.valueOverrides["AXMinimizeButton"] = Value(true); }, false},
        {"disabled", [](WindowSpec& w) { w.minimizeButton->enabled = false; }, false},
        {"enabled unsupported, no subrole",
         [](WindowSpec& w) {
             // With both details missing there is nothing left that speaks against the button, so
             // its mere presence is enough for true.
             w.minimizeButton->failingAttributes["AXEnabled"] = AXError::attributeUnsupported;
             w.minimizeButton->failingAttributes["AXSubrole"] = AXError::noValue;
         },
         true},
        {"enabled has no value", onButton("AXEnabled", AXError::noValue), true},
        {"enabled read fails", onButton("AXEnabled", AXError::cannotComplete), std::nullopt},
        {"subrole read fails", onButton("AXSubrole", AXError::cannotComplete), true},
        {"other subrole", [](WindowSpec& w) { w.minimizeButton->subrole = "AXZoomButton"; }, false},
        {"application hangs", [](WindowSpec& w) { w.behaviour.hangs = true; }, std::nullopt},
    };
    for (const auto& c : cases) {
        const AXElement window = openElement(c.edit);
        // The name is passed twice because the attribute that holds the button and the subrole
        // expected of it share the same text.
        EXPECT_EQ(AX::buttonState(window, "AXMinimizeButton", "AXMinimizeButton"), c.expected) << c.name;
    }
}

TEST_F(AccessibilityReadersTest, WindowNumbers) {
    const auto number = open();
    EXPECT_EQ(axWindowID(element(number)), number);
    open([](WindowSpec& w) { w.behaviour.hasWindowNumber = false; });
    // The frontmost window is the one without a number.
    const auto windows = AX::copyElements(AXElement::application(app), "AXWindows");
    // Stops the test here if a window is missing, since `front()` below needs a filled list.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(axWindowID(windows.front()), std::nullopt);
    // An application element is not a window, so it has no number either.
    EXPECT_EQ(axWindowID(AXElement::application(app)), std::nullopt);
}

// Builds a world of its own instead of using the fixture, because the lookup has to be switched
// off before the first number is asked for.
TEST(AccessibilityWindowNumbers, AMissingLookupStaysMissingForTheProcess) {
    platform::sim::World world;
    auto& desktop = world.desktop();
    testsupport::addDisplay(desktop, {0, 0, 1440, 900});
    const auto pid = testsupport::launchApp(desktop, "Alpha");
    const auto number = testsupport::openWindow(desktop, pid, {0, 30, 500, 400});
    const auto window = testsupport::windowElement(pid, number).value();

    // The element is fetched beforehand, so the absent number below comes from the lookup and not
    // from a missing window.
    desktop.setWindowNumberLookupAvailable(false);
    EXPECT_EQ(axWindowID(window), std::nullopt);
    // Resolved once: the lookup is not searched for again.
    desktop.setWindowNumberLookupAvailable(true);
    EXPECT_EQ(axWindowID(window), std::nullopt);
}

TEST(AccessibilitySettingsLink, OpensThePrivacyPage) {
    EXPECT_NE(accessibilitySettingsURL().text.find("Privacy_Accessibility"), std::string::npos);
    // Equal addresses show that repeated calls hand out one shared object and not a new one per
    // call.
    EXPECT_EQ(&accessibilitySettingsURL(), &accessibilitySettingsURL());
}

}  // namespace
}  // namespace sliverine::test
