#pragma once
// The wire form of a message between a port and its clients over a local socket.
//
//   request: magic "SLP1", message id (int32, little-endian), body length (uint32,
//            little-endian, at most kMaxPortBody), body
//   reply:   body length (uint32, little-endian, at most kMaxPortBody), body; 0 means no data
//
// The decoder is incremental and pure: it is fed whatever arrived and says whether it needs
// more, holds a whole frame, or has seen something that is no frame. A header that announces
// too long a body is refused at once, before any of the body is read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

inline constexpr std::size_t kMaxPortBody = 4096;
inline constexpr std::array<std::uint8_t, 4> kPortFrameMagic = {'S', 'L', 'P', '1'};
inline constexpr std::size_t kPortFrameHeader = 12;
inline constexpr std::size_t kPortReplyHeader = 4;

struct PortFrame {
    std::int32_t messageId = 0;
    std::vector<std::uint8_t> body;
    friend bool operator==(const PortFrame&, const PortFrame&) = default;
};

/// The request frame of a message; nullopt when the body is too long.
std::optional<std::vector<std::uint8_t>> encodePortFrame(std::int32_t messageId, std::span<const std::uint8_t> body);
/// The reply frame: the body, or no data.
std::optional<std::vector<std::uint8_t>> encodePortReply(const std::optional<std::vector<std::uint8_t>>& body);

class PortFrameDecoder {
public:
    enum class State { needMore, frame, malformed };

    /// Takes the bytes that arrived. Bytes after a whole frame are extra, and make the frame
    /// malformed (a client sends one frame and then waits).
    State feed(std::span<const std::uint8_t> bytes);
    State state() const { return state_; }
    /// How many more bytes complete the header or the body (0 once decided).
    std::size_t wanted() const;
    /// The frame, once `state()` is `frame`.
    const PortFrame& frame() const { return frame_; }

private:
    State state_ = State::needMore;
    std::vector<std::uint8_t> header_;
    std::size_t bodyLength_ = 0;
    PortFrame frame_;
};

/// Reads a reply's length from its header: nullopt when it is over the limit.
std::optional<std::size_t> decodePortReplyLength(std::span<const std::uint8_t, kPortReplyHeader> header);

}  // namespace platform
