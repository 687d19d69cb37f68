/*
 * Runs a thread that feeds lines to the console one at a time: the script first, then a terminal
 * through the line editor or any other descriptor in plain chunks. Both ways meet in handOver,
 * which submits a line and sleeps on a condition variable until the console's completion sets
 * lineDone or the destructor sets stopping. A pipe wakes the thread when it sits in poll instead,
 * so the destructor has to signal both. The editor's callback leaves its result in two file-level
 * variables, which readTerminal checks after each character.
 */
#include "platform/sim/console/LineReader.hpp"

#include <editline/readline.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/foundation/Log.hpp"

namespace platform::sim::console {

/// What the reading thread and the console's completions share; it outlives either.
struct LineReader::Shared {
    // Guards the two flags below. The wake descriptors are set before the thread starts and closed
    // after it has been joined, so they are read without the lock.
    std::mutex mutex;
    std::condition_variable cv;
    bool stopping = false;
    bool lineDone = false;
    /// Wakes the thread's poll when reading stops.
    int wake[2] = {-1, -1};
};

namespace {
// The line the editor completed last (libedit calls back without a context; one reader edits).
std::optional<std::string> gEditedLine;
// Kept apart from gEditedLine because an empty line is a valid result too, while a null pointer
// from the editor means the end of input.
bool gEditorEnded = false;

void onEditedLine(char* line) {
    if (!line) {
        gEditorEnded = true;
        return;
    }
    gEditedLine = line;
    std::free(line);
}

/// Waits until the descriptor can be read (true) or reading stops (false).
bool waitReadable(int fd, int wake) {
    while (true) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        // Without a timeout the thread sleeps until a descriptor has an event. A signal only
        // starts the wait over; another error ends the reading.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Checked before the input, so stopping wins when both are ready.
        if (fds[1].revents) return false;
        if (fds[0].revents) return true;
    }
}
}  // namespace

LineReader::LineReader(std::shared_ptr<Console> console, Options options)
    : console_(std::move(console)), options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    // With both ends at -1 the script still runs, but read() takes no input, since nothing could
    // wake the thread from poll.
    if (pipe(shared_->wake) != 0) shared_->wake[0] = shared_->wake[1] = -1;
    thread_ = std::thread([this] { read(); });
}

LineReader::~LineReader() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->cv.notify_all();
    if (shared_->wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto written = write(shared_->wake[1], &byte, 1);
    }
    // The descriptors are closed only after the join, because the thread may poll them until then.
    if (thread_.joinable()) thread_.join();
    for (int fd : shared_->wake)
        if (fd >= 0) close(fd);
}

bool LineReader::handOver(std::string line) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping) return false;
        shared_->lineDone = false;
    }
    // The completion holds the shared state and not the reader, so it can still run after the
    // reader has been destroyed.
    console_->submit(std::move(line), [shared = shared_](bool) {
        {
            std::lock_guard lock(shared->mutex);
            shared->lineDone = true;
        }
        shared->cv.notify_all();
    });
    std::unique_lock lock(shared_->mutex);
    // The flags are tested before sleeping, so a completion that ran before this line is not
    // missed.
    shared_->cv.wait(lock, [&] { return shared_->lineDone || shared_->stopping; });
    return !shared_->stopping && !console_->quitRequested();
}

void LineReader::read() {
    for (const auto& line : options_.script) {
        console_->print(options_.prompt + line);
        if (!handOver(line)) return;
    }
    if (options_.exitAfterScript) {
        handOver("quit");
        return;
    }
    if (console_->quitRequested()) return;
    if (options_.input < 0 || shared_->wake[0] < 0) return;
    if (isatty(options_.input)) {
        // A program started in the background must not touch the terminal: that would stop it.
        if (tcgetpgrp(options_.input) != getpgrp()) {
            printLine("sliverine: the console does not read the terminal of a program in the background");
            return;
        }
        readTerminal();
    }
    else
        readPlain();
}

bool LineSplitter::add(std::string_view bytes, const std::function<bool(std::string)>& onLine) {
    constexpr std::size_t kept = Console::kLongestLine + 1;
    while (!bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        const auto part = bytes.substr(0, newline);
        // One byte beyond the limit is kept as the mark of a line too long; with a limit of 4,
        // "abcdefg" is held as "abcde".
        if (line_.size() < kept) line_.append(part.substr(0, kept - line_.size()));
        if (newline == std::string_view::npos) break;
        bytes.remove_prefix(newline + 1);
        if (!onLine(takePending())) return false;
    }
    return true;
}

bool LineSplitter::pendingTooLong() const { return line_.size() > Console::kLongestLine; }

void LineReader::readPlain() {
    LineSplitter lines;
    char chunk[16384];
    while (waitReadable(options_.input, shared_->wake[0])) {
        const auto n = ::read(options_.input, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (!lines.add({chunk, static_cast<std::size_t>(n)}, [this](std::string line) { return handOverEchoed(std::move(line)); }))
            return;
    }
    {
        // The loop above also ends when reading stops, and a half-read line must not run then.
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping) return;
    }
    if (!lines.pending().empty() && !handOverEchoed(lines.takePending())) return;
    endOfInput();
}

bool LineReader::handOverEchoed(std::string line) {
    // A refused long line is shown by its start only.
    constexpr std::size_t shown = 80;
    console_->print(options_.prompt + (line.size() <= Console::kLongestLine ? line : line.substr(0, shown) + "..."));
    return handOver(std::move(line));
}

void LineReader::endOfInput() {
    printLine("sliverine: end of the console's input; quitting");
    handOver("quit");
}

void LineReader::readTerminal() {
    // The program routes its signals itself; the editor must not take them over.
    rl_catch_signals = 0;
    // The editor gets a duplicate, so closing its stream below leaves the caller's descriptor
    // open.
    rl_instream = fdopen(dup(options_.input), "r");
    if (!rl_instream) return readPlain();
    using_history();
    printLine("sliverine: the console reads the person's lines (\"help\" lists them, \"quit\" ends the program)");
    gEditedLine.reset();
    gEditorEnded = false;
    rl_callback_handler_install(options_.prompt.c_str(), onEditedLine);
    while (waitReadable(options_.input, shared_->wake[0])) {
        rl_callback_read_char();
        if (gEditorEnded) break;
        if (!gEditedLine) continue;
        std::string line = std::move(*gEditedLine);
        gEditedLine.reset();
        // No prompt while the line runs: its answers are printed between prompts.
        rl_callback_handler_remove();
        if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
        if (!handOver(std::move(line))) break;
        rl_callback_handler_install(options_.prompt.c_str(), onEditedLine);
    }
    rl_callback_handler_remove();
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::fclose(rl_instream);
    rl_instream = nullptr;
    if (gEditorEnded) endOfInput();
}

}  // namespace platform::sim::console
