/*
 * Converts a strip's scope to and from slash-separated storage text and JSON, and hashes it for
 * unordered containers. Both written forms leave the workspace out when there is none. The text
 * reader turns down workspaces outside 2 to 9, while the JSON reader folds workspace 1 into a
 * scope without one, so that the two compare equal.
 */
#include "strip/DisplayStripKey.hpp"

#include <charconv>
#include <functional>
#include <vector>

namespace sliverine {

namespace {

/// A base-10 signed 64-bit integer with an optional leading sign and nothing else.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // std::from_chars takes a minus sign but no plus, so the plus is stripped here; the test after
    // it keeps "+-5" from being read as -5.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    // A value too large for 64 bits sets the error code, and a pointer short of the end means
    // trailing characters, as in "12x".
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::string DisplayStripKey::storageKey() const {
    std::string text = displayID + "/" + std::to_string(spaceID);
    if (workspace) text += "/" + std::to_string(*workspace);
    return text;
}

std::optional<DisplayStripKey> DisplayStripKey::fromStorageKey(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        if (slash == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    // Empty pieces are kept by the split, so "A/1/" counts three and fails on its empty workspace
    // instead of passing as "A/1".
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    if (pieces[0].empty()) return std::nullopt;
    auto space = parseInteger(pieces[1]);
    if (!space) return std::nullopt;
    DisplayStripKey key{std::string(pieces[0]), *space, std::nullopt};
    if (pieces.size() == 3) {
        auto ws = parseInteger(pieces[2]);
        // "A/5/3" is read as workspace 3, while "A/5/1" gives nothing.
        if (!ws || *ws < 2 || *ws > 9) return std::nullopt;
        key.workspace = *ws;
    }
    return key;
}

}  // namespace sliverine

std::size_t std::hash<sliverine::DisplayStripKey>::operator()(const sliverine::DisplayStripKey& k) const noexcept {
    std::size_t h = std::hash<std::string>{}(k.displayID);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::int64_t>{}(k.spaceID));
    // Mixing in the presence first gives a key without a workspace its own step, in place of
    // leaving its hash at the value reached after the Space.
    mix(k.workspace ? 1 : 0);
    if (k.workspace) mix(std::hash<std::int64_t>{}(*k.workspace));
    return h;
}

platform::Json platform::JsonCodec<sliverine::DisplayStripKey>::encode(const sliverine::DisplayStripKey& k) {
    Json j = Json::object();
    j["displayID"] = k.displayID;
    j["spaceID"] = k.spaceID;
    if (k.workspace) j["workspace"] = *k.workspace;
    return j;
}

std::optional<sliverine::DisplayStripKey> platform::JsonCodec<sliverine::DisplayStripKey>::decode(const Json& j,
                                                                                                   JsonContext& ctx) {
    sliverine::DisplayStripKey k;
    JsonObjectReader r(j, ctx);
    if (!r.required("displayID", k.displayID) || !r.required("spaceID", k.spaceID) ||
        !r.optional("workspace", k.workspace))
        return std::nullopt;
    // Workspace 1 is the scope without a workspace.
    if (k.workspace == 1) k.workspace.reset();
    return k;
}
