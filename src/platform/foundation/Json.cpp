/*
 * Decoding steps share one JsonContext, which holds the path to the current value and the first
 * error. Readers and codecs push a path segment around each nested value, and the number checks at
 * the end report through `fail`, so a message names the place where it arose. Parsing and dumping
 * stand apart from that context and report bad text by result or replacement instead of throwing.
 */
#include "platform/foundation/Json.hpp"

namespace platform {

// The path is read here, at the moment of failure, so this must run while the scopes of the
// failing value are still alive. Segments "frame" and "2" with "missing" give "frame.2: missing".
void JsonContext::fail(std::string_view what) {
    if (failed()) return;
    const std::string p = path();
    error_ = p.empty() ? std::string(what) : p + ": " + std::string(what);
}

std::string JsonContext::path() const {
    std::string out;
    for (const auto& s : path_) {
        if (!out.empty()) out += '.';
        out += s;
    }
    return out;
}

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    // Malformed text gives a discarded value. The text "null" is valid, so it yields a JSON null
    // and not nullopt.
    if (j.is_discarded()) {
        if (error) *error = "not valid JSON";
        return std::nullopt;
    }
    if (error) error->clear();
    return j;
}

std::string dumpJson(const Json& j) {
    // Invalid UTF-8 in a text is replaced rather than thrown on.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

JsonObjectReader::JsonObjectReader(const Json& j, JsonContext& ctx) : j_(j), ctx_(ctx), isObject_(j.is_object()) {
    if (!isObject_) ctx_.fail("expected an object");
}

bool JsonObjectReader::has(std::string_view key) const {
    if (!isObject_) return false;
    auto it = j_.find(key);
    return it != j_.end() && !it->is_null();
}

namespace detail {

namespace {
// An integral double within [lo, hi], exactly.
bool integralDouble(double d, long double lo, long double hi) {
    return std::isfinite(d) && std::trunc(d) == d && static_cast<long double>(d) >= lo && static_cast<long double>(d) <= hi;
}
}  // namespace

std::optional<std::int64_t> jsonInteger(const Json& j, std::int64_t lo, std::int64_t hi, JsonContext& ctx) {
    // This test must come first, since `is_number_integer` is true for unsigned values too. `lo`
    // is not checked here, which holds only while callers pass a `lo` of zero or less and a `hi`
    // that is not negative.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(hi)) return static_cast<std::int64_t>(u);
    } else if (j.is_number_integer()) {
        const auto i = j.get<std::int64_t>();
        if (i >= lo && i <= hi) return i;
    } else if (j.is_number_float()) {
        const double d = j.get<double>();
        // 2^63 is not representable as int64; the bound is exclusive there.
        if (integralDouble(d, static_cast<long double>(lo), static_cast<long double>(hi)) && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
        // 3.0 was accepted above as 3. Here 3.5 is no integer, while 1e30 falls through to the
        // range error.
        if (std::isfinite(d) && std::trunc(d) != d) {
            ctx.fail("expected an integer");
            return std::nullopt;
        }
    } else {
        ctx.fail("expected an integer");
        return std::nullopt;
    }
    ctx.fail("integer out of range");
    return std::nullopt;
}

std::optional<std::uint64_t> jsonUnsigned(const Json& j, std::uint64_t hi, JsonContext& ctx) {
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u <= hi) return u;
    } else if (j.is_number_integer()) {
        // The parser stores only negative integers as signed, but a value built in code from an
        // int is signed even when positive, so 5 must pass here and -1 must not.
        const auto i = j.get<std::int64_t>();
        if (i >= 0 && static_cast<std::uint64_t>(i) <= hi) return static_cast<std::uint64_t>(i);
    } else if (j.is_number_float()) {
        const double d = j.get<double>();
        // The largest 64-bit `hi` may round up to 2^64 as a long double, so the second bound
        // excludes 2^64 itself, which the cast could not hold.
        if (integralDouble(d, 0, static_cast<long double>(hi)) && d < 18446744073709551616.0) return static_cast<std::uint64_t>(d);
        if (std::isfinite(d) && std::trunc(d) != d) {
            ctx.fail("expected an integer");
            return std::nullopt;
        }
    } else {
        ctx.fail("expected an integer");
        return std::nullopt;
    }
    ctx.fail("integer out of range");
    return std::nullopt;
}

}  // namespace detail
}  // namespace platform
