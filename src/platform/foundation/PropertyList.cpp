/*
 * Reads, compares, hashes and prints a tree of typed values, and converts it to and from JSON.
 * Kinds that JSON lacks are written as an object with a single tagged member, which decoding
 * recognises by its key, so the encoding and decoding halves must change together. Both walk the
 * tree recursively and stop at the first failure, with a JsonContext carrying the message and a
 * scope for each index or key on the way down. Bytes travel as base64 text, handled by the strict
 * coder at the end.
 */
#include "platform/foundation/PropertyList.hpp"

#include <array>
#include <cmath>
#include <sstream>

namespace platform {

namespace {

constexpr std::string_view kDataTag = "$data";
constexpr std::string_view kDateTag = "$date";
constexpr std::string_view kRealTag = "$real";
// Marks a real dictionary that would otherwise be mistaken for one of the tagged forms.
constexpr std::string_view kDictTag = "$dict";

bool isTag(std::string_view key) { return key == kDataTag || key == kDateTag || key == kRealTag || key == kDictTag; }

// The result depends on the order of the calls, so arrays with the same elements in another order
// normally hash differently.
void combine(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// One member whose key is a tag: the object stands for a kind JSON lacks.
bool isTagged(const Json& j) { return j.is_object() && j.size() == 1 && isTag(j.begin().key()); }

}  // namespace

// Two null references count as the same object, and a null never equals a non-null one. Identical
// pointers are settled without asking equals.
bool sameObject(const OpaqueRef& a, const OpaqueRef& b) {
    if (!a || !b) return !a && !b;
    return a == b || a->equals(*b);
}

std::string_view kindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::boolean: return "Boolean";
        case Value::Kind::integer: return "integer";
        case Value::Kind::real: return "double";
        case Value::Kind::text: return "text";
        case Value::Kind::data: return "data";
        case Value::Kind::date: return "date";
        case Value::Kind::array: return "array";
        case Value::Kind::dictionary: return "dictionary";
        case Value::Kind::point: return "point";
        case Value::Kind::size: return "size";
        case Value::Kind::rect: return "rectangle";
        case Value::Kind::url: return "URL";
        case Value::Kind::object: return "object";
    }
    // The switch has no default, so a compiler can warn when a newly added kind has no name. This
    // line covers a value that matches no case.
    return "value";
}

// A container is persistent only if everything inside it is, so a single URL deep in a tree makes
// the whole tree non-persistent. Empty containers are persistent. The kinds refused here are those
// that encode refuses, and the two must stay in step.
bool Value::isPersistent() const {
    switch (kind()) {
        case Kind::point:
        case Kind::size:
        case Kind::rect:
        case Kind::url:
        case Kind::object: return false;
        case Kind::array:
            for (const auto& e : *array())
                if (!e.isPersistent()) return false;
            return true;
        case Kind::dictionary:
            for (const auto& [k, e] : *dictionary())
                if (!e.isPersistent()) return false;
            return true;
        default: return true;
    }
}

std::optional<bool> Value::boolValue() const {
    if (auto p = std::get_if<bool>(&v_)) return *p;
    return std::nullopt;
}
std::optional<std::int64_t> Value::integerValue() const {
    if (auto p = std::get_if<std::int64_t>(&v_)) return *p;
    return std::nullopt;
}
std::optional<double> Value::doubleValue() const {
    if (auto p = std::get_if<double>(&v_)) return *p;
    return std::nullopt;
}
// Accepts both number kinds, while doubleValue answers nullopt for an integer. Integers beyond
// 2^53 in magnitude may be rounded by the conversion. A Boolean is not a number here.
std::optional<double> Value::numberValue() const {
    if (auto p = std::get_if<double>(&v_)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*p);
    return std::nullopt;
}
// The pointer leads into this value's own storage, so it must not be used after the value is
// changed or destroyed. Another kind gives null.
const std::string* Value::text() const { return std::get_if<std::string>(&v_); }
// The bytes sit behind a shared pointer to constant data, as arrays and dictionaries do. The raw
// pointer returned does not keep them alive.
const Bytes* Value::data() const {
    auto p = std::get_if<std::shared_ptr<const Bytes>>(&v_);
    return p ? p->get() : nullptr;
}
std::optional<Date> Value::date() const {
    if (auto p = std::get_if<Date>(&v_)) return *p;
    return std::nullopt;
}
const ValueArray* Value::array() const {
    auto p = std::get_if<std::shared_ptr<const ValueArray>>(&v_);
    return p ? p->get() : nullptr;
}
const ValueDictionary* Value::dictionary() const {
    auto p = std::get_if<std::shared_ptr<const ValueDictionary>>(&v_);
    return p ? p->get() : nullptr;
}
std::optional<Point> Value::point() const {
    if (auto p = std::get_if<Point>(&v_)) return *p;
    return std::nullopt;
}
std::optional<Size> Value::size() const {
    if (auto p = std::get_if<Size>(&v_)) return *p;
    return std::nullopt;
}
std::optional<Rect> Value::rect() const {
    if (auto p = std::get_if<Rect>(&v_)) return *p;
    return std::nullopt;
}
const Url* Value::url() const { return std::get_if<Url>(&v_); }
const OpaqueRef* Value::object() const { return std::get_if<OpaqueRef>(&v_); }

// Null means either that this is not a dictionary or that the key is missing; a caller who must
// tell the two apart has to check the kind first. The result points into the dictionary.
const Value* Value::member(std::string_view key) const {
    const ValueDictionary* d = dictionary();
    if (!d) return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

// Kinds must match first, so the integer 1 and the real 1.0 are unequal. That check also makes the
// dereferences below valid. Data, arrays and dictionaries are compared by content, because the
// default comparison would only compare their shared pointers. A real NaN is unequal even to
// itself.
bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Value::Kind::data: return *a.data() == *b.data();
        case Value::Kind::array: return *a.array() == *b.array();
        case Value::Kind::dictionary: return *a.dictionary() == *b.dictionary();
        case Value::Kind::object: return sameObject(*a.object(), *b.object());
        default: return a.v_ == b.v_;
    }
}

// Equal values must hash alike, so this has to follow operator==. It starts from the kind, which
// equality also compares, and then mixes in the content rather than the address of shared data.
std::size_t Value::hash() const {
    std::size_t seed = static_cast<std::size_t>(kind());
    switch (kind()) {
        case Kind::boolean: combine(seed, std::hash<bool>{}(*boolValue())); break;
        case Kind::integer: combine(seed, std::hash<std::int64_t>{}(*integerValue())); break;
        case Kind::real: combine(seed, std::hash<double>{}(*doubleValue())); break;
        case Kind::text: combine(seed, std::hash<std::string>{}(*text())); break;
        case Kind::data:
            // The bytes are viewed as characters because the standard library has a hash for
            // string_view but none for a vector of bytes.
            combine(seed, std::hash<std::string_view>{}(
                              std::string_view(reinterpret_cast<const char*>(data()->data()), data()->size())));
            break;
        case Kind::date: combine(seed, std::hash<double>{}(date()->sinceReferenceDate)); break;
        case Kind::array:
            for (const auto& e : *array()) combine(seed, e.hash());
            break;
        case Kind::dictionary:
            // Entries are mixed in iteration order, so two equal dictionaries must iterate in the
            // same order to hash alike.
            for (const auto& [k, e] : *dictionary()) {
                combine(seed, std::hash<std::string>{}(k));
                combine(seed, e.hash());
            }
            break;
        case Kind::point: combine(seed, std::hash<Point>{}(*point())); break;
        case Kind::size: combine(seed, std::hash<Size>{}(*size())); break;
        case Kind::rect: combine(seed, std::hash<Rect>{}(*rect())); break;
        case Kind::url: combine(seed, std::hash<std::string>{}(url()->text)); break;
        case Kind::object:
            // A null reference adds nothing to the seed, so two null objects, which compare equal,
            // also hash alike. For others, objects that are equal by equals must return the same
            // hash.
            if (*object()) combine(seed, (*object())->hash());
            break;
    }
    return seed;
}

// Text for people to read, not a storage format: data shows only its length and an object only its
// type name. Texts and keys go through dumpJson, which quotes and escapes them. An array of the
// integers 1 and 2 gives [1, 2].
std::string Value::description() const {
    std::ostringstream s;
    switch (kind()) {
        case Kind::boolean: s << (*boolValue() ? "true" : "false"); break;
        case Kind::integer: s << *integerValue(); break;
        case Kind::real: s << dumpJson(Json(*doubleValue())); break;
        case Kind::text: s << dumpJson(Json(*text())); break;
        case Kind::data: s << "<" << data()->size() << " bytes>"; break;
        case Kind::date: s << "date(" << dumpJson(Json(date()->sinceReferenceDate)) << ")"; break;
        case Kind::array: {
            s << "[";
            bool first = true;
            for (const auto& e : *array()) {
                s << (first ? "" : ", ") << e.description();
                first = false;
            }
            s << "]";
            break;
        }
        case Kind::dictionary: {
            s << "{";
            bool first = true;
            for (const auto& [k, e] : *dictionary()) {
                s << (first ? "" : ", ") << dumpJson(Json(k)) << ": " << e.description();
                first = false;
            }
            s << "}";
            break;
        }
        case Kind::point: s << "point(" << point()->x << ", " << point()->y << ")"; break;
        case Kind::size: s << "size(" << size()->width << ", " << size()->height << ")"; break;
        case Kind::rect: {
            auto r = *rect();
            s << "rect(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
            break;
        }
        case Kind::url: s << "url(" << url()->text << ")"; break;
        case Kind::object: s << "<" << (*object() ? (*object())->typeName() : std::string("null object")) << ">"; break;
    }
    return s.str();
}

// ---- JSON ---------------------------------------------------------------------------------

namespace {

// Returns nullopt as soon as one value cannot be stored, with the reason in the context, and the
// part built so far is dropped.
std::optional<Json> encode(const Value& v, JsonContext& ctx) {
    switch (v.kind()) {
        case Value::Kind::boolean: return Json(*v.boolValue());
        case Value::Kind::integer: return Json(*v.integerValue());
        case Value::Kind::real: {
            const double d = *v.doubleValue();
            if (std::isfinite(d)) return Json(d);
            // JSON numbers cannot express NaN or the infinities, so they are written as tagged
            // text: negative infinity becomes {"$real": "-inf"}.
            return Json{{kRealTag, std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf")}};
        }
        case Value::Kind::text: return Json(*v.text());
        case Value::Kind::data: return Json{{kDataTag, base64Encode(*v.data())}};
        case Value::Kind::date: return Json{{kDateTag, toJson(*v.date())}};
        case Value::Kind::array: {
            Json a = Json::array();
            std::size_t i = 0;
            for (const auto& e : *v.array()) {
                // Adds the index to the context while this element is encoded, and ends with the
                // loop pass so that the next element starts from the array's own position.
                JsonContext::Scope s(ctx, std::to_string(i++));
                auto j = encode(e, ctx);
                if (!j) return std::nullopt;
                a.push_back(std::move(*j));
            }
            return a;
        }
        case Value::Kind::dictionary: {
            Json o = Json::object();
            for (const auto& [k, e] : *v.dictionary()) {
                JsonContext::Scope s(ctx, k);
                auto j = encode(e, ctx);
                if (!j) return std::nullopt;
                o[k] = std::move(*j);
            }
            // A dictionary whose only key is a tag would be read back as another kind, so it is
            // wrapped. One holding just "$date" with the integer 5 is stored as {"$dict":
            // {"$date": 5}}. With a second key beside "$date" it is not ambiguous and stays as it
            // is.
            if (isTagged(o)) return Json{{kDictTag, std::move(o)}};
            return o;
        }
        default:
            ctx.fail("a " + std::string(kindName(v.kind())) + " cannot be stored");
            return std::nullopt;
    }
}

std::optional<Value> decode(const Json& j, JsonContext& ctx, std::size_t depth);

// Bounds the recursion, so that very deep input ends in an error rather than in an exhausted
// stack. Depth counts containers, the outermost being 1, and exactly kMaxNestingDepth levels are
// still accepted. Scalars are not tested, so they may sit inside the deepest container allowed.
bool tooDeep(std::size_t depth, JsonContext& ctx) {
    if (depth <= kMaxNestingDepth) return false;
    ctx.fail("nested deeper than " + std::to_string(kMaxNestingDepth) + " levels");
    return true;
}

std::optional<Value> decodeDictionary(const Json& j, JsonContext& ctx, std::size_t depth) {
    if (tooDeep(depth, ctx)) return std::nullopt;
    ValueDictionary d;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // A null member is dropped without an error, so {"a": null, "b": 1} gives a dictionary
        // with only "b". In an array, null reaches decode and fails.
        if (it->is_null()) continue;  // absent
        JsonContext::Scope s(ctx, it.key());
        auto v = decode(it.value(), ctx, depth + 1);
        if (!v) return std::nullopt;
        d.emplace(it.key(), std::move(*v));
    }
    return Value(std::move(d));
}

// Expects an object that isTagged accepted, so the first member exists and its key is one of the
// four tags. A payload of the wrong form is an error; the object is not reread as a plain
// dictionary.
std::optional<Value> decodeTagged(const Json& j, JsonContext& ctx, std::size_t depth) {
    const std::string tag = j.begin().key();
    const Json& payload = j.begin().value();
    JsonContext::Scope s(ctx, tag);
    if (tag == kDataTag) {
        if (!payload.is_string()) {
            ctx.fail("expected base64 text");
            return std::nullopt;
        }
        auto bytes = base64Decode(payload.get_ref<const std::string&>());
        if (!bytes) {
            ctx.fail("not valid base64");
            return std::nullopt;
        }
        return Value(std::move(*bytes));
    }
    if (tag == kDateTag) {
        auto d = decodeJson<Date>(payload, ctx);
        if (!d) return std::nullopt;
        return Value(*d);
    }
    if (tag == kRealTag) {
        // These compare JSON values, so a payload that is not a string matches none of them and
        // falls through to the error.
        if (payload == "nan") return Value(std::numeric_limits<double>::quiet_NaN());
        if (payload == "inf") return Value(std::numeric_limits<double>::infinity());
        if (payload == "-inf") return Value(-std::numeric_limits<double>::infinity());
        ctx.fail("expected \"nan\", \"inf\" or \"-inf\"");
        return std::nullopt;
    }
    // kDictTag
    if (!payload.is_object()) {
        ctx.fail("expected an object");
        return std::nullopt;
    }
    // Calls decodeDictionary directly because decode would see the inner tag key and interpret it
    // again. The depth is passed on unchanged, so the wrapper does not count as a level.
    return decodeDictionary(payload, ctx, depth);
}

std::optional<Value> decode(const Json& j, JsonContext& ctx, std::size_t depth) {
    switch (j.type()) {
        case Json::value_t::boolean: return Value(j.get<bool>());
        case Json::value_t::number_integer: return Value(j.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            // Parsed whole numbers without a minus sign have the unsigned type, so ordinary ones
            // such as 5 come this way too. An unsigned value can exceed the signed range, as 2^63
            // does, so the conversion may fail and that failure is passed on.
            auto v = decodeJson<std::int64_t>(j, ctx);
            if (!v) return std::nullopt;
            return Value(*v);
        }
        case Json::value_t::number_float: return Value(j.get<double>());
        case Json::value_t::string: return Value(j.get<std::string>());
        case Json::value_t::array: {
            if (tooDeep(depth, ctx)) return std::nullopt;
            ValueArray a;
            a.reserve(j.size());
            for (std::size_t i = 0; i < j.size(); ++i) {
                JsonContext::Scope s(ctx, std::to_string(i));
                auto v = decode(j[i], ctx, depth + 1);
                if (!v) return std::nullopt;
                a.push_back(std::move(*v));
            }
            return Value(std::move(a));
        }
        case Json::value_t::object:
            // The tag test has to come first, since a tagged object is also a well-formed
            // dictionary.
            if (isTagged(j)) return decodeTagged(j, ctx, depth);
            return decodeDictionary(j, ctx, depth);
        // Reached for a null at the top or in an array; null members of a dictionary have been
        // skipped before this.
        case Json::value_t::null: ctx.fail("null is not a value here"); return std::nullopt;
        default: ctx.fail("not a property-list value"); return std::nullopt;
    }
}

}  // namespace

std::optional<Json> valueToJson(const Value& value, std::string* error) {
    JsonContext ctx;
    auto j = encode(value, ctx);
    // The text is cleared on success, so a caller may reuse one string over several calls. A null
    // pointer means the caller does not want the reason.
    if (error) *error = j ? std::string() : ctx.error();
    return j;
}

std::optional<Value> valueFromJson(const Json& json, JsonContext& ctx) {
    // Depth starts at 1, so an outermost array or dictionary is level one.
    auto v = decode(json, ctx, 1);
    // Makes sure that a failed result comes with a failed context, even if the decoder left no
    // message.
    if (!v && !ctx.failed()) ctx.fail("invalid value");
    return v;
}

std::optional<Value> valueFromJson(const Json& json, std::string* error) {
    JsonContext ctx;
    auto v = valueFromJson(json, ctx);
    if (error) *error = v ? std::string() : ctx.error();
    return v;
}

// ---- base64 -------------------------------------------------------------------------------

namespace {
// A character's position is its six-bit value. The function below is the inverse and must agree
// with this order.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Answers -1 for a character outside the alphabet, which includes '=' and white space.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

// Packs three bytes into 24 bits and writes them as four characters of six bits each. The bytes 4D
// 61 6E (hex) give the values 19, 22, 5 and 46, which is "TWFu".
std::string base64Encode(const Bytes& bytes) {
    std::string out;
    // Each group of three bytes, even an incomplete one, takes four characters: 3 bytes need 4,
    // and 4 bytes need 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // Zero, one or two bytes are left over. The missing low bits are zero and '=' fills the group:
    // 4D alone gives "TQ==", and 4D 61 gives "TWE=".
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Strict decoding: the length must be a multiple of four, and line breaks or spaces are refused.
// An empty text gives empty bytes, not nullopt.
std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::array<int, 4> s{};
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            // Padding is accepted only as the third or fourth character of the final group.
            // Elsewhere '=' goes on to sextet, which rejects it, so "T=QQ" fails. "TQ=A" fails on
            // the check below.
            if (c == '=' && last && k >= 2) {
                ++padding;
                s[static_cast<std::size_t>(k)] = 0;
                continue;
            }
            if (padding > 0) return std::nullopt;  // data after padding
            s[static_cast<std::size_t>(k)] = sextet(c);
            if (s[static_cast<std::size_t>(k)] < 0) return std::nullopt;
        }
        const std::uint32_t n = (static_cast<std::uint32_t>(s[0]) << 18) | (static_cast<std::uint32_t>(s[1]) << 12) |
                                (static_cast<std::uint32_t>(s[2]) << 6) | static_cast<std::uint32_t>(s[3]);
        // Bits below the last byte must be zero, so each byte string has one text.
        if (padding == 2 && (n & 0xFFFF) != 0) return std::nullopt;
        // With one '=' two bytes remain, so only the low eight bits must be zero. "TWE=" gives
        // 4D6100 and passes, while "TWF=" gives 4D6140 and is refused.
        if (padding == 1 && (n & 0xFF) != 0) return std::nullopt;
        // A group yields three bytes less its padding, taken from the top of the 24 bits
        // downwards.
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

// Copies byte for byte, as textOf does in the other direction. Neither checks the text encoding,
// and zero bytes are kept.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace platform
