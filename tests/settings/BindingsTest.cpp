#include <gtest/gtest.h>

#include "settings/Bindings.hpp"

using namespace sliverine;

namespace {

Bindings decode(const char* text) {
    auto j = platform::parseJson(text);
    EXPECT_TRUE(j) << text;
    auto b = decodeStoredBindings(*j);
    EXPECT_TRUE(b) << text;
    return b.value_or(Bindings{});
}

const KeyCombo kCtrlOptLeft{123, 0x1800};
const KeyCombo kCtrlOptH{4, 0x1800};

}  // namespace

TEST(StoredBindings, MergesDefaultsForCommandsTheDataDoesNotMention) {
    // focusLeft deliberately without keys: its defaults stay unbound everywhere.
    Bindings b = decode(R"({"focusLeft":[]})");
    EXPECT_EQ(b.size(), 70u);
    EXPECT_TRUE(b.at(Action::focusLeft).empty());
    EXPECT_EQ(actionHolding(b, kCtrlOptLeft), std::nullopt);
    EXPECT_EQ(b.at(Action::focusRight), defaultBindings().at(Action::focusRight));

    // A default taken by the user elsewhere is not handed to its default command.
    b = decode(R"({"retile":[{"keyCode":123,"modifiers":6144}]})");
    EXPECT_EQ(b.at(Action::retile), std::vector<KeyCombo>{kCtrlOptLeft});
    EXPECT_EQ(b.at(Action::focusLeft), std::vector<KeyCombo>{kCtrlOptH});
    EXPECT_EQ(b.at(Action::moveLeft), defaultBindings().at(Action::moveLeft));

    // Unknown names are dropped; everything gets its defaults.
    EXPECT_EQ(decode(R"({"focusleft":[{"keyCode":1,"modifiers":0}]})"), defaultBindings());

    // Stored lists keep their order and duplicates across commands are kept as stored.
    b = decode(R"({"focusRight":[{"keyCode":4,"modifiers":6144},{"keyCode":124,"modifiers":6144}],
                   "focusLeft":[{"keyCode":4,"modifiers":6144}]})");
    EXPECT_EQ(b.at(Action::focusRight), (std::vector<KeyCombo>{kCtrlOptH, {124, 0x1800}}));
    // Declared order decides which command answers for a shared combination.
    EXPECT_EQ(actionHolding(b, kCtrlOptH), Action::focusLeft);
}

TEST(StoredBindings, UndecodableDataFails) {
    for (const char* bad : {R"([])", R"({"focusLeft":{}})", R"({"focusLeft":[{"keyCode":4}]})",
                            R"({"focusLeft":[{"keyCode":4,"modifiers":-1}]})", R"({"x":[1]})", R"("text")"}) {
        auto j = platform::parseJson(bad);
        ASSERT_TRUE(j) << bad;
        EXPECT_FALSE(decodeStoredBindings(*j)) << bad;
    }
}

TEST(StoredBindings, EncodingRoundTrips) {
    Bindings b = defaultBindings();
    b[Action::retile] = {};
    b[Action::focusLeft].push_back({0, 0x100});
    const auto j = encodeBindings(b);
    EXPECT_TRUE(j.contains("retile"));
    EXPECT_TRUE(j.at("retile").is_array());
    EXPECT_EQ(decodeStoredBindings(j), b);
}
