/*
 * Answers where the process keeps its files and who it is, asking the installed context first,
 * then the environment, then a fixed fallback. One mutex guards the context and its generation
 * number. The directory lookups work on a copy of the context, so the lock is free again when they
 * call each other.
 */
#include "platform/foundation/Process.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <mutex>
#include <vector>

#ifndef SLIVERINE_BUNDLE_ID
#define SLIVERINE_BUNDLE_ID "org.sliverine.Sliverine"
#endif

namespace platform {

namespace {
std::mutex gMutex;
std::optional<ProcessContext> gContext;
std::uint64_t gGeneration = 0;

// XDG base directories must be absolute; a relative value is ignored as the XDG rules say.
std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name) {
    auto v = environmentValue(name);
    if (!v || v->empty()) return std::nullopt;
    std::filesystem::path p(*v);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}
}  // namespace

std::string_view builtInBundleIdentifier() { return SLIVERINE_BUNDLE_ID; }

void installProcessContext(ProcessContext context) {
    std::lock_guard lock(gMutex);
    gContext = std::move(context);
    // Raised under the same lock as the change, even when the new context equals the old one. A
    // reset raises it too, since it can change the answers just as much.
    ++gGeneration;
}

void resetProcessContext() {
    std::lock_guard lock(gMutex);
    gContext.reset();
    ++gGeneration;
}

ProcessContext currentProcessContext() {
    std::lock_guard lock(gMutex);
    return gContext ? *gContext : ProcessContext{};
}

std::uint64_t processContextGeneration() {
    std::lock_guard lock(gMutex);
    return gGeneration;
}

ScopedProcessContext::ScopedProcessContext(ProcessContext context) {
    {
        // This block must end before the install below, which locks the same non-recursive mutex
        // and would otherwise deadlock.
        std::lock_guard lock(gMutex);
        previous_ = gContext;
    }
    installProcessContext(std::move(context));
}

// Scopes must end in the reverse order of their creation, because each puts back what it saw at
// its start. Either branch raises the generation, so one scope raises it twice in all.
ScopedProcessContext::~ScopedProcessContext() {
    if (previous_)
        installProcessContext(std::move(*previous_));
    else
        resetProcessContext();
}

std::int32_t processIdentifier() { return static_cast<std::int32_t>(::getpid()); }

std::uint32_t realUserID() { return static_cast<std::uint32_t>(::getuid()); }

std::optional<std::string> environmentValue(std::string_view name) {
    // getenv needs a terminated string, which a string_view does not promise. A variable that is
    // set but empty comes back as an empty text, not as nullopt.
    const std::string n(name);
    const char* v = std::getenv(n.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string bundleIdentifier() { return currentProcessContext().bundleIdentifier; }

std::filesystem::path homeDirectory() {
    auto ctx = currentProcessContext();
    if (ctx.homeDirectory) return *ctx.homeDirectory;
    if (auto h = environmentValue("HOME"); h && !h->empty()) return *h;
    // The user database entry, read with the re-entrant call.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it knows no limit, and the fixed size is used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing user is reported as success with `found` left null, so both are tested. pw_dir
    // points into the buffer, and the returned path copies it before the buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::filesystem::path configDirectory() {
    auto ctx = currentProcessContext();
    if (ctx.configDirectory) return *ctx.configDirectory;
    if (ctx.homeDirectory) return *ctx.homeDirectory / ".config";
    if (auto x = absoluteFromEnvironment("XDG_CONFIG_HOME")) return *x;
    return homeDirectory() / ".config";
}

std::filesystem::path temporaryDirectory() {
    auto ctx = currentProcessContext();
    if (ctx.temporaryDirectory) return *ctx.temporaryDirectory;
    if (auto t = absoluteFromEnvironment("TMPDIR")) return *t;
    return "/tmp";
}

std::filesystem::path runtimeDirectory() {
    auto ctx = currentProcessContext();
    if (ctx.homeDirectory) return *ctx.homeDirectory / ".run";
    if (auto r = absoluteFromEnvironment("XDG_RUNTIME_DIR")) return *r;
    // The user id keeps users who share a temporary directory apart: user 1000 with nothing set
    // gets /tmp/sliverine-1000. A context that sets only a temporary directory takes effect here,
    // after XDG_RUNTIME_DIR.
    return temporaryDirectory() / ("sliverine-" + std::to_string(realUserID()));
}

}  // namespace platform
