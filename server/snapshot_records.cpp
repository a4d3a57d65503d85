/*
 * Turns server objects into the fixed-width fields of a snapshot. Values are clamped or masked to
 * their field's range here, so an extreme one saturates or loses its high bits in a known way.
 * FillMonsterEntity builds a whole monster record from the smaller helpers, which other record
 * builders can call on their own.
 */
#include "server/snapshot_records.h"

#include <algorithm>

#include "gamedata/actor_action.h"
#include "link/bit_packet.h"

namespace gameserver {

// With 8 bits, 50 of 200 gives 255 * 50 / 200 = 63, and 1 of 1000 truncates to 0 but is raised to
// 1, so a living object never shows as dead. Health above the maximum stops at 255. The 64-bit
// product keeps large hp from overflowing.
uint32_t HealthFraction(int hp, int maxHp, int bits) {
    if (hp <= 0 || maxHp <= 0) return 0;
    const int64_t top = (int64_t{1} << bits) - 1;
    int64_t v = top * hp / maxHp;
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 1, top));
}

uint8_t StatusFlags(const ServerObject& o) {
    uint8_t flags = 0;
    for (int i = 0; i < 5; ++i) flags |= static_cast<uint8_t>((o.status[i] ? 1 : 0) << i);
    return flags;
}

void FillHits(const ServerObject& o, int32_t* count, std::array<gamelink::SnapshotHit, 3>* hits) {
    // The emptiness test must come first, since front() on an empty list is undefined. With a
    // count of 0 the entries of hits keep their old contents, so readers must go by the count.
    const size_t n =
        o.pending.empty() || !o.pending.front().first ? 0 : std::min<size_t>(o.pending.size(), 3);
    *count = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i) {
        const PendingAction& a = o.pending[i];
        gamelink::SnapshotHit& h = (*hits)[i];
        h.first = a.first ? 1 : 0;
        h.reaction = a.action;
        h.second = a.critical ? 1 : 0;
        // Frames until due, cut toward zero and held inside the signed field.
        h.value = static_cast<float>(std::clamp(static_cast<int>(a.time), -64, 63));
        h.health = static_cast<uint8_t>(HealthFraction(a.hpValue, o.GetMaxHp(), 8));
        h.damage = std::clamp(a.damage, -2048, 2047);
        // Keeps the low 16 bits, so a source id of -1 goes out as 0xFFFF.
        h.attacker = static_cast<uint32_t>(a.sourceId) & 0xFFFFu;
    }
}

void FillAttackContacts(const ServerObject& o, gamelink::SnapshotRecord* r) {
    if (o.contactIds.empty()) {
        r->targetCount = 1;
        r->targets[0] = 0xFFFF;
        return;
    }
    const size_t n = std::min<size_t>(o.contactIds.size(), gamelink::SnapshotRecord::kMaxTargets);
    r->targetCount = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i) r->targets[i] = static_cast<uint32_t>(o.contactIds[i]) & 0xFFFFu;
}

uint32_t FirstContact(const ServerObject& o) {
    return o.contactIds.empty() ? 0xFFFFu : static_cast<uint32_t>(o.contactIds[0]) & 0xFFFFu;
}

void FillMonsterEntity(const ServerObject& o, Vec3 front, gamelink::SnapshotEntity* e) {
    gamelink::SnapshotRecord& r = e->record;
    r.kind = gamelink::EntityKind::kNpc;
    // The top bit marks the id as a monster's and the low 15 bits carry the number: id 5 becomes
    // 0x8005.
    r.id = (static_cast<uint32_t>(o.id) & 0x7FFFu) | 0x8000u;
    r.character = o.characterNumber;
    r.health = static_cast<uint8_t>(HealthFraction(o.hp, o.maxHp, 8));
    e->flags = StatusFlags(o);
    r.position[0] = front.x;
    r.position[1] = front.y;
    r.position[2] = front.z;
    // During an armed approach the heading follows the direction of movement instead of the
    // facing.
    const Vec3 f = o.action == kActArmedApproach ? o.velocityDir : o.facing;
    e->heading8 = gamelink::BitPacket::QuantiseDirection(f.x, f.y, 8);
    r.action = o.action;
    // Fractions are dropped, and an action running past 255 stays at 255, whereas the serial below
    // wraps round after 255.
    r.frame = static_cast<float>(std::clamp(static_cast<int>(o.moveElapsed), 0, 255));
    r.serial = static_cast<uint8_t>(o.actionSerial);
    FillHits(o, &r.hitCount, &r.hits);
    // An attack or a reaction names one contact; the other actions with a
    // detail are ones a monster never takes.
    r.targetCount = 1;
    r.targets[0] = FirstContact(o);
}

}  // namespace gameserver
