#pragma once
// The dock section of the General tab: what the dock lists, grouping, scrolling, placement and
// the favourite applications. Every change assigns the whole dock record.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/Node.hpp"
#include "settings/AppSettings.hpp"

namespace sliverine {

class WideloomDockOptions : public std::enable_shared_from_this<WideloomDockOptions> {
public:
    explicit WideloomDockOptions(AppSettings& settings) : settings_(settings) {}

    platform::forms::Node body();

    /// Swaps two favourites; nothing when either position is outside the list.
    void moveFavorite(std::int64_t from, std::int64_t to);
    /// Removes every entry of the identifier.
    void removeFavorite(const std::string& bundleID);
    /// Asks for applications in an open panel (a sheet of the key window when there is one) and
    /// appends the identifiers not yet listed.
    void addFavorites();

private:
    platform::forms::Node favoriteRow(std::int64_t index, const std::string& bundleID, std::int64_t count);

    AppSettings& settings_;
};

}  // namespace sliverine
