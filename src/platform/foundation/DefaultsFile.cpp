#include "platform/foundation/DefaultsFile.hpp"

#include <set>

namespace platform {

namespace {

/// The deepest nesting of arrays and objects in JSON text, strings skipped. Scanned before
/// parsing, so that no deep input ever reaches a step that recurses.
std::size_t nestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

/// A name `unreadableName` gives: "<key>.unreadable" or "<key>.unreadable.<n>".
bool isKeptAsideName(std::string_view name) {
    constexpr std::string_view kMark = ".unreadable";
    if (name.ends_with(kMark)) return true;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
    for (char c : name.substr(dot + 1))
        if (c < '0' || c > '9') return false;
    return name.substr(0, dot).ends_with(kMark);
}

}  // namespace

DefaultsFileContents readDefaultsFile(std::string_view text) {
    DefaultsFileContents out;
    if (nestingDepth(text) > kDefaultsFileMaxNesting) {
        out.problem = "it nests values deeper than " + std::to_string(kDefaultsFileMaxNesting) + " levels";
        return out;
    }
    Json json;
    try {
        json = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // The parser's message names the line and column.
        std::string what = e.what();
        if (auto p = what.find("parse error"); p != std::string::npos) what = what.substr(p);
        out.problem = "not valid JSON (" + what + ")";
        return out;
    }
    if (!json.is_object()) {
        out.problem = "it does not hold an object";
        return out;
    }
    // Every name of the file is taken before any member is moved, so a kept value is never
    // written over one the file already holds.
    std::set<std::string, std::less<>> taken;
    for (auto it = json.begin(); it != json.end(); ++it) taken.insert(it.key());
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it->is_null()) {
            out.raw.insert_or_assign(it.key(), nullptr);
            continue;
        }
        JsonContext ctx;
        JsonContext::Scope scope(ctx, it.key());
        auto v = valueFromJson(it.value(), ctx);
        if (v) {
            out.values.insert_or_assign(it.key(), std::move(*v));
            continue;
        }
        if (isKeptAsideName(it.key())) {  // kept aside already: it stays as it is
            out.raw.insert_or_assign(it.key(), it.value());
            continue;
        }
        std::string name = unreadableName(it.key(), [&](const std::string& n) { return taken.contains(n); });
        taken.insert(name);
        out.raw.insert_or_assign(name, it.value());
        out.keptAside.push_back({it.key(), std::move(name), ctx.error()});
    }
    return out;
}

std::string defaultsFileText(const ValueDictionary& values, const RawMembers& raw) {
    Json root = Json::object();
    for (const auto& [k, j] : raw) root[k] = j;
    for (const auto& [k, v] : values) {
        if (auto j = valueToJson(v)) root[k] = std::move(*j);
    }
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace platform
