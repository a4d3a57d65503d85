// A received datagram: header check, the seal under a fixed session key (the
// seed "sealed" opens under it), unscramble, marker, checksum, then the order
// check and the payload readers the two session ends use.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/link_packet.h"
#include "link/reliable_channel.h"
#include "link/session_keys.h"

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
    gamelink::ReliableChannel ch;
    gamelink::LinkSessionKeys keys;
    std::memset(keys.receive, 0x42, sizeof keys.receive);
    ch.SetSessionKeys(keys);
    if ((p.flags & gamelink::kFlagSealed) && !ch.Open(p)) return 0;
    if (!gamelink::ReliableChannel::TransformIncoming(p, key)) return 0;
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
