/*
 * Runs one scene of the game: its monsters, placed characters, ground items and the players in it.
 * Update drives the tick in a fixed order: spawner ranges, placed characters, monsters, players,
 * ground items, then new spawns. Monsters and players live in lists of raw pointers that refer to
 * one another, so removal goes through DeleteMonster and RemovePlayer, which clear those
 * references. Changes to ground items and vanished ids are queued on the players, and
 * BuildSnapshot later drains one receiver's queues into its message together with the entities it
 * may see.
 */
#include "server/server_scene.h"

#include <platform/sys.h>

#include <algorithm>
#include <cmath>

#include "gamedata/game_database.h"
#include "server/placed_npc.h"
#include "server/server_npc.h"
#include "server/server_player.h"
#include "server/snapshot_records.h"

namespace gameserver {

namespace {

gamelink::Vec3f ToWire(Vec3 v) {
    return {v.x, v.y, v.z};
}

bool WritePosition(gamelink::BitPacket& p, Vec3 v) {
    float xyz[3] = {v.x, v.y, v.z};
    return p.WriteFloats(xyz, 3);
}

// Scales a value to 0..127 for the wire. 50 of 200 gives 50 * 127 / 200 = 31, rounded down, so a
// small positive value can show as 0. A value above the maximum is held at 127, and the 64-bit
// product keeps large values from overflowing.
uint32_t Fraction127(int value, int maximum) {
    if (maximum <= 0 || value <= 0) return 0;
    return static_cast<uint32_t>(std::min<int64_t>(127, int64_t{value} * 127 / maximum));
}

// Drops the fraction of the elapsed time and holds it to 0..255, so a long move stays at 255
// instead of wrapping round.
uint32_t MoveTime(const ServerObject& o) {
    return static_cast<uint32_t>(std::clamp(static_cast<int>(o.moveElapsed), 0, 255));
}

}  // namespace

ServerScene::ServerScene(int sceneNumber, const std::vector<uint8_t>* gsn, const GameDatabase* db,
                         PlayerHost* server, SceneHost* host)
    : sceneNumber_(sceneNumber), db_(db), server_(server), host_(host) {
    players_.reserve(4);
    monsters_.reserve(50);
    AttachNavMesh(sceneNumber, gsn);
}

// Deletes the monsters and placed characters, which the scene owns; the players are left alone. A
// spawner hears of the removal just for monsters still present. This has to happen while the
// spawners still exist, which holds here because members are destroyed after the body has run.
ServerScene::~ServerScene() {
    for (size_t i = 0; i < monsters_.size(); ++i) {
        ServerNpc* m = MonsterAt(i);
        if (m->spawner && m->present) m->spawner->OnRemoved();
        delete m;
    }
    monsters_.clear();
    for (size_t i = 0; i < placed_.size(); ++i) delete PlacedAt(i);
    placed_.clear();
    if (pool_) pool_->PurgeTimed();
}

// The lists hold ServerBody pointers so that they can be handed to SetShapes. These casts are
// unchecked and rely on each list receiving objects of one type.
ServerPlayer* ServerScene::PlayerAt(size_t i) const {
    return static_cast<ServerPlayer*>(players_[i]);
}
ServerNpc* ServerScene::MonsterAt(size_t i) const {
    return static_cast<ServerNpc*>(monsters_[i]);
}
PlacedNpc* ServerScene::PlacedAt(size_t i) const {
    return static_cast<PlacedNpc*>(placed_[i]);
}

// Objects copy the raw mesh pointer when they join the scene, so the mesh has to be attached
// before there are any; a later call would replace the mesh they still point to.
void ServerScene::AttachNavMesh(int sceneNumber, const std::vector<uint8_t>* gsn) {
    sceneNumber_ = sceneNumber;
    mesh_ = std::make_unique<NavMesh>();
    if (gsn && !gsn->empty() && mesh_->Load(gsn->data(), gsn->size(), NavSectionName(sceneNumber))) {
        mesh_->BuildGrid(100.0f);
    } else {
        // No mesh is an empty one: no ground anywhere and every move blocked,
        // so nothing walks through the walls the missing file would hold.
        mesh_ = std::make_unique<NavMesh>();
        // A client names the scenes it enters: hostile numbers must not fill the log.
        static plat::LogLimiter limiter;
        limiter.Printf("server: scene %d has no navigation mesh; its objects do not move\n", sceneNumber);
    }
}

// Takes over the spawners, item groups and push-pull objects of a definition, replacing those of
// the one before. The item groups and push-pulls are pointers into the definition, which therefore
// has to outlive its use here. Null leaves the scene with none of them.
void ServerScene::SetUp(SpawnDef* def) {
    if (definition_) {
        spawners_.clear();
        itemGroups_.clear();
        pushPulls_.clear();
        pendingSpawns_.clear();
        // The spawners have just been destroyed, while the monsters they made live on; without
        // this the monsters would keep pointers to freed memory.
        for (size_t i = 0; i < monsters_.size(); ++i) MonsterAt(i)->spawner = nullptr;
    }
    definition_ = def;
    if (!def) return;
    // The first pass counts blocks and groups for the reserves and already collects the
    // push-pulls, so the early return below does not lose them.
    int blocks = 0, groups = 0;
    for (const auto& d : def->Definitions()) {
        if (d->type == TriggerDef::kMonster) ++blocks;
        if (d->type == TriggerDef::kItemGroup || d->type == TriggerDef::kItemGroup2) ++groups;
        if (d->type == TriggerDef::kPushPull) pushPulls_.push_back(static_cast<PushPullDef*>(d.get()));
    }
    if (blocks == 0 && groups == 0) return;
    spawners_.reserve(static_cast<size_t>(blocks));
    itemGroups_.reserve(static_cast<size_t>(groups));
    // Drops a trigger to the ground once. The flag lives in the definition and is set even when no
    // ground is found, so setting up the same definition again does not move it a second time.
    auto ground = [&](TriggerDef& d) {
        if (d.placed) return;
        NavVec out;
        if (mesh_ && mesh_->GroundHeight(d.position, out, 40.0f)) d.position = out;
        d.placed = 1;
    };
    for (const auto& d : def->Definitions()) {
        if (d->type == TriggerDef::kMonster) {
            ground(*d);
            auto s = std::make_unique<MonsterSpawner>();
            s->Start(static_cast<MonsterSpawnDef*>(d.get()));
            spawners_.push_back(std::move(s));
        } else if (d->type == TriggerDef::kItemGroup || d->type == TriggerDef::kItemGroup2) {
            ground(*d);
            itemGroups_.push_back(static_cast<ItemGroupBase*>(d.get()));
        }
    }
}

// Replaces all placed characters with those of the region; null just removes the old ones.
void ServerScene::CreatePlacedNpcs(RegionDef* region) {
    for (ServerBody* b : players_) {
        for (size_t i = 0; i < placed_.size(); ++i) {
            if (PlacedAt(i)->holder == b) PlacedAt(i)->holder = nullptr;
        }
    }
    for (size_t i = 0; i < placed_.size(); ++i) delete PlacedAt(i);
    placed_.clear();
    if (!region) return;
    int i = 0;
    for (const auto& p : region->placements) {
        auto* c = new PlacedNpc(p.get(), db_);
        c->navMesh = mesh_.get();
        // Ids follow the order of placement: the first is 0x4000, the second 0x4001.
        // WriteSceneObjects lists them in the same order, so the low bits of an id are also the
        // index in that list.
        c->id = i++ | 0x4000;
        c->sceneNumber = sceneNumber_;
        c->SetShapes(&placed_, &monsters_, &players_);
        placed_.push_back(c);
    }
}

// Puts a player into the scene, ready for its first tick: state reset, mesh and shape lists
// attached. The items already lying visible are queued, since their appearance was announced
// before this player was here; hidden ones are announced when they appear.
void ServerScene::AddPlayer(ServerPlayer* p) {
    p->sceneNumber = sceneNumber_;
    p->ResetForScene();
    p->action = kActIdle;
    p->actionSerial = 0;
    p->navMesh = mesh_.get();
    p->SetShapes(&players_, &monsters_, &placed_);
    if (pool_) {
        for (const auto& item : pool_->Items()) {
            if (item->visible) p->groundItems.PushAppearance(item->Record());
        }
    }
    players_.push_back(p);
    playerTreeValid_ = false;
}

// Takes a player out and clears what in the scene refers to it: held characters and push-pulls,
// the monsters' memory of it and the spawners' nearby lists. The player object itself is not
// deleted. Returns true when no player is left.
bool ServerScene::RemovePlayer(ServerPlayer* p) {
    for (size_t i = 0; i < placed_.size(); ++i) {
        if (PlacedAt(i)->holder == p) PlacedAt(i)->Release();
    }
    for (PushPullDef* d : pushPulls_) {
        if (d->holder == p->id) d->holder = -1;
    }
    for (size_t i = 0; i < monsters_.size(); ++i) MonsterAt(i)->ForgetPlayer(*p);
    for (auto& s : spawners_) std::erase(s->nearby, p);
    for (ServerBody*& b : players_) {
        if (static_cast<ServerPlayer*>(b)->id == p->id) b = nullptr;
    }
    std::erase(players_, nullptr);
    // The tree was built from the old list and must not be searched again with the departed player
    // in it.
    playerTreeValid_ = false;
    for (ServerBody* b : players_) static_cast<ServerPlayer*>(b)->attackerCount = 0;
    p->watchers.clear();
    p->attackerCount = 0;
    p->navMesh = nullptr;
    p->groups.clear();
    for (auto& g : p->groupLists) g = nullptr;
    return players_.empty();
}

// ---------------------------------------------------------------- update

void ServerScene::Update(float dt) {
    // Comes first because the spawners choose among the players found in range here when they make
    // a monster at the end of the tick.
    UpdateSpawnerRanges();
    for (size_t i = 0; i < placed_.size(); ++i) PlacedAt(i)->Update(dt);
    for (ServerBody* b : monsters_) b->stepPending = true;
    monsterGrid_.Build(monsters_);

    // Runs parallel to monsters_, one flag per index. Whoever adds or removes a monster must do
    // the same here, or the flags would slide onto other monsters.
    rewarded_.resize(monsters_.size(), 0);
    for (size_t i = 0; i < monsters_.size();) {
        ServerNpc* m = MonsterAt(i);
        m->Update(dt);
        // A monster can stay in the dying state for several ticks; the flag makes sure its rewards
        // are shared out once.
        if (m->state == ServerNpc::kDying && !rewarded_[i]) {
            RewardKillers(*m);
            rewarded_[i] = 1;
        }
        if (!m->present) {
            if (m->killer) {
                // The kill counts only for a killer who is still in this scene.
                if (FindPlayer(m->killer->id) == m->killer) m->killer->scores[0] += 1;
            }
            if (m->spawnerAnswer && host_ && m->spawner && m->spawner->definition) {
                host_->MonsterGroupCleared(m->spawner->definition->name);
            }
            // Has to come before the deletion, since the drops are placed at the monster's
            // position and rolled from its record.
            if (m->countsForSpawner) DropItems(*m);
            DeleteMonster(i);
            continue;
        }
        // Nobody has seen this monster for too long: it goes without rewards, score or drops, but
        // its spawner is told.
        if (m->unseenTime > kUnseenLimit) {
            if (m->spawner) m->spawner->OnRemoved();
            m->present = 0;
            DeleteMonster(i);
            continue;
        }
        ++i;
    }
    // The grid serves the monster pass alone. It files monsters by where they stood, and they can
    // be moved, added or deleted after this point.
    monsterGrid_.Clear();

    for (size_t i = 0; i < players_.size();) {
        ServerPlayer* p = PlayerAt(i);
        p->Update(dt);
        // A recalled player leaves the scene here. RemovePlayer shortens the list, so the same
        // index now holds the next player, and scene number -1 marks this one as being in no
        // scene.
        if (p->recallReady) {
            p->recallReady = false;
            p->ResetForScene();
            RemovePlayer(p);
            p->sceneNumber = -1;
            continue;
        }
        ++i;
    }
    UpdateGroundItems(dt);
    PushMonstersAside();
    UpdateSpawners(dt);
    UpdateItemGroups(dt);
}

// Removes the monster at an index for good: references, grid entry, object, reward flag and id.
// The id is read before the delete because it is needed afterwards.
void ServerScene::DeleteMonster(size_t i) {
    ServerNpc* m = MonsterAt(i);
    const int id = m->id;
    // Nothing may keep pointing at the monster once it is gone.
    for (size_t k = 0; k < monsters_.size(); ++k) {
        ServerNpc* o = MonsterAt(k);
        if (o->opponent == m) o->opponent = nullptr;
    }
    for (ServerBody* b : players_) {
        auto* p = static_cast<ServerPlayer*>(b);
        if (p->opponent == m) p->opponent = nullptr;
        std::erase(p->watchers, static_cast<ServerObject*>(m));
        std::erase_if(p->nearby, [m](const auto& e) { return e.first == m; });
    }
    monsterGrid_.Remove(m);
    delete m;
    monsters_.erase(monsters_.begin() + static_cast<std::ptrdiff_t>(i));
    rewarded_.erase(rewarded_.begin() + static_cast<std::ptrdiff_t>(i));
    // The low twelve bits are the number that ids_ handed out: 0x8005 gives back 5. Once released
    // it can be given to a new monster.
    ids_.Release(id & 0x0FFF);
    ForgetObject(id);
}

// Queues the id for the players of this scene; BuildSnapshot sends the queue as an id list.
void ServerScene::ForgetObject(int id) {
    for (ServerBody* b : players_) static_cast<ServerPlayer*>(b)->idList.Push(static_cast<uint16_t>(id));
}

// Rebuilds the list of players near each spawner from nothing. Dead players, and those who have
// not yet acknowledged the states, do not count.
void ServerScene::UpdateSpawnerRanges() {
    for (auto& s : spawners_) {
        s->ClearPlayers();
        for (ServerBody* b : players_) {
            auto* p = static_cast<ServerPlayer*>(b);
            if (p->GetHp() > 0 && p->statesAcked) s->CheckPlayer(p, p->position);
        }
        s->EndCheck();
    }
}

// Turns due spawners into monsters. An immediate block spawns on the spot; any other goes into a
// queue that is tried again each tick until a place is found.
void ServerScene::UpdateSpawners(float dt) {
    for (auto& s : spawners_) {
        int kind = 0, number = 0;
        if (!s->Tick(dt, kind, number)) continue;
        if (s->definition->immediate) {
            SpawnMonster(kind, number, s.get());
        } else if (pendingSpawns_.size() < kMaxPendingSpawns) {
            // The spawner stays not ready while its request waits. SpawnMonster succeeding,
            // StopMonsterGroup or Reset sets it ready again; an entry dropped without that would
            // leave the block idle. When the queue is full the spawner is left ready and nothing
            // is queued.
            s->ready = false;
            pendingSpawns_.emplace_back(kind, number, s.get());
        }
    }
    for (size_t i = 0; i < pendingSpawns_.size();) {
        auto [kind, number, spawner] = pendingSpawns_[i];
        if (SpawnMonster(kind, number, spawner)) {
            spawner->ready = true;
            pendingSpawns_.erase(pendingSpawns_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Makes one monster for a spawner, or returns false with nothing changed when there is no record,
// no suitable place or no free id. The place depends on the block: the exact spot for a total of
// one, a ring for immediate blocks, otherwise a point ahead of a random nearby player.
bool ServerScene::SpawnMonster(int kind, int number, MonsterSpawner* spawner) {
    NpcRecord row = FindNpcRecord(db_, number);
    // A monster the tables do not know cannot be made; the block waits.
    if (!row) return false;
    AiRecord ai = FindAiRecord(db_, row.Num(36));
    MonsterSpawnDef* d = spawner->definition;
    Vec3 where;
    if (d->maxTotal == 1) {
        where = d->position;
    } else if (d->immediate) {
        // A block without a limit rings round its first eight places.
        const int n = d->maxTotal > 0 ? d->maxTotal : 8;
        where = RingPoint(n, d->position, 60.0f, d->spawned % n);
        NavVec out;
        if (mesh_ && mesh_->GroundHeight(where, out, 40.0f)) where = out;
    } else {
        const size_t n = spawner->nearby.size();
        if (n == 0) return false;
        // Scales the random number to an index. A draw of 32767 gives n itself, one past the end,
        // which the next line brings back to the last player.
        size_t k = static_cast<size_t>(plat::Rand()) * n / 32767;
        if (k >= n) k = n - 1;
        ServerPlayer* p = spawner->nearby[k];
        // The limit of monsters near one player grows with the company: a cap of 3 stays 3 for a
        // lone player and becomes 5 when two are in range.
        int cap = d->playerCap + (n > 1 ? static_cast<int>(n) : 0);
        if (p->nearbyMonsterCount >= cap) return false;
        bool found = false;
        // Up to five random points are tried. One counts only if it lies in the spawner's range,
        // on the ground, and less than 30 above or below the player, which keeps monsters off
        // other floors. Without a mesh the range alone decides.
        for (int t = 0; t < 5 && !found; ++t) {
            Vec3 ahead{p->facing.x, p->facing.y, 0};
            const float len = Length(ahead);
            // A facing without ground length cannot be normalised, so the x axis stands in and
            // avoids a division by zero.
            ahead = len > 0 ? ahead * (1.0f / len) : Vec3{1, 0, 0};
            Vec3 c = RandomPointAhead(p->position, ahead);
            NavVec out;
            if (!spawner->InRange(c)) continue;
            if (mesh_) {
                if (!mesh_->GroundHeight(c, out, 40.0f) || std::fabs(out.z - p->position.z) >= 30.0f)
                    continue;
                c = out;
            }
            where = c;
            found = true;
        }
        if (!found) return false;
    }
    // The id comes first: a spawn is counted only when a monster is made.
    const int id = ids_.Take();
    if (id < 0) return false;
    spawner->OnSpawned();
    // A kind outside the known range is treated as an enemy.
    const int k = kind >= ServerNpc::kEnemy && kind <= ServerNpc::kOther ? kind : ServerNpc::kEnemy;
    auto* m = new ServerNpc(db_, k, number, id | 0x8000, spawner, where, d->direction,
                            server_ != nullptr ? server_->CharDefs() : nullptr);
    m->SetShapes(&monsters_, &players_, &placed_);
    m->SetGroupGrid(0, &monsterGrid_);
    // A monster the grid has not filed would be missed by the others.
    monsterGrid_.Clear();
    m->navMesh = mesh_.get();
    m->sceneNumber = sceneNumber_;
    m->Configure(row, ai);
    monsters_.push_back(m);
    rewarded_.push_back(0);
    return true;
}

// Takes ownership of a monster made elsewhere and wires it into the scene like a spawned one. It
// takes no id and applies no records, so the monster must arrive with both.
ServerNpc* ServerScene::AdoptMonster(std::unique_ptr<ServerNpc> monster) {
    ServerNpc* m = monster.release();
    m->SetShapes(&monsters_, &players_, &placed_);
    m->SetGroupGrid(0, &monsterGrid_);
    // A monster the grid has not filed would be missed by the others.
    monsterGrid_.Clear();
    m->navMesh = mesh_.get();
    m->sceneNumber = sceneNumber_;
    monsters_.push_back(m);
    rewarded_.push_back(0);
    return m;
}

// Lets due item groups put out their items. The callback makes the item and returns its id, or -1
// for a point that stays empty. Players are told afterwards, when type and position are filled in.
void ServerScene::UpdateItemGroups(float dt) {
    if (!pool_) return;
    for (ItemGroupBase* g : itemGroups_) {
        if (!g->IsDue(dt)) continue;
        const auto& ids = g->SpawnItems([&](const ItemGroupBase::Pick& item, Vec3 at, ItemGroupBase&) {
            // A definition file may name an item the database lacks: no
            // player could hold or use it, so that point stays empty.
            if (db_ != nullptr && !GetItemRecord(db_, item.type, item.id)) {
                static plat::LogLimiter limiter;
                limiter.Printf("server: item group %s names item %d/%d, which has no item record\n",
                               plat::EscapeLogText(g->name).c_str(), item.type, item.id);
                return -1;
            }
            GroundItem* gi = pool_->Create();
            if (!gi) return -1;
            gi->Set(item.type, item.id, -1, -1.0f, 0.0f);
            gi->position = ToWire(at);
            return static_cast<int>(gi->id);
        });
        for (int id : ids) {
            for (const auto& item : pool_->Items()) {
                if (item->id == id) PushToAll(*item);
            }
        }
    }
}

// Pushes monsters out of a moving player along the line between the two, by exactly the overlap.
// With radii 20 and 15 and a distance of 30 the monster moves 5. The mesh decides where it ends
// up, so it is not pushed through walls.
void ServerScene::PushMonstersAside() {
    for (ServerBody* b : players_) {
        auto* p = static_cast<ServerPlayer*>(b);
        const ActorAction a = p->action;
        // Idle, attacking and reacting players hold their ground.
        if (a == kActIdle || IsTargetAttack(a) || IsHitReaction(a) || a == kActBlownAway) continue;
        for (size_t i = 0; i < monsters_.size(); ++i) {
            ServerNpc* m = MonsterAt(i);
            if (m->isStatic || m->moveDistance == 0) continue;
            Vec3 v = m->position - p->position;
            const float d = Length(v);
            // Two bodies on the same spot have no direction between them; the x axis is used.
            const Vec3 dir = d > 0 ? v * (1.0f / d) : Vec3{1, 0, 0};
            const float sum = m->baseRadius + p->baseRadius;
            if (d >= sum || !mesh_) continue;
            NavVec outPos, outDir;
            if (mesh_->Move(m->position, dir, sum - d, m->radius, outPos, outDir)) m->position = outPos;
        }
    }
}

// ---------------------------------------------------------------- lookups

bool ServerScene::CanHit(ServerPlayer& attacker, int targetId) {
    if (targetId & 0x8000) {
        ServerNpc* m = FindMonster(targetId);
        return m && m->OnAttacked(attacker);
    }
    ServerPlayer* p = FindPlayer(targetId);
    if (!p || p == &attacker) return false;
    int damage = 0;
    return p->ResolveHit(attacker, damage);
}

ServerPlayer* ServerScene::FindPlayer(int id) const {
    for (ServerBody* b : players_) {
        if (static_cast<ServerPlayer*>(b)->id == id) return static_cast<ServerPlayer*>(b);
    }
    return nullptr;
}

ServerNpc* ServerScene::FindMonster(int id) const {
    for (ServerBody* b : monsters_) {
        if (static_cast<ServerNpc*>(b)->id == id) return static_cast<ServerNpc*>(b);
    }
    return nullptr;
}

PlacedNpc* ServerScene::FindPlacedNpc(const std::string& name) const {
    for (size_t i = 0; i < placed_.size(); ++i) {
        if (PlacedAt(i)->placement && PlacedAt(i)->placement->name == name) return PlacedAt(i);
    }
    return nullptr;
}

// Stops a named group: waiting spawns are dropped and living monsters sent away. These stay in the
// list until Update finds them no longer present or unseen for too long.
void ServerScene::StopMonsterGroup(const std::string& name) {
    auto named = [&](MonsterSpawner* s) { return s && s->definition && s->definition->name == name; };
    std::erase_if(pendingSpawns_, [&](const auto& e) {
        MonsterSpawner* s = std::get<2>(e);
        if (!named(s)) return false;
        // The spawner was blocked while its request waited; with the request gone nothing else
        // would free it.
        s->ready = true;
        return true;
    });
    for (size_t i = 0; i < monsters_.size(); ++i) {
        if (named(MonsterAt(i)->spawner)) MonsterAt(i)->SendAway();
    }
}

// Starts all spawners afresh. As each is set ready here, the queue can be cleared without
// releasing its entries one by one.
void ServerScene::Reset() {
    for (auto& s : spawners_) {
        s->Reset();
        s->ready = true;
    }
    for (size_t i = 0; i < monsters_.size(); ++i) MonsterAt(i)->SendAway();
    pendingSpawns_.clear();
}

// ---------------------------------------------------------------- rewards and ground items

void ServerScene::PushToAll(const GroundItem& item) {
    for (ServerBody* b : players_) static_cast<ServerPlayer*>(b)->groundItems.PushAppearance(item.Record());
}

// Shares experience and money among those who damaged the monster. The share of a player who has
// left the scene is not given to anyone.
void ServerScene::RewardKillers(ServerNpc& m) {
    const auto shares = ShareRewards(m.stats, m.damageBy, m.damagePool);
    for (const RewardShare& s : shares) {
        if (ServerPlayer* p = FindPlayer(s.playerId)) p->GiveReward(s.experience, s.money);
    }
}

// Rolls the drops from the monster's own record and, if it still has a spawner, from the block's
// drop entry. At most the first ten are kept.
void ServerScene::DropItems(ServerNpc& m) {
    int blockType = 0, blockId = 0;
    if (m.spawner && m.spawner->definition) {
        blockType = m.spawner->definition->dropType;
        blockId = m.spawner->definition->dropId;
    }
    auto candidates = RollMonsterDrops(db_, m.npcRow, blockType, blockId, m.characterNumber);
    if (candidates.size() > 10) candidates.resize(10);
    PlaceDrops(candidates, m.position);
}

// Lays items in a ring round a point. The items are made first because the spacing depends on how
// many the pool could supply: five candidates with room for three give a ring of three. Players
// are told last, once the positions are final.
void ServerScene::PlaceDrops(const std::vector<DropCandidate>& candidates, Vec3 at) {
    if (!pool_) return;
    std::vector<GroundItem*> made;
    for (const DropCandidate& c : candidates) {
        GroundItem* gi = pool_->Create();
        if (!gi) break;
        gi->Set(c.type, c.id, -1, c.permanent ? -1.0f : 18000.0f, 0.0f);
        gi->position = ToWire(at);
        made.push_back(gi);
    }
    const int n = static_cast<int>(made.size());
    for (int i = 0; i < n; ++i) {
        Vec3 where = RingPoint(n, at, 30.0f, i);
        // A point of the ring off the ground (past its edge, inside a solid)
        // would leave the item where no player can reach it: it lies where
        // the monster fell instead.
        NavVec ground;
        if (mesh_) where = mesh_->GroundHeight(where, ground, 40.0f) ? ground : at;
        made[static_cast<size_t>(i)]->position = ToWire(where);
    }
    for (GroundItem* gi : made) PushToAll(*gi);
}

// Puts an item dropped by a player on the ground and returns whether it did. A full pool is
// refused first, since TakeItemForDrop may already take the item from the record and it would then
// be lost.
bool ServerScene::PutItemOnGround(int type, int itemId, Vec3 at, ServerPlayer* player, bool noOwner) {
    if (!pool_ || pool_->Count() >= GroundItemPool::kMaxItems) return false;
    bool permanent = false;
    if (type == gamelink::kMoneyItemType) {
        // The dropping client has taken the money out of its record and told
        // the server so before the drop: checking or taking it again here
        // would lose what was dropped.
        if (itemId <= 0) return false;
    } else if (!TakeItemForDrop(db_, player ? &player->stats : nullptr, type, itemId, permanent)) {
        // No record, or the player has none: the player keeps what it has.
        return false;
    }
    GroundItem* gi = pool_->Create();
    // The item is reserved for the player who dropped it, unless the caller asks for no owner, the
    // item is permanent or there is no player; -1 means no owner.
    const int owner = (player && !noOwner && !permanent) ? player->id : -1;
    gi->Set(type, itemId, owner, -1.0f, 0.0f);
    gi->position = ToWire(at);
    PushToAll(*gi);
    return true;
}

// Puts an item at a named place of the definition after a delay. An item still hidden by its delay
// is not announced here; UpdateGroundItems does that when its Tick reports it.
bool ServerScene::PlaceTimedItem(float delaySeconds, int type, int itemId, const std::string& placeName) {
    TriggerDef* place = definition_ ? definition_->FindByName(placeName) : nullptr;
    // Without the named place there is nowhere to put it.
    if (!place || !pool_) return false;
    GroundItem* gi = pool_->Create();
    // Of these particular items just one may lie in the scene, so an earlier one is taken away.
    // The new item is already in the pool and has to be left out of the search.
    if ((type == 25 && itemId == 2) || ((type == 23 || type == 24) && itemId == 2)) {
        for (const auto& item : pool_->Items()) {
            if (item.get() != gi && item->type == type && item->value == itemId) {
                const int32_t old = item->id;
                for (ServerBody* b : players_)
                    static_cast<ServerPlayer*>(b)->groundItems.PushRemoval(static_cast<uint32_t>(old));
                pool_->Remove(old);
                // Remove changes the list being walked, so the loop must end here.
                break;
            }
        }
    }
    if (!gi) return false;
    // The delay is stored in ticks of a thirtieth of a second: 2 seconds become 60.
    gi->Set(type, itemId, -1, -1.0f, delaySeconds * 30.0f);
    gi->position = ToWire(place->position);
    if (gi->visible) PushToAll(*gi);
    return true;
}

// Tells everyone but the picker that an item is gone and lets its group forget it; a null picker
// means all are told. The item is not removed from the pool here.
void ServerScene::ForgetGroundItem(int groundItemId, const ServerPlayer* picker) {
    for (ServerBody* b : players_) {
        if (b != picker)
            static_cast<ServerPlayer*>(b)->groundItems.PushRemoval(static_cast<uint32_t>(groundItemId));
    }
    for (ItemGroupBase* g : itemGroups_) g->RemoveSpawned(groundItemId);
}

void ServerScene::UpdateGroundItems(float dt) {
    if (!pool_) return;
    // Expired ids are collected first and removed after the walk, because removing an item changes
    // the list being walked.
    std::vector<int32_t> gone;
    for (const auto& item : pool_->Items()) {
        const int r = item->Tick(dt);
        // 1 means the item has just appeared, 2 that its time is over.
        if (r == 1) PushToAll(*item);
        if (r == 2) gone.push_back(item->id);
    }
    for (int32_t id : gone) {
        for (ServerBody* b : players_)
            static_cast<ServerPlayer*>(b)->groundItems.PushRemoval(static_cast<uint32_t>(id));
        for (ItemGroupBase* g : itemGroups_) g->RemoveSpawned(id);
        pool_->Remove(id);
    }
}

// Drops the items whose record has 1 in field 10, from the inventory and all equipment sets, at
// the player's position. Slots with type and id both 0 are empty. They are placed in batches of
// 48, each with its own ring: 100 items make rings of 48, 48 and 4.
void ServerScene::DropPermanentItems(ServerPlayer& player) {
    std::vector<DropCandidate> batch;
    auto consider = [&](const ItemSlot& s) {
        if (s.type == 0 && s.id == 0) return;
        ItemRecord rec = GetItemRecord(db_, s.type, s.id);
        if (!rec || rec.Num(10) != 1) return;
        batch.push_back({s.type, s.id, true});
        if (batch.size() == 48) {
            PlaceDrops(batch, player.position);
            batch.clear();
        }
    };
    for (int i = 0; i < ActorStats::kInventorySlots; ++i) consider(player.stats.Inventory(i));
    for (int set = 0; set < ActorStats::kEquipmentSets; ++set) {
        for (int i = 0; i < ActorStats::kEquipmentSlots; ++i) consider(player.stats.Equipment(set, i));
    }
    if (!batch.empty()) PlaceDrops(batch, player.position);
}

// ---------------------------------------------------------------- snapshot

bool ServerScene::ShouldSendObject(int i, float d, uint32_t r) {
    if (i < 8) return true;
    const int64_t k = int64_t{i} - 8 + r;
    if (d < 500) return k % 5 != 0;
    if (d < 1000) return k % 2 == 1;
    if (d < 3000) return k % 3 == 0;
    if (d < 6000) return k % 10 == 5;
    return false;
}

namespace {

void SetPosition(float* out, Vec3 v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

uint32_t NonNegative(int v) {
    return static_cast<uint32_t>(std::max(v, 0));
}

}  // namespace

// Fills the receiver's own part of the snapshot. Vitals below zero are sent as 0, since the fields
// are unsigned. Taking the event batch and the request acknowledgement from the player's queues
// makes this more than a copy.
void ServerScene::FillOwnPlayer(gamelink::SnapshotLocal& l, ServerPlayer& pl) {
    l.action = pl.action;
    l.serial = static_cast<uint32_t>(pl.actionSerial) & 0xFFu;
    l.vitals = {NonNegative(pl.hp), NonNegative(pl.stats.GetAttr(stats_id::kMana)),
                NonNegative(pl.stats.GetAttr(stats_id::kEnergy))};
    l.flags = StatusFlags(pl);
    FillHits(pl, &l.hitCount, &l.hits);
    l.holdFlag = IsHoldAction(pl.action) && pl.heldObject >= 0 ? 1 : 0;
    l.events = pl.events.NextEventBatch();
    l.requestAck = pl.requests.AckSequence();
}

// Describes a player of this scene in full. It starts from the short form, then replaces the
// health fraction with one taken from hp and adds position and movement. The action decides which
// extra fields are filled, so whoever reads the record must look at the action first.
void ServerScene::FillPlayer(gamelink::SnapshotEntity& e, const ServerPlayer& q) const {
    FillRemotePlayer(e, q);
    e.fractions[0] = Fraction127(q.hp, q.stats.GetAttr(stats_id::kMaxHealth));
    e.inView = true;
    gamelink::SnapshotRecord& r = e.record;
    SetPosition(r.position, q.position);
    e.heading8 = gamelink::BitPacket::QuantiseDirection(q.facing.x, q.facing.y, 8);
    r.action = q.action;
    r.frame = static_cast<float>(MoveTime(q));
    r.serial = static_cast<uint8_t>(q.actionSerial);
    r.stance = static_cast<int32_t>(q.stance & 3u);
    FillHits(q, &r.hitCount, &r.hits);
    const ActorAction a = q.action;
    if (a == kActJump || a == kActFall) {
        r.jump[0] = q.jump[0];
        r.jump[1] = q.jump[1];
    } else if (IsHoldAction(a)) {
        // The index comes from the player and is checked against this scene's list; if it does not
        // fit, the held fields keep their defaults.
        if (q.heldObject >= 0 && static_cast<size_t>(q.heldObject) < pushPulls_.size()) {
            r.heldIndex = q.heldObject;
            SetPosition(r.heldPosition, pushPulls_[static_cast<size_t>(q.heldObject)]->position);
        }
    } else if (a == kActEmote) {
        // -1 stands for no emote and is sent as clip 0.
        r.clip = std::max(q.emote, 0);
    } else if (IsTargetAttack(a)) {
        FillAttackContacts(q, &r);
    } else {
        r.targetCount = 1;
        r.targets[0] = FirstContact(q);
    }
}

// The short form, used alone for players in other scenes: id, vitals and status, but no position,
// and marked as not in view.
void ServerScene::FillRemotePlayer(gamelink::SnapshotEntity& e, const ServerPlayer& q) {
    const ActorStats& s = q.stats;
    e.record.kind = gamelink::EntityKind::kPlayer;
    e.record.id = q.Id();
    e.fractions = {Fraction127(s.GetAttr(stats_id::kHealth), s.GetAttr(stats_id::kMaxHealth)),
                   Fraction127(s.GetAttr(stats_id::kMana), s.GetAttr(stats_id::kMaxMana)),
                   Fraction127(s.GetAttr(stats_id::kEnergy), s.GetAttr(stats_id::kMaxEnergy))};
    e.flags = StatusFlags(q);
    e.inView = false;
}

void ServerScene::FillObject(gamelink::SnapshotEntity& e, const PlacedNpc& o) {
    gamelink::SnapshotRecord& r = e.record;
    r.kind = gamelink::EntityKind::kSceneObject;
    r.id = static_cast<uint32_t>(o.id) & 0xFFFFu;
    SetPosition(r.position, o.position);
    e.heading8 = gamelink::BitPacket::QuantiseDirection(o.facing.x, o.facing.y, 8);
    r.action = o.action;
    r.frame = static_cast<float>(MoveTime(o));
    r.serial = static_cast<uint8_t>(o.actionSerial);
    r.clip = o.emote;
}

// Builds the message for one player: its own state, the other players, the nearby objects and the
// tagged records. The message can be reused, so each part is cleared before it is filled. Call it
// once per message sent, because it advances the player's queues.
void ServerScene::BuildSnapshot(gamelink::WorldSnapshot& s, ServerPlayer& pl, uint32_t snapshotCount) {
    s.scene = static_cast<uint32_t>(sceneNumber_) & 0xFFu;
    s.local = {};
    FillOwnPlayer(s.local, pl);
    s.entities.clear();
    // The extra one is the receiver, who is in the roster but not listed among the others.
    if (server_ && server_->Roster().size() > kMaxPlayerRecords + 1) {
        AddNearestPlayers(s, pl, snapshotCount);
    } else if (server_) {
        // The scene's players sorted once, so each roster entry is looked up
        // instead of searched for (a search per entry grew with the cube of
        // the players over a tick's snapshots).
        thread_local std::vector<const ServerBody*> present;
        present.assign(players_.begin(), players_.end());
        std::sort(present.begin(), present.end());
        for (const auto& q : server_->Roster()) {
            if (q->Id() == pl.Id()) continue;
            const bool here =
                std::binary_search(present.begin(), present.end(), static_cast<const ServerBody*>(q.get()));
            if (here) {
                FillPlayer(s.entities.emplace_back(), *q);
            } else {
                FillRemotePlayer(s.entities.emplace_back(), *q);
            }
        }
    }
    int taken = 0;
    // Walks the nearby list in its order, because the index decides how often an object is sent.
    // At most 16 are taken; the limit counts before the type is looked at, so a character the
    // receiver holds uses up a place though it is not sent.
    for (size_t i = 0; i < pl.nearby.size() && taken < 16; ++i) {
        const auto& [o, d2] = pl.nearby[i];
        if (!ShouldSendObject(static_cast<int>(i), d2, snapshotCount)) continue;
        ++taken;
        if (o->typeCode == ServerObject::kNpc) {
            const auto* m = static_cast<const ServerNpc*>(o);
            FillMonsterEntity(*m, m->frontPoint, &s.entities.emplace_back());
        } else if (o->typeCode == ServerObject::kPlaced) {
            const auto* c = static_cast<const PlacedNpc*>(o);
            if (c->holder == &pl) continue;
            FillObject(s.entities.emplace_back(), *c);
        }
    }
    s.tagged.clear();
    // One record is refilled for each tag, so fields of earlier tags may still be in it; the tag
    // says which field counts.
    gamelink::SnapshotTagged t;
    if (pl.NextDamageNotice(&t)) s.tagged.push_back(t);
    if (pl.NextRewardNotice(&t)) s.tagged.push_back(t);
    if (const std::optional<uint32_t> seq = pl.itemUse.AckSequence()) {
        t.tag = gamelink::kSnapTagItemRefAck;
        t.sequence = *seq;
        s.tagged.push_back(t);
    }
    if (std::optional<gamelink::ItemRefRecord> r = pl.itemRefs.Next()) {
        t.tag = gamelink::kSnapTagItemRef;
        t.itemRef = *r;
        s.tagged.push_back(t);
    }
    if (std::optional<gamelink::IdListRecord> r = pl.idList.Next()) {
        t.tag = gamelink::kSnapTagIdList;
        t.idList = std::move(*r);
        s.tagged.push_back(std::move(t));
        // The list was moved out, so the record is reset before it is used again.
        t = {};
    }
    if (std::optional<gamelink::GroundItemBlock> r = pl.groundItems.Next()) {
        t.tag = gamelink::kSnapTagGroundItems;
        t.groundItems = std::move(*r);
        s.tagged.push_back(std::move(t));
    }
    s.hasScores = false;
    s.scores.clear();
}

// More players than one message can list: the receiver's nearest players of
// this scene, nearest first, all in full. Players of other scenes are left
// out; the client shows only a few others anyway.
void ServerScene::AddNearestPlayers(gamelink::WorldSnapshot& s, const ServerPlayer& pl,
                                    uint32_t snapshotCount) {
    // One tree serves all snapshots with the same count, so it is built once and not again for
    // each receiver. A new count rebuilds it because players have moved; AddPlayer and
    // RemovePlayer mark it invalid because it refers to the players themselves.
    if (!playerTreeValid_ || playerTreePass_ != snapshotCount) {
        playerTree_.Build(players_);
        playerTreePass_ = snapshotCount;
        playerTreeValid_ = true;
    }
    thread_local std::vector<ServerBody*> nearest;
    playerTree_.Nearest(pl, kMaxPlayerRecords, nearest);
    for (const ServerBody* b : nearest)
        FillPlayer(s.entities.emplace_back(), *static_cast<const ServerPlayer*>(b));
}

// Writes the static layout of the scene as up to two blocks, each with a two-bit tag and a count;
// an empty list writes no block. The counts are capped to what their 7 and 8 bits can hold, and
// the loops stop at the same limits, so count and entries agree.
void ServerScene::WriteSceneObjects(gamelink::BitPacket& p) const {
    if (!placed_.empty()) {
        p.WriteBits(0, 2);
        p.WriteBits(static_cast<uint32_t>(std::min<size_t>(placed_.size(), 127)), 7);
        for (size_t i = 0; i < placed_.size() && i < 127; ++i) {
            const NpcPlacementDef* d = PlacedAt(i)->placement;
            p.WriteBits(d->shown ? 1 : 0, 1);
            // This bit is set for a character that does not walk. The position follows only for a
            // shown one, so a reader has to test the first bit before reading on.
            p.WriteBits(d->walks ? 0 : 1, 1);
            if (d->shown) WritePosition(p, d->position);
        }
    }
    if (!pushPulls_.empty()) {
        p.WriteBits(3, 2);
        p.WriteBits(static_cast<uint32_t>(std::min<size_t>(pushPulls_.size(), 255)), 8);
        for (size_t i = 0; i < pushPulls_.size() && i < 255; ++i) WritePosition(p, pushPulls_[i]->position);
    }
}

}  // namespace gameserver
