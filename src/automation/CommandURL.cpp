#include "automation/CommandURL.hpp"

#include "automation/CommandNames.hpp"
#include "platform/services/UrlComponents.hpp"

namespace sliverine {

namespace {

constexpr std::size_t kLongestURL = 128;

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

/// The authority as written: between "//" and the next "/", "?" or "#". The parsed parts drop
/// an empty port, so a bare ":" or "@" is only seen here.
std::string_view authorityOf(std::string_view url) {
    const auto start = url.find("//");
    if (start == std::string_view::npos) return {};
    const auto rest = url.substr(start + 2);
    return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

std::optional<Action> parseCommandURL(std::string_view url) {
    if (url.size() > kLongestURL) return std::nullopt;
    const auto parts = platform::UrlComponents::parse(url);
    if (!parts) return std::nullopt;
    if (!parts->scheme || lowered(*parts->scheme) != "sliverine") return std::nullopt;
    if (!parts->host || lowered(*parts->host) != "command") return std::nullopt;
    if (parts->user || parts->password || parts->port) return std::nullopt;
    if (lowered(authorityOf(url)) != "command") return std::nullopt;  // an empty user or port
    if (parts->query || parts->fragment) return std::nullopt;
    if (parts->path.empty() || parts->path.front() != '/') return std::nullopt;
    return parseCommandName(std::string_view(parts->path).substr(1));
}

}  // namespace sliverine
