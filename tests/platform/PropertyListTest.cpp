#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "platform/foundation/PropertyList.hpp"

using namespace platform;

namespace {

// Stands for an object of a higher layer: equal when it stands for the same thing.
class Element : public OpaqueObject {
public:
    explicit Element(int id) : id(id) {}
    bool equals(const OpaqueObject& other) const override {
        auto o = dynamic_cast<const Element*>(&other);
        return o && o->id == id;
    }
    std::size_t hash() const override { return std::hash<int>{}(id); }
    std::string typeName() const override { return "Element"; }
    int id;
};

Value windowInfo(std::uint32_t number, Rect bounds) {
    return ValueDictionary{
        {"kCGWindowNumber", number},
        {"kCGWindowOwnerPID", std::int32_t{412}},
        {"kCGWindowLayer", 0},
        {"kCGWindowAlpha", 1.0},
        {"kCGWindowBounds",
         ValueDictionary{{"X", bounds.origin.x}, {"Y", bounds.origin.y}, {"Width", bounds.size.width}, {"Height", bounds.size.height}}},
    };
}

Value roundTrip(const Value& v) {
    std::string error;
    auto j = valueToJson(v, &error);
    EXPECT_TRUE(j) << error;
    auto back = parseJson(dumpJson(*j));
    EXPECT_TRUE(back);
    auto out = valueFromJson(*back, &error);
    EXPECT_TRUE(out) << error;
    return out ? *out : Value(false);
}

}  // namespace

TEST(PropertyList, TypedAccessAndDictionaryMembers) {
    const Value info = windowInfo(12, Rect(10, 20, 300, 200));
    ASSERT_NE(info.member("kCGWindowNumber"), nullptr);
    EXPECT_EQ(info.member("kCGWindowNumber")->integerValue(), 12);
    EXPECT_EQ(info.member("kCGWindowAlpha")->doubleValue(), 1.0);
    EXPECT_EQ(info.member("kCGWindowBounds")->member("Width")->numberValue(), 300.0);
    EXPECT_EQ(info.member("kCGWindowName"), nullptr);

    // Each accessor answers only for its own kind.
    const Value n(12);
    EXPECT_EQ(n.kind(), Value::Kind::integer);
    EXPECT_FALSE(n.doubleValue());
    EXPECT_EQ(n.numberValue(), 12.0);
    EXPECT_FALSE(n.boolValue());
    EXPECT_EQ(n.text(), nullptr);
    EXPECT_EQ(n.member("X"), nullptr);
    EXPECT_EQ(Value("text").kind(), Value::Kind::text);  // a literal is text, not a Boolean
    EXPECT_EQ(Value(true).kind(), Value::Kind::boolean);
    EXPECT_EQ(Value(Url{"sliverine://command/focusLeft"}).url()->text, "sliverine://command/focusLeft");

    const Value e(OpaqueRef(std::make_shared<Element>(3)));
    ASSERT_NE(e.objectAs<Element>(), nullptr);
    EXPECT_EQ(e.objectAs<Element>()->id, 3);
}

TEST(PropertyList, EqualityAndHash) {
    EXPECT_EQ(windowInfo(12, Rect(0, 0, 1, 1)), windowInfo(12, Rect(0, 0, 1, 1)));
    EXPECT_NE(windowInfo(12, Rect(0, 0, 1, 1)), windowInfo(12, Rect(0, 0, 1, 2)));
    EXPECT_NE(Value(1), Value(1.0));  // kinds differ
    EXPECT_NE(Value(1), Value(true));
    EXPECT_NE(Value(std::numeric_limits<double>::quiet_NaN()), Value(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(Value(Bytes{1, 2, 3}), Value(Bytes{1, 2, 3}));
    EXPECT_NE(Value(Bytes{1, 2, 3}), Value(Bytes{1, 2}));
    EXPECT_EQ(Value(ValueArray{1, "a"}), Value(ValueArray{1, "a"}));
    EXPECT_NE(Value(ValueArray{1, "a"}), Value(ValueArray{"a", 1}));

    // Objects compare by what they stand for, not by address.
    const Value a(OpaqueRef(std::make_shared<Element>(7)));
    const Value b(OpaqueRef(std::make_shared<Element>(7)));
    const Value c(OpaqueRef(std::make_shared<Element>(8)));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(Value(OpaqueRef()), Value(OpaqueRef()));
    EXPECT_NE(a, Value(OpaqueRef()));

    std::unordered_set<Value> set{a, b, c, windowInfo(1, Rect(0, 0, 1, 1)), windowInfo(1, Rect(0, 0, 1, 1))};
    EXPECT_EQ(set.size(), 3u);
}

TEST(PropertyList, PersistentKindsRoundTripThroughJson) {
    const ValueDictionary nested{
        {"enabled", true},
        {"workspaceCount.v1", std::int64_t{std::numeric_limits<std::int64_t>::min()}},
        {"innerGap", 8.0},
        {"third", 1.0 / 3},
        {"name", "Zoë ✓"},
        {"appRules.v1", Bytes{0, 1, 2, 0xfe, 0xff}},
        {"empty data", Bytes{}},
        {"seen", Date{123456.789}},
        {"widths", ValueArray{0.25, 0.5, 1}},
        {"nothing", ValueArray{}},
        {"odd doubles", ValueArray{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), -0.0}},
        // Dictionaries that look like the tagged forms stay dictionaries.
        {"looks tagged", ValueDictionary{{"$data", "not base64!"}}},
        {"two keys", ValueDictionary{{"$date", 1}, {"other", 2}}},
        {"empty", ValueDictionary{}},
    };
    const Value v(nested);
    EXPECT_EQ(roundTrip(v), v);

    // NaN never equals itself; it still comes back as NaN.
    const Value nan = roundTrip(Value(std::numeric_limits<double>::quiet_NaN()));
    ASSERT_TRUE(nan.doubleValue());
    EXPECT_TRUE(std::isnan(*nan.doubleValue()));

    // A double stays a double even when it is whole.
    EXPECT_EQ(dumpJson(*valueToJson(Value(8.0))), "8.0");
    EXPECT_EQ(dumpJson(*valueToJson(Value(Bytes{'h', 'i'}))), R"({"$data":"aGk="})");
}

TEST(PropertyList, InMemoryKindsDoNotConvert) {
    for (const Value& v : {Value(Point{1, 2}), Value(Size{1, 2}), Value(Rect(0, 0, 1, 1)), Value(Url{"https://example.org"}),
                           Value(OpaqueRef(std::make_shared<Element>(1)))}) {
        EXPECT_FALSE(v.isPersistent()) << v.description();
        EXPECT_FALSE(valueToJson(v)) << v.description();
    }
    std::string error;
    const Value nested(ValueDictionary{{"ok", 1}, {"list", ValueArray{1, Value(Point{0, 0})}}});
    EXPECT_FALSE(nested.isPersistent());
    EXPECT_FALSE(valueToJson(nested, &error));
    EXPECT_EQ(error, "list.1: a point cannot be stored");
}

TEST(PropertyList, JsonDecodingIsStrict) {
    struct Case {
        const char* text;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {R"({"a": null, "b": 1})", true, ""},  // a null member is absent
        {R"([1, null])", false, "1: null is not a value here"},
        {R"({"x": {"$data": "aGk"}})", false, "x.$data: not valid base64"},
        {R"({"x": {"$data": 5}})", false, "x.$data: expected base64 text"},
        {R"({"x": {"$date": "today"}})", false, "x.$date: expected a number"},
        {R"({"x": {"$real": "infinity"}})", false, "x.$real"},
        {R"({"x": {"$dict": [1]}})", false, "x.$dict: expected an object"},
        {R"({"x": 18446744073709551615})", false, "x: integer out of range"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto v = valueFromJson(*parseJson(c.text), &error);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
        }
    }
    EXPECT_EQ(*valueFromJson(*parseJson(R"({"a": null, "b": 1})")), Value(ValueDictionary{{"b", 1}}));
}

TEST(PropertyList, Base64) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg=="},
                          Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
        EXPECT_EQ(base64Encode(bytesOf(c.bytes)), c.text);
        EXPECT_EQ(base64Decode(c.text), bytesOf(c.bytes));
    }
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "Zm 9", "Zh==", "Zm9=", "Zm=v", "****"})
        EXPECT_FALSE(base64Decode(bad)) << bad;
}

TEST(PropertyList, NestingDeeperThanTheBoundFailsInsteadOfExhaustingTheStack) {
    // Built from text: the parser and the value's destruction do not recurse; the decoder does.
    const auto nested = [](std::size_t levels, const char* open, const char* close) {
        std::string text;
        for (std::size_t i = 0; i < levels; ++i) text += open;
        text += "1";
        for (std::size_t i = 0; i < levels; ++i) text += close;
        return *parseJson(text);
    };
    std::string error;
    EXPECT_TRUE(valueFromJson(nested(kMaxNestingDepth, "[", "]"), &error)) << error;
    EXPECT_TRUE(valueFromJson(nested(kMaxNestingDepth, "{\"$dict\": {\"a\": ", "}}"), &error)) << error;
    for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\": ", "}"}}) {
        EXPECT_FALSE(valueFromJson(nested(kMaxNestingDepth + 1, open, close), &error));
        EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error;
        EXPECT_FALSE(valueFromJson(nested(5000, open, close), &error));
    }
}
