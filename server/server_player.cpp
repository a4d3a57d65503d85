/*
 * Runs a player on the server: prepares the client's record, equips weapons, settles hits and item
 * use, and reports the results to clients. Update is the per-step path: it ages delayed notices,
 * rebuilds the nearby list, then acts on playerState. Results leave by two routes: events pushed
 * to client queues, and damage and reward notices that wait until acknowledged. stats holds the
 * settled values, while hp and status follow once pending reactions have played. The weapon arrays
 * are cached from stats, so a change of equipment must be followed by RefreshWeapons.
 */
#include "server/server_player.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "characters/actor_model_file.h"
#include "characters/npc_stats.h"
#include "server/placed_npc.h"
#include "server/server_npc.h"
#include "server/server_scene.h"

namespace gameserver {

namespace {

// Fits a delay into the 7 bits it is sent in: 12.9 becomes 12, and 300 becomes 127.
int TruncDelay(float d) {
    return std::clamp(static_cast<int>(d), 0, 127);
}

}  // namespace

// DiffStats sends the position in this table, not the id, so reordering the entries changes what a
// client reads.
const int ServerPlayer::kWatchedIds[kWatched] = {362, 363, 364, 317, 318, 319, 342, 344, 346, 348, 350};

// ---------------------------------------------------------------- frustum

void ViewFrustum::SetView() {
    // fov is the full angle in degrees, so dividing by 360 gives half of it in radians. With fov
    // 90 and depth 100, halfWidth is 100 and halfHeight 75.
    halfWidth = std::tan(fov * kPi / 360.0f) * depth;
    halfHeight = halfWidth * 0.75f;
}

// Caches the limits Contains compares against, so it has to run again after position or direction
// changes. The limits are straight lines in the ground plane, moved outwards by backOffset: at x =
// 100, facing (1,0) with an offset of 20, k0 is -80 and points down to x = 80 pass the rear line.
void ViewFrustum::Update() {
    const Vec3 d{direction.x, direction.y, 0};
    const Vec3 side{d.y, -d.x, 0};
    const float b = backOffset;
    const Vec3 c{position.x, position.y, 0};
    const Vec3 q0 = c - d * b - side * (halfWidth + b);
    const Vec3 q1 = c + d * (depth + b) + side * (halfHeight + b);
    k0 = -Dot(d, q0);
    k1 = Dot(side, q1);
    k2 = -Dot(side, q0);
}

// Height is ignored. d2 is set even when the answer is false, and the viewer's own spot passes
// without the line tests.
bool ViewFrustum::Contains(Vec3 p, float& d2) const {
    const float dx = p.x - position.x, dy = p.y - position.y;
    d2 = dx * dx + dy * dy;
    if (d2 > depth * depth) return false;
    if (d2 == 0) return true;
    const Vec3 d = direction;
    return -(d.x * p.x + d.y * p.y) <= k0 && (d.y * p.x - d.x * p.y) <= k1 && (d.x * p.y - d.y * p.x) <= k2;
}

// ---------------------------------------------------------------- player

ServerPlayer::ServerPlayer(uint16_t clientId, gamelink::RequestHandler* handler, PlayerHost* host)
    : ServerObject(kPlayer), events(clientId), requests(clientId, handler), server(host) {
    // TestHit casts an attacker whose id has bit 0x8000 to ServerNpc, so client ids must stay
    // below that.
    id = clientId;
    nearby.reserve(24);
    damageNotices.reserve(4);
    watchers.reserve(2);
}

ServerScene* ServerPlayer::Scene() const {
    return server ? server->SceneOf(sceneNumber) : nullptr;
}

void ServerPlayer::QueueForOthers(const gamelink::GameEvent& e) {
    if (!server) return;
    for (const auto& q : server->Roster()) {
        if (q.get() != this) q->events.Push(Id(), e);
    }
}

void ServerPlayer::QueueForAll(const gamelink::GameEvent& e) {
    if (!server) {
        events.Push(Id(), e);
        return;
    }
    for (const auto& q : server->Roster()) q->events.Push(Id(), e);
}

void ServerPlayer::Setup() {
    // The record came from the client: its rules are this server's.
    stats.SetRules(server != nullptr ? server->Database() : nullptr);
    const std::string_view f = stats.Filename();
    // Reads the digits after the first character, so "x104b" gives 104. The bound keeps n below
    // 1000000, so int cannot overflow.
    int n = 0;
    for (size_t i = 1; i < f.size() && f[i] >= '0' && f[i] <= '9' && n < 100000; ++i)
        n = n * 10 + (f[i] - '0');
    characterNumber = n;
    maxHp = GetMaxHp();
    hp = hpAfterHit = GetHp();
    ApplyDefinition();
    RefreshWeapons();
    // Taken last, so that DiffStats reports changes from this point on rather than the starting
    // values.
    CaptureStats();
}

void ServerPlayer::ApplyDefinition() {
    // The definition of this model with this weapon: the weapon code names
    // its clips and its hit-frame row gives the attack marks.
    const std::string_view model = stats.Filename();
    const std::string code = WeaponCode(model, std::clamp(weaponNumber, 0, 99));
    if (CharDefStore* store = server != nullptr ? server->CharDefs() : nullptr;
        store != nullptr && !code.empty()) {
        const HitFrameRecord row = FindHitFrameRecord(stats.Rules(), code.c_str());
        const std::string name(model.substr(0, 4));
        // Acquire runs before TakeDefinition releases the old definition, so taking the same one
        // again does not let its count fall to zero in between. With no store or no code, the
        // previous definition stays.
        TakeDefinition(store,
                       store->Acquire(characterNumber, name.c_str(), code.c_str(), row ? &row : nullptr));
    }
    // The tens of the definition's number choose the attack kind, which sets the travel delay in
    // HitDelay. For number 23, weapon 6 gives kind 2 and weapon 5 gives kind 0. An unlisted class
    // leaves attackKind as it was.
    const int weaponClass = Definition().characterNumber / 10;
    const int w = weaponNumber;
    int kind = -1;
    switch (weaponClass) {
        case 1:
            kind = 0;
            break;
        case 2:
            kind = (w == 6 || w == 7) ? 2 : 0;
            break;
        case 3:
            kind = w == 1 ? 0 : 1;
            break;
        case 4:
            kind = w == 1 ? 0 : 2;
            break;
        default:
            break;
    }
    if (kind >= 0) std::fill(std::begin(attackKind), std::end(attackKind), kind);
    ResetSpeeds();
    radius = baseRadius = std::max(Definition().bodyShape[0], Definition().bodyShape[1]);
}

// Packs the filled slots to the front: a lone item in slot 1 lands at index 0, with weaponSlot[0]
// = 1. So weaponSlot[1] is set only when two items are held, which TestHit relies on for the
// second blow. weaponCost sums both items, mana at index 0 and energy at 1.
void ServerPlayer::RefreshWeapons() {
    weaponSlot[0] = weaponSlot[1] = -1;
    weaponCost[0] = weaponCost[1] = 0;
    weaponType[0] = weaponType[1] = weaponId[0] = weaponId[1] = 0;
    const int set = std::clamp(stats.Word(stats_id::kEquipSet), 0, ActorStats::kEquipmentSets - 1);
    int n = 0;
    ItemRecord records[2];
    for (int slot = 0; slot < 2; ++slot) {
        const ItemSlot s = stats.Equipment(set, slot);
        if (s.type == 0 && s.id == 0) continue;
        weaponSlot[n] = slot;
        int mana = 0, energy = 0;
        GetItemWeaponCosts(stats.Rules(), s.type, s.id, slot == 1, &mana, &energy);
        weaponCost[0] += mana;
        weaponCost[1] += energy;
        weaponType[n] = s.type;
        weaponId[n] = s.id;
        records[n] = GetItemRecord(stats.Rules(), s.type, s.id);
        ++n;
    }
    if (n == 0) {
        viewCone.Set(25, 50, 10, 50);
        return;
    }
    auto cell = [&](int c) {
        float v = static_cast<float>(records[0].Num(c));
        if (n == 2) v = std::max(v, static_cast<float>(records[1].Num(c)));
        return v;
    };
    viewCone.Set(cell(18), cell(19), cell(21), cell(20));
}

void ServerPlayer::EquipItem(int slot, int type, int itemId, int count) {
    stats.EquipItem(type, itemId, count, slot);
    RefreshWeapons();
}

void ServerPlayer::SelectEquipmentSet(int set) {
    stats.SelectEquipmentSet(set);
    RefreshWeapons();
}

bool ServerPlayer::PayWeaponCost() {
    // Both costs are checked before either is taken, so a refusal costs nothing.
    if (stats.GetAttr(stats_id::kMana) < weaponCost[0] || stats.GetAttr(stats_id::kEnergy) < weaponCost[1])
        return false;
    stats.AddMana(-weaponCost[0]);
    stats.AddEnergy(-weaponCost[1]);
    return true;
}

// nearby and watchers hold plain pointers to other objects, and waiting reactions belong to the
// old scene, so none of them may carry over.
void ServerPlayer::ResetForScene() {
    idList.Reset();
    groundItems.Clear();
    heldObject = -1;
    nearby.clear();
    pending.clear();
    watchers.clear();
    attackerCount = 0;
}

// ResolveHit calls this on the target, and false, meaning no damage, makes the target guard. A
// skill of a non-player attacker is resolved through the target's stats, a player's attack through
// the attacker's.
bool ServerPlayer::TestHit(int n, ServerObject& attacker, HitResult& result) {
    result = HitResult{};
    if (attacker.id & 0x8000) {
        auto& npc = static_cast<ServerNpc&>(attacker);
        const int slot = std::clamp(n, 0, 2);
        AttackResult r = stats.ResolveSkill(npc.stats, npc.skills.slots[slot].kongFuIndex);
        result.count = 1;
        result.damage[0] = r.damage;
        result.criticalFlag[0] = r.critical;
        return r.damage != 0;
    }
    if (attacker.typeCode != kPlayer) return false;
    auto& a = static_cast<ServerPlayer&>(attacker);
    const int extended = a.stance == 2 ? 1 : 0;
    AttackResult r =
        a.stats.ResolveAttack(stats, 0, a.weaponType[0], a.weaponId[0], n, 0, a.comboDamage[0], extended);
    // The first attack's damage is kept per weapon and handed to ResolveAttack again for attacks 1
    // and 2, so they depend on attack 0 having come before.
    if (n == 0) a.comboDamage[0] = r.damage;
    result.count = 1;
    result.damage[0] = r.damage;
    result.criticalFlag[0] = r.critical;
    if (a.weaponSlot[1] >= 0) {
        AttackResult r2 =
            a.stats.ResolveAttack(stats, 0, a.weaponType[1], a.weaponId[1], n, 1, a.comboDamage[1], extended);
        if (n == 0) a.comboDamage[1] = r2.damage;
        result.count = 2;
        result.damage[1] = r2.damage;
        result.criticalFlag[1] = r2.critical;
    }
    return result.damage[0] + result.damage[1] != 0;
}

// A normal hit has already been taken from the health when this runs; self marks damage thrown
// back by status[3], which is taken here. This player's client learns of it through damageNotices,
// the others through an event. The amount field has 12 bits, so it holds up to 4095.
void ServerPlayer::OnHit(float delay, int damage, bool self) {
    if (damage == 0) return;
    if (self) stats.ChangeAttr(stats_id::kHealth, 2, damage);
    damageNotices.emplace_back(delay, damage);
    gamelink::GameEvent e{gamelink::kEventDamage,
                          static_cast<uint32_t>(damage) & 0xFFFu,
                          static_cast<uint32_t>(TruncDelay(delay)),
                          0,
                          {}};
    // Counted down at each update until it goes out (NotifyAll).
    e.delay = std::max(0.0f, delay);
    QueueForOthers(e);
}

void ServerPlayer::GiveReward(int experience, int money) {
    if (stats.AddExperience(experience) > 0) {
        maxHp = GetMaxHp();
        hp = hpAfterHit = GetHp();
    }
    stats.ChangeMoney(1, money);
    rewardNotices.emplace_back(experience, money);
    // The event has 11 bits for experience (up to 2047) and 14 for money (up to 16383); stats
    // receives the full amounts.
    QueueForOthers({gamelink::kEventReward,
                    static_cast<uint32_t>(experience) & 0x7FFu,
                    static_cast<uint32_t>(money) & 0x3FFFu,
                    0,
                    {}});
}

void ServerPlayer::AnnounceWeapons(int type1, int type2) {
    if (weaponsAnnounced) return;
    weaponsAnnounced = true;
    QueueForAll({gamelink::kEventTally,
                 static_cast<uint32_t>(type1) & 31u,
                 static_cast<uint32_t>(type2) & 31u,
                 0,
                 {}});
}

void ServerPlayer::ApplyItem(int type, int itemId) {
    ItemRecord rec = GetItemRecord(stats.Rules(), type, itemId);
    const int kind = rec ? rec.Num(25) : 0;
    if (kind == 9) {
        if (hp == 0) {
            stats.Set(stats_id::kHealth, GetMaxHp());
            Revive();
        }
    } else if (kind == 10) {
        // Recall does nothing in the home scene. Elsewhere the player cannot be hit while Update
        // runs stateTimer down from 20 frames.
        if (!server || sceneNumber != server->HomeScene()) {
            playerState = kRecalled;
            hittable = 0;
            stateTimer = 20;
            statesAcked = false;
        }
    } else if (hp > 0) {
        stats.ApplyItemEffects(type, itemId);
    }
    hp = GetHp();
}

// Players are gathered first, so they can use up the limit of seven before monsters are looked at.
// The radius is measured on the ground with the rim included: for r = 100 an offset of (60, 80) is
// in. Heights must differ by less than 40.
void ServerPlayer::CollectTargets(int r, bool players, bool monsters, std::vector<uint16_t>& ids,
                                  std::vector<ServerObject*>& objects) {
    // Widened before multiplying, since r * r leaves the range of a 32-bit int from 46341 on.
    const int64_t r2 = static_cast<int64_t>(r) * r;
    auto consider = [&](ServerObject* o) {
        if (objects.size() >= 7) return;
        if (std::fabs(o->position.z - position.z) >= 40) return;
        const float dx = o->position.x - position.x, dy = o->position.y - position.y;
        if (static_cast<double>(dx) * dx + static_cast<double>(dy) * dy > static_cast<double>(r2)) return;
        ids.push_back(static_cast<uint16_t>(o->id));
        objects.push_back(o);
    };
    if (players && server) {
        for (const auto& q : server->Roster()) {
            if (q.get() != this && q->sceneNumber == sceneNumber) consider(q.get());
        }
    }
    ServerScene* scene = Scene();
    if (monsters && scene) {
        for (size_t i = 0; i < scene->MonsterBodies().size(); ++i) consider(scene->MonsterAt(i));
    }
}

void ServerPlayer::UseItem(int type, int itemId) {
    ItemRecord rec = GetItemRecord(stats.Rules(), type, itemId);
    // The client only claims the use: nothing happens unless the player had
    // the item and it was taken.
    if (stats.TakeOneItem(type, itemId) != 0) return;
    if (!rec) return;
    const int use = rec.Num(22);
    gamelink::GameEvent e{gamelink::kEventItemEffect,
                          static_cast<uint32_t>(type) & 31u,
                          static_cast<uint32_t>(itemId) & 0x1FFFu,
                          0,
                          {}};
    std::vector<uint16_t> ids;
    std::vector<ServerObject*> objects;
    switch (use) {
        case 0:
            ApplyItem(type, itemId);
            e.ids = {Id()};
            QueueForOthers(e);
            break;
        case 1:
        case 2: {
            ApplyItem(type, itemId);
            CollectTargets(rec.Num(18), true, false, ids, objects);
            // CollectTargets leaves the user out. Its own client is told whom else the item
            // reached, while the other clients also get the user's id if the limit of seven leaves
            // room.
            if (!ids.empty()) {
                e.ids = ids;
                events.Push(Id(), e);
            }
            e.ids = ids;
            if (e.ids.size() < 7) e.ids.push_back(Id());
            QueueForOthers(e);
            for (ServerObject* o : objects) o->ApplyItem(type, itemId);
            break;
        }
        case 3:
        case 4:
            // The user is not affected here, and other players are reached only while the server's
            // option flag is on.
            CollectTargets(rec.Num(18), server && server->FirstOptionFlag(), true, ids, objects);
            e.ids = ids;
            QueueForAll(e);
            for (ServerObject* o : objects) o->ApplyItem(type, itemId);
            break;
        default:
            break;
    }
}

void ServerPlayer::OnAttrChanged(int attrId) {
    // Health given back to a falling or fallen player revives it at once; a
    // living player keeps its action and its attackers.
    if (attrId == stats_id::kHealth && GetHp() >= 1 && (playerState == kDying || playerState == kDead))
        Revive();
}

// Health must be restored before this call, as hp is copied from it. The attack slot that kDying
// marks as taken is freed again.
void ServerPlayer::Revive() {
    hp = GetHp();
    present = 1;
    playerState = kAlive;
    hittable = 1;
    action = kActRevive;
    attackerCount = 0;
}

// Removes the front notice when the number matches the one in flight. A repeated acknowledgement
// finds damageInFlight false and changes nothing.
void ServerPlayer::AckDamage(int sequence) {
    if (damageInFlight && sequence == damageSeq && !damageNotices.empty()) {
        damageNotices.erase(damageNotices.begin());
        damageInFlight = false;
    }
}

void ServerPlayer::AckReward(int sequence) {
    if (rewardInFlight && sequence == rewardSeq && !rewardNotices.empty()) {
        rewardNotices.erase(rewardNotices.begin());
        rewardInFlight = false;
    }
}

// Offers the front notice, with the same sequence number on repeated calls, until AckDamage
// removes it. Numbers run modulo 4, so 3 is followed by 0. The delay is read anew because Update
// keeps counting it down.
bool ServerPlayer::NextDamageNotice(gamelink::SnapshotTagged* t) {
    if (damageNotices.empty()) return false;
    if (!damageInFlight) {
        damageInFlight = true;
        damageSeq = (damageSeq + 1) & 3;
    }
    const auto& [delay, damage] = damageNotices.front();
    t->tag = gamelink::kSnapTagDamage;
    t->sequence = static_cast<uint32_t>(damageSeq);
    t->delay = static_cast<uint32_t>(TruncDelay(delay)) & 0x7Fu;
    t->amount = static_cast<uint32_t>(damage) & 0xFFFu;
    return true;
}

// Works like NextDamageNotice but with its own counter, so the two kinds are acknowledged
// independently.
bool ServerPlayer::NextRewardNotice(gamelink::SnapshotTagged* t) {
    if (rewardNotices.empty()) return false;
    if (!rewardInFlight) {
        rewardInFlight = true;
        rewardSeq = (rewardSeq + 1) & 3;
    }
    const auto& [exp, money] = rewardNotices.front();
    t->tag = gamelink::kSnapTagReward;
    t->sequence = static_cast<uint32_t>(rewardSeq);
    t->amount = static_cast<uint32_t>(exp) & 0x7FFu;
    t->money = static_cast<uint32_t>(money) & 0x3FFFu;
    return true;
}

void ServerPlayer::CaptureStats() {
    for (int i = 0; i < kWatched; ++i) statSnapshot[i] = stats.GetAttr(kWatchedIds[i]);
}

void ServerPlayer::DiffStats() {
    for (int i = 0; i < kWatched; ++i) {
        const int v = stats.GetAttr(kWatchedIds[i]);
        if (v == statSnapshot[i]) continue;
        // Storing the value as it is sent makes one change go out once.
        statSnapshot[i] = v;
        events.Push(Id(), {gamelink::kEventSetAttr,
                           static_cast<uint32_t>(Level()) & 63u,
                           static_cast<uint32_t>(i),
                           static_cast<uint32_t>(v) & 0x3FFFu,
                           {}});
    }
}

void ServerPlayer::AreaKnockAway() {
    ServerScene* scene = Scene();
    if (!scene) return;
    for (size_t i = 0; i < scene->MonsterBodies().size(); ++i) {
        ServerNpc* m = scene->MonsterAt(i);
        const Vec3 d = position - m->position;
        // The squared distance is cut to a whole number; 40000 is a radius of 200, so a monster at
        // exactly 200 is spared. The turn towards the player matters because the slide in
        // KnockbackSequence runs against facing, which carries the monster away.
        const int64_t s = static_cast<int64_t>(Length2(d));
        if (s >= 40000) continue;
        m->facing = s == 0 ? d : d * (1.0f / std::sqrt(static_cast<float>(s)));
        m->QueueKnockAway(id);
    }
}

namespace {

// Nearest first, equal distances in the order met: a stable radix sort on
// the squared distances' bits, which order as the numbers do since they are
// never negative (a comparison sort of every player's crowd each step was the
// larger part of the step).
void SortNearestFirst(std::vector<std::pair<ServerObject*, float>>& list) {
    auto key = [](const std::pair<ServerObject*, float>& e) {
        uint32_t bits = 0;
        // Both zeros must share a key: -0.0 has its sign bit set and would otherwise sort behind
        // everything.
        if (e.second > 0) std::memcpy(&bits, &e.second, sizeof bits);
        return bits;
    };
    const size_t n = list.size();
    bool distances = true;
    for (const auto& e : list) distances = distances && e.second >= 0;
    if (n < 48 || !distances) {
        // Few enough to insert, or a value that is no distance: the
        // comparison itself decides.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        return;
    }
    thread_local std::vector<std::pair<ServerObject*, float>> other;
    other.resize(n);
    std::vector<std::pair<ServerObject*, float>>* from = &list;
    std::vector<std::pair<ServerObject*, float>>* to = &other;
    for (int shift = 0; shift < 32; shift += 8) {
        // Counts are stored one place up, so the running sums give start positions. With three
        // entries in bucket 0 and two in bucket 5, bucket 5 starts at 3.
        size_t count[257] = {};
        for (const auto& e : *from) ++count[((key(e) >> shift) & 0xFFu) + 1];
        if (count[((key(from->front()) >> shift) & 0xFFu) + 1] == n)
            continue;  // one bucket: already in order
        for (int i = 0; i < 256; ++i) count[i + 1] += count[i];
        for (const auto& e : *from) (*to)[count[(key(e) >> shift) & 0xFFu]++] = e;
        std::swap(from, to);
    }
    // After an odd number of passes the result sits in the buffer. Swapping hands it over without
    // a copy, and the buffer keeps the old storage for the next call.
    if (from != &list) list.swap(other);
}

}  // namespace

void ServerPlayer::Update(float dt) {
    for (auto& n : damageNotices) n.first = std::max(0.0f, n.first - dt);
    events.NotifyAll(dt);

    nearby.clear();
    nearbyMonsterCount = 0;
    // Gathered in scene order and sorted once: nearest first, equal
    // distances in the order met (an insertion per object grew with the
    // square of a crowd).
    auto insert = [&](ServerObject* o, float d2) { nearby.emplace_back(o, d2); };
    if (ServerScene* scene = Scene()) {
        for (size_t i = 0; i < scene->MonsterBodies().size(); ++i) {
            ServerNpc* m = scene->MonsterAt(i);
            float d2 = 0;
            if (frustum.Contains(m->position, d2)) {
                insert(m, d2);
                m->SetSeen(true);
                // d2 is a squared distance, so this limit is 2000 units.
                if (d2 < 4000000.0f && !m->isStatic) ++nearbyMonsterCount;
            } else {
                m->SetSeen(false);
            }
        }
        for (size_t i = 0; i < scene->PlacedBodies().size(); ++i) {
            PlacedNpc* c = scene->PlacedAt(i);
            if (!c->Shown() || !(c->Walks() || c->holder)) continue;
            float d2 = 0;
            if (frustum.Contains(c->position, d2)) insert(c, d2);
        }
        SortNearestFirst(nearby);
    }

    switch (playerState) {
        case kAlive:
            attackerClock = static_cast<float>(static_cast<int>(attackerClock + dt));
            // Frees the attack slot once the clock passes 450 frames, or 15 seconds, so a holder
            // that never gave it back cannot keep it for good.
            if (attackerClock > 450) {
                attackerClock = 0;
                attackerCount = 0;
            }
            ProcessPendingActions(dt);
            // AdvanceMove stays true after the clip has ended, so pendingEffect is cleared to make
            // the effect happen once.
            if (AdvanceMove(dt, false) && pendingEffect > 0) {
                if (pendingEffect == 3) AreaKnockAway();
                pendingEffect = 0;
            }
            // hp is the displayed value, lowered by ProcessPendingActions, so death waits until
            // the fatal blow is seen.
            if (hp <= 0) {
                scores[2] += 1;
                stats.ClearTimedModifiers();
                if (opponent && opponent->typeCode == kPlayer && !(opponent->id & 0x8000)) {
                    static_cast<ServerPlayer*>(opponent)->scores[1] += 1;
                }
                BeginTimedMove(31, true);
                playerState = kDying;
                opponent = nullptr;
            } else {
                stats.UpdateTimedModifiers(dt);
                stats.RegenerateEnergy(dt);
                DiffStats();
                // While reactions wait, hp must not jump ahead to the settled health, or the loss
                // would show before the blow.
                if (pending.empty()) {
                    hp = GetHp();
                    for (int i = 0; i < 5; ++i)
                        status[i] = stats.Word(stats_id::kStatusFlags + i) != 0 ? 1 : 0;
                }
            }
            break;
        case kDying:
            attackerCount = 1;
            ProcessPendingActions(dt);
            // A late reaction can start another move, so the fall ends when both the move and the
            // queue are done.
            if (UpdateMove(dt) && pending.empty()) {
                playerState = kDead;
                present = 0;
            }
            break;
        case kDead:
            if (GetHp() >= 1) Revive();
            break;
        case kRecalled:
            stateTimer -= dt;
            if (stateTimer <= 0) {
                recallReady = true;
                hittable = 1;
                playerState = kAlive;
            }
            break;
        default:
            break;
    }
    // Done last, since the moves above may have changed position and facing.
    viewCone.Place(position, facing);
}

// The target settles the hit and queues its own notices, so the damage returned here is not used.
void ServerPlayer::AttackPlayer(ServerPlayer& target) {
    int damage = 0;
    target.ResolveHit(*this, damage);
}

}  // namespace gameserver
