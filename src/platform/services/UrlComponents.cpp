/*
 * Splits a URL by cutting pieces off both ends of a shrinking view: fragment and query from the
 * back, then scheme and authority from the front, so that what remains is the path. The order
 * matters, because each cut removes delimiters that would mislead the next search. Each piece is
 * checked against the characters its place allows before it is copied into the result. The first
 * bad piece ends the parse with nullopt, and the partly filled result is dropped.
 */
#include "platform/services/UrlComponents.hpp"

#include <limits>

namespace platform {

namespace {

// Plain ASCII ranges, independent of the locale. Bytes outside ASCII match none of these tests, so
// such text passes only when percent-encoded.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=': return true;
        default: return false;
    }
}

// Whether every character of `part` is allowed by `allowed` or is a complete percent escape.
template <class Allowed>
bool isEncoded(std::string_view part, Allowed allowed) {
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '%') {
            // Both digits must lie inside the part: "%41" passes, while "%4" at the end is refused
            // before anything past the end is read.
            if (i + 2 >= part.size() || !isHex(part[i + 1]) || !isHex(part[i + 2])) return false;
            i += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    // An empty part passes, which is what lets an empty query, fragment, user or host through.
    return true;
}

bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/'; }
// Serves fragments too. A second '?' is therefore ordinary text, but a second '#' is refused.
bool isQueryChar(char c) { return isPathChar(c) || c == '?'; }
bool isUserChar(char c) { return isUnreserved(c) || isSubDelim(c); }
bool isRegNameChar(char c) { return isUnreserved(c) || isSubDelim(c); }
bool isLiteralChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }

bool validScheme(std::string_view s) {
    if (s.empty() || !isAlpha(s[0])) return false;
    for (char c : s)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

bool validHost(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        // Refuses "[" and "[]" as well as a bracket left open. Between the brackets a '%' is not
        // accepted, unlike in a plain name.
        if (host.size() < 3 || host.back() != ']') return false;
        const std::string_view inside = host.substr(1, host.size() - 2);
        for (char c : inside)
            if (!isLiteralChar(c)) return false;
        return true;
    }
    return isEncoded(host, isRegNameChar);
}

// Splits "user:password@host:port" into the components.
bool parseAuthority(std::string_view authority, UrlComponents& out) {
    // Cuts at the last '@'. In "a@b@h" the user would be "a@b", which isUserChar then refuses, so
    // a stray '@' must be written as an escape.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        // The first colon divides user from password, and later ones belong to the password:
        // "u:p:q@h" gives "u" and "p:q". Without a colon the whole text is the user and the
        // password stays absent.
        const auto colon = userInfo.find(':');
        const std::string_view user = userInfo.substr(0, colon);
        if (!isEncoded(user, isUserChar)) return false;
        out.user = std::string(user);
        if (colon != std::string_view::npos) {
            const std::string_view password = userInfo.substr(colon + 1);
            if (!isEncoded(password, [](char c) { return isUserChar(c) || c == ':'; })) return false;
            out.password = std::string(password);
        }
    }
    // The port follows the last colon that is not inside an IP literal.
    std::size_t portColon = std::string_view::npos;
    const auto closing = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // In "[::1]" the last colon comes before the bracket, so there is no port; in "[::1]:80" it
    // comes after, and the port is 80.
    if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) portColon = colon;
    const std::string_view host = authority.substr(0, portColon);
    if (!validHost(host)) return false;
    out.host = std::string(host);
    if (portColon != std::string_view::npos) {
        const std::string_view port = authority.substr(portColon + 1);
        if (!port.empty()) {
            std::int64_t value = 0;
            for (char c : port) {
                if (!isDigit(c)) return false;
                // Tests before multiplying, since signed overflow is undefined. With
                // 922337203685477580 so far, a next digit of 7 just fits and 8 is refused.
                if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return false;
                value = value * 10 + (c - '0');
            }
            out.port = value;
        }
    }
    return true;
}

}  // namespace

std::optional<UrlComponents> UrlComponents::parse(std::string_view text) {
    UrlComponents out;
    std::string_view rest = text;

    // Cut first because a fragment may itself hold '?', ':' and '/': "a?b#c?d" has the query "b"
    // and the fragment "c?d".
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        const std::string_view fragment = rest.substr(hash + 1);
        if (!isEncoded(fragment, isQueryChar)) return std::nullopt;
        out.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        const std::string_view query = rest.substr(question + 1);
        if (!isEncoded(query, isQueryChar)) return std::nullopt;
        out.query = std::string(query);
        rest = rest.substr(0, question);
    }
    // A scheme ends at the first colon, when no '/' comes before it.
    const auto colon = rest.find(':');
    // "./a:b" has a slash before the colon and is all path. Without one, the text before the colon
    // must be a valid scheme, so "1a:b" and ":x" are refused rather than read as paths.
    if (colon != std::string_view::npos && rest.substr(0, colon).find('/') == std::string_view::npos) {
        const std::string_view scheme = rest.substr(0, colon);
        if (!validScheme(scheme)) return std::nullopt;
        out.scheme = std::string(scheme);
        rest.remove_prefix(colon + 1);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        if (!parseAuthority(rest.substr(0, slash), out)) return std::nullopt;
        // The slash stays with the path: "//h/x" gives "/x" and "//h" an empty path. After an
        // authority the path is thus either empty or starts with '/'.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (!isEncoded(rest, isPathChar)) return std::nullopt;
    out.path = std::string(rest);
    return out;
}

}  // namespace platform
