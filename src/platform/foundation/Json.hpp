#pragma once
// JSON records over nlohmann::json with strict decoding.
//
// Rules every record follows:
// - integers round-trip exactly as 64-bit values; doubles are written in shortest round-trip form;
// - a date is seconds since 2001-01-01 UTC as a double and compares equal after a round trip;
// - a table keyed by window id (std::map<std::uint32_t, V>) is a flat array alternating key and
//   value; an odd length or a key that is not a window id fails the record, a repeated key: the
//   last one wins;
// - a table keyed by text (std::map<std::string, V>) is an object;
// - decoding is strict: a wrong type, a non-integral number or an integer out of range fails the
//   whole record; null counts as absent.

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

using Json = nlohmann::json;

/// Where decoding is and the first thing that went wrong.
class JsonContext {
public:
    /// Records a failure at the current path unless one is already recorded.
    void fail(std::string_view what);
    bool failed() const { return !error_.empty(); }
    /// "path: what", or empty when nothing failed.
    const std::string& error() const { return error_; }
    std::string path() const;

    // Path tracking for nested values; prefer the RAII `Scope`.
    void push(std::string segment) { path_.push_back(std::move(segment)); }
    void pop() { path_.pop_back(); }

    class Scope {
    public:
        Scope(JsonContext& c, std::string segment) : c_(c) { c_.push(std::move(segment)); }
        ~Scope() { c_.pop(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        JsonContext& c_;
    };

private:
    std::vector<std::string> path_;
    std::string error_;
};

/// Specialise for each record type: `static Json encode(const T&)` and
/// `static std::optional<T> decode(const Json&, JsonContext&)`.
template <class T, class Enable = void>
struct JsonCodec;

template <class T>
Json toJson(const T& v) {
    return JsonCodec<T>::encode(v);
}

/// Strictly decodes `j` as T; on failure fills `error` (when given) with "path: what".
template <class T>
std::optional<T> fromJson(const Json& j, std::string* error = nullptr) {
    JsonContext ctx;
    auto v = JsonCodec<T>::decode(j, ctx);
    if (ctx.failed()) v.reset();
    if (!v && !ctx.failed()) ctx.fail("invalid value");
    if (error) *error = v ? std::string() : ctx.error();
    return v;
}

template <class T>
std::optional<T> decodeJson(const Json& j, JsonContext& ctx) {
    auto v = JsonCodec<T>::decode(j, ctx);
    if (!v && !ctx.failed()) ctx.fail("invalid value");
    return v;
}

/// Parses text without throwing; nullopt (and a message) on malformed input.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);
/// Compact text of a value.
std::string dumpJson(const Json& j);

/// Reads the fields of one object into a record, stopping at the first failure.
class JsonObjectReader {
public:
    JsonObjectReader(const Json& j, JsonContext& ctx);
    bool ok() const { return isObject_ && !ctx_.failed(); }

    /// A field that must be present and not null.
    template <class T>
    bool required(std::string_view key, T& out) {
        if (!ok()) return false;
        JsonContext::Scope s(ctx_, std::string(key));
        auto it = j_.find(key);
        if (it == j_.end() || it->is_null()) {
            ctx_.fail("missing");
            return false;
        }
        auto v = decodeJson<T>(*it, ctx_);
        if (!v) return false;
        out = std::move(*v);
        return true;
    }

    /// A field that may be missing or null (absent); a present value must decode.
    template <class T>
    bool optional(std::string_view key, std::optional<T>& out) {
        out.reset();
        if (!ok()) return false;
        auto it = j_.find(key);
        if (it == j_.end() || it->is_null()) return true;
        JsonContext::Scope s(ctx_, std::string(key));
        auto v = decodeJson<T>(*it, ctx_);
        if (!v) return false;
        out = std::move(*v);
        return true;
    }

    /// A field that keeps `out` as it is when missing or null.
    template <class T>
    bool optionalOr(std::string_view key, T& out) {
        std::optional<T> v;
        if (!optional(key, v)) return false;
        if (v) out = std::move(*v);
        return true;
    }

    bool has(std::string_view key) const;

private:
    const Json& j_;
    JsonContext& ctx_;
    bool isObject_;
};

// ---- primitives -------------------------------------------------------------------------

namespace detail {
std::optional<std::int64_t> jsonInteger(const Json& j, std::int64_t lo, std::int64_t hi, JsonContext& ctx);
std::optional<std::uint64_t> jsonUnsigned(const Json& j, std::uint64_t hi, JsonContext& ctx);
}  // namespace detail

template <>
struct JsonCodec<bool> {
    static Json encode(bool v) { return v; }
    static std::optional<bool> decode(const Json& j, JsonContext& ctx) {
        if (!j.is_boolean()) {
            ctx.fail("expected a Boolean");
            return std::nullopt;
        }
        return j.get<bool>();
    }
};

template <class T>
struct JsonCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Json encode(T v) { return v; }
    static std::optional<T> decode(const Json& j, JsonContext& ctx) {
        if constexpr (std::is_signed_v<T>) {
            auto v = detail::jsonInteger(j, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), ctx);
            if (!v) return std::nullopt;
            return static_cast<T>(*v);
        } else {
            auto v = detail::jsonUnsigned(j, std::numeric_limits<T>::max(), ctx);
            if (!v) return std::nullopt;
            return static_cast<T>(*v);
        }
    }
};

template <>
struct JsonCodec<double> {
    static Json encode(double v) { return v; }
    static std::optional<double> decode(const Json& j, JsonContext& ctx) {
        if (!j.is_number()) {
            ctx.fail("expected a number");
            return std::nullopt;
        }
        return j.get<double>();
    }
};

template <>
struct JsonCodec<std::string> {
    static Json encode(const std::string& v) { return v; }
    static std::optional<std::string> decode(const Json& j, JsonContext& ctx) {
        if (!j.is_string()) {
            ctx.fail("expected a text");
            return std::nullopt;
        }
        return j.get<std::string>();
    }
};

template <>
struct JsonCodec<Json> {
    static Json encode(const Json& v) { return v; }
    static std::optional<Json> decode(const Json& j, JsonContext&) { return j; }
};

template <class T>
struct JsonCodec<std::optional<T>> {
    static Json encode(const std::optional<T>& v) { return v ? toJson(*v) : Json(nullptr); }
    static std::optional<std::optional<T>> decode(const Json& j, JsonContext& ctx) {
        if (j.is_null()) return std::optional<T>{};
        auto v = decodeJson<T>(j, ctx);
        if (!v) return std::nullopt;
        return std::optional<T>(std::move(*v));
    }
};

template <class T>
struct JsonCodec<std::vector<T>> {
    static Json encode(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(toJson(e));
        return a;
    }
    static std::optional<std::vector<T>> decode(const Json& j, JsonContext& ctx) {
        if (!j.is_array()) {
            ctx.fail("expected an array");
            return std::nullopt;
        }
        std::vector<T> out;
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            JsonContext::Scope s(ctx, std::to_string(i));
            auto v = decodeJson<T>(j[i], ctx);
            if (!v) return std::nullopt;
            out.push_back(std::move(*v));
        }
        return out;
    }
};

/// Text-keyed table: an object.
template <class V>
struct JsonCodec<std::map<std::string, V>> {
    static Json encode(const std::map<std::string, V>& m) {
        Json o = Json::object();
        for (const auto& [k, v] : m) o[k] = toJson(v);
        return o;
    }
    static std::optional<std::map<std::string, V>> decode(const Json& j, JsonContext& ctx) {
        if (!j.is_object()) {
            ctx.fail("expected an object");
            return std::nullopt;
        }
        std::map<std::string, V> out;
        for (auto it = j.begin(); it != j.end(); ++it) {
            JsonContext::Scope s(ctx, it.key());
            auto v = decodeJson<V>(it.value(), ctx);
            if (!v) return std::nullopt;
            out[it.key()] = std::move(*v);
        }
        return out;
    }
};

/// Window-id-keyed table: a flat array [id, value, id, value, ...].
template <class V>
struct JsonCodec<std::map<std::uint32_t, V>> {
    static Json encode(const std::map<std::uint32_t, V>& m) {
        Json a = Json::array();
        for (const auto& [k, v] : m) {
            a.push_back(k);
            a.push_back(toJson(v));
        }
        return a;
    }
    static std::optional<std::map<std::uint32_t, V>> decode(const Json& j, JsonContext& ctx) {
        if (!j.is_array()) {
            ctx.fail("expected an array of alternating keys and values");
            return std::nullopt;
        }
        if (j.size() % 2 != 0) {
            ctx.fail("a key has no value");
            return std::nullopt;
        }
        std::map<std::uint32_t, V> out;
        for (size_t i = 0; i < j.size(); i += 2) {
            JsonContext::Scope s(ctx, std::to_string(i));
            auto k = decodeJson<std::uint32_t>(j[i], ctx);
            if (!k) return std::nullopt;
            JsonContext::Scope sv(ctx, "value");
            auto v = decodeJson<V>(j[i + 1], ctx);
            if (!v) return std::nullopt;
            out.insert_or_assign(*k, std::move(*v));
        }
        return out;
    }
};

}  // namespace platform
