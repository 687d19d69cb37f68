// The dock's values: grouping windows into entries, the identities that key the icons, and the
// order of the running applications.
#include <gtest/gtest.h>

#include <unordered_set>

#include "dock/DockItems.hpp"
#include "platform/appkit/RunningApplication.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {
namespace {

// Builds windows by hand and checks the plain values behind the dock, with no desktop or panel
// involved. Window lists go through groupDockWindows, whose entries are compared by title, window
// count, process and identity. Those identities are then tested as keys of a hash set, and the
// last test sorts running applications with the window manager's ordering.
DockWindow win(std::uint32_t id, std::int32_t pid, std::string title, std::string app, std::optional<std::string> bundle) {
    return DockWindow{WindowLabel{pid, std::move(title), std::move(app), id}, std::move(bundle), true};
}

// titles[i] and windowCounts[i] describe entry i of the result, so both lists have the same
// length, which is the expected number of entries.
struct GroupCase {
    const char* name;
    std::vector<DockWindow> windows;
    bool group;
    std::vector<std::string> titles;
    std::vector<std::size_t> windowCounts;
};

TEST(GroupDockWindows, TableOfWindowLists) {
    const auto a1 = win(1, 10, "notes.txt", "Editor", "org.example.Editor");
    const auto a2 = win(2, 10, "draft.md", "Editor", "org.example.Editor");
    const auto b = win(3, 20, "Inbox", "Mail", std::nullopt);
    const auto c = win(4, 21, "Other", "Mail", std::nullopt);
    const auto second = win(5, 11, "copy", "Editor", "org.example.Editor");
    // Grouping goes by bundle identifier and falls back to the process: a1 and second share a
    // bundle across processes 10 and 11 and merge, while b and c have the same name but no bundle
    // and stay apart. Without grouping the window's identifier is the key, so a window listed
    // twice gives one entry holding two windows.
    const std::vector<GroupCase> cases{
        {"nothing", {}, false, {}, {}},
        {"per window, captions", {a1, a2}, false, {"Editor  \u2014  notes.txt", "Editor  \u2014  draft.md"}, {1, 1}},
        {"grouped by application", {a1, a2}, true, {"Editor"}, {2}},
        {"no bundle: by process", {b, c}, true, {"Mail", "Mail"}, {1, 1}},
        {"one bundle, two processes", {a1, second}, true, {"Editor"}, {2}},
        {"a window twice", {a1, a1}, false, {"Editor  \u2014  notes.txt"}, {2}},
        {"title names the app in another case", {win(6, 10, "EDITOR help", "Editor", {})}, false, {"EDITOR help"}, {1}},
        {"empty title", {win(7, 10, "", "Editor", {})}, false, {"Editor"}, {1}},
        {"nothing to say", {win(8, 10, "", "", {})}, false, {""}, {1}},
    };
    DockCaptions captions;
    for (const auto& c : cases) {
        // Each list is grouped without a caption store, then twice with the same one. The second
        // time can meet captions kept from the first, and later cases meet those of earlier ones;
        // the titles must not depend on it.
        for (DockCaptions* kept : {static_cast<DockCaptions*>(nullptr), &captions, &captions}) {
            const auto items = groupDockWindows(c.windows, c.group, kept);
            ASSERT_EQ(items.size(), c.titles.size()) << c.name;
            for (std::size_t i = 0; i < items.size(); ++i) {
                EXPECT_EQ(items[i].title, c.titles[i]) << c.name << (kept ? ", captions kept" : "");
                EXPECT_EQ(items[i].windows.size(), c.windowCounts[i]) << c.name;
            }
        }
    }
    // Both pairs join to "abc", so a key made by plain joining would mix up two different
    // captions.
    EXPECT_NE(captionKey("ab", "c"), captionKey("a", "bc"));
}

TEST(GroupDockWindows, TheFirstWindowOfAGroupDecidesItsProcessAndKeepsTheOrder) {
    const auto items = groupDockWindows({win(5, 11, "copy", "Editor", "org.example.Editor"), win(3, 20, "Inbox", "Mail", {}),
                                         win(1, 10, "notes", "Editor", "org.example.Editor")},
                                        true);
    // Windows 5 and 1 share a bundle, and their entry stands where window 5 came, ahead of Mail.
    // Its process is 11, from window 5, and not the 10 of window 1.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, DockItem::ID(DockItem::App{"org.example.Editor"}));
    EXPECT_EQ(items[0].pid, 11);
    EXPECT_EQ(items[0].windows[1].label.id, 1u);
    EXPECT_EQ(items[1].id, DockItem::ID(DockItem::Process{20}));
    EXPECT_EQ(items[1].bundleID, std::nullopt);
}

TEST(DockItemID, CaseAndPayloadBothDecideEqualityAndHash) {
    // The payloads repeat across kinds on purpose, 7 twice and "a" twice, so a comparison that
    // looked at the payload alone would find equal identities here.
    const std::vector<DockItem::ID> ids{DockItem::Window{7}, DockItem::Process{7}, DockItem::App{"a"}, DockItem::Favorite{"a"},
                                        DockItem::App{"b"}};
    std::unordered_set<DockItem::ID, DockItemIDHash> set(ids.begin(), ids.end());
    EXPECT_EQ(set.size(), ids.size()) << "a favourite and an application of one identifier stay apart";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        for (std::size_t j = 0; j < ids.size(); ++j) EXPECT_EQ(ids[i] == ids[j], i == j);
    }
    // A bare favourite converts to an identity on the way into the hash, so both spellings must
    // give the same value.
    EXPECT_EQ(DockItemIDHash{}(DockItem::Favorite{"a"}), DockItemIDHash{}(DockItem::ID(DockItem::Favorite{"a"})));
    EXPECT_TRUE(set.contains(DockItem::Window{7}));
}

TEST(RunningAppLaunchOrder, NoDateIsTheDistantPastAndTiesGoByProcess) {
    const auto app = [](std::int32_t pid, std::optional<double> launched) {
        platform::RunningApplication::Identity id;
        id.pid = pid;
        if (launched) id.launchDate = platform::Date{*launched};
        return std::make_shared<const platform::RunningApplication>(id);
    };
    // Expected order: 8 and 9 have no date and come first by process number, then 4 launched at
    // 10, then 3 and 5, which tie at 20 and go by process number.
    std::vector<platform::RunningApplicationRef> apps{app(5, 20), app(9, std::nullopt), app(3, 20), app(4, 10), app(8, std::nullopt)};
    WindowManager::runningAppOrder(apps);
    std::vector<std::int32_t> pids;
    for (const auto& a : apps) pids.push_back(a->processIdentifier());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{8, 9, 4, 3, 5}));
    // Sorting needs a comparison that is false for an element and itself; one that answered true
    // on ties would break the sort's precondition.
    EXPECT_FALSE(WindowManager::runningAppLaunchOrder(*apps[0], *apps[0])) << "a strict order";
}

}  // namespace
}  // namespace sliverine
