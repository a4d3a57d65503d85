/*
 * Converts a world snapshot between its bit-packed message and a plain record. Decoding reads the
 * header, the local player's state, up to 31 entities and then tagged records, and returns nothing
 * when a read fails. Encoding writes the same fields in the same order, cutting most integers to
 * their field width. Which fields follow often depends on values already read, such as an entity's
 * id, its action or a presence bit. A layout change on one side therefore needs the same change on
 * the other, or everything after it is read out of place.
 */
#include "link/snapshot_message.h"

#include "gamedata/actor_action.h"
#include "link/game_messages.h"

namespace gamelink {
namespace {

// Keeps the low n bits. Shifting a 32-bit value by 32 is undefined, so n of 32 or more returns v
// whole.
uint32_t SnapLow(uint32_t v, int n) {
    return n >= 32 ? v : v & ((1u << n) - 1u);
}

// Reads the low `bits` bits as two's complement: flipping the top bit and then subtracting it
// moves the upper half below zero. With 7 bits, 127 becomes 63 - 64 = -1, and 5 becomes 69 - 64 =
// 5.
int32_t SnapSignExtend(uint32_t v, int bits) {
    const uint32_t top = 1u << (bits - 1);
    return static_cast<int32_t>(v ^ top) - static_cast<int32_t>(top);
}

// Which action part follows an entity's hits.
bool IsJump(uint32_t a) {
    // Decoder and encoder both branch on these four tests, so changing one changes the message
    // layout and both ends must agree on it.
    return a == kActJump || a == kActFall;
}
bool IsHold(uint32_t a) {
    return a >= kActHoldMoveA && a <= kActHoldObject;
}
bool IsTargetAttack(uint32_t a) {
    return a >= kActTargetAttack1 && a <= kActTargetAttack3;
}
bool HasAttacker(uint32_t a) {
    return (a >= kActHit1 && a <= kActGuard) || a == kActBlownAway || a == kActArmedApproach;
}

// Most fields pass through 32-bit locals and reach the narrower members only once the whole hit
// has been read; attacker is read straight into place.
bool DecodeHit(BitPacket& p, SnapshotHit* h) {
    uint32_t first = 0, reaction = 0, second = 0, value = 0, health = 0, damage = 0;
    if (!p.ReadBits(&first, 1) || !ReadAction(p, &reaction) || !p.ReadBits(&second, 1) ||
        !p.ReadBits(&value, 7) || !p.ReadBits(&health, 8) || !p.ReadBits(&damage, 12) ||
        !p.ReadBits(&h->attacker, 16)) {
        return false;
    }
    h->first = static_cast<uint8_t>(first);
    h->reaction = static_cast<ActorAction>(reaction);  // ReadAction refused a number no action has
    h->second = static_cast<uint8_t>(second);
    h->value = static_cast<float>(SnapSignExtend(value, 7));
    h->health = static_cast<uint8_t>(health);
    h->damage = SnapSignExtend(damage, 12);
    return true;
}

// One hit takes 51 bits: 1 + 6 + 1 + 7 + 8 + 12 + 16. The fraction of `value` is lost: -3.7 is cut
// to -3, sent as 125 and read back as -3. Seven signed bits hold -64 to 63, so 100 would come back
// as -28.
bool EncodeHit(const SnapshotHit& h, BitPacket& p) {
    return p.WriteBits(SnapLow(h.first, 1), 1) &&
           p.WriteBits(SnapLow(static_cast<uint32_t>(h.reaction), 6), 6) &&
           p.WriteBits(SnapLow(h.second, 1), 1) &&
           p.WriteBits(SnapLow(static_cast<uint32_t>(static_cast<int32_t>(h.value)), 7), 7) &&
           p.WriteBits(h.health, 8) && p.WriteBits(SnapLow(static_cast<uint32_t>(h.damage), 12), 12) &&
           p.WriteBits(SnapLow(h.attacker, 16), 16);
}

bool DecodeHits(BitPacket& p, int32_t* count, std::array<SnapshotHit, 3>* hits) {
    uint32_t n = 0;
    // Two bits give 0 to 3, exactly what the array holds, so the loop needs no bound check of its
    // own.
    if (!p.ReadBits(&n, 2)) return false;
    *count = static_cast<int32_t>(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (!DecodeHit(p, &(*hits)[i])) return false;
    }
    return true;
}

}  // namespace

bool EncodeSnapshotHits(BitPacket& p, int32_t count, const std::array<SnapshotHit, 3>& hits) {
    // The count is refused rather than masked: 4 cut to two bits would announce no hits while hits
    // still followed.
    if (count < 0 || count > 3) return false;
    bool ok = p.WriteBits(static_cast<uint32_t>(count), 2);
    for (int32_t i = 0; i < count; ++i) ok = ok && EncodeHit(hits[static_cast<size_t>(i)], p);
    return ok;
}

namespace {

bool DecodeFlags(BitPacket& p, uint8_t* flags) {
    uint32_t v = 0;
    if (!p.ReadBits(&v, 5)) return false;
    *flags = static_cast<uint8_t>(v);
    return true;
}

bool DecodeLocal(BitPacket& p, SnapshotLocal* l) {
    if (!ReadAction(p, &l->action) || !p.ReadBits(&l->serial, 8) || !p.ReadBits(&l->vitals[0], 20) ||
        !p.ReadBits(&l->vitals[1], 20) || !p.ReadBits(&l->vitals[2], 20) || !DecodeFlags(p, &l->flags) ||
        !DecodeHits(p, &l->hitCount, &l->hits)) {
        return false;
    }
    uint32_t v = 0;
    // This flag has no presence bit; the action read above decides whether it is there. For other
    // actions it keeps its default.
    if (IsHold(l->action)) {
        if (!p.ReadBits(&v, 1)) return false;
        l->holdFlag = static_cast<uint8_t>(v);
    }
    // The events and the acknowledgement each have a presence bit, so a missing acknowledgement
    // stays empty and differs from an acknowledged 0.
    if (!p.ReadBits(&v, 1)) return false;
    if (v) {
        l->events = DecodeEventBatch(p);
        if (!l->events) return false;
    }
    if (!p.ReadBits(&v, 1)) return false;
    if (v) {
        uint32_t seq = 0;
        if (!p.ReadBits(&seq, 2)) return false;
        l->requestAck = seq;
    }
    return true;
}

bool EncodeLocal(const SnapshotLocal& l, BitPacket& p) {
    bool ok = p.WriteBits(SnapLow(l.action, 6), 6) && p.WriteBits(SnapLow(l.serial, 8), 8);
    for (uint32_t v : l.vitals) ok = ok && p.WriteBits(SnapLow(v, 20), 20);
    ok = ok && p.WriteBits(SnapLow(l.flags, 5), 5) && EncodeSnapshotHits(p, l.hitCount, l.hits);
    // Tests the action as cut to six bits, which is the number the decoder sees, so both sides
    // agree on whether the flag follows.
    if (IsHold(SnapLow(l.action, 6))) ok = ok && p.WriteBits(SnapLow(l.holdFlag, 1), 1);
    // The emptiness test has to come before the dereference; an absent batch costs one zero bit.
    ok = ok && p.WriteBits(l.events ? 1 : 0, 1) && (!l.events || EncodeEventBatch(*l.events, p));
    ok = ok && p.WriteBits(l.requestAck ? 1 : 0, 1) &&
         (!l.requestAck || p.WriteBits(SnapLow(*l.requestAck, 2), 2));
    return ok;
}

// The fields before the position: what tells the three kinds apart.
bool DecodeEntityHead(BitPacket& p, SnapshotEntity* e) {
    // The kind is not sent but follows from the id: NPC ids are tested first, then scene objects,
    // and the rest are players. Only a player's head carries fractions and an in-view bit, so the
    // other kinds keep inView at its default of true.
    SnapshotRecord& r = e->record;
    if (!p.ReadBits(&r.id, 16)) return false;
    if (IsNpcId(r.id)) {
        r.kind = EntityKind::kNpc;
        uint32_t character = 0, health = 0;
        if (!p.ReadBits(&character, 10) || !p.ReadBits(&health, 8) || !DecodeFlags(p, &e->flags))
            return false;
        r.character = static_cast<int32_t>(character);
        r.health = static_cast<uint8_t>(health);
        return true;
    }
    if (IsSceneObjectId(r.id)) {
        r.kind = EntityKind::kSceneObject;
        return true;
    }
    r.kind = EntityKind::kPlayer;
    uint32_t inView = 0;
    if (!p.ReadBits(&e->fractions[0], 7) || !p.ReadBits(&e->fractions[1], 7) ||
        !p.ReadBits(&e->fractions[2], 7) || !DecodeFlags(p, &e->flags) || !p.ReadBits(&inView, 1)) {
        return false;
    }
    e->inView = inView != 0;
    return true;
}

// Needs r.action and r.kind set beforehand, since they select the fields. An action without a
// branch here has no extra bits and succeeds.
bool DecodeActionPart(BitPacket& p, SnapshotRecord& r) {
    const uint32_t a = static_cast<uint32_t>(r.action);
    uint32_t v = 0;
    if (IsJump(a)) return p.ReadFloatBits(&r.jump[0], 32) && p.ReadFloatBits(&r.jump[1], 32);
    if (IsHold(a)) {
        if (!p.ReadBits(&v, 8)) return false;
        // 255 stands for -1 and no position follows it; 12 gives index 12 and then three floats.
        r.heldIndex = v == 255 ? -1 : static_cast<int32_t>(v);
        return v == 255 || p.ReadFloats(r.heldPosition, 3);
    }
    if (a == kActEmote) {
        if (!p.ReadBits(&v, 7)) return false;
        r.clip = static_cast<int32_t>(v);
        return true;
    }
    if (IsTargetAttack(a)) {
        uint32_t n = 0;
        // A player sends the count less one, so a 2 means three targets. For an NPC no count is
        // sent: n stays 0 and exactly one target is read.
        if (r.kind == EntityKind::kPlayer && !p.ReadBits(&n, 2)) return false;
        r.targetCount = static_cast<int32_t>(n + 1);
        for (uint32_t k = 0; k <= n; ++k) {
            if (!p.ReadBits(&r.targets[k], 16)) return false;
        }
        return true;
    }
    if (HasAttacker(a)) {
        r.targetCount = 1;
        return p.ReadBits(&r.targets[0], 16);
    }
    if (a == kActStanceChange) {
        if (!p.ReadBits(&v, 2)) return false;
        // For a player this replaces the stance that DecodeEntity read before the hits.
        r.stance = static_cast<int32_t>(v);
    }
    return true;
}

}  // namespace

bool EncodeSnapshotActionPart(const SnapshotRecord& r, BitPacket& p) {
    const uint32_t a = SnapLow(static_cast<uint32_t>(r.action), 6);
    if (IsJump(a)) return p.WriteFloatBits(r.jump[0], 32) && p.WriteFloatBits(r.jump[1], 32);
    if (IsHold(a)) {
        // Any index outside 0 to 254 goes out as 255 and reads back as -1, with no position.
        if (r.heldIndex < 0 || r.heldIndex >= 255) return p.WriteBits(255, 8);
        return p.WriteBits(static_cast<uint32_t>(r.heldIndex), 8) && p.WriteFloats(r.heldPosition, 3);
    }
    if (a == kActEmote) return p.WriteBits(SnapLow(static_cast<uint32_t>(r.clip), 7), 7);
    if (IsTargetAttack(a)) {
        // r.kind must agree with the id here, because the decoder derives the kind from the id. A
        // mismatch would add or drop the two count bits and shift all that follows.
        const bool player = r.kind == EntityKind::kPlayer;
        const int32_t n = player ? r.targetCount : 1;
        if (n < 1 || n > SnapshotRecord::kMaxTargets) return false;
        bool ok = !player || p.WriteBits(static_cast<uint32_t>(n - 1), 2);
        for (int32_t k = 0; k < n; ++k)
            ok = ok && p.WriteBits(SnapLow(r.targets[static_cast<size_t>(k)], 16), 16);
        return ok;
    }
    if (HasAttacker(a)) return p.WriteBits(SnapLow(r.targets[0], 16), 16);
    if (a == kActStanceChange) return p.WriteBits(SnapLow(static_cast<uint32_t>(r.stance), 2), 2);
    return true;
}

namespace {

// The stamp comes from the message header and is copied into each record, as entities carry none
// of their own.
bool DecodeEntity(BitPacket& p, uint32_t stamp, SnapshotEntity* e) {
    SnapshotRecord& r = e->record;
    r.stamp = stamp;
    if (!DecodeEntityHead(p, e)) return false;
    // For a player out of view the message goes straight on to the next entity. Reading further
    // would consume that entity's bits; the remaining fields keep their defaults.
    if (!e->inView) return true;
    uint32_t action = 0, frame = 0, serial = 0, v = 0;
    if (!p.ReadFloats(r.position, 3) || !p.ReadBits(&e->heading8, 8) || !ReadAction(p, &action) ||
        !p.ReadBits(&frame, 8) || !p.ReadBits(&serial, 8)) {
        return false;
    }
    // The encoder writes heading8, not this derived value, so changing only r.heading does not
    // change what is sent.
    r.heading = static_cast<float>(e->heading8) * kHeadingStep;
    r.action = static_cast<ActorAction>(action);  // ReadAction refused a number no action has
    r.frame = static_cast<float>(frame);
    r.serial = static_cast<uint8_t>(serial);
    // Scene objects have no stance, hits or action part; the clip of an emote is their one extra
    // field.
    if (r.kind == EntityKind::kSceneObject) {
        if (action != kActEmote) return true;
        if (!p.ReadBits(&v, 7)) return false;
        r.clip = static_cast<int32_t>(v);
        return true;
    }
    if (r.kind == EntityKind::kPlayer) {
        if (!p.ReadBits(&v, 2)) return false;
        r.stance = static_cast<int32_t>(v);
    }
    return DecodeHits(p, &r.hitCount, &r.hits) && DecodeActionPart(p, r);
}

}  // namespace

// Chooses the layout from the id cut to 16 bits, as the decoder does, and not from r.kind.
bool EncodeSnapshotEntity(const SnapshotEntity& e, BitPacket& p) {
    const SnapshotRecord& r = e.record;
    bool ok = p.WriteBits(SnapLow(r.id, 16), 16);
    const uint32_t id = SnapLow(r.id, 16);
    if (IsNpcId(id)) {
        ok = ok && p.WriteBits(SnapLow(static_cast<uint32_t>(r.character), 10), 10) &&
             p.WriteBits(r.health, 8) && p.WriteBits(SnapLow(e.flags, 5), 5);
    } else if (!IsSceneObjectId(id)) {
        for (uint32_t f : e.fractions) ok = ok && p.WriteBits(SnapLow(f, 7), 7);
        ok = ok && p.WriteBits(SnapLow(e.flags, 5), 5) && p.WriteBits(e.inView ? 1 : 0, 1);
        // Only a player can stop here. The other kinds have no bit to say they are out of view, so
        // their inView is ignored.
        if (!e.inView) return ok;
    }
    // The cut action is used for the scene object test below as well, to match the decoder. The
    // frame loses its fraction: 12.9 is sent as 12.
    const uint32_t action = SnapLow(static_cast<uint32_t>(r.action), 6);
    ok = ok && p.WriteFloats(r.position, 3) && p.WriteBits(SnapLow(e.heading8, 8), 8) &&
         p.WriteBits(action, 6) && p.WriteBits(SnapLow(static_cast<uint32_t>(r.frame), 8), 8) &&
         p.WriteBits(r.serial, 8);
    if (IsSceneObjectId(id)) {
        return ok && (action != kActEmote || p.WriteBits(SnapLow(static_cast<uint32_t>(r.clip), 7), 7));
    }
    if (!IsNpcId(id)) ok = ok && p.WriteBits(SnapLow(static_cast<uint32_t>(r.stance), 2), 2);
    return ok && EncodeSnapshotHits(p, r.hitCount, r.hits) && EncodeSnapshotActionPart(r, p);
}

namespace {

bool DecodeScores(BitPacket& p, std::vector<SnapshotScore>* scores) {
    // A score takes 46 bits: 16 for the id and three times 10. No count is sent, so with 100 bits
    // left two scores are read and the last 8 bits are ignored.
    while (RemainingBits(p) >= 46) {
        SnapshotScore s;
        if (!p.ReadBits(&s.id, 16) || !p.ReadBits(&s.a, 10) || !p.ReadBits(&s.b, 10) || !p.ReadBits(&s.c, 10))
            return false;
        scores->push_back(s);
    }
    return true;
}

// One tagged record after its tag; `known` is false for the tags that carry
// nothing, which the record does not keep.
bool DecodeTagged(BitPacket& p, SnapshotTagged* t, bool* known) {
    *known = true;
    switch (t->tag) {
        case kSnapTagIdList: {
            auto r = DecodeIdList(p);
            if (r) t->idList = std::move(*r);
            return r.has_value();
        }
        case kSnapTagGroundItems: {
            auto r = DecodeGroundItems(p);
            if (r) t->groundItems = std::move(*r);
            return r.has_value();
        }
        case kSnapTagGameTime:
            return p.ReadFloatBits(&t->gameTime, 32);
        case kSnapTagDamage:
            return p.ReadBits(&t->sequence, 2) && p.ReadBits(&t->delay, 7) && p.ReadBits(&t->amount, 12);
        case kSnapTagReward:
            return p.ReadBits(&t->sequence, 2) && p.ReadBits(&t->amount, 11) && p.ReadBits(&t->money, 14);
        case kSnapTagItemRefAck:
            return p.ReadBits(&t->sequence, 2);
        case kSnapTagItemRef: {
            auto r = DecodeItemRef(p);
            if (r) t->itemRef = *r;
            return r.has_value();
        }
        default:
            *known = false;  // 2, 7, 8, 11..15 carry nothing
            // Succeeds without reading anything, so the caller takes the next four bits as another
            // tag.
            return true;
    }
}

bool EncodeTagged(const SnapshotTagged& t, BitPacket& p) {
    if (!p.WriteBits(SnapLow(t.tag, 4), 4)) return false;
    switch (t.tag) {
        case kSnapTagIdList:
            return EncodeIdList(t.idList, p);
        case kSnapTagGroundItems:
            return EncodeGroundItems(t.groundItems, p);
        case kSnapTagGameTime:
            return p.WriteFloatBits(t.gameTime, 32);
        case kSnapTagDamage:
            return p.WriteBits(SnapLow(t.sequence, 2), 2) && p.WriteBits(SnapLow(t.delay, 7), 7) &&
                   p.WriteBits(SnapLow(t.amount, 12), 12);
        case kSnapTagReward:
            return p.WriteBits(SnapLow(t.sequence, 2), 2) && p.WriteBits(SnapLow(t.amount, 11), 11) &&
                   p.WriteBits(SnapLow(t.money, 14), 14);
        case kSnapTagItemRefAck:
            return p.WriteBits(SnapLow(t.sequence, 2), 2);
        case kSnapTagItemRef:
            return EncodeItemRef(t.itemRef, p);
        // Writes the bare tag. Scores do not belong in this list: the decoder takes everything
        // after their tag as scores, so they go through hasScores instead.
        default:
            return true;
    }
}

}  // namespace

// Compares only the fields that the tag uses, so leftovers in the others do not make two records
// differ. Records with a tag that carries nothing are equal when the tags match.
bool SnapshotTagged::operator==(const SnapshotTagged& o) const {
    if (tag != o.tag) return false;
    switch (tag) {
        case kSnapTagIdList:
            return idList == o.idList;
        case kSnapTagGroundItems:
            return groundItems == o.groundItems;
        case kSnapTagGameTime:
            return gameTime == o.gameTime;
        case kSnapTagDamage:
            return sequence == o.sequence && delay == o.delay && amount == o.amount;
        case kSnapTagReward:
            return sequence == o.sequence && amount == o.amount && money == o.money;
        case kSnapTagItemRefAck:
            return sequence == o.sequence;
        case kSnapTagItemRef:
            return itemRef == o.itemRef;
        default:
            return true;
    }
}

// The message code must already have been read. The result is built in a local, so a failure at
// any point discards everything read so far.
std::optional<WorldSnapshot> DecodeWorldSnapshot(BitPacket& p) {
    WorldSnapshot s;
    uint32_t count = 0;
    if (!ReadSnapshotHeader(p, &s.stamp, &s.scene) || !DecodeLocal(p, &s.local) || !p.ReadBits(&count, 5))
        return std::nullopt;
    // The count is a five-bit field, so at most 31 entities are allocated whatever the message
    // says.
    s.entities.resize(count);
    for (SnapshotEntity& e : s.entities) {
        if (!DecodeEntity(p, s.stamp, &e)) return std::nullopt;
    }
    // No count of tagged records is sent; the loop ends when fewer than the four bits of a tag
    // remain.
    while (RemainingBits(p) >= 4) {
        SnapshotTagged t;
        uint32_t tag = 0;
        bool known = false;
        if (!p.ReadBits(&tag, 4)) return std::nullopt;
        if (tag == kSnapTagScores) {
            // Scores run to the end of the message.
            s.hasScores = true;
            if (!DecodeScores(p, &s.scores)) return std::nullopt;
            break;
        }
        t.tag = static_cast<uint8_t>(tag);
        if (!DecodeTagged(p, &t, &known)) return std::nullopt;
        if (known) s.tagged.push_back(std::move(t));
    }
    // Refuses the message if the packet is marked bad, even when the reads above reported success.
    if (p.IsBad()) return std::nullopt;
    return s;
}

bool EncodeWorldSnapshot(const WorldSnapshot& s, BitPacket& p) {
    // The stamp is cut to nine bits and so wraps at 512: 600 is sent as 88.
    return BeginMessage(p, MsgDirection::kServerToClient, kMsgWorldSnapshot) &&
           p.WriteBits(SnapLow(s.stamp, 9), 9) && EncodeSnapshotBody(s, p);
}

bool EncodeSnapshotBody(const WorldSnapshot& s, BitPacket& p) {
    // More than 31 entities are refused before anything is written, since five bits would turn 32
    // into 0. A later failure can leave part of the body in the packet, so its content is only
    // complete when this returns true.
    if (s.entities.size() > 31 || !p.WriteBits(SnapLow(s.scene, 8), 8) || !EncodeLocal(s.local, p) ||
        !p.WriteBits(static_cast<uint32_t>(s.entities.size()), 5)) {
        return false;
    }
    for (const SnapshotEntity& e : s.entities) {
        if (!EncodeSnapshotEntity(e, p)) return false;
    }
    for (const SnapshotTagged& t : s.tagged) {
        if (!EncodeTagged(t, p)) return false;
    }
    if (s.hasScores) {
        // Scores must come last because the decoder reads them to the end. The tag is written for
        // an empty list too, which keeps hasScores true on the other side.
        bool ok = p.WriteBits(kSnapTagScores, 4);
        for (const SnapshotScore& sc : s.scores) {
            ok = ok && p.WriteBits(SnapLow(sc.id, 16), 16) && p.WriteBits(SnapLow(sc.a, 10), 10) &&
                 p.WriteBits(SnapLow(sc.b, 10), 10) && p.WriteBits(SnapLow(sc.c, 10), 10);
        }
        if (!ok) return false;
    }
    return !p.IsBad();
}

}  // namespace gamelink
