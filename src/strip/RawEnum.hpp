#pragma once
// Enumerations whose cases have raw texts, the texts that are stored and compared.
//
// An enumeration takes part by specialising `RawTexts<E>` with a constexpr array `values` that
// holds the raw text of every case in declared order. Reading a text back is exact and
// case-sensitive: any other text gives no value.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Json.hpp"

namespace sliverine {

template <class E>
struct RawTexts;

template <class E>
concept RawEnum = std::is_enum_v<E> && requires { RawTexts<E>::values; };

/// The raw text of a case; a value outside the declared cases has none (empty).
template <RawEnum E>
constexpr std::string_view rawValue(E e) {
    const auto i = static_cast<std::size_t>(e);
    if (i >= RawTexts<E>::values.size()) return {};
    return RawTexts<E>::values[i];
}

template <RawEnum E>
constexpr std::optional<E> fromRaw(std::string_view text) {
    for (std::size_t i = 0; i < RawTexts<E>::values.size(); ++i) {
        if (RawTexts<E>::values[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

/// Every case, in declared order.
template <RawEnum E>
constexpr auto allCases() {
    std::array<E, RawTexts<E>::values.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
    return cases;
}

}  // namespace sliverine

/// Enumerations with raw texts are stored as their raw text.
template <sliverine::RawEnum E>
struct platform::JsonCodec<E> {
    static Json encode(E v) { return std::string(sliverine::rawValue(v)); }
    static std::optional<E> decode(const Json& j, JsonContext& ctx) {
        if (!j.is_string()) {
            ctx.fail("expected a text");
            return std::nullopt;
        }
        auto v = sliverine::fromRaw<E>(j.get_ref<const std::string&>());
        if (!v) ctx.fail("unknown value \"" + j.get<std::string>() + "\"");
        return v;
    }
};
