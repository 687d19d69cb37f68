/*
 * Turns the workspace book into JSON text and back, so that a damaged entry costs only itself.
 * Encoding writes "selected" as an object and "windows" as one flat array in which ids and
 * memberships alternate. Decoding needs both of these shapes and gives up on the whole text
 * without them; below that level each entry is judged alone, the good ones filling the book and
 * the bad ones collected as text in `droppedEntries`.
 */
#include "window_manager/workspaces/WorkspaceBook.hpp"

#include "platform/foundation/Json.hpp"

namespace sliverine {

using platform::Json;
using platform::JsonContext;

// The key must be built exactly as commitWorkspaceSwitch builds it when it stores a selection, for
// example "A/5" for display A and Space 5.
std::int64_t WorkspaceBook::selectedWorkspace(const std::string& displayID, std::int64_t spaceID) const {
    auto it = selected.find(displayID + "/" + std::to_string(spaceID));
    return it == selected.end() ? 1 : it->second;
}

namespace {

Json encodeMembership(const WorkspaceBook::Membership& m) {
    Json j = Json::object();
    j["scope"] = platform::toJson(m.scope);
    j["pid"] = m.pid;
    if (m.launchDate) j["launchDate"] = platform::toJson(*m.launchDate);
    return j;
}

std::optional<WorkspaceBook::Membership> decodeMembership(const Json& j) {
    JsonContext ctx;
    platform::JsonObjectReader r(j, ctx);
    WorkspaceBook::Membership m;
    // One failed read rejects the membership as a whole, and the caller then drops the window's
    // entry.
    if (!r.required("scope", m.scope) || !r.required("pid", m.pid) || !r.optional("launchDate", m.launchDate)) return std::nullopt;
    if (!r.ok()) return std::nullopt;
    return m;
}

Json encodeTexts(const std::set<std::string>& texts) {
    Json a = Json::array();
    for (const auto& t : texts) a.push_back(t);
    return a;
}

// `key` is a plain member name or a path such as ["windows", 42], so a dropped entry still tells
// where it stood.
std::string aside(const Json& key, const Json& value) {
    Json j = Json::object();
    j["key"] = key;
    j["value"] = value;
    return platform::dumpJson(j);
}

// An optional member: absent (or null) stays absent; a value that does not decode is kept aside
// and read as absent.
template <class T>
void readOptional(const Json& object, const char* key, std::optional<T>& out, std::vector<std::string>& dropped) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return;
    if (auto v = platform::fromJson<T>(*it)) {
        out = std::move(*v);
    } else {
        dropped.push_back(aside(key, *it));
    }
}

void readTexts(const Json& object, const char* key, std::optional<std::set<std::string>>& out,
               std::vector<std::string>& dropped) {
    std::optional<std::vector<std::string>> list;
    // Read as a list first, so repeated texts collapse in the set; when the list does not decode,
    // `out` stays as it was.
    readOptional(object, key, list, dropped);
    if (list) out = std::set<std::string>(list->begin(), list->end());
}

}  // namespace

std::string WorkspaceBook::encoded() const {
    Json j = Json::object();
    Json sel = Json::object();
    for (const auto& [key, number] : selected) sel[key] = number;
    j["selected"] = std::move(sel);
    Json win = Json::array();
    // JSON object keys are text, so the numeric ids go into a flat array instead: [42, {…}, 57,
    // {…}].
    for (const auto& [id, membership] : windows) {
        win.push_back(id);
        win.push_back(encodeMembership(membership));
    }
    j["windows"] = std::move(win);
    // Absent members are not written at all, so decoding gives back absent and not false or 0.
    if (enabled) j["enabled"] = *enabled;
    if (configuredCount) j["configuredCount"] = *configuredCount;
    if (migratedSpans) j["migratedSpans"] = encodeTexts(*migratedSpans);
    if (migratedSpaces) j["migratedSpaces"] = encodeTexts(*migratedSpaces);
    return platform::dumpJson(j);
}

DecodedWorkspaceBook WorkspaceBook::decode(std::string_view text) {
    DecodedWorkspaceBook out;
    auto json = platform::parseJson(text);
    const Json* selectedJson = nullptr;
    const Json* windowsJson = nullptr;
    if (json && json->is_object()) {
        auto s = json->find("selected");
        auto w = json->find("windows");
        if (s != json->end() && s->is_object()) selectedJson = &*s;
        // An odd length cannot be split into id and membership pairs. The pointers taken here
        // point into `json`, which has to outlive the loops below.
        if (w != json->end() && w->is_array() && w->size() % 2 == 0) windowsJson = &*w;
    }
    if (!selectedJson || !windowsJson) {
        out.wholeUnreadable = true;
        return out;
    }
    auto& book = out.book;
    for (auto it = selectedJson->begin(); it != selectedJson->end(); ++it) {
        if (auto n = platform::fromJson<std::int64_t>(it.value())) {
            book.selected[it.key()] = *n;
        } else {
            out.droppedEntries.push_back(aside(Json::array({"selected", it.key()}), it.value()));
        }
    }
    // Steps by whole pairs; when an id occurs twice, the later readable pair replaces the earlier
    // one.
    for (std::size_t i = 0; i + 1 < windowsJson->size(); i += 2) {
        const Json& key = (*windowsJson)[i];
        const Json& value = (*windowsJson)[i + 1];
        auto id = platform::fromJson<std::uint32_t>(key);
        auto membership = decodeMembership(value);
        if (id && membership) {
            book.windows[*id] = std::move(*membership);
        } else {
            out.droppedEntries.push_back(aside(Json::array({"windows", key}), value));
        }
    }
    readOptional(*json, "enabled", book.enabled, out.droppedEntries);
    readOptional(*json, "configuredCount", book.configuredCount, out.droppedEntries);
    readTexts(*json, "migratedSpans", book.migratedSpans, out.droppedEntries);
    readTexts(*json, "migratedSpaces", book.migratedSpaces, out.droppedEntries);
    return out;
}

}  // namespace sliverine
