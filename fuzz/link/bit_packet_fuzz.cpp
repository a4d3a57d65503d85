// Arbitrary bytes read as a game message: the first byte picks a field
// program, the rest is the received message.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "characters/actor_stats.h"
#include "link/bit_packet.h"
#include "link/game_info.h"
#include "link/player_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t program = data[0];
    auto p = gamelink::BitPacket::FromBytes(data + 1, size - 1);
    uint32_t v = 0;
    char text[64];
    float f[4];
    uint8_t bytes[16];
    for (int step = 0; step < 64 && !p->IsBad(); ++step) {
        switch ((program >> (step % 4 * 2)) & 3) {
            case 0:
                p->ReadBits(&v, 1 + step % 32);
                break;
            case 1:
                p->ReadString(text, sizeof text, step % 2 ? 5 : 6);
                break;
            case 2:
                p->ReadFloats(f, 1 + step % 4);
                break;
            default: {
                float x, y;
                p->ReadDirection(&x, &y, 8 + step % 8);
                p->ReadBytes(bytes, step % 16);
            }
        }
    }
    // The same bytes as a player profile.
    auto profile = gamelink::BitPacket::FromBytes(data + 1, size - 1);
    ActorStats stats;
    gamelink::ReadPlayerProfile(*profile, &stats);
    // And as a game-information record text.
    char record[300];
    const size_t n = size - 1 < sizeof record - 1 ? size - 1 : sizeof record - 1;
    std::memcpy(record, data + 1, n);
    record[n] = '\0';
    gamelink::GameChoices choices;
    std::vector<gamelink::GameInfoPlayer> players;
    gamelink::ReadGameInfoRecord(record, nullptr, nullptr, nullptr, &choices, &players);
    return 0;
}
