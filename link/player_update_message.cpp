/*
 * Converts a player update between packet bits and a plain record, and compares such records.
 * Decoding takes the fixed and action parts, two optional parts that each follow a presence bit,
 * the camera, and then tagged records until the bits run out; one failed read discards the whole
 * result. Encoding follows the same order, so a change on one side needs its twin on the other.
 * The tagged records have no count in front, which is why they must come last.
 */
#include "link/player_update_message.h"

#include "gamedata/actor_action.h"

namespace gamelink {
namespace {

// The caller sets t->tag first. False means a failed read only; a tag without content succeeds
// with `known` false, so that the caller can skip it and read on.
bool DecodeTagged(BitPacket& p, UpdateTagged* t, bool* known) {
    *known = true;
    switch (t->tag) {
        case kUpdateTagIdListAck:
        case kUpdateTagEffectValue:
            return p.ReadBits(&t->value, 8);
        case kUpdateTagGroundItemAck: {
            auto ack = DecodeGroundItemAck(p);
            if (ack) t->groundItems = std::move(*ack);
            return ack.has_value();
        }
        case kUpdateTagHeldObject: {
            HeldObjectReport& h = t->held;
            // The order of the && chain is the order in the packet, and the first failure ends it.
            // The clip follows only an emote.
            return p.ReadBits(&h.slot, 6) && ReadPos(p, &h.pos) && p.ReadBits(&h.facing, 8) &&
                   ReadAction(p, &h.action) && (h.action != kActEmote || p.ReadBits(&h.clip, 7));
        }
        case kUpdateTagDamageAck:
        case kUpdateTagRewardAck:
        case kUpdateTagItemRefAck:
            return p.ReadBits(&t->value, 2);
        case kUpdateTagItemRef: {
            auto r = DecodeItemRef(p);
            if (r) t->itemRef = *r;
            return r.has_value();
        }
        default:
            *known = false;  // 3, 4, 7 and above 10 carry nothing
            return true;
    }
}

bool EncodeTagged(const UpdateTagged& t, BitPacket& p) {
    if (!p.WriteBits(t.tag & 15u, 4)) return false;
    switch (t.tag) {
        case kUpdateTagIdListAck:
        case kUpdateTagEffectValue:
            return p.WriteBits(t.value & 0xFFu, 8);
        case kUpdateTagGroundItemAck:
            return EncodeGroundItemAck(t.groundItems, p);
        case kUpdateTagHeldObject: {
            const HeldObjectReport& h = t.held;
            // The clip test looks at the same six bits that are sent. Testing the uncut action
            // could make writer and reader disagree on whether a clip follows, and everything
            // after it would shift.
            return p.WriteBits(h.slot & 63u, 6) && WritePos(p, h.pos) && p.WriteBits(h.facing & 0xFFu, 8) &&
                   p.WriteBits(h.action & 63u, 6) &&
                   ((h.action & 63u) != kActEmote || p.WriteBits(h.clip & 127u, 7));
        }
        case kUpdateTagDamageAck:
        case kUpdateTagRewardAck:
        case kUpdateTagItemRefAck:
            return p.WriteBits(t.value & 3u, 2);
        case kUpdateTagItemRef:
            return EncodeItemRef(t.itemRef, p);
        default:
            // Such a record is just its four tag bits, and the decoder does not keep it.
            return true;
    }
}

}  // namespace

// Compares only the content that the tag selects, so leftovers in the other members do not make
// two records differ.
bool UpdateTagged::operator==(const UpdateTagged& o) const {
    if (tag != o.tag) return false;
    switch (tag) {
        case kUpdateTagGroundItemAck:
            return groundItems == o.groundItems;
        case kUpdateTagHeldObject:
            return held == o.held;
        case kUpdateTagItemRef:
            return itemRef == o.itemRef;
        default:
            return value == o.value;
    }
}

// Members are listed by hand: one added to PlayerUpdateHead must be added here too, or a
// difference in it goes unseen.
bool operator==(const PlayerUpdateHead& a, const PlayerUpdateHead& b) {
    return a.scene == b.scene && a.pos == b.pos && a.facing == b.facing && a.frame == b.frame &&
           a.action == b.action && a.serial == b.serial && a.weapon == b.weapon && a.stance == b.stance &&
           a.verticalSpeed == b.verticalSpeed && a.jumpHeight == b.jumpHeight && a.heldIndex == b.heldIndex &&
           a.holdFlag == b.holdFlag && a.heldPos == b.heldPos && a.clip == b.clip && a.effect == b.effect &&
           a.stance2 == b.stance2 && a.targets == b.targets && a.attacker == b.attacker;
}

bool operator==(const CameraRecord& a, const CameraRecord& b) {
    return a.pos == b.pos && a.front == b.front;
}

bool operator==(const PlayerUpdateRecord& a, const PlayerUpdateRecord& b) {
    return a.head == b.head && a.requests == b.requests && a.eventAck == b.eventAck && a.camera == b.camera &&
           a.tagged == b.tagged;
}

std::optional<PlayerUpdateRecord> DecodePlayerUpdate(BitPacket& p) {
    PlayerUpdateRecord u;
    uint32_t bit = 0;
    if (!ReadPlayerUpdateFixed(p, &u.head) || !ReadPlayerUpdateAction(p, &u.head) || !p.ReadBits(&bit, 1))
        return std::nullopt;
    if (bit) {
        u.requests = DecodeRequestBatch(p);
        if (!u.requests) return std::nullopt;
    }
    if (!p.ReadBits(&bit, 1)) return std::nullopt;
    if (bit) {
        uint32_t seq = 0;
        if (!p.ReadBits(&seq, 2)) return std::nullopt;
        // Set only when the presence bit was 1, which keeps an acknowledgement of 0 apart from
        // none at all.
        u.eventAck = seq;
    }
    if (!ReadCamera(p, &u.camera)) return std::nullopt;
    // Each round uses at least four bits, so the loop ends, and up to three leftover bits are
    // ignored. With 9 bits left, two empty tags leave 5 and then 1.
    while (RemainingBits(p) >= 4) {
        UpdateTagged t;
        uint32_t tag = 0;
        bool known = false;
        if (!p.ReadBits(&tag, 4)) return std::nullopt;
        t.tag = static_cast<uint8_t>(tag);
        if (!DecodeTagged(p, &t, &known)) return std::nullopt;
        // A skipped tag has used up only its own four bits, so the next tag is expected directly
        // behind it.
        if (known) u.tagged.push_back(std::move(t));
    }
    if (p.IsBad()) return std::nullopt;
    return u;
}

// After the first failure nothing more is written, but the packet keeps the part already there, so
// it must not be sent when this returns false.
bool EncodePlayerUpdate(const PlayerUpdateRecord& u, BitPacket& p) {
    if (!WritePlayerUpdateHead(p, u.head)) return false;
    bool ok = p.WriteBits(u.requests ? 1 : 0, 1) && (!u.requests || EncodeRequestBatch(*u.requests, p));
    // Sequences are cut to two bits, so 5 travels as 1.
    ok = ok && p.WriteBits(u.eventAck ? 1 : 0, 1) && (!u.eventAck || p.WriteBits(*u.eventAck & 3u, 2));
    ok = ok && WriteCamera(p, u.camera);
    for (const UpdateTagged& t : u.tagged) ok = ok && EncodeTagged(t, p);
    return ok && !p.IsBad();
}

}  // namespace gamelink
