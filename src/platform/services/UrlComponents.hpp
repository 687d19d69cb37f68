#pragma once
// A URL split into its parts as RFC 3986 writes them, without resolving it against a base.
// Every part stays percent-encoded as written. Absent and empty are kept apart: "a:b?" has an
// empty query, "a:b" none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct UrlComponents {
    std::optional<std::string> scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    /// Present whenever the URL has an authority ("//"), possibly empty ("file:///x").
    std::optional<std::string> host;
    /// Absent also when the authority ends in an empty port ("http://h:/").
    std::optional<std::int64_t> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    /// The parts of a URL or relative reference; nullopt when the text is none: a character a
    /// URL cannot hold, a '%' without two hexadecimal digits, a malformed scheme, host or port,
    /// or a path its place does not allow.
    static std::optional<UrlComponents> parse(std::string_view text);

    friend bool operator==(const UrlComponents&, const UrlComponents&) = default;
};

}  // namespace platform
