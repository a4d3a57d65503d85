// Reads a whole MsgWorldSnapshot as a client would: the own-player record,
// every player, monster and scene-object record, and the tail records. Used
// by the bots and the tests to see what the server sent.
#pragma once

#include <cstdint>
#include <vector>

#include "link/bit_packet.h"
#include "link/event_batches.h"
#include "link/game_messages.h"
#include "link/sync_channels.h"

namespace botrig {

// One hit takes 51 bits in the packet. `time` and `damage` are signed there, in 7 and 12 bits, so
// they range from -64 to 63 and from -2048 to 2047.
struct SnapHit {
    uint32_t first = 0, action = 0, critical = 0, hpFraction = 0, source = 0;
    int time = 0, damage = 0;
};

// Shared by the three kinds of record; fields that a kind does not carry keep their zero. `health`
// has no common scale: it is read from 8 bits for a monster and from 7 for a player.
struct SnapRecord {
    uint32_t id = 0;
    bool full = false;
    uint32_t character = 0, health = 0, mana = 0, energy = 0, status = 0;
    gamelink::Vec3f pos;
    uint32_t facing = 0, action = 0, moveTime = 0, serial = 0, stance = 0;
    std::vector<SnapHit> hits;
    std::vector<uint32_t> contacts;
    // The top two bits of the id tell the kind: 0x8003 and 0xC003 are monsters, 0x4003 is an
    // object, and 0x0003, with both bits clear, is a player.
    bool IsMonster() const { return (id & 0x8000) != 0; }
    bool IsObject() const { return (id & 0xC000) == 0x4000; }
};

// Pass a fresh one to each ReadSnapshot call: records and tags are appended, and the flags of the
// tail are set but not reset.
struct Snapshot {
    uint32_t stamp = 0, scene = 0;
    // Own player.
    uint32_t action = 0, serial = 0, health = 0, mana = 0, energy = 0, status = 0, holding = 0;
    std::vector<SnapHit> hits;
    std::vector<SnapRecord> records;
    // Tail.
    bool hasDamage = false, hasReward = false;
    bool requestAcked = false;  // the own record carried a request acknowledgement
    uint32_t damageSeq = 0, damageDelay = 0, damage = 0;
    uint32_t rewardSeq = 0, experience = 0, money = 0;
    std::vector<uint32_t> tags;
};

// Turns a two's complement field of `bits` bits into an int. For 7 bits, 127 ^ 64 is 63, and less
// 64 that gives -1; 5 becomes 69 and then 5 again. `v` must have no bits set above the field.
inline int SignExtend(uint32_t v, int bits) {
    const uint32_t top = 1u << (bits - 1);
    return static_cast<int>((v ^ top)) - static_cast<int>(top);
}

// The count has 2 bits, so a list holds 0 to 3 hits. On failure `out` already has its new size and
// may be partly filled.
inline bool ReadHits(gamelink::BitPacket& p, std::vector<SnapHit>& out) {
    uint32_t n = 0;
    if (!p.ReadBits(&n, 2)) return false;
    out.resize(n);
    for (SnapHit& h : out) {
        uint32_t t = 0, d = 0;
        if (!p.ReadBits(&h.first, 1) || !p.ReadBits(&h.action, 6) || !p.ReadBits(&h.critical, 1) ||
            !p.ReadBits(&t, 7) || !p.ReadBits(&h.hpFraction, 8) || !p.ReadBits(&d, 12) ||
            !p.ReadBits(&h.source, 16)) {
            return false;
        }
        h.time = SignExtend(t, 7);
        h.damage = SignExtend(d, 12);
    }
    return true;
}

inline bool ReadPos3(gamelink::BitPacket& p, gamelink::Vec3f& v) {
    float xyz[3];
    if (!p.ReadFloats(xyz, 3)) return false;
    v = {xyz[0], xyz[1], xyz[2]};
    return true;
}

// The channels' ends are the caller's: `events` gets the event batch,
// `requests` the request acknowledgement, `ground` and `ids` the tail.
inline bool ReadSnapshot(gamelink::BitPacket& p, Snapshot& s, gamelink::GameEventReceiver& events,
                         gamelink::RequestQueue* requests, gamelink::GroundItemReceiver* ground,
                         gamelink::IdListReceiver* ids) {
    // Fields carry no lengths or markers, so every read must match the sender's width and order;
    // one wrong width shifts everything after it. The first failed read returns false and leaves
    // `s` filled up to that point.
    if (!gamelink::ReadSnapshotHeader(p, &s.stamp, &s.scene)) return false;
    uint32_t v = 0;
    if (!p.ReadBits(&s.action, 6) || !p.ReadBits(&s.serial, 8) || !p.ReadBits(&s.health, 20) ||
        !p.ReadBits(&s.mana, 20) || !p.ReadBits(&s.energy, 20) || !p.ReadBits(&s.status, 5) ||
        !ReadHits(p, s.hits)) {
        return false;
    }
    // This bit is present only for actions 11 to 13, so the action must have been read before it.
    if (s.action >= 11 && s.action <= 13 && !p.ReadBits(&s.holding, 1)) return false;
    if (!p.ReadBits(&v, 1)) return false;
    if (v) {
        if (!events.Read(p)) return false;
    } else {
        // Without a batch the receiver is cleared, so that the caller does not take events of an
        // earlier snapshot for new ones.
        events.ClearReceived();
    }
    if (!p.ReadBits(&v, 1)) return false;
    s.requestAcked = v != 0;
    if (v) {
        if (requests) {
            if (!requests->ReadAck(p)) return false;
        } else if (!p.ReadBits(&v, 2)) {
            // With no queue to take it, the acknowledgement's 2 bits are still consumed to keep
            // the following reads aligned.
            return false;
        }
    }
    uint32_t count = 0;
    // Five bits, so at most 31 records.
    if (!p.ReadBits(&count, 5)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        SnapRecord r;
        if (!p.ReadBits(&r.id, 16)) return false;
        // The id alone selects the layout of the rest of the record, so it comes first and the
        // kinds must be told apart before anything else is read.
        if (r.IsMonster()) {
            r.full = true;
            if (!p.ReadBits(&r.character, 10) || !p.ReadBits(&r.health, 8) || !p.ReadBits(&r.status, 5) ||
                !ReadPos3(p, r.pos) || !p.ReadBits(&r.facing, 8) || !p.ReadBits(&r.action, 6) ||
                !p.ReadBits(&r.moveTime, 8) || !p.ReadBits(&r.serial, 8) || !ReadHits(p, r.hits)) {
                return false;
            }
            // These actions carry one more 16-bit value, kept as the single contact; other monster
            // actions add nothing.
            if ((r.action >= 26 && r.action <= 35) || r.action == 44 || r.action == 50) {
                if (!p.ReadBits(&v, 16)) return false;
                r.contacts.push_back(v);
            }
        } else if (r.IsObject()) {
            r.full = true;
            if (!ReadPos3(p, r.pos) || !p.ReadBits(&r.facing, 8) || !p.ReadBits(&r.action, 6) ||
                !p.ReadBits(&r.moveTime, 8) || !p.ReadBits(&r.serial, 8)) {
                return false;
            }
            // Read only to step over it; the value is not kept.
            if (r.action == 19 && !p.ReadBits(&v, 7)) return false;
        } else {
            uint32_t full = 0;
            // Every player record has this short part. When the `full` bit is 0 the record ends
            // here, so position, action and hits keep their defaults and must not be taken as the
            // player's real state.
            if (!p.ReadBits(&r.health, 7) || !p.ReadBits(&r.mana, 7) || !p.ReadBits(&r.energy, 7) ||
                !p.ReadBits(&r.status, 5) || !p.ReadBits(&full, 1)) {
                return false;
            }
            r.full = full != 0;
            if (r.full) {
                if (!ReadPos3(p, r.pos) || !p.ReadBits(&r.facing, 8) || !p.ReadBits(&r.action, 6) ||
                    !p.ReadBits(&r.moveTime, 8) || !p.ReadBits(&r.serial, 8) || !p.ReadBits(&r.stance, 2) ||
                    !ReadHits(p, r.hits)) {
                    return false;
                }
                // What follows depends on the action. Only contacts are kept; the other values are
                // read into scratch variables to reach the next record.
                const uint32_t a = r.action;
                float f = 0;
                if (a == 3 || a == 6) {
                    if (!p.ReadFloatBits(&f, 32) || !p.ReadFloatBits(&f, 32)) return false;
                } else if (a >= 11 && a <= 13) {
                    gamelink::Vec3f held;
                    // 255 means that no position follows; any other value is followed by three
                    // floats.
                    if (!p.ReadBits(&v, 8) || (v != 255 && !ReadPos3(p, held))) return false;
                } else if (a == 19) {
                    if (!p.ReadBits(&v, 7)) return false;
                } else if (a >= 26 && a <= 28) {
                    uint32_t n = 0;
                    if (!p.ReadBits(&n, 2)) return false;
                    // The loop runs to `n` inclusive, so the 2 bits stand for 1 to 4 contacts and
                    // the list is never empty: n = 0 reads one.
                    for (uint32_t k = 0; k <= n; ++k) {
                        if (!p.ReadBits(&v, 16)) return false;
                        r.contacts.push_back(v);
                    }
                } else if ((a >= 29 && a <= 35) || a == 44) {
                    if (!p.ReadBits(&v, 16)) return false;
                    r.contacts.push_back(v);
                } else if (a == 48) {
                    if (!p.ReadBits(&v, 2)) return false;
                }
            }
        }
        s.records.push_back(std::move(r));
    }
    // Called before the tail is read, and so also for a snapshot that has no ground item entry.
    if (ground) ground->BeginSnapshot();
    // The tail has no count: tags are read until fewer than 4 bits remain, which leaves up to 3
    // bits at the end unread.
    while (gamelink::RemainingBits(p) >= 4) {
        uint32_t tag = 0;
        p.ReadBits(&tag, 4);
        s.tags.push_back(tag);
        bool ok = true;
        switch (tag) {
            case 5:
                s.hasDamage = true;
                ok =
                    p.ReadBits(&s.damageSeq, 2) && p.ReadBits(&s.damageDelay, 7) && p.ReadBits(&s.damage, 12);
                break;
            case 6:
                s.hasReward = true;
                ok = p.ReadBits(&s.rewardSeq, 2) && p.ReadBits(&s.experience, 11) && p.ReadBits(&s.money, 14);
                break;
            case 9:
                ok = p.ReadBits(&v, 2);
                break;
            case 10:
                // `v` is reused in sequence: the 5-bit value replaces the 2-bit one and then sets
                // the width of the last read, 20 bits for 26 and 13 for anything else.
                ok = p.ReadBits(&v, 2) && p.ReadBits(&v, 5) && p.ReadBits(&v, v == 26 ? 20 : 13);
                break;
            case 0: {
                if (ids) {
                    ok = ids->Read(p);
                } else {
                    // A throwaway receiver parses the entry, since only reading it through shows
                    // where the next tag begins.
                    gamelink::IdListReceiver skip;
                    ok = skip.Read(p);
                }
                break;
            }
            case 1: {
                if (ground) {
                    ok = ground->Read(p);
                } else {
                    gamelink::GroundItemReceiver skip;
                    ok = skip.Read(p);
                }
                break;
            }
            case 4: {
                float f = 0;
                ok = p.ReadFloatBits(&f, 32);
                break;
            }
            case 3:
                return true;  // the scores run to the end
            // Tags not listed take no further bits: the tag is recorded and the next 4 bits are
            // read as a new one.
            default:
                break;
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace botrig
