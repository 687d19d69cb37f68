#pragma once
// Universally unique identifiers (random, version 4). Each simulated world draws them from its
// own seeded source, so that a test sees the same ids on every run; without a world they are
// random.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    /// A new random identifier from the installed source.
    static Uuid random();
    /// Reads the canonical text form (8-4-4-4-12 hexadecimal digits, either case).
    static std::optional<Uuid> fromText(std::string_view text);
    /// The canonical text form in upper case ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
    std::string text() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

/// Draws later identifiers from a generator started at `seed` (the world's), or from the
/// system's randomness again (nullopt).
void setUuidSeed(std::optional<std::uint64_t> seed);

}  // namespace platform

template <>
struct std::hash<platform::Uuid> {
    std::size_t operator()(const platform::Uuid& u) const noexcept {
        std::size_t h = 0;
        for (auto b : u.bytes) h = h * 131 + b;
        return h;
    }
};
