/*
 * Draws random 128-bit identifiers and converts them to and from hexadecimal text. One mutex
 * guards the optional seeded generator, which is used when set; otherwise each thread has its own
 * generator, seeded from the system. Seeding restarts the sequence, so the same seed followed by
 * the same order of draws gives the same identifiers.
 */
#include "platform/foundation/Uuid.hpp"

#include <mutex>
#include <random>

namespace platform {

namespace {
std::mutex gUuidMutex;
std::optional<std::mt19937_64> gSeeded;

std::array<std::uint8_t, 16> randomBytes(std::mt19937_64& generator) {
    std::array<std::uint8_t, 16> out{};
    for (std::size_t i = 0; i < out.size(); i += 8) {
        const std::uint64_t r = generator();
        // The low byte goes first, whatever the machine's byte order, so a seed gives the same
        // bytes everywhere.
        for (std::size_t k = 0; k < 8; ++k) out[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr bool isDashAt(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }
}  // namespace

void setUuidSeed(std::optional<std::uint64_t> seed) {
    std::lock_guard lock(gUuidMutex);
    if (seed)
        gSeeded.emplace(*seed);
    else
        gSeeded.reset();
}

Uuid Uuid::random() {
    Uuid u;
    {
        // A draw advances the shared generator, so drawing and reseeding must exclude each other.
        std::lock_guard lock(gUuidMutex);
        if (gSeeded) {
            u.bytes = randomBytes(*gSeeded);
        } else {
            thread_local std::mt19937_64 system{std::random_device{}()};
            u.bytes = randomBytes(system);
        }
    }
    // Only the high four bits are replaced: 0xE7 becomes 0x47.
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);  // version 4
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);  // the standard variant
    return u;
}

std::optional<Uuid> Uuid::fromText(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid u;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isDashAt(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexDigit(text[i]);
        // The length check and the even digit groups keep i + 1 in range; the last pair is at 34
        // and 35.
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0 || isDashAt(i + 1)) return std::nullopt;
        u.bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return u;
}

std::string Uuid::text() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace platform
