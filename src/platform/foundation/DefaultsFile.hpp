#pragma once
// The text of the defaults database's file and back.
//
// The file is one JSON object, a member per stored key (see PropertyList.hpp for the form of each
// value). It is read key by key: a member that does not decode as a value (a null inside an
// array, an integer beyond 64 signed bits, a tag with a bad payload) costs only that key, and its
// JSON is kept exactly as it was under the first free name of "<key>.unreadable",
// "<key>.unreadable.2", ... so that the person can still find it; a member that is null counts as
// absent and is written back as null; a member under such a name that does not decode was kept
// aside before and stays as it is. Only a file that is not a JSON object as a whole, or that
// nests arrays and objects deeper than `kMaxNestingDepth` levels, cannot be read at all.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace platform {

/// Members of the file kept as JSON: nulls and values that do not decode, by name.
using RawMembers = std::map<std::string, Json, std::less<>>;

struct DefaultsFileContents {
    /// Empty when the file reads; else why it does not ("not valid JSON (parse error at line 3,
    /// column 1: ...)", "it does not hold an object", ...), and nothing else is filled.
    std::string problem;
    ValueDictionary values;
    RawMembers raw;
    /// A member that did not decode: its key, the name it is kept under now and why.
    struct KeptAside {
        std::string key;
        std::string name;
        std::string why;
    };
    std::vector<KeptAside> keptAside;
};

/// The deepest nesting of arrays and objects a file may hold (the file's own object is level 1).
inline constexpr std::size_t kDefaultsFileMaxNesting = kMaxNestingDepth;

/// Reads the text of a defaults file.
DefaultsFileContents readDefaultsFile(std::string_view text);
/// The text of a defaults file: every value and raw member, indented by two spaces, keys sorted.
/// A value that cannot be stored is left out (the database never holds one).
std::string defaultsFileText(const ValueDictionary& values, const RawMembers& raw);

/// The first name of "<key>.unreadable", "<key>.unreadable.2", "<key>.unreadable.3", ... for
/// which `taken` answers false.
template <class Taken>
std::string unreadableName(std::string_view key, Taken&& taken) {
    std::string name = std::string(key) + ".unreadable";
    for (std::size_t n = 2; taken(name); ++n) name = std::string(key) + ".unreadable." + std::to_string(n);
    return name;
}

}  // namespace platform
