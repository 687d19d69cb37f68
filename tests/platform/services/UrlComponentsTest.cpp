#include <gtest/gtest.h>

#include "platform/services/UrlComponents.hpp"

namespace platform {
namespace {

using S = std::optional<std::string>;

TEST(UrlComponents, SplitsEveryPartAndKeepsEmptyApartFromAbsent) {
    struct Case {
        std::string text;
        UrlComponents expected;
    };
    const std::vector<Case> cases = {
        {"sliverine://command/focusLeft", {"sliverine", {}, {}, "command", {}, "/focusLeft", {}, {}}},
        {"SLIVERINE://COMMAND/focusLeft", {"SLIVERINE", {}, {}, "COMMAND", {}, "/focusLeft", {}, {}}},
        {"sliverine://command/focus%4Ceft", {"sliverine", {}, {}, "command", {}, "/focus%4Ceft", {}, {}}},
        {"sliverine://command/focusLeft?", {"sliverine", {}, {}, "command", {}, "/focusLeft", "", {}}},
        {"sliverine://command/focusLeft#", {"sliverine", {}, {}, "command", {}, "/focusLeft", {}, ""}},
        {"sliverine://command/focusLeft?a=1#top", {"sliverine", {}, {}, "command", {}, "/focusLeft", "a=1", "top"}},
        {"sliverine://me:secret@command:8080/x", {"sliverine", "me", "secret", "command", 8080, "/x", {}, {}}},
        {"sliverine://me@command/x", {"sliverine", "me", {}, "command", {}, "/x", {}, {}}},
        {"sliverine://:@command/x", {"sliverine", "", "", "command", {}, "/x", {}, {}}},
        {"sliverine://command:/x", {"sliverine", {}, {}, "command", {}, "/x", {}, {}}},
        {"sliverine://command", {"sliverine", {}, {}, "command", {}, "", {}, {}}},
        {"sliverine://", {"sliverine", {}, {}, "", {}, "", {}, {}}},
        {"sliverine:command/focusLeft", {"sliverine", {}, {}, {}, {}, "command/focusLeft", {}, {}}},
        {"file:///Applications/Notes.app", {"file", {}, {}, "", {}, "/Applications/Notes.app", {}, {}}},
        {"http://[::1]:80/a", {"http", {}, {}, "[::1]", 80, "/a", {}, {}}},
        {"//host/p", {{}, {}, {}, "host", {}, "/p", {}, {}}},
        {"relative/path?q", {{}, {}, {}, {}, {}, "relative/path", "q", {}}},
        {"", {{}, {}, {}, {}, {}, "", {}, {}}},
        {"a/b:c", {{}, {}, {}, {}, {}, "a/b:c", {}, {}}},
        {"x:?#?", {"x", {}, {}, {}, {}, "", "", "?"}},
    };
    for (const auto& c : cases) {
        auto parsed = UrlComponents::parse(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(UrlComponents, RefusesWhatIsNoUrl) {
    for (const char* text : {"sliverine://command/focus Left", "sliverine://command/focus%4", "sliverine://command/%zz",
                             "sliverine://command/é", "sliverine://com mand/x", "sliverine://command:80a/x",
                             "sliverine://command:99999999999999999999/x", "1sliverine://command/x", "sli_verine://command/x",
                             ":no-scheme", "sliverine://[::1/x", "sliverine://a]b/x", "sliverine://command/x#a#b", "sliverine://command/x\n",
                             "sliverine://u[s@command/x", "sliverine://command/<x>"})
        EXPECT_FALSE(UrlComponents::parse(text)) << text;
}

}  // namespace
}  // namespace platform
