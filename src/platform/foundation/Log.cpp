/*
 * Formats log entries and plain lines and sends them to the innermost capture, to standard error,
 * or to both. Captures form a chain headed by one global pointer: creating one puts it at the
 * head, destroying it puts its predecessor back, so they must end in reverse order. Writers lock
 * the global mutex first and the capture's own second; reading a capture takes just the second.
 */
#include "platform/foundation/Log.hpp"

#include <cstdio>
#include <mutex>

namespace platform {

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
    std::vector<std::string> lines;
};

namespace {
// Guards `gCapture` and stays held while something is recorded, so a capture cannot be destroyed
// in the middle of it.
std::mutex gCaptureMutex;
LogCapture* gCapture = nullptr;

const char* levelName(LogLevel l) {
    switch (l) {
        case LogLevel::debug: return "debug";
        case LogLevel::info: return "info";
        case LogLevel::notice: return "notice";
        case LogLevel::error: return "error";
        case LogLevel::fault: return "fault";
    }
    return "info";
}
}  // namespace

bool LogCapture::recordInCurrent(const std::function<void(State&)>& record) {
    std::lock_guard lock(gCaptureMutex);
    if (!gCapture) return false;
    std::lock_guard l2(gCapture->state_->mutex);
    // Runs with both mutexes held, so `record` must not log or print itself.
    record(*gCapture->state_);
    return gCapture->quiet_;
}

namespace detail {
void appendFormatted(std::string& out, std::string_view format, const std::vector<std::string>& args) {
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Places beyond the last argument stay as written: "{} of {}" with the one argument "3"
        // gives "3 of {}".
        if (format[i] == '{' && i + 1 < format.size() && format[i + 1] == '}' && next < args.size()) {
            out += args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
}
}  // namespace detail

void Log::write(LogLevel level, std::string_view format, const std::vector<std::string>& args) const {
    LogEntry e{level, subsystem_, category_, {}};
    detail::appendFormatted(e.message, format, args);
    const bool quiet = LogCapture::recordInCurrent([&](LogCapture::State& s) { s.entries.push_back(e); });
    if (!quiet) {
        std::fprintf(stderr, "[%s:%s] %s: %s\n", e.subsystem.c_str(), e.category.c_str(), levelName(level), e.message.c_str());
    }
}

void printLine(std::string_view line) {
    const bool quiet = LogCapture::recordInCurrent([&](LogCapture::State& s) { s.lines.emplace_back(line); });
    // The precision bounds the output, because a string_view need not end in a NUL.
    if (!quiet) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

LogCapture::LogCapture(bool quiet) : state_(new State), quiet_(quiet) {
    std::lock_guard lock(gCaptureMutex);
    previous_ = gCapture;
    gCapture = this;
}

LogCapture::~LogCapture() {
    {
        // Unlinked before the state is deleted, so that no later writer finds this capture at the
        // head.
        std::lock_guard lock(gCaptureMutex);
        if (gCapture == this) gCapture = previous_;
    }
    delete state_;
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard l(state_->mutex);
    return state_->entries;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard l(state_->mutex);
    return state_->lines;
}

bool LogCapture::contains(std::string_view text) const {
    std::lock_guard l(state_->mutex);
    for (const auto& e : state_->entries)
        if (e.message.find(text) != std::string::npos) return true;
    for (const auto& s : state_->lines)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace platform
