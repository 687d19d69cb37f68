/*
 * Builds and tears down the one simulated desktop of the process: its home directory, process
 * context, engine, desktop, input devices and services. The constructor installs each layer before
 * the next one that may use it, and the destructor uninstalls them. The options choose between
 * virtual time and real threads, and exactly one of the two engines exists while the world is in
 * use.
 */
#include "platform/sim/World.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/foundation/Process.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/Services.hpp"
#include "platform/runtime/VirtualEngine.hpp"

namespace platform::sim {

namespace {
World* gWorld = nullptr;

std::filesystem::path makeTemporaryHome() {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "sliverine-world-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so the string it is given must
    // be writable and then holds the path.
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "sliverine: cannot create a temporary home under %s\n", base.c_str());
        std::abort();
    }
    return pattern;
}
}  // namespace

// An explicit home wins over realHome, and only a home made here is marked for removal at the end.
World::World(Options options) : options_(std::move(options)) {
    if (gWorld) {
        std::fprintf(stderr, "sliverine: a world is already installed\n");
        std::abort();
    }
    if (options_.home) {
        home_ = *options_.home;
    } else if (options_.realHome) {
        home_ = homeDirectory();
    } else {
        home_ = makeTemporaryHome();
        ownsHome_ = true;
    }
    ProcessContext context;
    context.bundleIdentifier = options_.bundleIdentifier;
    // With the real environment, XDG_CONFIG_HOME still decides where the configuration lives.
    if (!options_.realHome || options_.home) context.homeDirectory = home_;
    installProcessContext(context);
    if (options_.virtualTime) {
        virtual_ = std::make_unique<VirtualEngine>();
        virtual_->setRefreshRate(options_.refreshRate);
        setCurrentEngine(virtual_.get());
    } else {
        threads_ = std::make_unique<ThreadEngine>(options_.workerThreads);
        threads_->setRefreshRate(options_.refreshRate);
        setCurrentEngine(threads_.get());
    }
    // Set before the parts below are built, so that current() already answers while their
    // constructors run.
    gWorld = this;
    desktop_ = std::make_unique<Desktop>(*this);
    input_ = std::make_unique<InputDevices>(*this);
    services_ = std::make_unique<Services>(*this);
}

// Services, input and desktop go in the reverse order of their construction, and gWorld is cleared
// only after them.
World::~World() {
    // Stop the worker threads while the engine and the desktop still exist, then uninstall.
    if (threads_) threads_->stop();
    threads_.reset();
    services_.reset();
    input_.reset();
    desktop_.reset();
    virtual_.reset();
    setCurrentEngine(nullptr);
    resetProcessContext();
    gWorld = nullptr;
    if (ownsHome_) {
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(home_, ec);
    }
}

World* World::current() { return gWorld; }

Engine& World::engine() {
    if (virtual_) return *virtual_;
    return *threads_;
}

VirtualEngine* World::virtualEngine() { return virtual_.get(); }
ThreadEngine* World::threadEngine() { return threads_.get(); }

// Real threads cannot be moved ahead by hand, so a threaded world aborts here; this holds for
// runUntilIdle() too.
void World::advance(double seconds) {
    if (!virtual_) {
        std::fprintf(stderr, "sliverine: advance needs a world on virtual time\n");
        std::abort();
    }
    virtual_->advance(seconds);
}

void World::runUntilIdle() { advance(0); }

std::filesystem::path World::configDirectory() const { return platform::configDirectory(); }

}  // namespace platform::sim
