/*
 * Supplies the default shortcuts of the commands, finds which command holds a combination, and
 * turns the table into JSON and back. Decoding takes the stored lists first and then fills in
 * defaults for commands the data doesn't name, leaving out combinations already in use. That lets
 * new commands get shortcuts without taking one the user has assigned.
 */
#include "settings/Bindings.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace sliverine {

namespace {

constexpr std::uint32_t kCtrlOpt = KeyCombo::controlMask | KeyCombo::optionMask;
constexpr std::uint32_t kCtrlOptShift = kCtrlOpt | KeyCombo::shiftMask;

}  // namespace

Bindings defaultBindings() {
    Bindings b;
    // Gives every command an entry, if only an empty one, so that decodeStoredBindings, which
    // walks this table, also covers commands without a default.
    for (Action a : allCases<Action>()) b[a] = {};
    auto co = [](std::uint32_t key) { return KeyCombo{key, kCtrlOpt}; };
    auto cos = [](std::uint32_t key) { return KeyCombo{key, kCtrlOptShift}; };

    b[Action::focusLeft] = {co(123), co(4)};
    b[Action::focusRight] = {co(124), co(37)};
    b[Action::focusUp] = {co(126), co(40)};
    b[Action::focusDown] = {co(125), co(38)};
    b[Action::focusFirst] = {co(115)};
    b[Action::focusLast] = {co(119)};
    // The number row: 1 2 3 4 5 6 7 8 9.
    constexpr std::uint32_t digits[9] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
    // Relies on the nine focusColumn commands being declared in a row from focusColumn1. The codes
    // are not ascending: n = 4 gets 23 and n = 5 gets 22.
    for (int n = 0; n < 9; ++n)
        b[static_cast<Action>(static_cast<int>(Action::focusColumn1) + n)] = {co(digits[n])};
    b[Action::moveLeft] = {cos(123), cos(4)};
    b[Action::moveRight] = {cos(124), cos(37)};
    b[Action::moveUp] = {cos(126), cos(40)};
    b[Action::moveDown] = {cos(125), cos(38)};
    b[Action::moveToFirst] = {cos(115)};
    b[Action::moveToLast] = {cos(119)};
    b[Action::cycleWidth] = {co(15)};
    b[Action::cycleWidthBack] = {cos(15)};
    b[Action::fullWidth] = {co(3)};
    b[Action::center] = {co(8)};
    b[Action::widen] = {co(24)};
    b[Action::narrow] = {co(27)};
    b[Action::stackIntoLeft] = {co(33)};
    b[Action::popOut] = {co(30)};
    b[Action::toggleFloat] = {co(17)};
    b[Action::retile] = {cos(17)};
    b[Action::togglePause] = {co(35)};
    b[Action::toggleCarousel] = {co(1)};
    b[Action::showMinimap] = {co(46)};
    return b;
}

std::optional<Action> actionHolding(const Bindings& bindings, const KeyCombo& combo) {
    for (const auto& [action, combos] : bindings) {
        if (std::find(combos.begin(), combos.end(), combo) != combos.end()) return action;
    }
    return std::nullopt;
}

platform::Json encodeBindings(const Bindings& bindings) {
    platform::Json o = platform::Json::object();
    for (const auto& [action, combos] : bindings) o[std::string(rawValue(action))] = platform::toJson(combos);
    return o;
}

std::optional<Bindings> decodeStoredBindings(const platform::Json& stored, std::string* error) {
    auto table = platform::fromJson<std::map<std::string, std::vector<KeyCombo>>>(stored, error);
    if (!table) return std::nullopt;

    Bindings result;
    for (const auto& [name, combos] : *table) {
        // Names that match no command are dropped, and their combinations don't count as used.
        if (auto action = fromRaw<Action>(name)) result[*action] = combos;
    }
    // Combinations in use are fixed before any default is merged in, so two commands the
    // stored data does not mention can both receive a shared default.
    std::unordered_set<KeyCombo> used;
    for (const auto& [action, combos] : result) used.insert(combos.begin(), combos.end());

    for (const auto& [action, defaults] : defaultBindings()) {
        // A stored name is enough to skip the defaults, even with an empty list. If the data gives
        // focusLeft control-option with key 15 and doesn't mention cycleWidth, whose only default
        // is that combination, cycleWidth ends up with an empty list.
        if (table->count(std::string(rawValue(action)))) continue;
        std::vector<KeyCombo> kept;
        for (const auto& c : defaults) {
            if (!used.count(c)) kept.push_back(c);
        }
        result[action] = std::move(kept);
    }
    return result;
}

}  // namespace sliverine
