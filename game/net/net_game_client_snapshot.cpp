// Snapshot reception: the local player's vitals, flags and hits, every
// entity in view, and the reliable records that ride along.
#include <algorithm>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/pending_hit_queue.h"
#include "game/net/net_game_client.h"
#include "game/net/net_game_world.h"

namespace gamelink {

namespace {

int SignExtend(uint32_t v, int bits) {
    const uint32_t top = 1u << (bits - 1);
    return static_cast<int>(v ^ top) - static_cast<int>(top);
}

bool ReadHit(BitPacket& p, SnapshotHit* h) {
    uint32_t first = 0, reaction = 0, second = 0, value = 0, health = 0, damage = 0, attacker = 0;
    if (!p.ReadBits(&first, 1) || !p.ReadBits(&reaction, 6) || !p.ReadBits(&second, 1) ||
        !p.ReadBits(&value, 7) || !p.ReadBits(&health, 8) || !p.ReadBits(&damage, 12) ||
        !p.ReadBits(&attacker, 16)) {
        return false;
    }
    h->first = static_cast<uint8_t>(first);
    h->reaction = static_cast<int32_t>(reaction);
    h->second = static_cast<uint8_t>(second);
    h->value = static_cast<float>(SignExtend(value, 7));
    h->health = static_cast<uint8_t>(health);
    h->damage = SignExtend(damage, 12);
    h->attacker = attacker;
    return true;
}

bool ReadHits(BitPacket& p, SnapshotRecord* r) {
    uint32_t n = 0;
    if (!p.ReadBits(&n, 2)) return false;
    r->hitCount = static_cast<int32_t>(std::min<uint32_t>(n, SnapshotRecord::kMaxHits));
    for (uint32_t i = 0; i < n; ++i) {
        SnapshotHit scratch;
        if (!ReadHit(p, i < SnapshotRecord::kMaxHits ? &r->hits[i] : &scratch)) return false;
    }
    return true;
}

bool ReadPos3(BitPacket& p, float* xyz) {
    return p.ReadFloats(xyz, 3);
}

// The stat of a player from its 7-bit fraction of the record's maximum.
void StoreFraction(ActorStats* s, int word, int maxWord, uint32_t fraction, bool atLeastOne) {
    if (!s) return;
    int value = static_cast<int>((static_cast<int64_t>(s->Word(maxWord)) * fraction) / 127);
    if (atLeastOne && fraction != 0) value = std::max(value, 1);
    if (s->Word(word) != value) {
        s->Set(word, value);
        s->MarkDirty();
    }
}

}  // namespace

bool NetGameClient::OnWorldSnapshot(BitPacket& p) {
    // Dry run on copies: a snapshot that does not read whole changes nothing.
    {
        BitPacket dry(1);
        dry.AttachReceived(message_, messageLength_);
        dry.SetCursor(p.Cursor());
        WorldReplica replica = replica_;
        RequestQueue requests = requests_;
        GameEventReceiver events = events_;
        events.SetOwner(nullptr);
        if (!ReadSnapshot(dry, nullptr, replica, requests, events)) return false;
    }
    return ReadSnapshot(p, world_, replica_, requests_, events_);
}

bool NetGameClient::ReadSnapshot(BitPacket& p, NetGameWorld* world, WorldReplica& replica,
                                 RequestQueue& requests, GameEventReceiver& events) {
    uint32_t stamp = 0, scene = 0, v = 0;
    if (!ReadSnapshotHeader(p, &stamp, &scene)) return false;
    replica.BeginFrame();
    if (world && static_cast<int>(scene) != GetSceneNumber() && !world->IsActive()) return true;

    // The local player.
    SnapshotRecord local;
    local.stamp = stamp;
    local.kind = 1;
    local.id = static_cast<uint32_t>(replica.ownId);
    uint32_t action = 0, serial = 0, vitals[3] = {}, flags = 0;
    if (!p.ReadBits(&action, 6) || !p.ReadBits(&serial, 8) || !p.ReadBits(&vitals[0], 20) ||
        !p.ReadBits(&vitals[1], 20) || !p.ReadBits(&vitals[2], 20) || !p.ReadBits(&flags, 5) ||
        !ReadHits(p, &local)) {
        return false;
    }
    local.action = static_cast<int32_t>(action);
    local.serial = static_cast<uint8_t>(serial);
    ActorStats* localStats = world ? world->LocalStats() : nullptr;
    Actor* localActor = world ? world->LocalActor() : nullptr;
    if (localStats) {
        const int words[3] = {stats_id::kHealth, stats_id::kMana, stats_id::kEnergy};
        for (int i = 0; i < 3; ++i) {
            if (localStats->Word(words[i]) != static_cast<int32_t>(vitals[i])) {
                localStats->Set(words[i], static_cast<int32_t>(vitals[i]));
                localStats->MarkDirty();
            }
        }
    }
    if (vitals[0] == 0 && localActor && localActor->action != 36 && localActor->action != 53) {
        localActor->SetAction(36, 0);
    }
    for (int i = 0; i < 5; ++i) replica.SetFrameFlag(i, static_cast<uint8_t>((flags >> i) & 1));
    if (action >= 11 && action <= 13) {
        if (!p.ReadBits(&v, 1)) return false;
        if (world) localHoldFlag_ = static_cast<uint8_t>(v);
    } else if (world) {
        localHoldFlag_ = 0;
    }
    const bool localAlive = !localStats || localStats->Word(stats_id::kHealth) > 0;
    if (world && local.hitCount > 0 && localAlive) world->QueueLocalHits(local);
    if (!p.ReadBits(&v, 1)) return false;
    if (v) {
        if (!events.Read(p)) return false;
    } else {
        events.ClearReceived();
    }
    if (!p.ReadBits(&v, 1)) return false;
    if (v && !requests.ReadAck(p)) return false;
    // While a script waits for a reply the world stands still.
    if (waiting_) return true;

    // The entities in view.
    uint32_t count = 0;
    if (!p.ReadBits(&count, 5)) return false;
    for (uint32_t e = 0; e < count; ++e) {
        SnapshotRecord r;
        r.stamp = stamp;
        if (!p.ReadBits(&r.id, 16)) return false;
        uint32_t entityFlags = 0;
        if (r.id & 0x8000) {
            r.kind = 3;
            uint32_t character = 0, health = 0;
            if (!p.ReadBits(&character, 10) || !p.ReadBits(&health, 8) || !p.ReadBits(&entityFlags, 5))
                return false;
            r.character = static_cast<int32_t>(character);
            r.health = static_cast<uint8_t>(health);
            for (int i = 0; i < 5; ++i)
                replica.SetNpcByte(r.id, i, static_cast<uint8_t>((entityFlags >> i) & 1));
            replica.MarkNpcSeen(r.id);
        } else if (r.id & 0x4000) {
            r.kind = 2;
        } else {
            r.kind = 1;
            uint32_t fractions[3] = {}, inView = 0;
            if (!p.ReadBits(&fractions[0], 7) || !p.ReadBits(&fractions[1], 7) ||
                !p.ReadBits(&fractions[2], 7) || !p.ReadBits(&entityFlags, 5) || !p.ReadBits(&inView, 1)) {
                return false;
            }
            ActorStats* s = world ? world->FindPlayerStats(r.id) : nullptr;
            StoreFraction(s, stats_id::kHealth, stats_id::kMaxHealth, fractions[0], true);
            StoreFraction(s, stats_id::kMana, stats_id::kMaxMana, fractions[1], false);
            StoreFraction(s, stats_id::kEnergy, stats_id::kMaxEnergy, fractions[2], false);
            for (int i = 0; i < 5; ++i)
                replica.SetPlayerByte(r.id, i, static_cast<uint8_t>((entityFlags >> i) & 1));
            if (!inView) {
                if (world && replica.HasPlayerChanged(r.id)) world->HideRemotePlayer(r.id);
                continue;
            }
            replica.MarkPlayerSeen(r.id);
        }
        uint32_t heading = 0, frame = 0, rserial = 0, ract = 0;
        if (!ReadPos3(p, r.position) || !p.ReadBits(&heading, 8)) return false;
        r.heading = static_cast<float>(heading) * kHeadingStep;
        if (r.kind == 1 && replica.HasPlayerChanged(r.id)) {
            uint8_t bytes[5];
            for (int i = 0; i < 5; ++i) bytes[i] = static_cast<uint8_t>((entityFlags >> i) & 1);
            if (world) world->ShowRemotePlayer(r.id, r.position, r.heading, bytes);
            replica.CommitPlayer(r.id);
        }
        if (!p.ReadBits(&ract, 6) || !p.ReadBits(&frame, 8) || !p.ReadBits(&rserial, 8)) return false;
        r.action = static_cast<int32_t>(ract);
        r.frame = static_cast<float>(frame);
        r.serial = static_cast<uint8_t>(rserial);
        if (r.kind == 2) {
            if (ract == 19) {
                if (!p.ReadBits(&v, 7)) return false;
                r.clip = static_cast<int32_t>(v);
            }
            if (world && static_cast<int>(r.id & 0x0FFF) != heldObject_) world->ApplySceneObjectState(r);
            continue;
        }
        if (r.kind == 1) {
            if (!p.ReadBits(&v, 2)) return false;
            r.stance = static_cast<int32_t>(v);
        }
        if (!ReadHits(p, &r)) return false;
        const uint32_t a = ract;
        if (a == 3 || a == 6) {
            if (!p.ReadFloatBits(&r.jump[0], 32) || !p.ReadFloatBits(&r.jump[1], 32)) return false;
        } else if (a >= 11 && a <= 13) {
            if (!p.ReadBits(&v, 8)) return false;
            r.heldIndex = v == 255 ? -1 : static_cast<int32_t>(v);
            if (v != 255 && !ReadPos3(p, r.heldPosition)) return false;
        } else if (a == 19) {
            if (!p.ReadBits(&v, 7)) return false;
            r.clip = static_cast<int32_t>(v);
        } else if (a >= 26 && a <= 28) {
            uint32_t n = 0;
            if (r.kind == 1 && !p.ReadBits(&n, 2)) return false;
            r.targetCount = static_cast<int32_t>(n + 1);
            for (uint32_t k = 0; k <= n; ++k) {
                if (!p.ReadBits(&r.targets[k], 16)) return false;
            }
        } else if ((a >= 29 && a <= 35) || a == 44 || a == 50) {
            if (!p.ReadBits(&r.targets[0], 16)) return false;
            r.targetCount = 1;
        } else if (a == 48) {
            if (!p.ReadBits(&v, 2)) return false;
            r.stance = static_cast<int32_t>(v);
        }
        if (r.kind == 1) {
            if (world && r.hitCount > 0) world->QueuePlayerHits(r);
            if (world) world->ApplyPlayerState(r);
        } else if (!replica.HasNpc(r.id)) {
            replica.AddNpc(r.id);
            if (world) world->CreateRemoteCharacter(r.id, r.character, r.position, r.heading, r.action);
        } else {
            if (world && r.hitCount > 0) world->QueueNpcHits(r);
            if (world) world->ApplyNpcState(r);
        }
    }

    // Tagged records until the end.
    while (RemainingBits(p) >= 4) {
        uint32_t tag = 0;
        if (!p.ReadBits(&tag, 4)) return false;
        switch (tag) {
            case 0:
                if (!replica.removedIds.Read(p)) return false;
                break;
            case 1:
                if (!replica.groundItems.Read(p)) return false;
                break;
            case 3:
                return ReadScoreValues(p, world);
            case 4: {
                float t = 0;
                if (!p.ReadFloatBits(&t, 32)) return false;
                if (world) world->SetGameTime(GameTimeSeconds(t));
                break;
            }
            case 5: {
                uint32_t seq = 0, delay = 0, amount = 0;
                if (!p.ReadBits(&seq, 2) || !p.ReadBits(&delay, 7) || !p.ReadBits(&amount, 12)) return false;
                if (static_cast<int>(seq) != replica.damage.sequence) {
                    replica.damage.sequence = static_cast<int>(seq);
                    if (localStats) localStats->ChangeAttr(stats_id::kHealth, 2, static_cast<int>(amount));
                    if (localActor) {
                        localActor->hits.AddUnique(
                            PendingHit::Make(6, static_cast<float>(delay), static_cast<int>(amount), 0),
                            true);
                    }
                }
                replica.damage.received = true;
                break;
            }
            case 6: {
                uint32_t seq = 0, experience = 0, money = 0;
                if (!p.ReadBits(&seq, 2) || !p.ReadBits(&experience, 11) || !p.ReadBits(&money, 14))
                    return false;
                if (static_cast<int>(seq) != replica.reward.sequence) {
                    replica.reward.sequence = static_cast<int>(seq);
                    int levels = 0;
                    if (localStats) {
                        levels = localStats->AddExperience(static_cast<int>(experience));
                        localStats->ChangeMoney(1, static_cast<int>(money));
                    }
                    if (world) world->ShowFloatingNumber(localActor, static_cast<int>(experience), 2);
                    if (levels > 0 && localActor)
                        localActor->hits.AddUnique(PendingHit::Make(3, 30.0f, 0, 0), true);
                }
                replica.reward.received = true;
                break;
            }
            case 9:
                if (!replica.itemRefOut.ReadAck(p)) return false;
                break;
            case 10:
                if (!replica.itemRefIn.Read(p)) return false;
                break;
            default:
                break;  // 2, 7, 8, 11..15 carry nothing
        }
    }
    if (!world) return true;

    for (uint16_t id : replica.removedIds.NewIds()) {
        replica.RemoveNpc(id);
        world->RemoveNpc(id);
    }
    ApplyLocalEffects();
    ApplyPartyEffects();
    ApplyNpcEffects();
    for (const GroundItemRecord& g : replica.groundItems.NewAppearances()) {
        const float pos[3] = {g.pos.x, g.pos.y, g.pos.z};
        if (g.type == kMoneyItemType) {
            world->AddDroppedItem(26, 2, pos, static_cast<int>(g.id), static_cast<int>(g.value));
        } else {
            world->AddDroppedItem(static_cast<int>(g.type), static_cast<int>(g.value), pos,
                                  static_cast<int>(g.id), 1);
        }
    }
    for (uint32_t id : replica.groundItems.NewRemovals()) world->RemoveDroppedItem(static_cast<int>(id));
    return true;
}

bool NetGameClient::ReadScoreValues(BitPacket& p, NetGameWorld* world) {
    while (RemainingBits(p) >= 46) {
        uint32_t id = 0, a = 0, b = 0, c = 0;
        if (!p.ReadBits(&id, 16) || !p.ReadBits(&a, 10) || !p.ReadBits(&b, 10) || !p.ReadBits(&c, 10))
            return false;
        if (!world) continue;
        ActorStats* s =
            static_cast<int32_t>(id) == replica_.ownId ? world->LocalStats() : world->FindPlayerStats(id);
        if (!s) continue;
        s->SetScoreA(static_cast<int>(a));
        s->SetScoreB(static_cast<int>(b));
        s->SetScoreC(static_cast<int>(c));
    }
    return true;
}

void NetGameClient::ApplyLocalEffects() {
    Actor* actor = world_->LocalActor();
    bool changed = false, set = false;
    for (int i = 0; i < 5; ++i) {
        const uint8_t now = replica_.FrameFlag(i);
        if (now == replica_.PrevFrameFlag(i)) continue;
        changed = true;
        if (now) {
            set = true;
            if (actor) actor->StartEffect(i, 1);
            world_->ShowHudStatusIcon(0, i);
            world_->SetStatusFlag(i, 1);
        } else {
            if (actor) actor->StopEffect(i);
            world_->SetStatusFlag(i, 0);
        }
    }
    if (changed && !set) world_->ShowHudStatusIcon(0, -1);
}

void NetGameClient::ApplyPartyEffects() {
    for (const WorldReplica::PlayerEntry& pl : replica_.Players()) {
        if (pl.bytes == pl.prevBytes) continue;
        Actor* actor = world_->FindPartyMember(pl.id);
        if (!actor) continue;
        // The icons show on the player's own party panel; panel 0 is the local player's.
        const int panel = actor->stats ? actor->stats->Word(stats_id::kHudSlot) : 0;
        const bool hasPanel = panel >= 1 && panel <= 3;
        bool set = false;
        for (size_t i = 0; i < pl.bytes.size(); ++i) {
            if (pl.bytes[i] == pl.prevBytes[i]) continue;
            if (pl.bytes[i]) {
                set = true;
                if (pl.seen) actor->StartEffect(static_cast<int>(i), 1);
                if (hasPanel) world_->ShowHudStatusIcon(panel, static_cast<int>(i));
            } else {
                actor->StopEffect(static_cast<int>(i));
            }
        }
        if (!set && hasPanel) world_->ShowHudStatusIcon(panel, -1);
    }
}

void NetGameClient::ApplyNpcEffects() {
    for (const WorldReplica::NpcEntry& n : replica_.Npcs()) {
        if (n.bytes == n.prevBytes) continue;
        Actor* actor = world_->FindNpc(n.id);
        if (!actor) continue;
        for (size_t i = 0; i < n.bytes.size(); ++i) {
            if (n.bytes[i] == n.prevBytes[i]) continue;
            if (n.bytes[i]) {
                actor->StartEffect(static_cast<int>(i), 1);
            } else {
                actor->StopEffect(static_cast<int>(i));
            }
        }
    }
}

}  // namespace gamelink
