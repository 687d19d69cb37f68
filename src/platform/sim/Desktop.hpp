#pragma once
// The simulated desktop's displays, Spaces, applications and windows.

namespace platform::sim {

class World;

class Desktop {
public:
    explicit Desktop(World& world) : world_(world) {}
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    World& world() { return world_; }

private:
    World& world_;
};

}  // namespace platform::sim
