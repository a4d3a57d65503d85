// What a client may change of a player record through MsgSetAttr. The server
// owns a player's level and experience, the figures they give (maxima,
// attack, defence, regeneration, resistances), its owner and kind words and
// the inventory, equipment and modifier words that have messages of their
// own; no client sets those. Health, mana and energy a player may set for
// itself (revival, healing) but never above its maximum; its money it may
// lower (spending, dropping) but not raise, since the server credits money
// itself. Money and the bounded values are never set for another player. The remaining words (script
// variables, the mission table, scores, team and appearance) are the
// clients', for their own player and, through a scoped change, for the others.
#pragma once

#include <cstdint>

class ActorStats;

namespace gameserver {

enum class AttrVerdict {
    kApply,        // apply as asked
    kApplyCapped,  // apply, then cap the value at the word's maximum
    kRefused,
};

// `self` is true when the record is the sender's own player. `why` (when
// given) names the reason of a refusal for the log.
AttrVerdict CheckSetAttr(const ActorStats& record, bool self, int id, int op, int32_t value,
                         const char** why);

// Applies a change CheckSetAttr allowed; false when it refuses (nothing changed).
bool ApplySetAttr(ActorStats& record, bool self, int id, int op, int32_t value, const char** why);

}  // namespace gameserver
