// Arbitrary bytes as a TCP stream, delivered in chunk sizes taken from the
// input, through the framer into the receive channels.
#include <algorithm>
#include <cstring>

#include "fuzz_quiet.h"
#include "middleware/net/gnw_tcp_socket.h"

namespace {
class NullConnection : public _GNwSocketBase {
  public:
    int OnError(int) override { return 0; }
    int SendPacket(GNwPacket&, int, uint32_t) override { return -1; }
};

class ChunkSource : public GNwByteSource {
  public:
    // A chunk byte of zero is raised to 1, since Receive would otherwise return 0 with bytes still
    // left, the value it gives at the end of the input.
    ChunkSource(const uint8_t* d, size_t n, uint8_t chunk) : d_(d), n_(n), chunk_(chunk ? chunk : 1) {}
    int Receive(uint8_t* out, int count) override {
        if (pos_ >= n_) return 0;
        // Each call hands over at most 37 times the chunk byte, so a byte of 2 splits 200 bytes
        // into 74, 74 and 52 when count allows.
        const size_t k = std::min({n_ - pos_, static_cast<size_t>(count), static_cast<size_t>(chunk_) * 37});
        std::memcpy(out, d_ + pos_, k);
        pos_ += k;
        return static_cast<int>(k);
    }

  private:
    const uint8_t* d_;
    size_t n_;
    size_t pos_ = 0;
    uint8_t chunk_;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietMiddlewareLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ChunkSource src(data + 1, size - 1, data[0]);
    GNwTCPFramer framer;
    NullConnection conn;
    GNwTCPReceiveChannel ch(conn);
    int result = 0;
    for (int i = 0; i < 100000; ++i) {
        const GNwPacket* p = framer.Receive(src, &result);
        if (!p) {
            // No packet with a positive result means read on; zero or a negative result ends the
            // run.
            if (result <= 0) break;
            continue;
        }
        // The channel number is checked before Put sees the packet.
        if (p->Channel() >= kGNwChannelCount || ch.Put(*p) < 0) break;
        while (ch.GetPacket()) {
        }
    }
    return 0;
}
