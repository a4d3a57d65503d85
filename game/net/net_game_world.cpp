/*
 * Applies what snapshots report to the actors of the current stage, and reads the local player
 * back out for the updates the client sends. Characters are looked up by their net id in the
 * cast's lists on each call, and ids of attackers and targets are turned into actors the same way,
 * so one that has gone simply resolves to null. A reported state gives a free character a position
 * sample, and starts an action only when the serial shows a new one; hits take their own path into
 * the target's queue. A character held or carried by its attacker follows that attacker instead of
 * the samples. Before a character is removed, the others must forget it, since they hold plain
 * pointers to it.
 */
#include "game/net/net_game_world.h"

#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/char_def_store.h"
#include "characters/combo_timer.h"
#include "characters/pending_hit_queue.h"
#include "characters/player_record.h"
#include "game/stage/region.h"
#include "game/stage/region_map_panel.h"
#include "game/stage/stage.h"
#include "game/world/loading_screen.h"
#include "game/world/program_managers.h"
#include "game/world/slide_show.h"
#include "game/world/world_panels.h"
#include "gamedata/actor_action.h"
#include "gamedata/game_database.h"
#include "link/game_messages.h"
#include "link/net_socket.h"
#include "scene/character_model.h"
#include "scene/scene_facade.h"
#include "server/spawn_defs.h"
#include "talk/talk_session.h"

using gamelink::SnapshotHit;
using gamelink::SnapshotRecord;

namespace {

// The length of the flag array ShowRemotePlayer reads and the number of effects HideRemotePlayer
// stops. The two must agree, or a hidden character could keep an effect running.
constexpr int kStatusEffects = 5;
// Trigger objects a hold action may hold.
constexpr int kHeldTriggerKind = 3;
// The clip a knock-down plays: a character already in it is not knocked
// down again.
constexpr int kKnockDownClip = 31;

// A character carried by its attacker turns to face it, except after a hit
// from behind.
int FacesAttacker(ActorAction action) {
    return IsHeavyHitReaction(action) ? 0 : 1;
}

// The heading is in radians in the ground plane: 0 gives (1, 0, 0) and a quarter turn gives (0, 1,
// 0). Dir8 goes the other way.
void FrontOf(float heading, float front[3]) {
    front[0] = std::cos(heading);
    front[1] = std::sin(heading);
    front[2] = 0.0f;
}

// The stats record decides where there is one; a character without it is judged by its combat
// health.
int HealthOf(const Actor* a) {
    return a->Stats() != nullptr ? a->Stats()->Word(stats_id::kHealth) : a->Combat().Health();
}

}  // namespace

// The difference wraps at 8 bits, so the count may pass 255: 2 after 250 gives 8 and is newer.
// Only 1 to 9 steps ahead pass. An older serial wraps to a large number, as 5 after 7 gives 254,
// and is refused.
bool IsNewerSerial(uint8_t a, uint8_t b) {
    return a != b && static_cast<uint8_t>(a - b) < 10;
}

NetGameWorld::NetGameWorld(GameWorld& world) : world_(world) {}

NetGameWorld::~NetGameWorld() = default;

void NetGameWorld::ResetNetState() {
    joined = 0;
    // At -1 ResolveEntity matches no id to the local player.
    ownPlayerId = -1;
}

// ---------------------------------------------------------------- lookups

Actor* NetGameWorld::FindPartyMember(uint32_t id) {
    // The list has empty slots, hence the test of each entry. The cast owns the actor returned, so
    // the pointer must not be kept past its removal.
    if (!world_.CurrentStage()) return nullptr;
    for (const auto& r : world_.CurrentStage()->Cast().RemotePlayers()) {
        if (r && static_cast<uint32_t>(r->Identity().NetId()) == id) return r.get();
    }
    return nullptr;
}

Actor* NetGameWorld::FindNpc(uint32_t id) {
    if (!world_.CurrentStage()) return nullptr;
    for (const auto& n : world_.CurrentStage()->Cast().Npcs()) {
        if (n && static_cast<uint32_t>(n->Identity().NetId()) == id) return n.get();
    }
    return nullptr;
}

// Searches the party records, not the actors, by the owner id stored in the record itself. Stats
// can therefore be found for a player who has no actor here.
ActorStats* NetGameWorld::FindPlayerStats(uint32_t id) {
    if (!world_.CurrentStage()) return nullptr;
    for (const auto& rec : world_.CurrentStage()->Cast().PartyRecords()) {
        if (rec && static_cast<uint32_t>(rec->Word(stats_id::kOwnerId)) == id) return rec.get();
    }
    return nullptr;
}

namespace {

// Each character of one of the cast's lists that the server gave an id (the
// region's own characters have none), with what snapshots showed of it.
template <class Visit>
void VisitReported(StageCast& cast, bool players, Visit&& visit) {
    // A character and its report share the same index, so the position in the list is what ties
    // the two together.
    const std::span<const std::unique_ptr<Actor>> list = players ? cast.RemotePlayers() : cast.Npcs();
    for (size_t i = 0; i < list.size(); ++i) {
        const Actor* a = list[i].get();
        if (!a || a->Identity().NetId() < 0) continue;
        ReportedStatus* report =
            players ? cast.PlayerReport(static_cast<int>(i)) : cast.NpcReport(static_cast<int>(i));
        if (report) visit(static_cast<uint32_t>(a->Identity().NetId()), *report);
    }
}

// Walks the whole list and keeps the first report with the id. The result is null without a stage,
// for an unknown id and for a character that has no report.
ReportedStatus* FindReport(Stage* stage, bool players, uint32_t id) {
    ReportedStatus* found = nullptr;
    if (stage)
        VisitReported(stage->Cast(), players, [&](uint32_t at, ReportedStatus& r) {
            if (at == id && !found) found = &r;
        });
    return found;
}

}  // namespace

ReportedStatus* NetGameWorld::PlayerReport(uint32_t id) {
    return FindReport(world_.CurrentStage(), true, id);
}

ReportedStatus* NetGameWorld::NpcReport(uint32_t id) {
    return FindReport(world_.CurrentStage(), false, id);
}

void NetGameWorld::ForEachPlayerReport(const ReportVisitor& visit) {
    if (Stage* stage = world_.CurrentStage()) VisitReported(stage->Cast(), true, visit);
}

void NetGameWorld::ForEachNpcReport(const ReportVisitor& visit) {
    if (Stage* stage = world_.CurrentStage()) VisitReported(stage->Cast(), false, visit);
}

// The id itself tells where to look: with kNpcBit among the server characters, otherwise it is the
// client's own id or a remote player's. Null means nobody, or someone this client does not have,
// so callers must test the result.
Actor* NetGameWorld::ResolveEntity(uint32_t id) {
    if (id == kNobody || !world_.CurrentStage()) return nullptr;
    if (id & kNpcBit) return FindNpc(id);
    if (ownPlayerId >= 0 && id == static_cast<uint32_t>(ownPlayerId)) return world_.CurrentStage()->Player();
    return FindPartyMember(id);
}

// ---------------------------------------------------------------- players

Actor* NetGameWorld::CreateRemotePlayer(uint32_t id, int /*slot*/, int characterNumber, const float* position,
                                        float heading, bool placed) {
    if (!world_.CurrentStage() || position == nullptr) return nullptr;
    char file[32], name[16];
    // Number 7 gives the file m007.cha and the name m007.
    std::snprintf(file, sizeof file, "m%03d.cha", characterNumber);
    std::snprintf(name, sizeof name, "m%03d", characterNumber);
    // The raised position is for adding the character only. A placed player is then put at the
    // given position itself, and one not placed stays hidden until ShowRemotePlayer poses it.
    const float above[3] = {position[0], position[1], position[2] + kAppearHeight};
    Actor* a = world_.CurrentStage()->AddRemotePlayer(static_cast<int>(id), "", file, above);
    if (a == nullptr) {
        static plat::LogLimiter limiter;
        limiter.Printf("NetGameWorld: no room for remote player %u (%s)\n", id,
                       plat::EscapeLogText(file).c_str());
        return nullptr;
    }
    a->Identity().TakePlayerName(name);
    a->AttachSmoother();
    if (!placed) {
        a->Hide();
    } else {
        float front[3];
        FrontOf(heading, front);
        a->PlaceAt(position, front);
    }
    return a;
}

void NetGameWorld::ShowRemotePlayer(uint32_t id, const float* position, float heading,
                                    const uint8_t statusFlags[5]) {
    Actor* a = FindPartyMember(id);
    if (a == nullptr || position == nullptr) return;
    if (!a->Presentation().Visible()) a->Show();
    float front[3];
    FrontOf(heading, front);
    // The character is set above the reported point first and then brought down by PlaceOnGround,
    // so the two calls must keep this order.
    const float above[3] = {position[0], position[1], position[2] + kAppearHeight};
    SceneNodeHandle(a->Node()).SetWorldPose(above, front, nullptr);
    world_.CurrentStage()->PlaceOnGround(a->Node());
    a->AttachSmoother();
    // HideRemotePlayer withdrew the character from motion. Unless it is freed again,
    // ApplyPlayerState would treat it as held and take no position samples for it.
    a->Motion().FreeToMove();
    // A null statusFlags starts no effects; otherwise the array must hold kStatusEffects entries.
    for (int i = 0; i < kStatusEffects; ++i) {
        if (statusFlags != nullptr && statusFlags[i]) a->StartEffect(i, 1);
    }
}

// The actor stays in the cast with its id, so it can be shown again later. Its queued hits are
// dropped, not kept for its return.
void NetGameWorld::HideRemotePlayer(uint32_t id) {
    Actor* a = FindPartyMember(id);
    if (a == nullptr) return;
    a->Hide();
    a->Motion().Withdraw();
    a->Hits().Clear();
    for (int i = 0; i < kStatusEffects; ++i) a->StopEffect(i);
}

void NetGameWorld::SetupRemotePlayer(Actor* actor, int seat) {
    if (world_.CurrentStage()) world_.CurrentStage()->SetupRemotePlayer(actor, seat);
}

void NetGameWorld::RemoveRemotePlayer(uint32_t id) {
    if (!world_.CurrentStage()) return;
    if (Actor* a = FindPartyMember(id)) {
        // An open trade with the leaver cannot be finished, so it is aborted before the character
        // goes.
        if (world_.LocalRecord() && world_.LocalRecord()->partner == static_cast<int32_t>(id))
            world_.LocalRecord()->AbortTrade();
        // Everyone who still points at the leaver lets go, the other party
        // members too: a hit source left behind would dangle.
        if (world_.CurrentStage()->Player()) world_.CurrentStage()->Player()->ForgetActor(a);
        for (auto& r : world_.CurrentStage()->Cast().RemotePlayers()) {
            if (r) r->ForgetActor(a);
        }
        for (auto& n : world_.CurrentStage()->Cast().Npcs()) {
            if (n) n->ForgetActor(a);
        }
    }
    // Called whether or not an actor was found, and last, when no one points at the character any
    // more.
    world_.CurrentStage()->RemoveRemotePlayer(static_cast<int>(id));
}

void NetGameWorld::ShowChat(uint32_t id, const char* text) {
    Actor* a = FindPartyMember(id);
    if (a != nullptr && text != nullptr) a->ShowChatBalloon(text);
}

// Ties the actor to the node of the other character at the given point; the action decides whether
// it turns to face it. With no one to attach to, the actor is left as it is.
void NetGameWorld::Attach(Actor* actor, const Actor* to, const float* point, ActorAction action) {
    if (to == nullptr) return;
    actor->Motion().SmoothAttachTo(to->Node(), point, FacesAttacker(action));
}

// Replaces the actor's target list with the record's targets that exist here, then picks the form
// of the attack by how many are left. Gaps are closed: of three targets with the second one gone,
// two remain in their order.
void NetGameWorld::StartTargetedAction(Actor* a, const SnapshotRecord& r, ActorAction act, bool npcAttacker) {
    Actor* found[SnapshotRecord::kMaxTargets] = {};
    int count = 0;
    const int n = r.targetCount < 0 ? 0 : (r.targetCount > SnapshotRecord::kMaxTargets ? 4 : r.targetCount);
    for (int i = 0; i < n; ++i) {
        Actor* t = ResolveEntity(r.targets[i]);
        // A server character can only aim at players.
        if (t != nullptr && npcAttacker && (r.targets[i] & kNpcBit)) t = nullptr;
        if (t != nullptr) found[count++] = t;
    }
    // The old targets must go even when no new one was found, or the swing below could still reach
    // them.
    a->Combat().ClearTargets();
    for (int i = 0; i < count; ++i) a->Combat().AddTarget(Actor::Target{found[i], -1});
    // act is a targeted attack, so its distance from kActTargetAttack1 picks the untargeted one to
    // match: the second targeted attack becomes AttackAction(1). It starts at its first frame, not
    // at r.frame.
    if (count == 0) {
        // Every target gone: the same swing without a target.
        a->StartAction(AttackAction(act - kActTargetAttack1), 0.0f);
    } else if (count == 1) {
        a->StartTargetedAction(found[0], act, r.frame);
    } else {
        // With several targets none may be held as the single one, so a lock left from an earlier
        // attack is dropped and the list filled above speaks for all.
        a->Combat().LockOn(nullptr);
        a->StartAction(act, r.frame);
    }
}

// A character that may not move follows its carrier and leaves early. A free one gets a position
// sample from each snapshot, but an action only when the serial has changed.
void NetGameWorld::ApplyPlayerState(const SnapshotRecord& r) {
    Actor* a = FindPartyMember(r.id);
    if (a == nullptr) return;
    const ActorAction act = r.action;
    if (!a->Motion().MayMove()) {
        // Held or carried: the server's word on its defeat and the carrier
        // decide where it is.
        if (a->Motion().Action() == kActDefeated && HealthOf(a) > 0 && act != kActDefeated &&
            act != kActKnockDown) {
            // Lying defeated, yet with health again and reported in another action: the character
            // has been revived. It is posed directly and its smoothing reset, so it does not glide
            // over from where it fell.
            SceneNodeHandle(a->Node()).SetWorldPose(r.position, nullptr, nullptr);
            a->MakeEntrance();
            a->Motion().ResetSmoothing();
            return;
        }
        if (act == kActDefeated && HealthOf(a) == 0 && a->CurrentClip() != kKnockDownClip)
            a->StartAction(kActKnockDown, r.frame);
        // Attached anew with each snapshot, with r.position as the point on the carrier's node.
        // Without a hit source there is no carrier and the character stays where it is.
        if (a->Combat().HitSource() != nullptr) {
            a->Motion().SmoothAttachTo(a->Combat().HitSource()->Node(), r.position,
                                       FacesAttacker(a->Motion().Action()));
        }
        a->Motion().ResetSmoothing();
        return;
    }
    float front[3];
    FrontOf(r.heading, front);
    // Pushed before the serial is compared, so a character keeps moving while the same action is
    // reported again and again.
    a->PushNetPosition(act, r.position, front, static_cast<float>(r.stamp));
    a->TakeReportedStance(r.stance);
    // Any difference counts as a new action here, a lower serial too, unlike the IsNewerSerial
    // test for server characters.
    if (r.serial == a->Motion().ActionSeq()) return;
    // Taken before the switch, so actions that start nothing are also marked as handled and stop
    // at the test above next time.
    a->Motion().TakeActionSerial(r.serial);
    switch (act) {
        case kActIdle:
        case kActLand:
        case kActRevive:
            return;
        case kActJump:
        case kActFall:
            a->StartReportedJump(act, r.jump[0], r.jump[1], r.frame);
            return;
        case kActStanceChange:
            a->ChangeStance(r.stance);
            return;
        case kActEmote:
            a->PlayEmoteClip(r.clip);
            return;
        default:
            break;
    }
    if (IsHoldAction(act)) {
        // An object is picked up only on the step from not holding to holding; going from one hold
        // action to another keeps what is in hand.
        const bool holding = IsHoldAction(a->Motion().Action());
        if (!holding && r.heldIndex >= 0 && world_.CurrentStage()) {
            // heldIndex counts only the objects of the held kind, not the places in the list: with
            // kinds 3, 1, 3 index 1 means the third entry. PlaceMovable counts in the same way.
            int seen = 0;
            for (const auto& t : world_.CurrentStage()->Cast().TriggerObjects()) {
                if (!t || t->kind != kHeldTriggerKind) continue;
                if (seen++ != r.heldIndex) continue;
                a->Equipment().HoldNode(t->node);
                SceneNodeHandle(t->node).SetWorldPose(r.heldPosition, nullptr, nullptr);
                break;
            }
        }
        a->StartAction(act, r.frame);
        return;
    }
    if (IsTargetAttack(act)) {
        StartTargetedAction(a, r, act, false);
        return;
    }
    if (IsReactionToAttacker(act)) {
        Actor* attacker = ResolveEntity(r.targetCount > 0 ? r.targets[0] : kNobody);
        // A reaction makes no sense without the one who caused it and is left out. Its serial is
        // already taken, so the next snapshot does not try again.
        if (attacker == nullptr) return;
        // The attacker must be recorded, because the held branch at the top attaches the character
        // to its hit source in the snapshots that follow.
        a->Combat().HitBy(attacker);
        if (IsHitReaction(act)) {
            a->TakeHit(act, 0.0f, 1, r.health, 0, 1);
        } else {
            a->StartAction(act, r.frame);
        }
        Attach(a, attacker, r.position, act);
        return;
    }
    a->StartAction(act, r.frame);
}

// Shared by the local player, remote players and server characters; the three flags carry the
// differences. A hit is only queued here and plays later from the target's queue.
void NetGameWorld::QueueHits(Actor* target, const SnapshotRecord& r, bool npcTarget, bool attach,
                             bool local) {
    bool attached = false;
    // The count comes from the record, so it is held between 0 and kMaxHits before it is used to
    // index r.hits.
    const int n =
        r.hitCount < 0 ? 0 : (r.hitCount > SnapshotRecord::kMaxHits ? SnapshotRecord::kMaxHits : r.hitCount);
    float front[3];
    FrontOf(r.heading, front);
    for (int i = 0; i < n; ++i) {
        const SnapshotHit& h = r.hits[i];
        const ActorAction reaction = h.reaction;
        Actor* attacker = ResolveEntity(h.attacker);
        // Server characters do not hit each other: such an attacker is treated as unknown, and the
        // hit is skipped below.
        if (attacker != nullptr && npcTarget && (h.attacker & kNpcBit)) attacker = nullptr;
        const bool byLocal =
            world_.CurrentStage() && attacker != nullptr && attacker == world_.CurrentStage()->Player();
        ComboTimer* const combo = world_.Programs().Combo();
        if (byLocal && reaction == kActGuard && combo) {
            if (local) {
                combo->Reset();
            } else if (npcTarget) {
                // A server character guarded the local player's blow, which sets the combo's
                // advance step to 0.
                combo->SetAdvanceStep(0);
            }
        }
        if (attacker == nullptr) continue;
        // Only the first hit with a known attacker moves the target: with hits from A, B and C
        // where A is gone, it is attached to B, and C's hit is queued without a new attachment.
        if (attach && !attached) {
            target->Motion().SmoothAttachTo(attacker->Node(), r.position, FacesAttacker(reaction));
            attached = true;
        }
        const PendingHit hit = PendingHit::FromReaction(reaction, h.first, attacker, h.value, r.serial,
                                                        h.damage, h.health, h.second);
        target->QueueHit(hit, r.position, front);
    }
}

void NetGameWorld::QueueLocalHits(const SnapshotRecord& r) {
    if (!world_.CurrentStage() || !world_.CurrentStage()->Player()) return;
    Actor* me = world_.CurrentStage()->Player();
    // Hits that arrive during an item warp are dropped, not held back until it ends.
    // QueuePlayerHits does the same for the other players.
    if (me->Motion().Action() == kActItemWarp) return;
    // The local player is not attached to its attacker, so its position is not pulled about by the
    // snapshot.
    QueueHits(me, r, false, false, true);
}

void NetGameWorld::QueuePlayerHits(const SnapshotRecord& r) {
    Actor* a = FindPartyMember(r.id);
    if (a == nullptr || a->Motion().Action() == kActItemWarp) return;
    QueueHits(a, r, false, true, false);
}

// ---------------------------------------------------------------- server characters

Actor* NetGameWorld::CreateRemoteCharacter(uint32_t id, int characterNumber, const float* position,
                                           float heading, ActorAction action) {
    if (!world_.CurrentStage() || position == nullptr) return nullptr;
    // Without its table row there is no character file to load: nothing is
    // made rather than a character that cannot show.
    const NpcRecord row = FindNpcRecord(world_.Database(), characterNumber);
    // The first letter of the row's text begins the file name: letter b with number 12 gives
    // b012.cha. A missing row and an empty text both give '\0' and end below.
    const char letter = row ? row.Text(2)[0] : '\0';
    // Asked again with each snapshot that shows the character: the log
    // keeps to a few lines.
    if (letter == '\0') {
        static plat::LogLimiter limiter;
        limiter.Printf(
            "NetGameWorld: server character %u has number %d, which the enemy table lacks; skipped\n", id,
            characterNumber);
        return nullptr;
    }
    // With every slot taken nothing is loaded only to be let go again.
    if (world_.CurrentStage()->Cast().FreeNpcSlot() < 0) {
        static plat::LogLimiter limiter;
        limiter.Printf("NetGameWorld: no room for server character %u\n", id);
        return nullptr;
    }
    char file[32], name[16];
    std::snprintf(file, sizeof file, "%c%03d.cha", letter, characterNumber);
    std::snprintf(name, sizeof name, "%c%03d", letter, characterNumber);
    const float above[3] = {position[0], position[1], position[2] + kAppearHeight};
    Actor* a = world_.CurrentStage()->SpawnActor("", file, 3, above);
    if (a == nullptr) {
        static plat::LogLimiter limiter;
        limiter.Printf("NetGameWorld: cannot spawn server character %u (%s)\n", id,
                       plat::EscapeLogText(file).c_str());
        return nullptr;
    }
    // From here on the character can be found by its id, which ApplySnapshotEntity relies on when
    // it asks for the report right after this call.
    a->Identity().TakeServerIdentity(name, static_cast<int32_t>(id), characterNumber);
    a->ApplyCharacterData();
    float front[3];
    FrontOf(heading, front);
    // Unlike a remote player in ShowRemotePlayer, the character is not set down on the ground: the
    // reported position is used as it is. The smoothing is reset after the pose, so the motion
    // begins there.
    SceneNodeHandle(a->Node()).SetWorldPose(position, front, nullptr);
    a->AttachSmoother();
    a->Motion().ResetSmoothing();
    // The blown-away motion of the big characters stays off their attach point.
    if (characterNumber > 600) a->Motion().StayOffAttachPoint();
    // Only an entry plays as the character comes; anything else stands it.
    a->StartAction(IsEntryAction(action) ? action : kActIdle, 0.0f);
    return a;
}

void NetGameWorld::RemoveNpc(uint32_t id) {
    if (!world_.CurrentStage()) return;
    // Goes by slot instead of through FindNpc, because TakeNpc at the end needs the slot number.
    for (int i = 0; i < Stage::kMaxNpcs; ++i) {
        Actor* gone = world_.CurrentStage()->Cast().Npcs()[i].get();
        if (gone == nullptr || static_cast<uint32_t>(gone->Identity().NetId()) != id) continue;
        // Everyone who may hold this character as a target or hit source lets go first, since
        // those pointers would dangle once it leaves the cast.
        if (world_.CurrentStage()->Player()) world_.CurrentStage()->Player()->ForgetActor(gone);
        for (auto& r : world_.CurrentStage()->Cast().RemotePlayers()) {
            if (r) r->ForgetActor(gone);
        }
        for (auto& n : world_.CurrentStage()->Cast().Npcs()) {
            if (n && n.get() != gone) n->ForgetActor(gone);
        }
        // The order is fixed: the release and the template still need the character, and TakeNpc
        // takes it out of the cast, so gone must not be used after that.
        gone->Release();
        // The last character of its file takes the prototype with it.
        world_.CurrentStage()->ReleaseTemplateOf(*gone);
        world_.CurrentStage()->Cast().TakeNpc(i);
        return;
    }
}

// A character whose combat health has run out takes nothing more from snapshots, so late ones can
// neither move it nor start another action on it.
void NetGameWorld::ApplyNpcState(const SnapshotRecord& r) {
    Actor* a = FindNpc(r.id);
    if (a == nullptr || a->Combat().Health() <= 0) return;
    const ActorAction act = r.action;
    // An entry action is started only when the character is created. While the server still
    // reports it, not even the position is applied here.
    if (IsEntryAction(act)) return;
    float front[3];
    FrontOf(r.heading, front);
    if (!a->Motion().MayMove()) {
        if (a->Combat().HitSource() != nullptr) {
            a->Motion().SmoothAttachTo(a->Combat().HitSource()->Node(), r.position,
                                       FacesAttacker(a->Motion().Action()));
        }
        // A held character's report goes in as a stop, not as a sample to move along.
        a->Motion().PushMotionStop(r.position, r.heading);
        return;
    }
    a->PushNetPosition(act, r.position, front, static_cast<float>(r.stamp));
    // An old or repeated serial skips only the action. The position above and the health below are
    // still applied, so both keep up while one action lasts.
    if (IsNewerSerial(r.serial, a->Motion().ActionSeq())) {
        a->Motion().TakeActionSerial(r.serial);
        const uint32_t first = r.targetCount > 0 ? r.targets[0] : kNobody;
        if (IsTargetAttack(act)) {
            StartTargetedAction(a, r, act, true);
        } else if (IsHitReaction(act)) {
            if (Actor* attacker = ResolveEntity(first)) {
                // As with players, the attacker is recorded before the attachment, so later
                // snapshots can keep the character tied to its hit source.
                a->Combat().HitBy(attacker);
                a->TakeHit(act, 0.0f, 1, r.health, 0, 1);
                Attach(a, attacker, r.position, act);
            }
        } else if (act == kActGuard || act == kActBlownAway) {
            if (Actor* attacker = ResolveEntity(first)) {
                a->Combat().HitBy(attacker);
                a->StartAction(act, r.frame);
                Attach(a, attacker, r.position, act);
            }
        } else if (act == kActArmedApproach) {
            // Approaching needs someone to approach: if the target is not known here, the
            // character keeps its present action.
            if (Actor* t = ResolveEntity(first)) {
                a->Combat().LockOn(t);
                a->StartAction(kActArmedApproach, r.frame);
            }
        } else if (act != kActIdle && act != kActArmedIdle && act != kActCoast) {
            a->StartAction(act, r.frame);
        }
    }
    a->ShowReportedHealth(r.health);
    // Down once its last queued hit has played (not restarted by every snapshot).
    if (r.health == 0 && a->Hits().AllConsumed() && a->Motion().Action() != kActKnockDown) {
        a->KnockDown();
    }
}

// With the server character as the target, QueueHits leaves out attackers that are server
// characters too, and attaches the target to the first attacker it knows.
void NetGameWorld::QueueNpcHits(const SnapshotRecord& r) {
    Actor* a = FindNpc(r.id);
    if (a == nullptr) return;
    QueueHits(a, r, true, true, false);
}

// ---------------------------------------------------------------- scene objects

void NetGameWorld::ApplySceneObjectState(const SnapshotRecord& r) {
    if (!world_.CurrentStage()) return;
    // The low 12 bits of the id are the slot: id 0x2005 means slot 5. They can hold up to 4095, so
    // the slot is tested before it indexes the props.
    const uint32_t slot = r.id & 0x0FFF;
    if (slot >= static_cast<uint32_t>(Stage::kMaxProps)) return;
    Actor* o = world_.CurrentStage()->Cast().Props()[slot].get();
    if (o == nullptr) return;
    ActorAction act = r.action;
    // Chosen before the start below, because StartAction is not told which clip an emote plays.
    if (act == kActEmote) o->Motion().ChooseEmote(r.clip);
    // Talk is not started from a snapshot: an object reported as talking stands idle here.
    if (act == kActTalking || act == kActStartTalk) act = kActIdle;
    // Objects compare the action itself, not the serial, so the same action under a new serial
    // does not start over.
    if (act != o->Motion().Action()) {
        o->StartAction(act, 0.0f);
        o->Motion().TakeActionSerial(r.serial);
    }
    float front[3];
    FrontOf(r.heading, front);
    o->PushNetPosition(act, r.position, front, static_cast<float>(r.stamp));
}

// ---------------------------------------------------------------- the local player

int NetGameWorld::CurrentSceneNumber() const {
    // Without a stage or a current region the scene number is -1, which LocalPlayerState takes as
    // nothing to report.
    const Region* region = world_.CurrentStage() ? world_.CurrentStage()->Regions().Current() : nullptr;
    if (region == nullptr) return -1;
    std::string file = region->scenePath;
    // Only the file name after the last slash of either kind is turned into a number, so the
    // folders do not matter.
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos) file = file.substr(slash + 1);
    return gameserver::RegionNumberFromName(file);
}

namespace {

// An 8-bit heading from a front vector (front = (cos h, sin h)).
uint32_t Dir8(float fx, float fy) {
    // atan2 gives -pi to pi; a negative angle is moved up by a full turn before it is counted in
    // steps.
    float h = std::atan2(fy, fx);
    if (h < 0.0f) h += 6.2831853f;
    const long d = std::lround(h / gamelink::kHeadingStep);
    // The remainder keeps the result in 0 to 254: a count rounded up to 255 becomes 0.
    return static_cast<uint32_t>(((d % 255) + 255) % 255);
}

// The frame within the current action: the model's frame less the first
// frame of its clip; 0 when it plays no clip.
uint32_t LocalClipFrame(const Actor& a) {
    const CharacterModel* m = a.Model();
    const int clip = a.CurrentClip();
    if (m == nullptr || clip < 0) return 0;
    const float f = m->CurrentFrame() - static_cast<float>(a.ClipStart(clip));
    // Held to the range of a byte: frame 130 in a clip that starts at 100 gives 30, and a frame
    // before the clip's start gives 0 instead of a huge unsigned number.
    return static_cast<uint32_t>(std::clamp(static_cast<int>(f), 0, 255));
}

}  // namespace

bool NetGameWorld::LocalPlayerState(gamelink::PlayerUpdateHead* head, gamelink::CameraRecord* camera) {
    const Actor* p = world_.CurrentStage() ? world_.CurrentStage()->Player() : nullptr;
    const int scene = CurrentSceneNumber();
    // All tests come before the first write, so a false result leaves head and camera untouched.
    // camera may be null; head may not.
    if (p == nullptr || p->Node() == 0 || scene < 0 || head == nullptr) return false;
    float pos[3] = {}, front[3] = {1, 0, 0};
    SceneNodeHandle(p->Node()).GetWorldPose(pos, front, nullptr);
    // Values are cut to their low bits for the update: 8 for scene and effect, 4 for the weapon, 2
    // for the stance, 7 for the clip.
    head->scene = static_cast<uint32_t>(scene) & 0xFF;
    head->pos = {pos[0], pos[1], pos[2]};
    head->facing = Dir8(front[0], front[1]);
    head->weapon = static_cast<uint32_t>(p->Equipment().WeaponNumber()) & 0xF;
    // The serial tells the server a new action from the same one reported
    // again: a new attack is paid for and resolved once, on a new serial.
    head->serial = p->Motion().ActionSeq();
    head->stance = static_cast<uint32_t>(p->Motion().StanceMode()) & 3;
    head->stance2 = head->stance;
    head->frame = LocalClipFrame(*p);
    ActorAction action = p->Motion().Action();
    head->targets.clear();
    if (IsTargetAttack(action)) {
        // The locked target, or every target the attack found (up to four).
        auto add = [head](const Actor* t) {
            // A character without a server id is left out, since the server could not tell who is
            // meant.
            if (t != nullptr && t->Identity().NetId() >= 0 && head->targets.size() < 4)
                head->targets.push_back(static_cast<uint16_t>(t->Identity().NetId() & 0xFFFF));
        };
        if (p->Combat().HeldTarget() != nullptr) {
            add(p->Combat().HeldTarget());
        } else {
            for (int i = 0; i < p->Combat().TargetCount() && i < Actor::kMaxTargets; ++i)
                add(p->Combat().TargetAt(i).actor);
        }
        // Targets gone before the update left: the swing is reported as
        // the untargeted attack, so the update itself still goes out.
        if (head->targets.empty()) action = AttackAction(action - kActTargetAttack1);
    }
    // Stored only now, because an attack that lost its targets was changed to the untargeted one
    // just above.
    head->action = action;
    head->verticalSpeed = p->Motion().VerticalSpeed();
    head->jumpHeight = p->Motion().JumpHeight();
    head->clip = static_cast<uint32_t>(p->Motion().EmoteClip()) & 0x7F;
    head->effect = static_cast<uint32_t>(p->Motion().EffectLaunch().partKind) & 0xFF;
    // An attacker that has no server id is reported as nobody, just like having none.
    head->attacker = p->Combat().HitSource() != nullptr && p->Combat().HitSource()->Identity().NetId() >= 0
                         ? static_cast<uint32_t>(p->Combat().HitSource()->Identity().NetId()) & 0xFFFF
                         : kNobody;
    if (camera != nullptr) {
        // The player's own pose stands in for the camera's when the scene has no camera.
        float cpos[3] = {pos[0], pos[1], pos[2]}, cfront[3] = {front[0], front[1], front[2]};
        if (world_.CurrentStage()->CurrentScene() != nullptr &&
            world_.CurrentStage()->CurrentScene()->cameraHandle != 0)
            SceneNodeHandle(world_.CurrentStage()->CurrentScene()->cameraHandle)
                .GetWorldPose(cpos, cfront, nullptr);
        camera->pos = {cpos[0], cpos[1], cpos[2]};
        camera->front = {cfront[0], cfront[1], cfront[2]};
    }
    return true;
}

void NetGameWorld::SetLocalActionSerial(uint8_t serial) {
    if (Actor* p = LocalActor()) p->Motion().TakeActionSerial(serial);
}

// Built from the same reading as the regular update, so it fails in the same cases and the two
// cannot disagree about the player.
bool NetGameWorld::LocalPlayerEnter(gamelink::PlayerEnterRecord* enter) {
    gamelink::PlayerUpdateHead head;
    gamelink::CameraRecord camera;
    if (enter == nullptr || !LocalPlayerState(&head, &camera)) return false;
    enter->scene = head.scene;
    enter->pos = head.pos;
    enter->facing = head.facing;
    enter->action = head.action;
    enter->weapon = head.weapon;
    enter->cameraPos = camera.pos;
    enter->cameraFront = camera.front;
    enter->fieldOfView = 60;
    // The stage is used without a test: LocalPlayerState returned true, which it does only with a
    // stage and a player.
    enter->farPlane = world_.CurrentStage()->Look().AppliedFarPlane();
    // The profile is a copy, so later changes to the local stats do not reach it. Without stats it
    // is left as it was.
    if (LocalStats() != nullptr) enter->profile = std::make_shared<ActorStats>(*LocalStats());
    return true;
}

// ---------------------------------------------------------------- what the handlers reach

Actor* NetGameWorld::LocalActor() {
    return world_.CurrentStage() ? world_.CurrentStage()->Player() : nullptr;
}

// slot is a place in the party list from 0 up to, but not including, kRemotePlayers, not a net id.
// An empty place gives null.
ActorStats* NetGameWorld::PartyStats(int slot) {
    if (!world_.CurrentStage() || slot < 0 || slot >= Stage::kRemotePlayers) return nullptr;
    return world_.CurrentStage()->Cast().PartyRecords()[slot].get();
}

void NetGameWorld::ShowPing(uint32_t milliseconds) {
    if (!world_.CurrentStage()) return;
    // Capped at the largest int, since a greater value could turn negative in the cast.
    world_.CurrentStage()->ShowPing(milliseconds > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(milliseconds));
}

const char* NetGameWorld::CurrentRegionName() const {
    return world_.CurrentStage() && world_.CurrentStage()->Regions().Current() != nullptr
               ? world_.CurrentStage()->Regions().Current()->name
               : nullptr;
}

void NetGameWorld::ResetRemoteSmoothing() {
    if (!world_.CurrentStage()) return;
    for (auto& r : world_.CurrentStage()->Cast().RemotePlayers()) {
        if (r) r->Motion().ResetSmoothing();
    }
}

void NetGameWorld::HideLoadingScreen() {
    if (world_.ViewState().loadingScreenShown) world_.HideLoadingPicture();
}

void NetGameWorld::StopSlideShow() {
    SlideShow* show = world_.Slides();
    if (show == nullptr) return;
    show->Stop();
    // Stopping fades through black, which would cover the lost link's box.
    if (world_.ViewState().blackScreenShown) world_.HideBlackPicture();
}

void NetGameWorld::ShowHudStatusIcon(int panel, int icon) {
    world_.Panels().ShowStatusIcon(panel, icon);
}

// The leading :: reaches the free function; without it the name would find this method. The style
// and the value change places in the call.
void NetGameWorld::ShowFloatingNumber(Actor* actor, int value, int style) {
    ::ShowFloatingNumber(world_.Programs().Numbers(), actor, style, value);
}

void NetGameWorld::RunAutoCheck() {
    if (world_.Focus().Talk()) world_.Focus().Talk()->RunAutoCheck();
}

bool NetGameWorld::FindMonsterGroupLabel(const char* group, std::string* label) {
    const GameDatabase* db = world_.Database();
    if (db == nullptr || group == nullptr) return false;
    // The monster groups are the Spawn table's rows: the block name in cell
    // 1, the talk to run when the group is cleared in cell 11.
    const DatabaseTable& t = db->Spawns();
    // The first row with the name wins. label may be null when only the answer counts, and it is
    // left alone when no row matches.
    for (int r = 0; r < t.Rows(); ++r) {
        if (std::strcmp(t.Text(r, 1), group) != 0) continue;
        if (label != nullptr) *label = t.Text(r, 11);
        return true;
    }
    return false;
}

// Gives -1 for an item the database does not have, otherwise the number in the record's cell 25.
int NetGameWorld::ItemKind(int type, int id) {
    const ItemRecord rec = GetItemRecord(world_.Database(), type, id);
    return rec ? rec.Num(25) : -1;
}

void NetGameWorld::PickUpDroppedItem(int picker, int groundId) {
    // The handler names the local player -1; the plain world knows it by its id.
    const Actor* me = LocalActor();
    // A picker of 0 or more is passed on as it is, and so is a negative one while there is no
    // local player.
    world_.Drops().PickUp(picker < 0 && me != nullptr ? me->Identity().NetId() : picker, groundId);
}

void NetGameWorld::SetNpcPosition(const char* text, const float* position) {
    if (text == nullptr) return;
    // Without a position the whole text goes to the marker placement, uncut. With one, only the
    // part before the first underscore is the name: guard_2 finds guard.
    if (position == nullptr) {
        world_.Actions().PlaceNpcAtMarker(text);
        return;
    }
    std::string name(text);
    const size_t cut = name.find('_');
    if (cut != std::string::npos) name.resize(cut);
    Actor* npc = world_.Actions().FindNpc(name.c_str());
    if (npc == nullptr) return;
    world_.Actions().PlaceActor(npc, position, nullptr, nullptr, nullptr);
    // The character was moved in one step; the reset keeps the smoothing from drawing it over from
    // the old place.
    npc->Motion().ResetSmoothing();
}

// Each of the four outputs may be null and is then skipped. On false none of them is written.
bool NetGameWorld::SceneObjectPose(int slot, float* position, float* heading, ActorAction* action,
                                   int* clip) {
    if (!world_.CurrentStage() || slot < 0 || slot >= Stage::kMaxProps) return false;
    const Actor* o = world_.CurrentStage()->Cast().Props()[slot].get();
    if (o == nullptr || o->Node() == 0) return false;
    float pos[3] = {}, front[3] = {1, 0, 0};
    SceneNodeHandle(o->Node()).GetWorldPose(pos, front, nullptr);
    if (position != nullptr) std::copy(pos, pos + 3, position);
    if (heading != nullptr) {
        // 0 to 2 pi: the sender packs it as an unsigned step count.
        float h = std::atan2(front[1], front[0]);
        // A front of (0, -1) gives -1.57, which becomes about 4.71.
        if (h < 0.0f) h += 6.2831853f;
        *heading = h;
    }
    if (action != nullptr) *action = o->Motion().Action();
    if (clip != nullptr) *clip = o->Motion().EmoteClip();
    return true;
}

void NetGameWorld::PlaceSceneObject(int slot, uint32_t entityId, int shown, int keepShown,
                                    const float* position) {
    if (!world_.CurrentStage() || slot < 0 || slot >= Stage::kMaxProps) return;
    Actor* o = world_.CurrentStage()->Cast().Props()[slot].get();
    if (o == nullptr) return;
    // Stored before the shown test, so an object that starts out hidden has its link id as well.
    o->Identity().TakeLinkId(static_cast<int32_t>(entityId));
    // An object the server never moves sends no samples: it must stay shown.
    if (keepShown != 0) o->Motion().KeepShownWhenStale();
    if (shown == 0) {
        o->Hide();
        return;
    }
    o->Show();
    // Without a position the object is shown where it already stands.
    if (position != nullptr && o->Node() != 0) o->PlaceAt(position, nullptr);
}

// i counts only the objects of the held kind, as heldIndex does in ApplyPlayerState. The result
// tells whether there is such an object: one without a node gives true as well, though nothing is
// moved.
bool NetGameWorld::PlaceMovable(int i, const float* position) {
    if (!world_.CurrentStage() || i < 0 || position == nullptr) return false;
    int seen = 0;
    for (const auto& t : world_.CurrentStage()->Cast().TriggerObjects()) {
        if (!t || t->kind != kHeldTriggerKind) continue;
        if (seen++ != i) continue;
        if (t->node != 0) SceneNodeHandle(t->node).SetWorldPose(position, nullptr, nullptr);
        return true;
    }
    return false;
}
