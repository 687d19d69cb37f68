// The tutorial's views read from the form tree and from what they draw: the step rows with their
// marks and shortcut chips, the buttons, the practice area's cards with the user's focus
// indicator, and the accessibility of the stage.

#include <gtest/gtest.h>

#include <functional>

#include "TutorialFixture.hpp"

namespace sliverine::test {
namespace {

using platform::forms::Node;
using Step = TutorialPractice::Step;

// Searches depth first and tests a node before its descendants, so the outermost match wins. The
// pointer leads into the tree that was passed in and is good only as long as that tree is. Null
// means that nothing matched.
const Node* findNode(const Node& n, const std::function<bool(const Node&)>& match) {
    if (match(n)) return &n;
    // Headers and footers are lists apart from the children. Without them, a node placed in a
    // section's header or footer would count as absent. Children go first, which decides between
    // several matches.
    for (const auto* list : {&n.children, &n.header, &n.footer}) {
        for (const auto& c : *list) {
            if (const Node* found = findNode(c, match)) return found;
        }
    }
    return nullptr;
}

struct TutorialViews : TutorialFixture {
    // The window exists only after show(), and the helpers below read its host, so the tests start
    // with the tutorial on screen.
    void SetUp() override { show(); }

    // Finds a row by its id, which is "step-" and the step's raw value, so the lookup does not
    // depend on the wording or the language of the titles.
    const Node& row(Step step) {
        const Node* n = findNode(host().root(), [&](const Node& x) { return x.id == "step-" + std::string(rawValue(step)); });
        EXPECT_TRUE(n);
        return *n;
    }
    // These helpers know the row's layout by position: child 0 is the mark, child 1 the text
    // column, with the title at 0 and the chips at 2. A change of that layout has to be followed
    // here; at() throws for a position that is gone.
    std::string mark(Step step) { return row(step).children.at(0).symbol; }
    platform::FontWeight titleWeight(Step step) { return row(step).children.at(1).children.at(0).font->weight; }
    /// The texts of a step's chips, or its one line when it has none.
    std::vector<std::string> chips(Step step) {
        std::vector<std::string> out;
        for (const auto& chip : row(step).children.at(1).children.at(2).children) out.push_back(chip.title);
        return out;
    }
    // One symbol per step in the order of allCases, so a test can compare the whole column at
    // once. Completing fullWidth, for instance, changes the fourth entry.
    std::vector<std::string> marks() {
        std::vector<std::string> out;
        for (auto step : allCases<Step>()) out.push_back(mark(step));
        return out;
    }
    // Draws the content at its present size into a fresh recording and returns the operations of
    // one kind. They come back by value, so they outlive the context, and in the order drawn,
    // which the halo's check relies on.
    std::vector<platform::DrawOp> drawn(platform::DrawOp::Kind kind) {
        platform::RecordingContext g;
        const auto size = tutorial->window()->contentRect().size;
        host().draw(g, platform::Rect(0, 0, size.width, size.height));
        return g.ops(kind);
    }
};

TEST_F(TutorialViews, RowsAndButtonsFollowTheCompletedSteps) {
    const std::string dotted = "circle.dotted", open = "circle", check = "checkmark.circle.fill";
    EXPECT_EQ(marks(), (std::vector<std::string>{dotted, open, open, open, open}));
    // The weight marks the next row as well: semibold for the first step not done, medium for the
    // others, and medium everywhere once no step is left.
    EXPECT_EQ(titleWeight(Step::navigate), platform::FontWeight::semibold);
    EXPECT_EQ(titleWeight(Step::move), platform::FontWeight::medium);
    EXPECT_TRUE(host().control("Skip Tutorial"));
    EXPECT_FALSE(host().control("Start Over"));
    // Done is present but disabled until the fifth step, while Start Over is not in the tree at
    // all until something has been completed. The two lines test different things: a control's
    // state and a control's absence.
    EXPECT_FALSE(host().control("Done")->isEnabled());
    EXPECT_EQ(host().control("Move between windows")->accessibilityValue(), "Not done yet");

    // Out of order: that row is done, the next-step mark stays on the first row not done.
    practice().perform(Action::fullWidth);
    EXPECT_EQ(marks(), (std::vector<std::string>{dotted, open, open, check, open}));
    EXPECT_TRUE(host().control("Start Over"));
    EXPECT_EQ(host().control("Fill the screen")->accessibilityValue(), "Done");

    // One action for each of the four steps left: navigate, move, resize and center. Together with
    // the full width above that makes five of five.
    for (Action a : {Action::focusLeft, Action::moveLeft, Action::widen, Action::center}) practice().perform(a);
    EXPECT_EQ(marks(), std::vector<std::string>(5, check));
    EXPECT_EQ(titleWeight(Step::navigate), platform::FontWeight::medium) << "no row is next";
    EXPECT_FALSE(host().control("Skip Tutorial"));
    EXPECT_TRUE(host().control("Done")->isEnabled());

    // Start Over takes its own ground away: the press empties the completed steps, so the button
    // leaves the tree again.
    ASSERT_TRUE(host().control("Start Over")->press());
    EXPECT_EQ(marks(), (std::vector<std::string>{dotted, open, open, open, open}));
    EXPECT_FALSE(host().control("Start Over"));
}

TEST_F(TutorialViews, ChipsShowTheFirstTwoBindingsOfEachCommand) {
    auto& s = *scene.settings;
    // Navigate covers two commands with two bindings each, hence four chips: both of focus left,
    // then both of focus right.
    EXPECT_EQ(chips(Step::navigate), (std::vector<std::string>{"⌃⌥←", "⌃⌥H", "⌃⌥→", "⌃⌥L"}));
    // This is a copy of the map. The edits below reach the views only when the whole map is
    // assigned back.
    auto bindings = s.bindings.get();
    // A command can be without a shortcut in two ways, by an empty list or by having no entry.
    // Center is given the first and fullWidth the second, and both must lead to the same line of
    // text.
    bindings[Action::cycleWidth] = {};
    bindings[Action::widen] = {};
    // Three bindings on one key, told apart by their modifiers. The third, with Command, must not
    // appear among the chips.
    bindings[Action::narrow] = {KeyCombo{27, KeyCombo::controlMask}, KeyCombo{27, KeyCombo::optionMask}, KeyCombo{27, KeyCombo::commandMask}};
    bindings[Action::center] = {};
    bindings.erase(Action::fullWidth);
    s.bindings = bindings;
    EXPECT_EQ(chips(Step::resize), (std::vector<std::string>{"⌃-", "⌥-"})) << "only the bound command, two of its three";
    EXPECT_EQ(chips(Step::center), std::vector<std::string>{"No shortcut set. Add one in Settings › Shortcuts."});
    EXPECT_EQ(chips(Step::fullWidth), std::vector<std::string>{"No shortcut set. Add one in Settings › Shortcuts."});
    EXPECT_EQ(row(Step::center).children.at(1).children.at(2).children.at(0).ink, platform::forms::Ink::orange());
}

TEST_F(TutorialViews, FocusIndicatorAsTheUsersOwn) {
    // Points on screen per unit of the practice area: the view's width without its two side
    // paddings, divided by the area's width. Frames from the practice are multiplied by it before
    // they are compared with what is drawn.
    const double s = (TutorialView::width - 2 * TutorialView::padding) / TutorialPractice::area.width;
    // Window 2 is Inbox, which has the focus when practice starts.
    const platform::Rect focused = practice().frames.get().at(2);
    const platform::Size card{focused.width() * s, focused.height() * s};
    // Scaled sizes are sums and products of doubles, so they are compared within a hundredth of a
    // point.
    auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };

    scene.settings->focusIndicatorStyle = FocusIndicatorStyle::outline;
    int rings = 0;
    for (const auto& op : drawn(platform::DrawOp::Kind::stroke)) {
        const auto b = op.path.bounds();
        // An outline 2.5 points outside on both sides is 5 larger in width and height: a card 100
        // wide would have a ring 105 wide. Size and line width together tell the ring from the
        // other strokes.
        if (op.style.lineWidth == 2.5 && near(b.width(), card.width + 5) && near(b.height(), card.height + 5)) ++rings;
    }
    EXPECT_EQ(rings, 1) << "one ring, 2.5 points outside the focused card";
    int faded = 0;
    // The comparison adds 1 or 0. Five cards less the focused one leave four layers at 0.88.
    for (const auto& op : drawn(platform::DrawOp::Kind::beginLayer)) faded += near(op.alpha, 0.88);
    EXPECT_EQ(faded, 4) << "the four unfocused cards";

    scene.settings->focusIndicatorStyle = FocusIndicatorStyle::halo;
    std::vector<std::pair<double, double>> glows;
    for (const auto& op : drawn(platform::DrawOp::Kind::fill)) {
        if (!op.shadow) continue;
        const auto b = op.path.bounds();
        // The halo has no path of its own to look for: it is the shadow of fills as large as the
        // card. Other shadowed fills are passed over by their size.
        if (near(b.width(), card.width) && near(b.height(), card.height)) glows.emplace_back(op.shadow->blurRadius, op.shadow->color.alpha);
    }
    // The order counts: the wide glow, radius 8 at 0.9, is drawn first and the tight one, radius 3
    // at 0.7, over it.
    EXPECT_EQ(glows, (std::vector<std::pair<double, double>>{{8, 0.9}, {3, 0.7}}));
    for (const auto& op : drawn(platform::DrawOp::Kind::stroke)) EXPECT_NE(op.style.lineWidth, 2.5) << "no ring with the halo";
}

TEST_F(TutorialViews, StageReadsAsOneElementPerSampleWindow) {
    EXPECT_TRUE(host().control("Practice area"));
    for (const char* title : {"Draft", "Inbox", "Web page", "Gallery", "Code"}) {
        auto card = host().control(title);
        ASSERT_TRUE(card) << title;
        // Selection stands for the focus here, so exactly one of the five titles may answer true.
        EXPECT_EQ(card->isSelected(), std::string(title) == "Inbox") << title;
    }
    practice().perform(Action::focusLast);
    EXPECT_TRUE(host().control("Code")->isSelected());
    EXPECT_FALSE(host().control("Inbox")->isSelected());
}

TEST_F(TutorialViews, NoticeShowsUnderTheStage) {
    practice().perform(Action::focusDown);
    const Node* notice = findNode(host().root(), [](const Node& n) { return n.kind == platform::forms::Kind::label; });
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->symbol, "info.circle");
    EXPECT_EQ(notice->title, *practice().notice.get());
    practice().perform(Action::focusLeft);
    // The label may be gone or merely hidden; both count as no notice, so the search passes over
    // hidden ones.
    EXPECT_FALSE(findNode(host().root(), [](const Node& n) { return n.kind == platform::forms::Kind::label && !n.hidden; }));
}

TEST_F(TutorialViews, CardsMoveOnASpringAndTheFocusFadesOver) {
    // A missing card gives -1, which none of the positions expected below equals, so it shows as a
    // failed comparison instead of a crash.
    const auto cardOffset = [&](const char* title) {
        const Node* card = findNode(host().root(), [&](const Node& n) { return n.accessibilityLabel == title; });
        return card ? card->offset.x : -1;
    };
    const auto opacity = [&](const char* title) {
        const Node* card = findNode(host().root(), [&](const Node& n) { return n.accessibilityLabel == title; });
        return card ? card->opacity : -1;
    };
    const double s = (TutorialView::width - 2 * TutorialView::padding) / TutorialPractice::area.width;
    const auto framesBefore = practice().frames.get();
    practice().perform(Action::moveRight);  // Inbox and Web page trade places
    const auto framesAfter = practice().frames.get();
    const double before = framesBefore.at(3).minX() * s, after = framesAfter.at(3).minX() * s;
    // A precondition for the checks that follow: with a shift of only a few points, "on its way"
    // and "not there yet" could not be told apart.
    ASSERT_GT(std::abs(after - before), 50) << "Web page moves on screen";
    // The practice already holds the new frame, but no time has passed, so the view still draws
    // the old place. That is why before and after are computed from the practice and not read from
    // the card.
    EXPECT_EQ(cardOffset("Web page"), before) << "drawn where it was at first";
    EXPECT_EQ(opacity("Inbox"), 1.0) << "the focus stays on the moved card";
    scene.advance(0.1);
    const double during = cardOffset("Web page");
    EXPECT_GT(std::abs(during - before), 1) << "on its way";
    EXPECT_GT(std::abs(after - before), std::abs(during - before)) << "not there yet";
    scene.advance(1.0);
    EXPECT_NEAR(cardOffset("Web page"), after, 1e-9) << "at rest where the practice puts it";

    // The focus fades over in 0.15 s, eased out.
    practice().perform(Action::focusLeft);
    // Runs the work that is due without letting the fade progress. The order is now Draft, Web
    // page, Inbox, so focus left went from Inbox to Web page, and both cards still show their old
    // opacity.
    scene.world.runUntilIdle();
    EXPECT_NEAR(opacity("Web page"), 0.88, 1e-9);
    EXPECT_NEAR(opacity("Inbox"), 1.0, 1e-9);
    // Half of the fade's 0.15 s, so the value must lie strictly between its two ends. The further
    // 0.2 s below goes well past the end.
    scene.advance(0.075);
    EXPECT_GT(opacity("Web page"), 0.88);
    EXPECT_LT(opacity("Web page"), 1.0);
    scene.advance(0.2);
    EXPECT_NEAR(opacity("Web page"), 1.0, 1e-9);
    EXPECT_NEAR(opacity("Inbox"), 0.88, 1e-9);
}

}  // namespace
}  // namespace sliverine::test
