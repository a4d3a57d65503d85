// Round trips of the game message decoders: the first byte picks a message
// family, the rest is its message. Whatever the bytes, decoding must not
// fault; what decodes must encode, and decoding that encoding again must give
// a record that encodes to the same bytes (comparing encodings keeps a NaN
// float from failing the check).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "link/bit_packet.h"
#include "link/game_messages.h"
#include "link/player_update_message.h"
#include "link/snapshot_message.h"

using namespace gamelink;

namespace {

constexpr uint16_t kReceiver = 1;

std::vector<uint8_t> Bytes(BitPacket& p) {
    if (!p.Finish()) std::abort();
    return {p.Data(), p.Data() + p.SendSize()};
}

// Decodes `bytes` (code first) with `decode`, encodes what it gave.
template <typename Decode, typename Encode>
std::optional<std::vector<uint8_t>> Pass(const uint8_t* data, size_t size, Decode decode, Encode encode) {
    BitPacket in(1);
    in.AttachReceived(data, size);
    int code = 0;
    if (in.IsBad() || !ReadMessageCode(in, &code)) return std::nullopt;
    auto record = decode(in, code);
    if (!record) return std::nullopt;
    BitPacket out(kServerPacketBytes);
    if (!encode(*record, out)) return std::nullopt;
    return Bytes(out);
}

template <typename Decode, typename Encode>
void RoundTrip(const uint8_t* data, size_t size, Decode decode, Encode encode) {
    const auto first = Pass(data, size, decode, encode);
    if (!first) return;
    const auto second = Pass(first->data(), first->size(), decode, encode);
    // What this side encoded must decode and encode the same again.
    if (!second || *second != *first) std::abort();
}

void Fixed(const uint8_t* data, size_t size, MsgDirection direction) {
    RoundTrip(
        data, size,
        [direction](BitPacket& p, int code) {
            GameMessage m;
            return ReadGameMessageBody(p, direction, code, &m) ? std::optional<GameMessage>(m) : std::nullopt;
        },
        [direction](const GameMessage& m, BitPacket& p) { return WriteGameMessage(p, direction, m); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t family = data[0] % 6;
    ++data;
    --size;
    switch (family) {
        case 0:
            RoundTrip(
                data, size, [](BitPacket& p, int) { return DecodeWorldSnapshot(p); },
                [](const WorldSnapshot& s, BitPacket& p) { return EncodeWorldSnapshot(s, p); });
            break;
        case 1:
            RoundTrip(
                data, size, [](BitPacket& p, int) { return DecodePlayerUpdate(p); },
                [](const PlayerUpdateRecord& u, BitPacket& p) { return EncodePlayerUpdate(u, p); });
            break;
        case 2:
            RoundTrip(
                data, size, [](BitPacket& p, int) { return DecodeEntityList(p, kReceiver); },
                [](const std::vector<EntityListItem>& l, BitPacket& p) {
                    return EncodeEntityList(l, p, kReceiver);
                });
            break;
        case 3:
            RoundTrip(
                data, size, [](BitPacket& p, int) { return DecodeEntityEnter(p); },
                [](const EntityRecord& e, BitPacket& p) { return EncodeEntityEnter(e, p); });
            break;
        case 4:
            Fixed(data, size, MsgDirection::kServerToClient);
            break;
        default:
            Fixed(data, size, MsgDirection::kClientToServer);
            break;
    }
    return 0;
}
