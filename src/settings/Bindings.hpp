#pragma once
// Key bindings: which combinations trigger which command, the default set, and the stored form.

#include <map>
#include <optional>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "settings/Action.hpp"
#include "settings/KeyCombo.hpp"

namespace sliverine {

/// Command to its combinations in the user's order. An absent command and an empty list both
/// mean "no key". Ordered by the declared order of the commands, so every walk over the table
/// (and every "which command holds this" answer) follows that order.
using Bindings = std::map<Action, std::vector<KeyCombo>>;

/// Every one of the seventy commands with its default combinations (an empty list included).
Bindings defaultBindings();

/// The command whose list holds the combination, the first in declared order; none when no
/// command holds it.
std::optional<Action> actionHolding(const Bindings& bindings, const KeyCombo& combo);

/// The stored form: an object from raw command names to arrays of combinations.
platform::Json encodeBindings(const Bindings& bindings);

/// The stored data read back, with the defaults merged in for commands it does not mention
/// (minus the combinations it already uses). None when the data does not decode.
std::optional<Bindings> decodeStoredBindings(const platform::Json& stored, std::string* error = nullptr);

}  // namespace sliverine
