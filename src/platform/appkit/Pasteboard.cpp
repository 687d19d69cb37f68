/*
 * Forwards each pasteboard call to the services of the current simulated world, which is looked up
 * anew on every call, so the shared object keeps no text or count of its own.
 */
#include "platform/appkit/Pasteboard.hpp"

#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {

Pasteboard& Pasteboard::general() {
    static Pasteboard general;
    return general;
}

// Without a world the result is 0, the same value changeCount gives then.
std::int64_t Pasteboard::clearContents() {
    sim::World* world = sim::World::current();
    return world ? world->services().setPasteboardString(std::nullopt) : 0;
}

bool Pasteboard::setString(std::string text) {
    sim::World* world = sim::World::current();
    if (!world) return false;
    world->services().setPasteboardString(std::move(text));
    return true;
}

std::optional<std::string> Pasteboard::string() const {
    sim::World* world = sim::World::current();
    return world ? world->services().pasteboardString() : std::nullopt;
}

std::int64_t Pasteboard::changeCount() const {
    sim::World* world = sim::World::current();
    return world ? world->services().pasteboardChangeCount() : 0;
}

}  // namespace platform
