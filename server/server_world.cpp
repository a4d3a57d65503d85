/*
 * Keeps the scenes of the level being played and decides when each one exists. PlacePlayer builds
 * a region's scene when its first player arrives, and RemovePlayer or Update drops it once nobody
 * is left, while its ground-item pool stays in pools_ for the next scene of that number.
 * Definitions are swapped by SwitchScene, and scenes work on pointers into them, as they do with
 * the pools. Claims on scene objects sit in two maps keyed by scene number: holders_ says who
 * leads a character, heldSince_ when that was last confirmed, and Update lets stale ones lapse.
 */
#include "server/server_world.h"

#include <platform/sys.h>

#include <algorithm>

#include "gamedata/game_database.h"
#include "server/guest_motion.h"
#include "server/placed_npc.h"
#include "server/server_npc.h"

namespace gameserver {

ServerWorld::~ServerWorld() {
    Clear();
}

// Scenes go first because each holds a raw pointer to a pool in pools_; freeing the pools earlier
// would leave living scenes with dangling pointers.
void ServerWorld::Clear() {
    scenes_.clear();
    pools_.clear();
}

void ServerWorld::SwitchScene(int level) {
    if (level == level_) return;
    level_ = level;
    // Variables and claims belong to the old level. Claims are keyed only by scene number, so a
    // kept entry would block a character of the new level that has the same scene and slot. The
    // variables must be emptied before the load below, which is handed globals_ to work on.
    globals_.Clear();
    holders_.clear();
    heldSince_.clear();
    // A second level starts from empty lists: the reader appends, and the
    // old level's regions must not answer for the new one. The old records
    // live until every scene has let go of them.
    auto fresh = std::make_unique<LevelDefinitions>();
    // Without content, or for a level the database lacks, the load is skipped and the level runs
    // on the empty definitions in fresh.
    const GameDatabase* db = content_ ? content_->db : nullptr;
    const GameDatabase::LevelEntry* entry = db ? db->Level(level) : nullptr;
    if (entry && content_->packs) {
        if (!LoadLevelDefinitions(*content_->packs, entry->file, db, *fresh, globals_)) {
            plat::DebugPrintf("server: level %d has no region list (%s)\n", level,
                              plat::EscapeLogText(entry->file).c_str());
        }
    }
    // Scenes that still have players survive the switch, so each is set up again from the new
    // definitions under its old number. This has to happen while defs_ still owns the old ones.
    for (auto& s : scenes_) {
        s->SetUp(fresh->FindSpawnDef(s->SceneNumber()));
        s->CreatePlacedNpcs(fresh->FindRegion(s->SceneNumber()));
    }
    defs_ = std::move(fresh);
}

ServerScene* ServerWorld::FindScene(int sceneNumber) const {
    for (const auto& s : scenes_) {
        if (s->SceneNumber() == sceneNumber) return s.get();
    }
    return nullptr;
}

// Gives an index into pools_, or -1 when the region has no pool yet.
int ServerWorld::FindGroundItemPool(int sceneNumber) const {
    for (size_t i = 0; i < pools_.size(); ++i) {
        if (pools_[i]->SceneNumber() == sceneNumber) return static_cast<int>(i);
    }
    return -1;
}

// Does not look for an existing pool, so callers check FindGroundItemPool first; the lookup would
// only ever find the first of two pools with one number. The returned pointer stays good as pools_
// grows, since the vector holds owning pointers and not the pools themselves.
GroundItemPool* ServerWorld::CreateGroundItemPool(int sceneNumber) {
    pools_.push_back(std::make_unique<GroundItemPool>(sceneNumber));
    return pools_.back().get();
}

// Null for a region without a scene, even if a pool from an earlier scene is still kept.
GroundItemPool* ServerWorld::Pool(int sceneNumber) {
    if (!SceneExists(sceneNumber)) return nullptr;
    const int i = FindGroundItemPool(sceneNumber);
    return i >= 0 ? pools_[static_cast<size_t>(i)].get() : CreateGroundItemPool(sceneNumber);
}

// Returns the scene the player now stands in, or null when the level has no such scene. A new
// scene gets its definitions, placed characters and pool before the player is added, so the player
// never joins a half-built one.
ServerScene* ServerWorld::PlacePlayer(int sceneNumber, ServerPlayer& player) {
    // Scene numbers travel in 8 bits, and only the level's regions have
    // scenes: a number it lacks makes none.
    if (!LevelHasScene(*defs_, sceneNumber)) {
        static plat::LogLimiter limiter;
        limiter.Printf("server: level %d has no scene %d; player %d not placed\n", level_, sceneNumber,
                       player.Id());
        return nullptr;
    }
    ServerScene* scene = FindScene(sceneNumber);
    if (!scene) {
        const std::vector<uint8_t>* gsn = content_ ? &content_->navMeshes : nullptr;
        auto s = std::make_unique<ServerScene>(sceneNumber, gsn, content_ ? content_->db : nullptr,
                                               playerHost_, sceneHost_);
        s->SetUp(defs_->FindSpawnDef(sceneNumber));
        s->CreatePlacedNpcs(defs_->FindRegion(sceneNumber));
        // A region visited before finds its old pool here, so items left on the ground are there
        // again although the scene is new.
        const int pool = FindGroundItemPool(sceneNumber);
        s->SetGroundItemPool(pool >= 0 ? pools_[static_cast<size_t>(pool)].get()
                                       : CreateGroundItemPool(sceneNumber));
        scene = s.get();
        scenes_.push_back(std::move(s));
    }
    scene->AddPlayer(&player);
    return scene;
}

void ServerWorld::RemovePlayer(ServerPlayer& player, bool dropItems) {
    // Done before the scene lookup, so that a player whose scene is already gone still gives up
    // its claims, in whatever scene they were made.
    for (auto& [scene, slots] : holders_) {
        for (int& h : slots) {
            if (h == player.Id()) h = -1;
        }
    }
    ServerScene* scene = FindScene(player.sceneNumber);
    if (!scene) {
        player.sceneNumber = -1;
        return;
    }
    // Must come before the removal: the scene may be destroyed right after its last player leaves.
    if (dropItems) scene->DropPermanentItems(player);
    if (scene->RemovePlayer(&player)) {
        std::erase_if(scenes_, [scene](const auto& s) { return s.get() == scene; });
    }
    player.sceneNumber = -1;
}

void ServerWorld::Update(float frames) {
    frames_ += frames;
    // Runs before the scenes step, so a character freed here is already released when its scene
    // moves it.
    LapseClaims();
    for (size_t i = 0; i < scenes_.size(); ++i) scenes_[i]->Update(frames);
    // A recall can leave a scene without players.
    std::erase_if(scenes_, [](const auto& s) { return s->PlayerBodies().empty(); });
}

PlacedNpc* ServerWorld::FindSceneObject(const std::string& name) const {
    for (const auto& s : scenes_) {
        if (PlacedNpc* c = s->FindPlacedNpc(name)) return c;
    }
    return nullptr;
}

void ServerWorld::ResetScenesForRace() {
    for (auto& s : scenes_) s->Reset();
}

// A slot must fit both the fixed claim arrays and the scene's own list: with 12 placed characters,
// slots 0 to 11 pass; with 70, slots 60 to 69 still fail.
bool ServerWorld::HasSceneObject(int sceneNumber, int slot) const {
    const ServerScene* scene = FindScene(sceneNumber);
    return scene && slot >= 0 && slot < kSceneObjects &&
           static_cast<size_t>(slot) < scene->PlacedBodies().size();
}

// The first claimant wins; a repeated claim by the holder succeeds and renews its time. Free slots
// hold -1, which no 16-bit player id can equal.
bool ServerWorld::ClaimObject(int sceneNumber, int slot, uint16_t playerId) {
    if (!HasSceneObject(sceneNumber, slot)) return false;
    auto it = holders_.find(sceneNumber);
    if (it == holders_.end()) {
        std::array<int, kSceneObjects> free{};
        free.fill(-1);
        it = holders_.emplace(sceneNumber, free).first;
    }
    int& h = it->second[static_cast<size_t>(slot)];
    if (h != -1 && h != playerId) return false;
    h = playerId;
    NoteObjectReport(sceneNumber, slot);
    return true;
}

// Takes no player id, so it renews the slot for whoever holds it; the caller has to know that the
// report came from the holder.
void ServerWorld::NoteObjectReport(int sceneNumber, int slot) {
    if (slot < 0 || slot >= kSceneObjects) return;
    auto it = heldSince_.find(sceneNumber);
    if (it == heldSince_.end())
        it = heldSince_.emplace(sceneNumber, std::array<float, kSceneObjects>{}).first;
    it->second[static_cast<size_t>(slot)] = frames_;
}

void ServerWorld::LapseClaims() {
    // A holder whose client no longer reports the character (it left the
    // talk, lost its link, or never meant to lead it) lets it go, so the
    // others can claim it before that player leaves the scene.
    for (auto& [scene, slots] : holders_) {
        auto since = heldSince_.find(scene);
        for (int slot = 0; slot < kSceneObjects; ++slot) {
            const int holder = slots[static_cast<size_t>(slot)];
            if (holder < 0) continue;
            const float last = since != heldSince_.end() ? since->second[static_cast<size_t>(slot)] : 0.0f;
            // With a last report at frame 100 the claim still stands at 190 and lapses at the
            // first update past that.
            if (frames_ - last <= kClaimLapseFrames) continue;
            static plat::LogLimiter limiter;
            limiter.Printf("server: player %d stopped leading character %d of scene %d; released\n", holder,
                           slot, scene);
            // Only overwrites the slot with -1 and leaves the map's entries in place, so the loops
            // over holders_ can go on.
            ReleaseObject(scene, slot, static_cast<uint16_t>(holder));
        }
    }
}

// Only the current holder can release; a free slot or another player's claim gives false and
// changes nothing.
bool ServerWorld::ReleaseObject(int sceneNumber, int slot, uint16_t playerId) {
    if (slot < 0 || slot >= kSceneObjects) return false;
    auto it = holders_.find(sceneNumber);
    if (it == holders_.end()) return false;
    int& h = it->second[static_cast<size_t>(slot)];
    if (h != playerId) return false;
    h = -1;
    // The character itself lets go too: it walks again by its placement, and
    // its former holder gets it in its snapshots once more.
    if (HasSceneObject(sceneNumber, slot)) {
        // FindScene cannot be null here, because HasSceneObject has just found the scene.
        PlacedNpc* c = FindScene(sceneNumber)->PlacedAt(static_cast<size_t>(slot));
        if (c->holder) c->Release();
    }
    return true;
}

int ServerWorld::ObjectHolder(int sceneNumber, int slot) const {
    auto it = holders_.find(sceneNumber);
    if (it == holders_.end() || slot < 0 || slot >= kSceneObjects) return -1;
    return it->second[static_cast<size_t>(slot)];
}

int ServerWorld::MonsterState(const std::string& name) const {
    // An unknown name and a trigger of another type both end as a null cast, and so as 3.
    if (auto* d = dynamic_cast<MonsterSpawnDef*>(defs_->FindTrigger(name, nullptr))) return d->state & 3;
    return 3;
}

bool ServerWorld::SetMonsterState(const std::string& name, int state) {
    int region = -1;
    auto* d = dynamic_cast<MonsterSpawnDef*>(defs_->FindTrigger(name, &region));
    if (!d || !d->SetState(state)) return false;
    // For any state but 1 the running scene is told to stop the group as well. If the region has
    // no scene, only the definition changes, and a scene created later is set up from it.
    if (state != 1) {
        if (ServerScene* s = FindScene(region)) s->StopMonsterGroup(name);
    }
    return true;
}

// Scripts switch and ask only the random item groups; a rotating group keeps
// handing out its items whatever a script says.
int ServerWorld::ItemGroupState(const std::string& name) const {
    const TriggerDef* d = defs_->FindTrigger(name, nullptr);
    // The type test must precede the static_cast, which checks nothing itself. Unknown names and
    // other trigger types read as 0, the same as a switched-off group.
    if (!d || d->type != TriggerDef::kItemGroup2) return 0;
    return static_cast<const ItemGroupBase*>(d)->enabled ? 1 : 0;
}

void ServerWorld::SetItemGroupState(const std::string& name, int state) {
    TriggerDef* d = defs_->FindTrigger(name, nullptr);
    if (!d || d->type != TriggerDef::kItemGroup2) return;
    static_cast<ItemGroupBase*>(d)->enabled = state != 0 ? 1 : 0;
}

}  // namespace gameserver
