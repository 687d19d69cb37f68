#pragma once
// The scope of one strip: a display (or span), a Space and, for workspaces 2 to 9, the workspace.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.hpp"

namespace sliverine {

struct DisplayStripKey {
    /// The display's id, or a span id.
    std::string displayID;
    /// The Space id, or the combined id of a span.
    std::int64_t spaceID = 0;
    /// Absent for workspace 1; 2 to 9 otherwise.
    std::optional<std::int64_t> workspace;

    friend bool operator==(const DisplayStripKey&, const DisplayStripKey&) = default;

    /// "display/space" or "display/space/workspace": the key of saved layouts, pins, rule
    /// decisions and workspace records.
    std::string storageKey() const;
    /// Reads a storage text back; none for anything that `storageKey` cannot have written
    /// (a workspace outside 2 to 9 included).
    static std::optional<DisplayStripKey> fromStorageKey(std::string_view text);
};

}  // namespace sliverine

template <>
struct std::hash<sliverine::DisplayStripKey> {
    std::size_t operator()(const sliverine::DisplayStripKey& k) const noexcept;
};

/// {"displayID": text, "spaceID": integer, "workspace": integer (only when present)}. A stored
/// workspace 1 is workspace 1 and reads as absent.
template <>
struct platform::JsonCodec<sliverine::DisplayStripKey> {
    static Json encode(const sliverine::DisplayStripKey& k);
    static std::optional<sliverine::DisplayStripKey> decode(const Json& j, JsonContext& ctx);
};
