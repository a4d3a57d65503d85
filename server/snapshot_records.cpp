#include "server/snapshot_records.h"

#include <algorithm>

namespace gameserver {

namespace {

uint32_t Signed(int v, int bits) {
    int lo = -(1 << (bits - 1)), hi = (1 << (bits - 1)) - 1;
    return static_cast<uint32_t>(std::clamp(v, lo, hi)) & ((1u << bits) - 1);
}

bool WriteStatus(gamelink::BitPacket& p, const ServerObject& o) {
    bool ok = true;
    for (uint8_t s : o.status) ok = p.WriteBits(s ? 1 : 0, 1) && ok;
    return ok;
}

}  // namespace

uint32_t HealthFraction(int hp, int maxHp, int bits) {
    if (hp <= 0 || maxHp <= 0) return 0;
    const int64_t top = (int64_t{1} << bits) - 1;
    int64_t v = top * hp / maxHp;
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 1, top));
}

bool WriteHitList(gamelink::BitPacket& p, const ServerObject& o) {
    size_t count = o.pending.empty() || !o.pending.front().first ? 0 : std::min<size_t>(o.pending.size(), 3);
    bool ok = p.WriteBits(static_cast<uint32_t>(count), 2);
    for (size_t i = 0; i < count; ++i) {
        const PendingAction& a = o.pending[i];
        ok = p.WriteBits(a.first ? 1 : 0, 1) && ok;
        ok = p.WriteBits(static_cast<uint32_t>(a.action) & 0x3F, 6) && ok;
        ok = p.WriteBits(a.critical ? 1 : 0, 1) && ok;
        ok = p.WriteBits(Signed(static_cast<int>(a.time), 7), 7) && ok;
        ok = p.WriteBits(HealthFraction(a.hpValue, o.GetMaxHp(), 8), 8) && ok;
        ok = p.WriteBits(Signed(a.damage, 12), 12) && ok;
        ok = p.WriteBits(static_cast<uint32_t>(a.sourceId) & 0xFFFF, 16) && ok;
    }
    return ok;
}

bool WriteAttackContacts(gamelink::BitPacket& p, const ServerObject& o) {
    if (o.contactIds.empty()) return p.WriteBits(0, 2) && p.WriteBits(0xFFFF, 16);
    size_t n = std::min<size_t>(o.contactIds.size(), 4);
    bool ok = p.WriteBits(static_cast<uint32_t>(n - 1), 2);
    for (size_t i = 0; i < n; ++i)
        ok = p.WriteBits(static_cast<uint32_t>(o.contactIds[i]) & 0xFFFF, 16) && ok;
    return ok;
}

bool WriteMonsterRecord(gamelink::BitPacket& p, const ServerObject& o, Vec3 front) {
    bool ok = p.WriteBits((static_cast<uint32_t>(o.id) & 0x7FFF) | 0x8000, 16);
    ok = p.WriteBits(static_cast<uint32_t>(o.characterNumber) & 0x3FF, 10) && ok;
    ok = p.WriteBits(HealthFraction(o.hp, o.maxHp, 8), 8) && ok;
    ok = WriteStatus(p, o) && ok;
    float xyz[3] = {front.x, front.y, front.z};
    ok = p.WriteFloats(xyz, 3) && ok;
    Vec3 f = o.action == kActArmedApproach ? o.velocityDir : o.facing;
    ok = p.WriteDirection(f.x, f.y, 8) && ok;
    ok = p.WriteBits(static_cast<uint32_t>(o.action) & 0x3F, 6) && ok;
    ok = p.WriteBits(static_cast<uint32_t>(std::clamp(static_cast<int>(o.moveElapsed), 0, 255)), 8) && ok;
    ok = p.WriteBits(static_cast<uint32_t>(o.actionSerial) & 0xFF, 8) && ok;
    ok = WriteHitList(p, o) && ok;
    bool contact = IsActionIn(o.action, kActTargetAttack1, kActGuard) || o.action == kActBlownAway ||
                   o.action == kActArmedApproach;
    if (contact)
        ok = p.WriteBits(o.contactIds.empty() ? 0xFFFFu : static_cast<uint32_t>(o.contactIds[0]) & 0xFFFF,
                         16) &&
             ok;
    return ok;
}

}  // namespace gameserver
