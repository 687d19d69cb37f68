/*
 * Packs port messages into length-prefixed byte frames and unpacks them again. The encoders build
 * a whole frame in memory or refuse a body over the limit. The decoder gathers a request from
 * pieces of any size, header first and then body: a caller reads up to `wanted()` bytes, passes
 * them to `feed` and takes the frame once the state says it is whole. A malformed state is final.
 */
#include "platform/services/PortFrame.hpp"

#include <algorithm>

namespace platform {

namespace {

// Shifting puts the low byte first whatever the machine's own byte order: 300 (0x12C) becomes 2C
// 01 00 00.
void putLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t getLE32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodePortFrame(std::int32_t messageId, std::span<const std::uint8_t> body) {
    if (body.size() > kMaxPortBody) return std::nullopt;
    std::vector<std::uint8_t> out(kPortFrameMagic.begin(), kPortFrameMagic.end());
    out.reserve(kPortFrameHeader + body.size());
    putLE32(out, static_cast<std::uint32_t>(messageId));
    putLE32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<std::vector<std::uint8_t>> encodePortReply(const std::optional<std::vector<std::uint8_t>>& body) {
    // No data and an empty body both give a length of 0, so the receiver cannot tell them apart.
    const std::size_t size = body ? body->size() : 0;
    if (size > kMaxPortBody) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(kPortReplyHeader + size);
    putLE32(out, static_cast<std::uint32_t>(size));
    if (body) out.insert(out.end(), body->begin(), body->end());
    return out;
}

std::size_t PortFrameDecoder::wanted() const {
    if (state_ != State::needMore) return 0;
    // The body's length is unknown until the header is whole, so only the header's rest is asked
    // for: after 5 bytes, 7 more. A reader that keeps to this count never reads past the frame.
    if (header_.size() < kPortFrameHeader) return kPortFrameHeader - header_.size();
    return bodyLength_ - frame_.body.size();
}

PortFrameDecoder::State PortFrameDecoder::feed(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty() && state_ == State::needMore) {
        if (header_.size() < kPortFrameHeader) {
            const std::size_t take = std::min(bytes.size(), kPortFrameHeader - header_.size());
            header_.insert(header_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
            bytes = bytes.subspan(take);
            // The magic is checked as soon as it has arrived, byte by byte.
            const std::size_t magic = std::min(header_.size(), kPortFrameMagic.size());
            if (!std::equal(header_.begin(), header_.begin() + static_cast<std::ptrdiff_t>(magic), kPortFrameMagic.begin())) {
                state_ = State::malformed;
                break;
            }
            // Here the input is used up, so the loop ends and the next call goes on with the
            // header.
            if (header_.size() < kPortFrameHeader) continue;
            frame_.messageId = static_cast<std::int32_t>(getLE32(header_.data() + 4));
            const std::uint32_t length = getLE32(header_.data() + 8);
            if (length > kMaxPortBody) {
                state_ = State::malformed;
                break;
            }
            bodyLength_ = length;
            frame_.body.reserve(bodyLength_);
        } else {
            const std::size_t take = std::min(bytes.size(), bodyLength_ - frame_.body.size());
            frame_.body.insert(frame_.body.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
            bytes = bytes.subspan(take);
        }
        // Tested after the header step too, so a frame with a body length of 0 is complete without
        // another byte.
        if (header_.size() == kPortFrameHeader && frame_.body.size() == bodyLength_) state_ = State::frame;
    }
    // This also catches bytes fed in a later call, after the frame was already whole.
    if (state_ == State::frame && !bytes.empty()) state_ = State::malformed;
    return state_;
}

std::optional<std::size_t> decodePortReplyLength(std::span<const std::uint8_t, kPortReplyHeader> header) {
    const std::uint32_t length = getLE32(header.data());
    if (length > kMaxPortBody) return std::nullopt;
    return length;
}

}  // namespace platform
