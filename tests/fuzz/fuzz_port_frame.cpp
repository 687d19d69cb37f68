// Frames of the message port's socket: any bytes, in any pieces, give a frame, a refusal or a
// wish for more, never a fault; and a frame reads the same however it was cut up.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/services/PortFrame.hpp"

using platform::PortFrameDecoder;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    PortFrameDecoder whole;
    const auto state = whole.feed(bytes);

    // The same bytes in pieces of 1 to 16 bytes, the piece sizes taken from the bytes themselves;
    // a decision, once made, stays.
    PortFrameDecoder pieces;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t n = std::min<std::size_t>(size - at, 1 + data[at] % 16);
        const auto before = pieces.state();
        const auto after = pieces.feed(bytes.subspan(at, n));
        if (before == PortFrameDecoder::State::malformed && after != before) __builtin_trap();
        at += n;
    }
    if (pieces.state() != state) __builtin_trap();
    if (whole.wanted() > platform::kMaxPortBody + platform::kPortFrameHeader) __builtin_trap();

    if (state == PortFrameDecoder::State::frame) {
        const auto& frame = whole.frame();
        if (frame.body.size() > platform::kMaxPortBody || !(pieces.frame() == frame)) __builtin_trap();
        // A decoded frame encodes back to exactly the bytes it came from.
        auto again = platform::encodePortFrame(frame.messageId, frame.body);
        if (!again || *again != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
        if (whole.wanted() != 0) __builtin_trap();
    }
    if (size >= 4) {
        std::array<std::uint8_t, 4> header{data[0], data[1], data[2], data[3]};
        if (auto length = platform::decodePortReplyLength(header); length && *length > platform::kMaxPortBody) __builtin_trap();
    }
    return 0;
}
