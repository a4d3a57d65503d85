// The object records of the world snapshot a player receives, built from
// the server's objects: the hit list of pending reactions, the monster
// record, and the contact ids of an attack. The link's snapshot encoder
// writes them, so the layout lives in one place.
#pragma once

#include <array>
#include <cstdint>

#include "link/snapshot_message.h"
#include "server/server_object.h"

namespace gameserver {

// 0 when hp <= 0, else max(1, trunc((2^bits - 1) * hp / maxHp)); 0 when the
// maximum is not positive.
uint32_t HealthFraction(int hp, int maxHp, int bits);

// The five status bytes as the snapshot's five flag bits, first lowest.
uint8_t StatusFlags(const ServerObject& o);

// The hit list of `pending`. An object with more reactions than the 2-bit
// count can carry sends the first three; a list whose first record does not
// start a hit sends none.
void FillHits(const ServerObject& o, int32_t* count, std::array<gamelink::SnapshotHit, 3>* hits);

// The ids an attack touched, at most four. With none, one "no target" id
// (0xFFFF) goes out so the count never wraps.
void FillAttackContacts(const ServerObject& o, gamelink::SnapshotRecord* r);

// The first contact (the attacker of a reaction), 0xFFFF when there is none.
uint32_t FirstContact(const ServerObject& o);

// A monster record; `frontPoint` is the position clients show.
void FillMonsterEntity(const ServerObject& o, Vec3 frontPoint, gamelink::SnapshotEntity* e);

}  // namespace gameserver
