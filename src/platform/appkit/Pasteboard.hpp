#pragma once
// The general pasteboard: the text that cut and copy leave for paste, shared by every
// application of the desktop. It holds plain text only. Used on the main queue.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class Pasteboard {
public:
    /// The general pasteboard of the current world.
    static Pasteboard& general();

    /// Empties the pasteboard, as an owner does before it writes; returns the new change count.
    std::int64_t clearContents();
    /// Puts a text on the pasteboard (after `clearContents`); false without a world.
    bool setString(std::string text);
    /// The text on the pasteboard, none when it holds none.
    std::optional<std::string> string() const;
    /// Grows with every change of the contents, by any application.
    std::int64_t changeCount() const;

private:
    Pasteboard() = default;
};

}  // namespace platform
