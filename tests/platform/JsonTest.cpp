/*
 * Checks that values survive the trip to JSON text and back unchanged, and that decoding refuses
 * input of the wrong shape with an error that names the spot. Most cases go through `decodeText`,
 * which parses a text and then decodes the resulting tree, or through `roundTrip`, which dumps a
 * value and hands the text to `decodeText`. `Sample` and its codec show how a record with
 * required, optional and defaulted fields plugs into the same path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/Json.hpp"

using namespace platform;

namespace {

// Both kinds of failure give an empty result. Text that does not parse is reported as "not JSON"
// here, while a tree of the wrong shape gets its message from `fromJson`. `error` may be null.
template <class T>
std::optional<T> decodeText(std::string_view text, std::string* error = nullptr) {
    auto j = parseJson(text);
    if (!j) {
        if (error) *error = "not JSON";
        return std::nullopt;
    }
    return fromJson<T>(*j, error);
}

// Goes all the way through text and not just through the tree, so the formatting of numbers is
// tested along with the codecs.
template <class T>
std::optional<T> roundTrip(const T& v) {
    return decodeText<T>(dumpJson(toJson(v)));
}

// Covers each way of reading a field: `count` and `widths` are required, `name` may be absent, and
// `enabled` keeps its initial `true` when the input gives no value.
struct Sample {
    std::int64_t count = 0;
    std::optional<std::string> name;
    std::vector<double> widths;
    bool enabled = true;
};

}  // namespace

// The specialization belongs to `platform`, so it stands outside the unnamed namespace, and it
// must precede the first use of the codec for `Sample`.
template <>
struct platform::JsonCodec<Sample> {
    static Json encode(const Sample& s) {
        Json o{{"count", s.count}, {"widths", toJson(s.widths)}, {"enabled", s.enabled}};
        // An unset name is left out instead of being written as null. Decoding treats both the
        // same.
        if (s.name) o["name"] = *s.name;
        return o;
    }
    static std::optional<Sample> decode(const Json& j, JsonContext& ctx) {
        Sample s;
        JsonObjectReader r(j, ctx);
        // The chain stops at the first read that fails, so with several bad fields the error
        // concerns the earliest one in this order, not in the order of the text.
        if (!r.required("count", s.count) || !r.optional("name", s.name) || !r.required("widths", s.widths) ||
            !r.optionalOr("enabled", s.enabled))
            return std::nullopt;
        return s;
    }
};

TEST(Json, IntegersRoundTripExactlyAt64Bits) {
    for (std::int64_t v : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                           std::int64_t{9007199254740993} /* 2^53 + 1: not a double */, std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(roundTrip(v), v) << v;
    }
    // Checks the text itself too: a detour through a double would print 9007199254740992.
    EXPECT_EQ(dumpJson(toJson(std::int64_t{9007199254740993})), "9007199254740993");
    // The largest unsigned value does not fit a signed 64-bit integer, so it has to keep its
    // unsignedness on both ways.
    EXPECT_EQ(roundTrip(std::numeric_limits<std::uint64_t>::max()), std::numeric_limits<std::uint64_t>::max());
}

TEST(Json, DoublesAreShortestAndRoundTrip) {
    EXPECT_EQ(dumpJson(toJson(0.1)), "0.1");
    // A whole number held in a double keeps its ".0", so the text still shows which kind it was.
    EXPECT_EQ(dumpJson(toJson(8.0)), "8.0");
    EXPECT_EQ(dumpJson(toJson(1.0 / 3)), "0.3333333333333333");
    // Includes the extremes: 5e-324 is the smallest positive double and `max()` the largest finite
    // one.
    for (double v : {0.1, 1.0 / 3, 2.0 / 3, 1e300, 5e-324, -0.0, 123456.789, std::numeric_limits<double>::max()}) {
        auto back = roundTrip(v);
        ASSERT_TRUE(back) << v;
        EXPECT_EQ(std::memcmp(&*back, &v, sizeof v), 0) << v;  // bit for bit, sign of zero included
    }
}

TEST(Json, DatesCompareEqualAfterRoundTrip) {
    for (double s : {0.0, 1.0 / 3, 7.3457312345678e8, -978307200.0, 1e-7}) {
        const Date d{s};
        EXPECT_EQ(roundTrip(d), d) << s;
    }
    // The converted date is compared with itself, so rounding inside `fromUnix` plays no part;
    // only the JSON trip has to be exact.
    const Date fromUnix = Date::fromUnix(1700000000.123);
    EXPECT_EQ(roundTrip(fromUnix), fromUnix);
}

TEST(Json, IntegerDecodingIsStrict) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
        const char* error;
    };
    // 2147483648 and -2147483649 lie one step outside the 32-bit range. 1e300 is a whole number,
    // so it fails on range and not on kind; the range must be settled before converting, since
    // casting such a double to an integer is undefined in C++.
    const Case cases[] = {
        {"5", 5, ""},
        {"-5", -5, ""},
        {"5.0", 5, ""},  // an integral number written as a double is still that integer
        {"5.5", std::nullopt, "expected an integer"},
        {"2147483648", std::nullopt, "integer out of range"},
        {"-2147483649", std::nullopt, "integer out of range"},
        {"1e300", std::nullopt, "integer out of range"},
        {"\"5\"", std::nullopt, "expected an integer"},
        {"true", std::nullopt, "expected an integer"},
        {"null", std::nullopt, "expected an integer"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto v = decodeText<std::int32_t>(c.text, &error);
        EXPECT_EQ(v, c.expected) << c.text;
        if (!c.expected) {
            // Looks for the message as a part of the error, so text around it does not matter.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
        }
    }
    // Kinds are not converted into each other either: 1 is no Boolean, and a quoted number is no
    // number. 9223372036854775808 is one above the signed 64-bit maximum.
    EXPECT_FALSE(decodeText<std::uint32_t>("-1"));
    EXPECT_FALSE(decodeText<std::int64_t>("9223372036854775808"));
    EXPECT_FALSE(decodeText<bool>("1"));
    EXPECT_FALSE(decodeText<double>("\"0.5\""));
    EXPECT_FALSE(decodeText<std::string>("5"));
}

// JSON object keys can only be texts, so a table with integer keys is written as one flat array
// with keys and values in turn. That is why an odd length is an error.
TEST(Json, WindowIDTables) {
    using Table = std::map<std::uint32_t, std::string>;
    struct Case {
        const char* text;
        std::optional<Table> expected;
    };
    const Case cases[] = {
        {"[]", Table{}},
        {"[12, \"a\", 7, \"b\"]", Table{{7, "b"}, {12, "a"}}},
        {"[12, \"a\", 12, \"b\"]", Table{{12, "b"}}},  // a repeated key: the last wins
        {"[4294967295, \"max\"]", Table{{4294967295u, "max"}}},
        {"[12, \"a\", 7]", std::nullopt},              // odd length
        {"[1.5, \"a\"]", std::nullopt},                // non-integral key
        {"[-1, \"a\"]", std::nullopt},                 // below the window-id range
        {"[4294967296, \"a\"]", std::nullopt},         // above it
        {"[\"12\", \"a\"]", std::nullopt},             // a text key
        {"[12, 5]", std::nullopt},                     // a value of the wrong type
        {"{\"12\": \"a\"}", std::nullopt},             // not the flat form
    };
    for (const auto& c : cases) EXPECT_EQ(decodeText<Table>(c.text), c.expected) << c.text;

    // Listed with 3 first but written with 1 first, because `std::map` iterates in key order.
    const Table t{{3, "x"}, {1, "y"}};
    EXPECT_EQ(dumpJson(toJson(t)), "[1,\"y\",3,\"x\"]");
    EXPECT_EQ(roundTrip(t), t);
}

TEST(Json, TextKeyedTablesAreObjects) {
    using Table = std::map<std::string, double>;
    const Table t{{"display-1", 0.5}, {"display-2", 1.0}};
    EXPECT_EQ(dumpJson(toJson(t)), "{\"display-1\":0.5,\"display-2\":1.0}");
    EXPECT_EQ(roundTrip(t), t);
    // The flat array form is not accepted for text keys, just as the object form is not accepted
    // for integer keys.
    EXPECT_FALSE(decodeText<Table>("[\"display-1\", 0.5]"));
    EXPECT_FALSE(decodeText<Table>("{\"display-1\": \"wide\"}"));
}

TEST(Json, RecordsDecodeStrictlyAndNullIsAbsent) {
    struct Case {
        const char* text;
        bool ok;
        const char* error;
    };
    // Errors inside a record start with the path to the value, with list positions counted from 0:
    // in `[0.5, "wide"]` the bad element is `widths.1`. An error about the record itself has no
    // path. Null in a required field counts as missing, and unknown keys are ignored.
    const Case cases[] = {
        {R"({"count": 2, "widths": [0.5]})", true, ""},
        {R"({"count": 2, "widths": [0.5], "name": null, "enabled": null})", true, ""},
        {R"({"count": 2, "widths": [0.5], "extra": "ignored"})", true, ""},
        {R"({"widths": [0.5]})", false, "count: missing"},
        {R"({"count": null, "widths": [0.5]})", false, "count: missing"},
        {R"({"count": 2.5, "widths": [0.5]})", false, "count: expected an integer"},
        {R"({"count": 2, "widths": [0.5, "wide"]})", false, "widths.1: expected a number"},
        {R"({"count": 2, "widths": [0.5], "name": 7})", false, "name: expected a text"},
        {R"({"count": 2, "widths": [0.5], "enabled": "yes"})", false, "enabled: expected a Boolean"},
        {R"([2, [0.5]])", false, "expected an object"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto s = decodeText<Sample>(c.text, &error);
        EXPECT_EQ(s.has_value(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(error, c.error) << c.text;
        }
    }
    // The table above checks only whether decoding succeeds, so one of its rows is decoded again
    // to look at the values.
    auto s = decodeText<Sample>(R"({"count": 2, "widths": [0.5], "name": null, "enabled": null})");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->name);
    EXPECT_TRUE(s->enabled);  // null keeps the default

    EXPECT_FALSE(parseJson("{\"count\": 2,"));
}
