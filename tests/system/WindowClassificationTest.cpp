// Which windows look secondary and which may become columns, from the facts an application
// gives (and fails to give) about them.

#include <gtest/gtest.h>

#include "SystemFixture.hpp"
#include "system/WindowClassification.hpp"

namespace sliverine::test {
namespace {

using platform::AXError;
using platform::Value;
using platform::sim::ButtonSpec;
using platform::sim::WindowSpec;

// A button that is present but cannot be used. The tests expect it to count the same as no button
// at all.
ButtonSpec disabledButton() {
    ButtonSpec b;
    b.enabled = false;
    return b;
}

// A standard window whose three signs of independence are as given.
WindowClassification standard(std::optional<bool> minimize, std::optional<bool> fullScreen, std::optional<bool> document) {
    WindowClassification c;
    c.role = "AXWindow";
    c.subrole = "AXStandardWindow";
    c.parentRole = "AXApplication";
    // Each sign has three states: true, false for known to be absent, and empty for not
    // determined. The difference matters, because only known absence can make a window look
    // secondary.
    c.hasMinimizeButton = minimize;
    c.hasFullScreenButton = fullScreen;
    c.hasDocument = document;
    return c;
}

TEST(WindowClassificationRules, SecondaryWindowsAndTheSignsOfIndependence) {
    struct Case {
        const char* name;
        WindowClassification c;
        bool auxiliary;
        bool independence;
        bool ordinary;
    };
    // Takes the classification by value, so the edits of one case never reach the shared `plain`
    // and `bare`.
    auto with = [](WindowClassification c, auto edit) {
        edit(c);
        return c;
    };
    const auto plain = standard(true, true, false);
    const auto bare = standard(false, false, false);
    // The three verdicts are separate questions. A dialog with buttons shows independence and
    // still looks auxiliary, because its subrole outweighs its buttons. Without such a mark, a
    // window looks auxiliary only if all three signs are known to be absent and it was never
    // independent. One undetermined sign prevents that verdict but does not prove independence.
    // With no role or subrole readable, a window is neither auxiliary nor ordinary.
    const Case cases[] = {
        {"standard window", plain, false, true, true},
        {"dialog subrole despite buttons", with(plain, [](auto& c) { c.subrole = "AXDialog"; }), true, true, false},
        {"other role", with(plain, [](auto& c) { c.role = "AXSheet"; }), true, true, false},
        {"modal", with(plain, [](auto& c) { c.isModal = true; }), true, true, false},
        {"owned by another window", with(plain, [](auto& c) { c.hasOwningWindow = true; }), true, true, false},
        {"parent is a drawer", with(plain, [](auto& c) { c.parentRole = "AXDrawer"; }), true, true, false},
        {"parent is a group", with(plain, [](auto& c) { c.parentRole = "AXGroup"; }), false, true, true},
        {"no sign at all", bare, true, false, false},
        {"no sign but once independent", with(bare, [](auto& c) { c.wasIndependent = true; }), false, false, true},
        {"only a document", standard(false, false, true), false, true, true},
        {"only a full-screen button", standard(false, true, false), false, true, true},
        {"one undetermined sign", standard(false, std::nullopt, false), false, false, true},
        {"document undetermined", standard(false, false, std::nullopt), false, false, true},
        {"nothing readable",
         with(WindowClassification{}, [](auto& c) { c.hasMinimizeButton = c.hasFullScreenButton = c.hasDocument = std::nullopt; }),
         false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.c.looksAuxiliary(), c.auxiliary) << c.name;
        EXPECT_EQ(c.c.showsIndependence(), c.independence) << c.name;
        EXPECT_EQ(c.c.isOrdinaryWindow(), c.ordinary) << c.name;
    }
}

TEST(WindowClassificationRules, AWindowAwaitsItsMetadataOnlyWhileItShowsNothing) {
    // Two signs are absent and one is unknown, so a later reading could still settle the matter.
    // That is the one state worth waiting for. The arguments say whether the window is already
    // tileable and whether it has already waited, and either of them ends the wait.
    const auto bareButUndetermined = standard(false, std::nullopt, false);
    EXPECT_TRUE(bareButUndetermined.awaitsMetadata(false, false));
    EXPECT_FALSE(bareButUndetermined.awaitsMetadata(true, false));   // already tileable
    EXPECT_FALSE(bareButUndetermined.awaitsMetadata(false, true));   // already waiting once
    EXPECT_FALSE(standard(false, false, false).awaitsMetadata(false, false));  // looks secondary
    EXPECT_FALSE(standard(false, true, false).awaitsMetadata(false, false));   // shows a sign
    // Having been independent once settles the question, so the missing sign has nothing left to
    // decide.
    auto independent = bareButUndetermined;
    independent.wasIndependent = true;
    EXPECT_FALSE(independent.awaitsMetadata(false, false));
}

// These tests go through the Accessibility element of a simulated window, so they cover the
// reading of attributes as well as the rules applied to them.
class WindowClassificationTest : public SystemFixture {
protected:
    // Both answers are compared together, since a window can be neither auxiliary nor tileable.
    // The stream operator makes a failed comparison show the two values by name.
    struct Verdict {
        bool auxiliary;
        bool tileable;
        friend bool operator==(const Verdict&, const Verdict&) = default;
        friend std::ostream& operator<<(std::ostream& o, const Verdict& v) {
            return o << "{auxiliary " << v.auxiliary << ", tileable " << v.tileable << "}";
        }
    };
    // Opens a new window for each call, classifies it and then asks for tileability.
    // `wasIndependent` feeds the classification, while `wasTileable` and `undecided` only affect
    // the tileability question.
    Verdict judge(const std::function<void(WindowSpec&)>& edit, bool wasIndependent = false, bool wasTileable = false,
                  bool undecided = false) {
        const auto window = openElement(edit);
        const auto c = WindowClassification::classify(window, wasIndependent);
        return {c.looksAuxiliary(), isTileableWindow(window, c, wasTileable, undecided)};
    }
};

TEST_F(WindowClassificationTest, ClassifyReadsTheWindowsFacts) {
    const auto owner = open();
    const auto sheet = openElement([&](WindowSpec& w) {
        w.owner = owner;
        w.modal = true;
        w.subrole = "AXDialog";
        // One button is missing and the other is disabled. Both must come out as false and not as
        // undetermined, because the application did answer.
        w.minimizeButton.reset();
        w.fullScreenButton = disabledButton();
        w.document = "file:///tmp/a.txt";
        w.documentIsURL = true;
    });
    WindowClassification expected;
    expected.role = "AXWindow";
    expected.subrole = "AXDialog";
    expected.isModal = true;
    // The role is that of the owner, which the sheet names as its parent; a window without an
    // owner has the application there, as checked below.
    expected.parentRole = "AXWindow";
    expected.hasOwningWindow = true;
    expected.hasMinimizeButton = false;
    expected.hasFullScreenButton = false;
    expected.hasDocument = true;
    // Not read from the window: the caller's knowledge is carried into the result unchanged.
    expected.wasIndependent = true;
    // Compares the whole structure, so an unexpected value in a fact not set above would fail here
    // too.
    EXPECT_EQ(WindowClassification::classify(sheet, true), expected);

    // A window names itself as its window: not owned. Its parent is the application.
    const auto c = WindowClassification::classify(element(owner), false);
    EXPECT_FALSE(c.hasOwningWindow);
    EXPECT_EQ(c.parentRole, "AXApplication");
    // The window simply has no document, and that has to read as a known no. If it came out as
    // undetermined, a window without any sign could never be recognised as secondary.
    EXPECT_EQ(c.hasDocument, false);
}

TEST_F(WindowClassificationTest, TileabilityFromWhatTheApplicationTells) {
    // Leaves all three signs known to be absent, by way of a disabled button, a missing button and
    // no document. Cases that need a single sign call this first and then add it.
    auto noSigns = [](WindowSpec& w) {
        w.minimizeButton = disabledButton();
        w.fullScreenButton.reset();
        w.document.reset();
    };
    auto sized = [](double width, double height) {
        return [=](WindowSpec& w) { w.frame.size = {width, height}; };
    };
    struct Case {
        const char* name;
        std::function<void(WindowSpec&)> edit;
        bool wasIndependent, wasTileable, undecided;
        Verdict expected;
    };
    // A tileable window must be ordinary, movable, resizable and at least 160 by 100, with the
    // limits included: 160 x 100 passes, while 159 x 600 and 160 x 99 do not. Having been tileable
    // before waives the size limit, so 100 x 50 stays, but it does not save a window that has
    // become a dialog. A size that cannot be read does not disqualify, whereas an unreadable
    // subrole does, even though the buttons are there.
    const Case cases[] = {
        {"standard window", {}, false, false, false, {false, true}},
        {"dialog with buttons", [](WindowSpec& w) { w.subrole = "AXDialog"; }, false, false, false, {true, false}},
        {"role and subrole unreadable, nothing determined",
         [](WindowSpec& w) {
             // Every attribute that the classification depends on fails. Not knowing must not turn
             // into a verdict of secondary, yet it is not enough for a column either, so both
             // answers are false.
             for (const char* a : {"AXRole", "AXSubrole", "AXParent", "AXMinimizeButton", "AXFullScreenButton", "AXDocument"})
                 w.behaviour.failingAttributes[a] = AXError::cannotComplete;
         },
         false, false, false, {false, false}},
        {"disabled minimize button, nothing else", noSigns, false, false, false, {true, false}},
        {"the same while undecided", noSigns, false, false, true, {true, false}},
        {"the same once independent", noSigns, true, false, false, {false, true}},
        {"159 points wide", sized(159, 600), false, false, false, {false, false}},
        {"160 x 100", sized(160, 100), false, false, false, {false, true}},
        {"160 x 99", sized(160, 99), false, false, false, {false, false}},
        {"small but was tileable", sized(100, 50), false, true, false, {false, true}},
        {"was tileable but now a dialog", [](WindowSpec& w) { w.subrole = "AXDialog"; }, false, true, false, {true, false}},
        {"blank document only",
         [&](WindowSpec& w) {
             // Has to come before the document is set, because it clears the document.
             noSigns(w);
             // Only white space, which counts as no document. The window is left without any sign
             // and looks secondary.
             w.document = " \t\n ";
         },
         false, false, false, {true, false}},
        {"document only",
         [&](WindowSpec& w) {
             // With both buttons ruled out, the document is the only sign left, and it is enough
             // by itself.
             noSigns(w);
             w.document = "/Users/me/notes.txt";
         },
         false, false, false, {false, true}},
        {"undetermined buttons but undecided",
         [](WindowSpec& w) {
             // The failed read leaves this button undetermined, while the other one is known to be
             // missing. With `undecided` set the window may be tiled, although no sign has been
             // seen.
             w.behaviour.failingAttributes["AXMinimizeButton"] = AXError::cannotComplete;
             w.fullScreenButton.reset();
         },
         false, false, true, {false, true}},
        {"undetermined buttons, not undecided",
         [](WindowSpec& w) {
             // The same facts as in the case before, with `undecided` off. The window still does
             // not look secondary, but without a sign it gets no column, so that argument alone
             // makes the difference.
             w.behaviour.failingAttributes["AXMinimizeButton"] = AXError::cannotComplete;
             w.fullScreenButton.reset();
         },
         false, false, false, {false, false}},
        {"position not settable", [](WindowSpec& w) { w.behaviour.positionSettable = false; }, false, false, false, {false, false}},
        {"size not settable", [](WindowSpec& w) { w.behaviour.sizeSettable = false; }, false, false, false, {false, false}},
        {"size unreadable", [](WindowSpec& w) { w.behaviour.valueOverrides["AXSize"] = std::nullopt; }, false, false, false, {false, true}},
        {"subrole unreadable", [](WindowSpec& w) { w.behaviour.failingAttributes["AXSubrole"] = AXError::cannotComplete; }, false,
         false, false, {false, false}},
    };
    // Each case adds another window to the same application, so a verdict must depend on the
    // window asked about and not on those already open.
    for (const auto& c : cases) {
        EXPECT_EQ(judge(c.edit, c.wasIndependent, c.wasTileable, c.undecided), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace sliverine::test
