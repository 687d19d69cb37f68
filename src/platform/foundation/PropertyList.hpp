#pragma once
// Property-list values: what the defaults database stores, what notifications carry in their
// user info, and what the window server and the Accessibility interface hand out (window-list
// dictionaries such as {"kCGWindowNumber": 12, "kCGWindowBounds": {"X": 0, ...}}).
//
// A `Value` is one of: Boolean, 64-bit integer, double, text, data (bytes), date, array,
// dictionary (text keys, sorted), point, size, rectangle, URL, or a reference to an object of a
// higher layer (an `OpaqueObject`, such as an Accessibility element or a running application).
// Values are immutable once built and cheap to copy: arrays and dictionaries are shared.
//
// The persistent kinds (Boolean, integer, double, text, data, date, array, dictionary) convert
// to and from JSON; points, sizes, rectangles, URLs and objects live only in memory.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/geometry/Geometry.hpp"

namespace platform {

class Value;
using ValueArray = std::vector<Value>;
using ValueDictionary = std::map<std::string, Value, std::less<>>;
using Bytes = std::vector<std::uint8_t>;

struct Url {
    std::string text;
    friend bool operator==(const Url&, const Url&) = default;
};

/// An object of a higher layer carried inside a value. Two references are equal when
/// `equals` says so (an element compares by the object it stands for, not by address).
class OpaqueObject {
public:
    virtual ~OpaqueObject() = default;
    virtual bool equals(const OpaqueObject& other) const = 0;
    virtual std::size_t hash() const = 0;
    /// For diagnostics, e.g. "AXUIElement".
    virtual std::string typeName() const = 0;
};
using OpaqueRef = std::shared_ptr<const OpaqueObject>;

/// Null references are equal to each other and to nothing else.
bool sameObject(const OpaqueRef& a, const OpaqueRef& b);

class Value {
public:
    enum class Kind { boolean, integer, real, text, data, date, array, dictionary, point, size, rect, url, object };

    Value(bool v) : v_(v) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
                 (std::is_signed_v<I> || sizeof(I) < sizeof(std::int64_t)))
    Value(I v) : v_(static_cast<std::int64_t>(v)) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(Bytes v) : v_(std::make_shared<const Bytes>(std::move(v))) {}
    Value(Date v) : v_(v) {}
    Value(ValueArray v) : v_(std::make_shared<const ValueArray>(std::move(v))) {}
    Value(ValueDictionary v) : v_(std::make_shared<const ValueDictionary>(std::move(v))) {}
    Value(Point v) : v_(v) {}
    Value(Size v) : v_(v) {}
    Value(Rect v) : v_(v) {}
    Value(Url v) : v_(std::move(v)) {}
    /// A reference to an object; a null reference is allowed and compares equal to null only.
    Value(OpaqueRef v) : v_(std::move(v)) {}
    /// Other pointers would silently read as a Boolean.
    template <class T>
    Value(T*) = delete;
    Value(std::nullptr_t) = delete;

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    /// Whether the value converts to JSON (no point, size, rectangle, URL or object inside).
    bool isPersistent() const;

    // Typed access: the value of exactly that kind, else nullopt or null.
    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> integerValue() const;
    std::optional<double> doubleValue() const;
    /// An integer or a double as a double.
    std::optional<double> numberValue() const;
    const std::string* text() const;
    const Bytes* data() const;
    std::optional<Date> date() const;
    const ValueArray* array() const;
    const ValueDictionary* dictionary() const;
    std::optional<Point> point() const;
    std::optional<Size> size() const;
    std::optional<Rect> rect() const;
    const Url* url() const;
    /// The object reference (possibly null) when this is an object value, else null.
    const OpaqueRef* object() const;
    /// The referenced object as a given type, null when it is another type or no object.
    template <class T>
    std::shared_ptr<const T> objectAs() const {
        const OpaqueRef* r = object();
        return r ? std::dynamic_pointer_cast<const T>(*r) : nullptr;
    }

    /// The member of a dictionary value, null when this is no dictionary or the key is absent.
    const Value* member(std::string_view key) const;

    /// Kinds must match: the integer 1 and the double 1.0 differ. Arrays and dictionaries
    /// compare element by element; doubles compare as doubles (NaN equals nothing).
    friend bool operator==(const Value& a, const Value& b);

    std::size_t hash() const;

    /// A short human-readable description for logs and test failures.
    std::string description() const;

private:
    std::variant<bool, std::int64_t, double, std::string, std::shared_ptr<const Bytes>, Date,
                 std::shared_ptr<const ValueArray>, std::shared_ptr<const ValueDictionary>, Point, Size, Rect, Url, OpaqueRef>
        v_;
};

/// The name of a kind as used in messages ("Boolean", "integer", "double", ...).
std::string_view kindName(Value::Kind kind);

// ---- JSON form ----------------------------------------------------------------------------
//
// Booleans, integers, texts, arrays and dictionaries are the plain JSON values. A double is
// always written with a fraction or exponent ("8.0"), so it reads back as a double. Kinds that
// JSON lacks are one-member objects with a tag:
//   {"$data": "<base64>"}   {"$date": <seconds since 2001-01-01 UTC>}
//   {"$real": "nan" | "inf" | "-inf"}   for doubles JSON cannot write
//   {"$dict": {...}}        a dictionary whose only key is itself one of these tags
// Reading is strict: a tag with a wrong payload fails, JSON null fails except as a
// dictionary member (where it counts as absent), an integer beyond 64 signed bits fails, and so
// does nesting of arrays and dictionaries deeper than `kMaxNestingDepth` levels (a tag's object
// is no level of its own), so that no input can exhaust the stack.

/// The deepest nesting of arrays and dictionaries a value read from JSON may have; the value
/// itself is level 1.
inline constexpr std::size_t kMaxNestingDepth = 256;

/// The JSON of a persistent value; nullopt (and a message naming the path) for a value that
/// holds a point, size, rectangle, URL or object.
std::optional<Json> valueToJson(const Value& value, std::string* error = nullptr);
std::optional<Value> valueFromJson(const Json& json, JsonContext& ctx);
std::optional<Value> valueFromJson(const Json& json, std::string* error = nullptr);

/// Standard base64 with padding; decoding rejects anything else (white space included).
std::string base64Encode(const Bytes& bytes);
std::optional<Bytes> base64Decode(std::string_view text);

/// The bytes of a text and back (record keys store JSON text as data).
Bytes bytesOf(std::string_view text);
std::string textOf(const Bytes& bytes);

}  // namespace platform

template <>
struct std::hash<platform::Value> {
    std::size_t operator()(const platform::Value& v) const noexcept { return v.hash(); }
};
