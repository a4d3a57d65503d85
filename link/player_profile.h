// The player profile record: the serialised form of a character's statistics
// record that the player-entry message and the server's player records carry.
// Kept apart from the bit codec (its own library, link_profile) so that the
// codec itself needs nothing beyond the platform layer.
#pragma once

#include "link/bit_packet.h"

class ActorStats;

namespace gamelink {

// Writes the profile fields in order. False when the packet refused a write
// (the packet is then bad and must not be sent).
bool WritePlayerProfile(BitPacket& packet, const ActorStats& stats);
// Reads a whole profile and applies it to `stats` only when every field was
// read; a short or truncated profile leaves `stats` as it was. Item slot
// types of 31 become -1 (empty).
bool ReadPlayerProfile(BitPacket& packet, ActorStats* stats);
// Gives `to` what reading the profile written from `from` would give it: a
// profile decoded into a scratch record is applied to its owner this way.
void CopyPlayerProfile(const ActorStats& from, ActorStats* to);

}  // namespace gamelink
