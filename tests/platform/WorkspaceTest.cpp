// Installed applications: finding them by bundle identifier, opening them and URLs, their
// icons and names as the file manager shows them, choosing them in an open panel; and the
// person's reduce-transparency setting.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/ApplicationIcon.hpp"
#include "platform/appkit/Bundle.hpp"
#include "platform/appkit/FileManager.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"
#include "support/SimDesktop.hpp"

namespace platform {
namespace {

using sim::InstalledApplication;

// Fixture shared by the tests below. googletest builds a new fixture object for each TEST_F, so
// every test starts with its own world and desktop. SetUp leaves two applications installed but
// not launched, which lets a test tell what comes from an installed bundle from what comes from a
// running process.
class WorkspaceTest : public ::testing::Test {
protected:
    // Must stay declared before desktop: members are initialized in declaration order, and the
    // reference below is taken from this world.
    sim::World world;
    sim::Desktop& desktop = world.desktop();

    void SetUp() override {
        // The fields are bundle identifier, name, path, URL schemes and file types. Calendar takes
        // no links at all, Browser only https ones.
        ASSERT_TRUE(desktop.installApplication({"org.example.Calendar", "Calendar", "/Applications/Calendar.app", {}, {}}));
        ASSERT_TRUE(desktop.installApplication({"org.example.Browser", "Browser", "/Applications/Browser.app", {"https"}, {}}));
        // Emptied last, so that posted() lists only what the test body itself causes.
        desktop.clearPostedNotifications();
    }

    // Keeps the names in the order the desktop recorded them. Comparing the result with a whole
    // vector therefore checks the order and also that nothing else was posted.
    std::vector<std::string> posted() const {
        std::vector<std::string> out;
        for (const auto& n : desktop.postedNotifications()) out.push_back(n.name);
        return out;
    }

    // Adds one for each matching process. Terminated entries are skipped because the desktop's
    // list may still hold them, so the result counts live copies only.
    std::size_t runningWith(const std::string& bundleIdentifier) const {
        std::size_t count = 0;
        for (const auto& app : desktop.applications()) count += app.bundleIdentifier == bundleIdentifier && !app.terminated;
        return count;
    }
};

TEST_F(WorkspaceTest, InstallingRefusesWhatIsNoApplicationBundleAndReplacesByPath) {
    // The last three rows fail on their path alone: one is relative, one lacks the .app ending,
    // and one has nothing in front of it.
    const std::vector<InstalledApplication> refused = {
        {"", "Nameless", "/Applications/X.app", {}, {}},
        {"org.example.X", "", "/Applications/X.app", {}, {}},
        {"org.example.X", "X", "Applications/X.app", {}, {}},
        {"org.example.X", "X", "/Applications/X", {}, {}},
        {"org.example.X", "X", "/Applications/.app", {}, {}},
    };
    for (const auto& app : refused) EXPECT_FALSE(desktop.installApplication(app)) << app.path;
    // Still the two from SetUp, so a refused installation leaves no partial entry behind.
    EXPECT_EQ(desktop.installedApplications().size(), 2u);

    // The same bundle under another spelling of its path is replaced, not added.
    ASSERT_TRUE(desktop.installApplication({"org.example.Calendar2", "Calendar", "/Applications/./Calendar.app/", {}, {}}));
    EXPECT_EQ(desktop.installedApplications().size(), 2u);
    // The path is stored in normal form: "/Applications/./Calendar.app/" comes back without the
    // dot part and the trailing slash. The identifier of the replaced entry stops resolving, as
    // the next line checks.
    EXPECT_EQ(Workspace::urlForApplication("org.example.Calendar2"), std::filesystem::path("/Applications/Calendar.app"));
    EXPECT_FALSE(Workspace::urlForApplication("org.example.Calendar"));
    EXPECT_TRUE(desktop.uninstallApplication("/Applications/Calendar.app"));
    EXPECT_FALSE(Workspace::urlForApplication("org.example.Calendar2"));
}

TEST_F(WorkspaceTest, TheURLOfAnApplicationIsFoundByItsExactBundleIdentifier) {
    EXPECT_EQ(Workspace::urlForApplication("org.example.Calendar"), std::filesystem::path("/Applications/Calendar.app"));
    // Differs from the installed identifier only in the case of one letter, so the comparison is
    // case-sensitive.
    EXPECT_FALSE(Workspace::urlForApplication("org.example.calendar"));
    EXPECT_FALSE(Workspace::urlForApplication("org.example.Missing"));
    EXPECT_FALSE(Workspace::urlForApplication(""));
    // Running alone does not make an application installed.
    testsupport::launchApp(desktop, "Loose");
    // The process launched above does carry this identifier; the icon test finds it that way. Only
    // the lookup of a location needs an installed bundle.
    EXPECT_FALSE(Workspace::urlForApplication("org.example.Loose"));
}

TEST_F(WorkspaceTest, OpeningAnApplicationLaunchesItOnceAndLaterBringsItToTheFront) {
    std::vector<std::pair<RunningApplicationRef, std::optional<std::string>>> answers;
    // Captures answers by reference and is passed to both openings, so answers[0] belongs to the
    // first call and answers[1] to the second.
    auto record = [&](RunningApplicationRef app, std::optional<std::string> error) { answers.emplace_back(app, error); };

    Workspace::openApplication("/Applications/Calendar.app", {}, record);
    EXPECT_TRUE(answers.empty()) << "the answer comes after the call returns";
    // Runs the queued work that delivers the answer. The size is asserted before answers is
    // indexed, since a missing answer would otherwise read past the end.
    world.runUntilIdle();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].first);
    EXPECT_FALSE(answers[0].second);
    // Kept for the second half, where the same reference is asked again for its process identifier
    // and whether it is active.
    const auto calendar = answers[0].first;
    EXPECT_EQ(calendar->bundleIdentifier(), "org.example.Calendar");
    EXPECT_EQ(calendar->localizedName(), "Calendar");
    EXPECT_TRUE(calendar->launchDate());
    EXPECT_TRUE(calendar->isActive());
    // Launch is posted before activation, and each exactly once.
    EXPECT_EQ(posted(), (std::vector<std::string>{std::string(kWorkspaceDidLaunchApplicationNotification),
                                                  std::string(kWorkspaceDidActivateApplicationNotification)}));

    // Another application comes to the front; opening the bundle again reaches the running one.
    const auto other = testsupport::launchApp(desktop, "Other");
    desktop.activate(other);
    // Cleared after Other is launched and activated, so that its notifications are not mistaken
    // for those of the second opening.
    desktop.clearPostedNotifications();
    Workspace::openApplication("/Applications/Calendar.app", {}, record);
    world.runUntilIdle();
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1].first);
    // The same process identifier means the running copy was reused instead of a second one being
    // started. Accordingly only an activation is posted below, with no launch.
    EXPECT_EQ(answers[1].first->processIdentifier(), calendar->processIdentifier());
    EXPECT_EQ(runningWith("org.example.Calendar"), 1u);
    EXPECT_TRUE(calendar->isActive());
    EXPECT_EQ(posted(), (std::vector<std::string>{std::string(kWorkspaceDidActivateApplicationNotification)}));
}

TEST_F(WorkspaceTest, OpeningWithoutActivationLeavesTheFrontAlone) {
    const auto other = testsupport::launchApp(desktop, "Other");
    desktop.activate(other);
    // Activation is on unless switched off: the default configuration in the test above brought
    // Calendar to the front. No completion handler is passed here, so the effect is read from the
    // desktop.
    Workspace::openApplication("/Applications/Calendar.app", OpenConfiguration{.activates = false});
    world.runUntilIdle();
    EXPECT_EQ(runningWith("org.example.Calendar"), 1u);
    // Checked together with the count above: Calendar did start, yet Other kept the front.
    EXPECT_EQ(desktop.frontmost(), other);
}

TEST_F(WorkspaceTest, OpeningWhereNoApplicationLiesAnswersAnErrorAndLaunchesNothing) {
    const auto before = desktop.applications().size();
    // A relative path is no location even when its last part names an installed application, as
    // with "Calendar.app".
    for (const char* path : {"/Applications/Missing.app", "", "Calendar.app"}) {
        std::optional<std::string> error;
        bool answered = false;
        // The handler writes to locals of this iteration, so the queue has to be drained before
        // the iteration ends.
        Workspace::openApplication(path, {}, [&](RunningApplicationRef app, std::optional<std::string> e) {
            answered = true;
            EXPECT_FALSE(app);
            error = std::move(e);
        });
        world.runUntilIdle();
        EXPECT_TRUE(answered) << path;
        ASSERT_TRUE(error) << path;
        // The message has to quote the path as it was passed in, so that a reader can tell which
        // opening failed.
        EXPECT_NE(error->find(path), std::string::npos) << *error;
    }
    EXPECT_EQ(desktop.applications().size(), before);
    EXPECT_TRUE(posted().empty());
}

TEST_F(WorkspaceTest, LinksOpenInTheApplicationThatTakesThemEachInAWindowOfItsOwn) {
    // The browser opens web addresses and pages (installed again at its path: it replaces the first).
    ASSERT_TRUE(desktop.installApplication({"org.example.Browser", "Browser", "/Applications/Browser.app", {"https"}, {"HTML"}}));
    // The space in the name is deliberate: the link has to carry it as %20 while the window title
    // shows it decoded. The file is really written because a link to a missing file is refused.
    const auto page = world.home() / "Privacy Policy.html";
    std::ofstream(page) << "<html></html>";
    const auto notes = world.home() / "notes.txt";
    std::ofstream(notes) << "notes";
    std::vector<sim::UrlOpening> told;
    // The observer is told of refused links as well as opened ones, which is why told.back() below
    // is the latest attempt, whatever its outcome. It stays registered as long as token is held.
    auto token = desktop.observeOpenings([&](const sim::UrlOpening& o) { told.push_back(o); });

    // A file link that points at an installed bundle launches that application and does not look
    // for one that takes the file type.
    EXPECT_TRUE(Workspace::openURL("file:///Applications/Calendar.app"));
    EXPECT_EQ(runningWith("org.example.Calendar"), 1u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].window) << "an application opened by its location shows no window of the link's";

    // The host "localhost" means this machine and is accepted; another host, such as "server" in
    // the refused list, makes the link malformed.
    const std::string spaced = "file://localhost" + (world.home() / "Privacy%20Policy.html").string();
    // The opening is stored as a callable so that it runs inside the loop, right before its own
    // record is read from told.back().
    struct Case {
        std::function<bool()> open;
        std::string url;
        std::string title;
    };
    // The scheme is matched without regard to case, so "HTTPS" reaches the application installed
    // for "https", but the link is recorded as it was spelled. openFile turns a path into an
    // escaped file link. A web page's window is titled with its link, a file's with the file name.
    const std::vector<Case> pages = {
        {[] { return Workspace::openURL("HTTPS://example.org/a?b#c"); }, "HTTPS://example.org/a?b#c", "HTTPS://example.org/a?b#c"},
        {[&] { return Workspace::openFile(page); }, "file://" + (world.home() / "Privacy%20Policy.html").string(), "Privacy Policy.html"},
        {[&] { return Workspace::openURL(spaced); }, spaced, "Privacy Policy.html"},
    };
    // Collects the window numbers as a set, where a reused window would collapse into one entry.
    // The second and third cases open the same file, so they show that even a repeated page gets a
    // new window.
    std::set<sim::WindowNumber> windows;
    for (const auto& c : pages) {
        EXPECT_TRUE(c.open()) << c.url;
        // Both optionals are dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(told.back().application && told.back().window) << c.url;
        EXPECT_EQ(told.back().url, c.url);
        EXPECT_TRUE(told.back().failure.empty());
        const auto window = desktop.window(*told.back().window);
        EXPECT_EQ(window->title, c.title);
        EXPECT_EQ(window->document, c.url);
        // The browser is in front, the page its focused window.
        EXPECT_EQ(desktop.frontmost(), told.back().application);
        EXPECT_EQ(desktop.application(*told.back().application)->focusedWindow, told.back().window);
        windows.insert(*told.back().window);
    }
    EXPECT_EQ(windows.size(), 3u) << "every page in a window of its own";
    EXPECT_EQ(runningWith("org.example.Browser"), 1u);
    const auto opened = desktop.openedURLs();
    // One opening of Calendar plus the three pages makes four. Index 2 is thus the openFile case,
    // and it went to the same browser process as the last page.
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[2].application, told.back().application);

    // Nothing opens what has no taker, is missing or is malformed; each is told with its reason.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"mailto:someone@example.org", "no application opens \"mailto\" links"},
        {"file://" + notes.string(), "no application opens .txt files"},
        {"file:///nowhere/at/all", "there is no file at /nowhere/at/all"},
        {"no scheme", "the link is malformed"},
        {":empty", "the link is malformed"},
        {"1http://x", "the link is malformed"},
        {"file://server/share/x", "the link is malformed"},
        {"file:///Applications/Calendar%2Eapp%zz", "the link is malformed"},
        {"file:///a%00b", "the link is malformed"},
        {"file:relative/path", "the link is malformed"},
    };
    // notes.txt exists, so its row fails for want of a taker and not as a missing file. In the row
    // ending in %zz the escape %2E is well formed, while zz is not hexadecimal. A refusal still
    // reaches the observer, with a reason and without an application.
    for (const auto& [url, why] : refused) {
        EXPECT_FALSE(Workspace::openURL(url)) << url;
        EXPECT_EQ(told.back().url, url);
        EXPECT_EQ(told.back().failure, why) << url;
        EXPECT_FALSE(told.back().application) << url;
    }
    EXPECT_FALSE(Workspace::openFile("relative.html"));
    // The same four as before the loop: refused links are told to observers but do not enter the
    // list of opened ones.
    EXPECT_EQ(desktop.openedURLs().size(), 4u);

    // Once the token is released, nobody is told.
    const auto count = told.size();
    token.reset();
    EXPECT_TRUE(Workspace::openURL("https://example.org/"));
    EXPECT_EQ(told.size(), count);
}

TEST_F(WorkspaceTest, AnApplicationsIconComesFromItsRunningProcessElseFromItsBundle) {
    auto icon = applicationIconForBundleIdentifier("org.example.Calendar");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->description(), "icon:Calendar");
    // The size an icon has when the caller asks for none in particular.
    EXPECT_EQ(icon->size(), (Size{32, 32}));
    EXPECT_FALSE(applicationIconForBundleIdentifier("org.example.Missing"));
    EXPECT_FALSE(applicationIconForBundleIdentifier(""));

    // A running copy that calls itself otherwise supplies the icon while it runs.
    sim::ApplicationSpec spec;
    spec.bundleIdentifier = "org.example.Calendar";
    spec.name = "Calendar Beta";
    // Launched directly with a spec of its own, not through the bundle, so the process can share
    // the identifier while having another name.
    const auto pid = desktop.launch(spec).value();
    EXPECT_EQ(applicationIconForBundleIdentifier("org.example.Calendar")->description(), "icon:Calendar Beta");
    // Quitting takes effect for the lookup at once; the next line falls back to the bundle without
    // draining the queue.
    desktop.quit(pid);
    EXPECT_EQ(applicationIconForBundleIdentifier("org.example.Calendar")->description(), "icon:Calendar");

    // A running application that is not installed has an icon as well.
    testsupport::launchApp(desktop, "Loose");
    EXPECT_EQ(applicationIconForBundleIdentifier("org.example.Loose")->description(), "icon:Loose");
}

TEST_F(WorkspaceTest, FilesHaveTheirKindsIcon) {
    std::filesystem::create_directories(world.home() / "Folder");
    std::ofstream(world.home() / "note.txt") << "x";
    // A bundle path finds its application with or without a trailing slash. The .app ending alone
    // is not enough: a path where nothing is installed and nothing exists gets the plain document
    // icon.
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {"/Applications/Calendar.app", "icon:Calendar"},
        {"/Applications/Calendar.app/", "icon:Calendar"},
        {world.home() / "Folder", "icon:folder"},
        {world.home() / "note.txt", "icon:document"},
        {"/nowhere/Other.app", "icon:document"},
        {"", "icon:document"},
    };
    for (const auto& [path, description] : cases) EXPECT_EQ(Workspace::iconForFile(path).description(), description) << path;
}

TEST_F(WorkspaceTest, TheFileManagerShowsApplicationNamesAndLastPathParts) {
    // Only an installed application loses its .app ending; "Uninstalled.app" is shown in full. For
    // other paths a trailing slash is ignored and the last part is taken, so
    // "/Users/someone/Documents/" gives "Documents", while the root stays "/".
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {"/Applications/Calendar.app", "Calendar"},
        {"/Applications/Calendar.app/", "Calendar"},
        {"/Applications/Uninstalled.app", "Uninstalled.app"},
        {"/Users/someone/Documents/", "Documents"},
        {"/Users/someone/file.txt", "file.txt"},
        {"relative/name", "name"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(FileManager::displayName(path), name) << path;
    EXPECT_EQ(FileManager::applicationDirectories(SearchPathDomain::local),
              (std::vector<std::filesystem::path>{"/Applications"}));
    // The user's directory lies under the world's home, so tests do not depend on the home of the
    // account that runs them.
    EXPECT_EQ(FileManager::applicationDirectories(SearchPathDomain::user),
              (std::vector<std::filesystem::path>{world.home() / "Applications"}));
}

TEST_F(WorkspaceTest, AnOpenPanelForApplicationsAnswersBundlesWhoseIdentifiersCanBeRead) {
    // A folder named like an application but carrying no information has no identifier.
    const auto bare = world.home() / "Bare.app";
    std::filesystem::create_directories(bare);

    auto panel = OpenPanel::make();
    panel->allowedContentTypes = {kApplicationBundleType};
    panel->allowsMultipleSelection = true;
    panel->directoryURL = FileManager::applicationDirectories(SearchPathDomain::local).front();
    // Filled only on an ok response, so a cancelled panel would leave it empty.
    std::vector<std::filesystem::path> chosen;
    panel->begin([&](ModalResponse response, const std::vector<std::filesystem::path>& urls) {
        if (response == ModalResponse::ok) chosen = urls;
    });
    // A refused choice does not end the panel: the next call to choose still succeeds and delivers
    // its answer.
    EXPECT_FALSE(panel->choose({world.home() / "note.txt"}));
    // The bare folder counts as an application by its name, though it lies outside the panel's
    // directory and is not installed.
    ASSERT_TRUE(panel->choose({"/Applications/Calendar.app", bare, "/Applications/Browser.app"}));

    std::vector<std::optional<std::string>> identifiers;
    for (const auto& url : chosen) {
        auto bundle = Bundle::atPath(url);
        ASSERT_TRUE(bundle) << url;
        identifiers.push_back(bundle->bundleIdentifier());
    }
    // The order of choice is kept. A bundle without readable information is still a bundle, with
    // no identifier, whereas a path with nothing there gives no bundle at all, as the next checks
    // show.
    EXPECT_EQ(identifiers, (std::vector<std::optional<std::string>>{"org.example.Calendar", std::nullopt, "org.example.Browser"}));
    EXPECT_FALSE(Bundle::atPath("/Applications/Missing.app"));
    EXPECT_FALSE(Bundle::atPath(""));
}

TEST_F(WorkspaceTest, ReduceTransparencyIsThePersonsSettingAndItsChangeIsAnnounced) {
    int announced = 0;
    // The observation is held in a local for the whole test, so the counter it captures by
    // reference stays alive as long as the test needs it.
    auto observation = Workspace::notificationCenter().addObserver(
        std::string(kWorkspaceAccessibilityDisplayOptionsDidChangeNotification), nullptr, [&](const Notification&) { ++announced; });
    EXPECT_FALSE(Workspace::accessibilityDisplayShouldReduceTransparency());
    EXPECT_FALSE(Application::shared().look().reduceTransparency);

    // Set twice to the same value on purpose; only the first call changes anything, so one
    // announcement is expected. The new value can be read at once, while the announcement waits
    // for the queue.
    desktop.setReduceTransparency(true);
    desktop.setReduceTransparency(true);
    EXPECT_TRUE(Workspace::accessibilityDisplayShouldReduceTransparency());
    EXPECT_TRUE(Application::shared().reduceTransparency());
    EXPECT_TRUE(Application::shared().look().reduceTransparency);
    EXPECT_EQ(announced, 0) << "delivered on the main queue";
    world.runUntilIdle();
    EXPECT_EQ(announced, 1) << "an unchanged setting is not announced again";

    // Changing it through the application writes the same setting that the workspace reads, so it
    // is announced like a change made on the desktop.
    Application::shared().setReduceTransparency(false);
    world.runUntilIdle();
    EXPECT_FALSE(Workspace::accessibilityDisplayShouldReduceTransparency());
    EXPECT_EQ(announced, 2);
}

// ---- scenes -----------------------------------------------------------------------------------

std::string scene(const std::string& installed, const std::string& more = "") {
    // The text of more is pasted in unchanged after the installed applications, so it has to bring
    // its own leading comma, as in `, "reduceTransparency": true`.
    return R"({ "displays": [ { "frame": { "x": 0, "y": 0, "width": 1440, "height": 900 } } ], "installedApplications": )" +
           installed + more + "}";
}

TEST(WorkspaceSceneTest, ScenesDeclareInstalledApplicationsAndTheTransparencySetting) {
    std::string error;
    auto decoded = sim::decodeScene(Json::parse(scene(R"([ { "name": "Calendar", "bundleIdentifier": "org.example.Calendar",
        "path": "/Applications/Calendar.app/", "urlSchemes": [ "WebCal" ], "fileTypes": [ "ICS" ] } ])", R"(, "reduceTransparency": true)")),
                                    &error);
    ASSERT_TRUE(decoded) << error;
    ASSERT_EQ(decoded->installedApplications.size(), 1u);
    // Decoding already puts the values in normal form: the path loses its trailing slash, "WebCal"
    // becomes "webcal" and "ICS" becomes "ics".
    EXPECT_EQ(decoded->installedApplications[0],
              (InstalledApplication{"org.example.Calendar", "Calendar", "/Applications/Calendar.app", {"webcal"}, {"ics"}}));

    sim::World world;
    // Decoding yields plain data only; this step puts it into the desktop, where the Workspace
    // calls below can see it.
    ASSERT_TRUE(sim::buildScene(world.desktop(), *decoded, &error)) << error;
    EXPECT_EQ(Workspace::urlForApplication("org.example.Calendar"), std::filesystem::path("/Applications/Calendar.app"));
    EXPECT_TRUE(Workspace::accessibilityDisplayShouldReduceTransparency());
    EXPECT_TRUE(Workspace::openURL("webcal://example.org/feed"));
}

TEST(WorkspaceSceneTest, AnInstalledApplicationWithAnErrorIsNamedInTheMessage) {
    // Each row pairs a value for installedApplications with the place the message must name,
    // counting entries from 0. Missing and unknown keys are reported like bad values. In the row
    // with two entries "/A.app" and "/./A.app" are the same path, and the second entry is blamed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"([ { "name": "A", "bundleIdentifier": "a", "path": "Applications/A.app" } ])", "installedApplications.0.path"},
        {R"([ { "name": "A", "bundleIdentifier": "a", "path": "/Applications/A" } ])", "installedApplications.0.path"},
        {R"([ { "name": "", "bundleIdentifier": "a", "path": "/Applications/A.app" } ])", "installedApplications.0.name"},
        {R"([ { "name": "A", "path": "/Applications/A.app" } ])", "installedApplications.0.bundleIdentifier"},
        {R"([ { "name": "A", "bundleIdentifier": "a", "path": "/A.app", "urlSchemes": [ "1x" ] } ])",
         "installedApplications.0.urlSchemes"},
        {R"([ { "name": "A", "bundleIdentifier": "a", "path": "/A.app", "fileTypes": [ ".html" ] } ])",
         "installedApplications.0.fileTypes"},
        {R"([ { "name": "A", "bundleIdentifier": "a", "path": "/A.app", "fileTypes": [ "" ] } ])", "installedApplications.0.fileTypes"},
        {R"([ { "name": "A", "bundleIdentifier": "a", "path": "/A.app", "version": 2 } ])", "installedApplications.0.version"},
        {R"([ { "name": "A", "bundleIdentifier": "a", "path": "/A.app" }, { "name": "B", "bundleIdentifier": "b", "path": "/./A.app" } ])",
         "installedApplications.1.path"},
        {R"({ "name": "A" })", "installedApplications"},
    };
    for (const auto& [installed, where] : cases) {
        std::string error;
        EXPECT_FALSE(sim::decodeScene(Json::parse(scene(installed)), &error)) << installed;
        // rfind with position 0 matches only at the start of the message. The colon closes the
        // place, so "installedApplications" would not be satisfied by a message about
        // "installedApplications.0.path".
        EXPECT_EQ(error.rfind(where + ":", 0), 0u) << error;
    }
}

TEST(WorkspaceSceneTest, TheDefaultSceneHasApplicationsThatAreInstalledButNotRunning) {
    sim::World world;
    std::string error;
    ASSERT_TRUE(world.loadScene(std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR) / "scenes" / "default.json", &error))
        << error;
    // Counts the installed bundles whose identifier no running application has, by comparing each
    // bundle with every process.
    std::size_t idle = 0;
    for (const auto& bundle : world.desktop().installedApplications()) {
        bool running = false;
        for (const auto& app : Workspace::runningApplications()) running = running || app->bundleIdentifier() == bundle.bundleIdentifier;
        idle += !running;
    }
    EXPECT_GE(idle, 1u);
    // Every running application with a dock icon can be found by its bundle identifier.
    for (const auto& app : Workspace::runningApplications()) {
        // Applications without an identifier are passed over here, which also makes the
        // dereference in the next line valid.
        if (app->activationPolicy() != ActivationPolicy::regular || !app->bundleIdentifier()) continue;
        EXPECT_TRUE(Workspace::urlForApplication(*app->bundleIdentifier())) << *app->bundleIdentifier();
    }
}

}  // namespace
}  // namespace platform
