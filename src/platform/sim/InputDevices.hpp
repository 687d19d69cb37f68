#pragma once
// The simulated person's input: keyboard, pointer, scroll wheel and trackpad.

namespace platform::sim {

class World;

class InputDevices {
public:
    explicit InputDevices(World& world) : world_(world) {}
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    World& world() { return world_; }

private:
    World& world_;
};

}  // namespace platform::sim
