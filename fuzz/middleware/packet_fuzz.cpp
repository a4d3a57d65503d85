// Arbitrary bytes as a received packet: deciphering with any last sequence,
// reassembly in a receive channel, and fragment adding.
#include <cstring>

#include "fuzz_quiet.h"
#include "middleware/net/gnw_channel.h"
#include "middleware/net/gnw_packet.h"
#include "middleware/net/gnw_socket.h"

namespace {
class NullConnection : public _GNwSocketBase {
  public:
    int OnError(int) override { return 0; }
    int SendPacket(GNwPacket&, int, uint32_t) override { return -1; }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietMiddlewareLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t last = static_cast<int32_t>(data[0] | data[1] << 8) - 1;
    data += 2;
    size -= 2;
    if (size > 65535) size = 65535;

    // As a view over exactly the bytes received.
    std::vector<uint8_t> bytes(data, data + size);
    GNwPacket view(-1);
    view.AttachBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    GNwCipher cipher(GNwGetCipherSettings().udp);
    int32_t seq = last;
    view.Decrypt(cipher, seq, 1);
    view.Decrypt(cipher, seq, 0);

    // Reassembly from fresh copies of the same bytes.
    std::vector<uint8_t> again(data, data + size);
    GNwPacket frag(-1);
    frag.AttachBuffer(again.data(), static_cast<uint32_t>(again.size()));
    NullConnection conn;
    GNwTCPReceiveChannel ch(conn);
    ch.Put(frag);
    frag.SetFragmentIndex(static_cast<uint8_t>(frag.FragmentIndex() + 1));
    ch.Put(frag);
    while (ch.GetPacket()) {
    }
    GNwPacket whole(static_cast<int32_t>(size));
    if (whole.InitFromFirstFragment(frag)) whole.AddFragment(frag);
    return 0;
}
