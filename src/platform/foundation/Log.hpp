#pragma once
// The system log. Every entry carries a subsystem (the bundle identifier) and a category.
// Arguments are inserted into "{}" places in the message; an argument is never read as a format.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { debug, info, notice, error, fault };

struct LogEntry {
    LogLevel level = LogLevel::info;
    std::string subsystem;
    std::string category;
    std::string message;
};

namespace detail {
void appendFormatted(std::string& out, std::string_view format, const std::vector<std::string>& args);
template <class T>
std::string logArg(const T& v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace detail

class Log {
public:
    Log(std::string subsystem, std::string category) : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    template <class... A>
    void debug(std::string_view format, const A&... args) const { write(LogLevel::debug, format, {detail::logArg(args)...}); }
    template <class... A>
    void info(std::string_view format, const A&... args) const { write(LogLevel::info, format, {detail::logArg(args)...}); }
    template <class... A>
    void notice(std::string_view format, const A&... args) const { write(LogLevel::notice, format, {detail::logArg(args)...}); }
    template <class... A>
    void error(std::string_view format, const A&... args) const { write(LogLevel::error, format, {detail::logArg(args)...}); }
    template <class... A>
    void fault(std::string_view format, const A&... args) const { write(LogLevel::fault, format, {detail::logArg(args)...}); }

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    void write(LogLevel level, std::string_view format, const std::vector<std::string>& args) const;
    std::string subsystem_;
    std::string category_;
};

/// A plain line on the program's standard error, as the program prints it (no subsystem).
void printLine(std::string_view line);

/// Collects every log entry and printed line while it lives (tests). Entries still reach
/// standard error unless `quiet` is set. Captures nest; the innermost one collects.
class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    /// Plain printed lines (printLine), in order.
    std::vector<std::string> lines() const;
    /// Whether any entry or printed line contains `text`.
    bool contains(std::string_view text) const;

private:
    struct State;
    /// Hands the innermost capture's state to `record`; true when that capture keeps entries quiet.
    static bool recordInCurrent(const std::function<void(State&)>& record);
    State* state_;
    LogCapture* previous_;
    bool quiet_;
    friend class Log;
    friend void printLine(std::string_view);
};

}  // namespace platform
