// A received datagram: header check, unscramble, marker, checksum, then the
// payload readers the two session ends use.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/link_packet.h"
#include "link/reliable_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using gamelink::LinkPacket;
    if (size < 4) return 0;
    uint32_t key;
    std::memcpy(&key, data, 4);
    data += 4;
    size -= 4;
    if (size > LinkPacket::kMaxDatagram) size = LinkPacket::kMaxDatagram;
    LinkPacket p;
    std::memcpy(p.ReceiveBuffer(), data, size);
    if (!p.ParseReceived(size)) return 0;
    if (!gamelink::ReliableChannel::TransformIncoming(p, key)) return 0;
    gamelink::ReliableChannel ch;
    ch.CheckOrder(p);
    uint32_t v;
    while (!p.AtEnd()) {
        if (!p.ReadU32(&v)) {
            const char* text = p.ReadText();
            (void)std::strlen(text);
        }
    }
    return 0;
}
