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
    // A null s is accepted, so ApplySnapshotEntity can hand in the result of a failed lookup as it
    // is.
    if (!s) return;
    // A fraction of 127 means the full maximum. The product is taken in 64 bits so that a large
    // maximum does not overflow, and the division cuts off the rest: maximum 500 with fraction 64
    // gives 32000 / 127 = 251.
    int value = static_cast<int>((static_cast<int64_t>(s->Word(maxWord)) * fraction) / 127);
    // The cut could turn a last sliver of health into 0, the value that stands for defeat: maximum
    // 50 with fraction 1 gives 50 / 127 = 0, raised here to 1. A fraction of 0 stays 0.
    if (atLeastOne && fraction != 0) value = std::max(value, 1);
    if (s->Word(word) != value) {
        s->Set(word, value);
        s->MarkDirty();
    }
}

}  // namespace

// The whole message is decoded before any of it is applied, so one that fails to decode returns
// false without a half-applied snapshot.
bool NetGameClient::OnWorldSnapshot(BitPacket& p) {
    const std::optional<WorldSnapshot> snapshot = DecodeWorldSnapshot(p);
    if (!snapshot) return false;
    ApplySnapshot(*snapshot);
    return true;
}

// Must run before any part of a snapshot is stored: the later steps ask the reports what changed,
// and that is judged against what was rolled here. The per-character reports live in the stage's
// cast, so without a world only the replica starts its frame.
void NetGameClient::BeginReplicaFrame() {
    replica_.BeginFrame();
    if (!world_) return;
    const auto roll = [](uint32_t, ReportedStatus& report) { report.Roll(); };
    world_->ForEachPlayerReport(roll);
    world_->ForEachNpcReport(roll);
}

// Starts the replica over for the scene the client is in now. Only the player reports are rolled;
// those of the server characters are left as they are.
void NetGameClient::ResetReplica() {
    replica_.Reset(GetSceneNumber());
    if (world_) world_->ForEachPlayerReport([](uint32_t, ReportedStatus& report) { report.Roll(); });
}

// An unknown id counts as not seen, and so does any id while there is no world.
bool NetGameClient::PlayerSeen(uint32_t id) const {
    const ReportedStatus* report = world_ ? world_->PlayerReport(id) : nullptr;
    return report && report->Seen();
}

// The order of the steps carries the data: the entities and tagged records fill the flag bits,
// removed ids and ground items that the steps after them turn into changes of the world.
void NetGameClient::ApplySnapshot(const WorldSnapshot& s) {
    // Comes before the early returns, so a snapshot that is dropped or only partly applied still
    // starts a new frame.
    BeginReplicaFrame();
    // A local scene change waits for its scene states: other scenes' news is stale.
    if (world_ && static_cast<int>(s.scene) != GetSceneNumber() && !world_->IsActive()) return;
    // Stands before the waiting_ test on purpose of order: vitals, hits, events and the request
    // ack go through during a script's wait, while the entities, tagged records and scores of that
    // snapshot are skipped.
    ApplySnapshotLocal(s.stamp, s.local);
    // While a script waits for a reply the world stands still.
    if (waiting_) return;
    for (const SnapshotEntity& e : s.entities) ApplySnapshotEntity(e);
    for (const SnapshotTagged& t : s.tagged) ApplySnapshotTagged(t);
    if (s.hasScores) ApplyScoreValues(s.scores);
    // The tagged records above may be applied without a world, which keeps their sequence numbers
    // and acks going. Everything below uses world_ directly, and the three effect methods do not
    // test it themselves.
    if (!world_) return;
    // Has to follow the tagged records, since the id list among them fills removedIds. RemoveNpc
    // does nothing for an id it cannot find.
    for (uint16_t id : replica_.removedIds.NewIds()) world_->RemoveNpc(id);
    ApplyLocalEffects();
    ApplyPartyEffects();
    ApplyNpcEffects();
    // The value field has two meanings: for money it is the amount and goes in as the count, for
    // other types it is the item's id and the count is 1.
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
    // Removals come after the appearances, so an id found in both lists ends up gone.
    for (uint32_t id : replica_.groundItems.NewRemovals()) world_->RemoveDroppedItem(static_cast<int>(id));
}

// Either of stats and actor may be null, so each step tests the one it needs. The flags, the
// events and the request ack are handled even when both are.
void NetGameClient::ApplySnapshotLocal(uint32_t stamp, const SnapshotLocal& l) {
    ActorStats* stats = world_ ? world_->LocalStats() : nullptr;
    Actor* actor = world_ ? world_->LocalActor() : nullptr;
    // Vitals: each word that differs is stored and marks the record dirty.
    if (stats) {
        // The order has to match l.vitals: health, mana, energy.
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
    // The bits are only stored here; ApplyLocalEffects turns the changes into effects and icons at
    // the end of the snapshot.
    replica_.LocalStatus().SetFlagBits(l.flags);
    localHoldFlag_ = l.holdFlag;
    // Read after the vitals were stored, so a snapshot that brings health to 0 also drops the hits
    // it carries. Without a stats record the player counts as alive.
    const bool alive = !stats || stats->Word(stats_id::kHealth) > 0;
    if (world_ && l.hitCount > 0 && alive) {
        // The hits are put into an ordinary player record under the client's own id, so that the
        // local player shares QueueHits with everyone else. Position and heading are not filled
        // in.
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

// The kind is looked at twice: first to store what is reported of the character, then to apply its
// state. A player out of view leaves between the two.
void NetGameClient::ApplySnapshotEntity(const SnapshotEntity& e) {
    const SnapshotRecord& r = e.record;
    // Without a world there is no one to report on.
    if (!world_) return;
    if (r.kind == EntityKind::kNpc) {
        // A character without a report is not in the cast yet. The switch below creates it, and
        // its flags are stored by a later snapshot that shows it.
        if (ReportedStatus* report = world_->NpcReport(r.id)) {
            report->SetFlagBits(e.flags);
            report->See();
            replica_.CountCharacterSeen();
        }
    } else if (r.kind == EntityKind::kPlayer) {
        ActorStats* s = world_->FindPlayerStats(r.id);
        // Only health is kept from being cut to 0; mana and energy may read as empty.
        StoreFraction(s, stats_id::kHealth, stats_id::kMaxHealth, e.fractions[0], true);
        StoreFraction(s, stats_id::kMana, stats_id::kMaxMana, e.fractions[1], false);
        StoreFraction(s, stats_id::kEnergy, stats_id::kMaxEnergy, e.fractions[2], false);
        ReportedStatus* report = world_->PlayerReport(r.id);
        if (report) {
            report->SetFlagBits(e.flags);
        }
        // What stands above holds for players out of view too, so their vitals and flags stay
        // current while their position and actions are skipped.
        if (!e.inView) {
            // Left the view: hidden once, nothing more of it this time.
            if (report && report->SeenChanged()) world_->HideRemotePlayer(r.id);
            return;
        }
        if (report) report->See();
        if (report && report->SeenChanged()) {
            // Just came into view.
            world_->ShowRemotePlayer(r.id, r.position, r.heading, report->CurrentFlags().data());
            report->Commit();
        }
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
            // No report means no such character in the cast, so it is made from this record and
            // its state waits for the next snapshot. If it cannot be made, the second lookup gives
            // null and the next snapshot tries again.
            if (!world_->NpcReport(r.id)) {
                world_->CreateRemoteCharacter(r.id, r.character, r.position, r.heading, r.action);
                if (ReportedStatus* made = world_->NpcReport(r.id)) made->Start(true);
            } else {
                // Queued before the state is applied: ApplyNpcState knocks a character with no
                // health down only when its hits are all consumed, and this snapshot's hits must
                // count.
                if (r.hitCount > 0) world_->QueueNpcHits(r);
                world_->ApplyNpcState(r);
            }
            break;
    }
}

// Handles one record. A tag not listed is ignored, and without a world the sequence numbers and
// received marks are still updated.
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
                // Health drops here at once; only the damage number queued below gets the record's
                // delay.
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
                    // The count of levels gained decides about the level-up below; without stats
                    // it stays 0 and none is queued.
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
        // The own record is reached directly, the others by a search of the party records for
        // their owner id.
        ActorStats* s = static_cast<int32_t>(sc.id) == replica_.ownId ? world_->LocalStats()
                                                                      : world_->FindPlayerStats(sc.id);
        if (!s) continue;  // a player this client does not know
        s->SetScoreA(static_cast<int>(sc.a));
        s->SetScoreB(static_cast<int>(sc.b));
        s->SetScoreC(static_cast<int>(sc.c));
    }
}

// Needs a world. Only flags that differ from the last frame are walked, so an effect that goes on
// is not started again by every snapshot.
void NetGameClient::ApplyLocalEffects() {
    Actor* actor = world_->LocalActor();
    const ReportedStatus& status = replica_.LocalStatus();
    if (!status.FlagsChanged()) return;
    bool set = false;
    status.ForEachFlagChange([&](int flag, bool on) {
        if (on) {
            set = true;
            if (actor) actor->StartEffect(flag, 1);
            world_->ShowHudStatusIcon(0, flag);
            world_->SetStatusFlag(flag, 1);
        } else {
            if (actor) actor->StopEffect(flag);
            world_->SetStatusFlag(flag, 0);
        }
    });
    if (!set) world_->ShowHudStatusIcon(0, -1);
}

void NetGameClient::ApplyPartyEffects() {
    world_->ForEachPlayerReport([this](uint32_t id, ReportedStatus& report) {
        if (!report.FlagsChanged()) return;
        Actor* actor = world_->FindPartyMember(id);
        if (!actor) return;
        // The icons show on the player's own party panel; panel 0 is the local player's.
        const int panel = actor->Stats() ? actor->Stats()->Word(stats_id::kHudSlot) : 0;
        // A member without stats gets panel 0 above and must not pass here, or its icons would
        // land on the local player's panel.
        const bool hasPanel = panel >= 1 && panel <= 3;
        bool set = false;
        report.ForEachFlagChange([&](int flag, bool on) {
            if (on) {
                set = true;
                // A player out of view gets the icon but no effect; ShowRemotePlayer starts the
                // effect from the current flags once the player comes into view.
                if (report.Seen()) actor->StartEffect(flag, 1);
                if (hasPanel) world_->ShowHudStatusIcon(panel, flag);
            } else {
                actor->StopEffect(flag);
            }
        });
        if (!set && hasPanel) world_->ShowHudStatusIcon(panel, -1);
    });
}

// Server characters have no panel, so their flags only start and stop effects. Those removed by
// this snapshot have already left the cast and are not visited.
void NetGameClient::ApplyNpcEffects() {
    world_->ForEachNpcReport([this](uint32_t id, ReportedStatus& report) {
        if (!report.FlagsChanged()) return;
        Actor* actor = world_->FindNpc(id);
        if (!actor) return;
        report.ForEachFlagChange([actor](int flag, bool on) {
            if (on)
                actor->StartEffect(flag, 1);
            else
                actor->StopEffect(flag);
        });
    });
}

}  // namespace gamelink
