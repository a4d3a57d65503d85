// The object records of the world snapshot a player receives: the hit list
// of pending reactions, the monster record, and the contact ids of an
// attack. Written field by field into the server's send packet.
#pragma once

#include <cstdint>

#include "link/bit_packet.h"
#include "server/server_object.h"

namespace gameserver {

// 0 when hp <= 0, else max(1, trunc((2^bits - 1) * hp / maxHp)); 0 when the
// maximum is not positive.
uint32_t HealthFraction(int hp, int maxHp, int bits);

// The 2-bit count and the records of `pending`. An object with more
// reactions than the field can count sends the first three; a list whose
// first record does not start a hit sends none.
bool WriteHitList(gamelink::BitPacket& p, const ServerObject& o);

// The ids an attack touched: a 2-bit (count - 1) and up to four ids. With
// none, one "no target" id (0xFFFF) goes out so the count never wraps.
bool WriteAttackContacts(gamelink::BitPacket& p, const ServerObject& o);

// A monster record; `frontPoint` is the position clients show.
bool WriteMonsterRecord(gamelink::BitPacket& p, const ServerObject& o, Vec3 frontPoint);

}  // namespace gameserver
