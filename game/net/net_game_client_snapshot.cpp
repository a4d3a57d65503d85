// Snapshot reception: the message is decoded whole into a plain record, then
// applied in the order the server wrote it: the local player's vitals, flags
// and hits, every entity in view, and the reliable records that ride along.
#include <algorithm>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/pending_hit_queue.h"
#include "characters/player_record.h"
#include "game/net/net_game_client.h"
#include "game/net/net_game_world.h"
#include "gamedata/actor_action.h"

namespace gamelink {

namespace {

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

uint8_t FlagBit(uint8_t flags, int i) {
    return static_cast<uint8_t>((flags >> i) & 1);
}

}  // namespace

bool NetGameClient::OnWorldSnapshot(BitPacket& p) {
    const std::optional<WorldSnapshot> snapshot = DecodeWorldSnapshot(p);
    if (!snapshot) return false;
    ApplySnapshot(*snapshot);
    return true;
}

void NetGameClient::ApplySnapshot(const WorldSnapshot& s) {
    replica_.BeginFrame();
    // A local scene change waits for its scene states: other scenes' news is stale.
    if (world_ && static_cast<int>(s.scene) != GetSceneNumber() && !world_->IsActive()) return;
    ApplySnapshotLocal(s.stamp, s.local);
    // While a script waits for a reply the world stands still.
    if (waiting_) return;
    for (const SnapshotEntity& e : s.entities) ApplySnapshotEntity(e);
    for (const SnapshotTagged& t : s.tagged) ApplySnapshotTagged(t);
    if (s.hasScores) ApplyScoreValues(s.scores);
    if (!world_) return;
    for (uint16_t id : replica_.removedIds.NewIds()) {
        replica_.RemoveNpc(id);
        world_->RemoveNpc(id);
    }
    ApplyLocalEffects();
    ApplyPartyEffects();
    ApplyNpcEffects();
    for (const GroundItemRecord& g : replica_.groundItems.NewAppearances()) {
        const float pos[3] = {g.pos.x, g.pos.y, g.pos.z};
        if (g.type == kMoneyItemType) {
            world_->AddDroppedItem(PlayerRecord::kMoneyType, PlayerRecord::kMoneyId, pos,
                                   static_cast<int>(g.id), static_cast<int>(g.value));
        } else {
            world_->AddDroppedItem(static_cast<int>(g.type), static_cast<int>(g.value), pos,
                                   static_cast<int>(g.id), 1);
        }
    }
    for (uint32_t id : replica_.groundItems.NewRemovals()) world_->RemoveDroppedItem(static_cast<int>(id));
}

void NetGameClient::ApplySnapshotLocal(uint32_t stamp, const SnapshotLocal& l) {
    ActorStats* stats = world_ ? world_->LocalStats() : nullptr;
    Actor* actor = world_ ? world_->LocalActor() : nullptr;
    // Vitals: each word that differs is stored and marks the record dirty.
    if (stats) {
        const int words[3] = {stats_id::kHealth, stats_id::kMana, stats_id::kEnergy};
        for (int i = 0; i < 3; ++i) {
            if (stats->Word(words[i]) != static_cast<int32_t>(l.vitals[i])) {
                stats->Set(words[i], static_cast<int32_t>(l.vitals[i]));
                stats->MarkDirty();
            }
        }
    }
    // No health: the character's own value goes to 0 too (its reactions
    // read it), and the defeat action starts, once.
    if (l.vitals[0] == 0 && actor) {
        actor->LoseAllHealth();
    }
    for (int i = 0; i < WorldReplica::kFlagCount; ++i) replica_.SetFrameFlag(i, FlagBit(l.flags, i));
    localHoldFlag_ = l.holdFlag;
    const bool alive = !stats || stats->Word(stats_id::kHealth) > 0;
    if (world_ && l.hitCount > 0 && alive) {
        SnapshotRecord local;
        local.stamp = stamp;
        local.kind = EntityKind::kPlayer;
        local.id = static_cast<uint32_t>(replica_.ownId);
        local.action = l.action;
        local.serial = static_cast<uint8_t>(l.serial);
        local.hitCount = l.hitCount;
        local.hits = l.hits;
        world_->QueueLocalHits(local);
    }
    if (l.events) {
        events_.Apply(*l.events);
    } else {
        events_.ClearReceived();
    }
    if (l.requestAck) requests_.ApplyAck(*l.requestAck);
}

void NetGameClient::ApplySnapshotEntity(const SnapshotEntity& e) {
    const SnapshotRecord& r = e.record;
    if (r.kind == EntityKind::kNpc) {
        for (int i = 0; i < WorldReplica::kFlagCount; ++i) replica_.SetNpcByte(r.id, i, FlagBit(e.flags, i));
        replica_.MarkNpcSeen(r.id);
    } else if (r.kind == EntityKind::kPlayer) {
        ActorStats* s = world_ ? world_->FindPlayerStats(r.id) : nullptr;
        StoreFraction(s, stats_id::kHealth, stats_id::kMaxHealth, e.fractions[0], true);
        StoreFraction(s, stats_id::kMana, stats_id::kMaxMana, e.fractions[1], false);
        StoreFraction(s, stats_id::kEnergy, stats_id::kMaxEnergy, e.fractions[2], false);
        for (int i = 0; i < WorldReplica::kFlagCount; ++i)
            replica_.SetPlayerByte(r.id, i, FlagBit(e.flags, i));
        if (!e.inView) {
            // Left the view: hidden once, nothing more of it this time.
            if (world_ && replica_.HasPlayerChanged(r.id)) world_->HideRemotePlayer(r.id);
            return;
        }
        replica_.MarkPlayerSeen(r.id);
        if (replica_.HasPlayerChanged(r.id)) {
            // Just came into view.
            uint8_t bytes[WorldReplica::kFlagCount];
            for (int i = 0; i < WorldReplica::kFlagCount; ++i) bytes[i] = FlagBit(e.flags, i);
            if (world_) world_->ShowRemotePlayer(r.id, r.position, r.heading, bytes);
            replica_.CommitPlayer(r.id);
        }
    }
    if (!world_) {
        if (r.kind == EntityKind::kNpc && !replica_.HasNpc(r.id)) replica_.AddNpc(r.id);
        return;
    }
    switch (r.kind) {
        case EntityKind::kSceneObject:
            // The object the local player holds follows the player, not the server.
            if (static_cast<int>(r.id & 0x0FFF) != heldObject_) world_->ApplySceneObjectState(r);
            break;
        case EntityKind::kPlayer:
            if (r.hitCount > 0) world_->QueuePlayerHits(r);
            world_->ApplyPlayerState(r);
            break;
        default:
            if (!replica_.HasNpc(r.id)) {
                replica_.AddNpc(r.id);
                world_->CreateRemoteCharacter(r.id, r.character, r.position, r.heading, r.action);
            } else {
                if (r.hitCount > 0) world_->QueueNpcHits(r);
                world_->ApplyNpcState(r);
            }
            break;
    }
}

void NetGameClient::ApplySnapshotTagged(const SnapshotTagged& t) {
    ActorStats* stats = world_ ? world_->LocalStats() : nullptr;
    Actor* actor = world_ ? world_->LocalActor() : nullptr;
    switch (t.tag) {
        case kSnapTagIdList:
            replica_.removedIds.Apply(t.idList);
            break;
        case kSnapTagGroundItems:
            replica_.groundItems.Apply(t.groundItems);
            break;
        case kSnapTagGameTime:
            if (world_) world_->SetGameTime(GameTimeSeconds(t.gameTime));
            break;
        case kSnapTagDamage:
            // A repeat (same sequence) is acknowledged again, not applied twice.
            if (static_cast<int>(t.sequence) != replica_.damage.sequence) {
                replica_.damage.sequence = static_cast<int>(t.sequence);
                if (stats) stats->ChangeAttr(stats_id::kHealth, kRecordSubtract, static_cast<int>(t.amount));
                // Follow-ups carry no attacker or sequence of their own, so
                // they skip the repeat check; the record's sequence above
                // already keeps a repeated one out.
                if (actor) {
                    actor->Hits().AddUnique(PendingHit::Make(kHitDamageNumber, static_cast<float>(t.delay),
                                                             static_cast<int>(t.amount), 0),
                                            false);
                }
            }
            replica_.damage.received = true;
            break;
        case kSnapTagReward:
            if (static_cast<int>(t.sequence) != replica_.reward.sequence) {
                replica_.reward.sequence = static_cast<int>(t.sequence);
                int levels = 0;
                if (stats) {
                    levels = stats->AddExperience(static_cast<int>(t.amount));
                    stats->ChangeMoney(kRecordAdd, static_cast<int>(t.money));
                }
                if (world_) world_->ShowFloatingNumber(actor, static_cast<int>(t.amount), kNumberExperience);
                if (levels > 0 && actor)
                    actor->Hits().AddUnique(PendingHit::Make(kHitLevelUp, 30.0f, 0, 0), false);
            }
            replica_.reward.received = true;
            break;
        case kSnapTagItemRefAck:
            replica_.itemRefOut.ApplyAck(t.sequence);
            break;
        case kSnapTagItemRef:
            replica_.itemRefIn.Apply(t.itemRef);
            break;
        default:
            break;
    }
}

void NetGameClient::ApplyScoreValues(const std::vector<SnapshotScore>& scores) {
    if (!world_) return;
    for (const SnapshotScore& sc : scores) {
        ActorStats* s = static_cast<int32_t>(sc.id) == replica_.ownId ? world_->LocalStats()
                                                                      : world_->FindPlayerStats(sc.id);
        if (!s) continue;  // a player this client does not know
        s->SetScoreA(static_cast<int>(sc.a));
        s->SetScoreB(static_cast<int>(sc.b));
        s->SetScoreC(static_cast<int>(sc.c));
    }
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
        const int panel = actor->Stats() ? actor->Stats()->Word(stats_id::kHudSlot) : 0;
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
