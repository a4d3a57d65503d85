// The level operations of the game world beside entering and leaving: the
// local player's creation, the level's automatic step and the region change.
#include <platform/sys.h>
#include <strings.h>

#include <cstdio>
#include <memory>

#include "characters/actor_stats.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/save_game.h"
#include "game/world/slide_show.h"
#include "link/world_link_hooks.h"
#include "screens/front_end.h"

namespace {

// The player appears this far above the start dummy and drops onto the ground.
constexpr float kSpawnHeight = 200.0f;

}  // namespace

void GameWorld::CreateLocalPlayer(const char* modelFile, const char* modelName) {
    if (!stage || stage->scene == nullptr) {
        plat::DebugPrintf("Warning: GameWorld::CreateLocalPlayer(): no region is loaded; no local player\n");
        return;
    }
    const float* start = stage->scene->startPosition;
    const float spawn[3] = {start[0], start[1], start[2] + kSpawnHeight};
    Actor* actor = stage->SpawnActor(modelFile, modelName, 0, spawn);
    if (actor == nullptr) {
        plat::DebugPrintf("Error: GameWorld::CreateLocalPlayer(): cannot create \"%s\"\n",
                          modelFile != nullptr ? modelFile : "");
        return;
    }
    actor->balloon = 5;
    actor->name = modelName != nullptr ? modelName : "";

    const int head = frontEnd_ ? frontEnd_->faceIndex : 0;
    const int body = frontEnd_ ? frontEnd_->bodyIndex : 0;
    auto stats = std::make_unique<ActorStats>();
    stats->Init(modelFile);
    stats->SetIdentity(modelName, modelFile, head, body);
    if (frontEnd_) stats->SetName(frontEnd_->playerName);

    // The saved game: the one fetched from the lobby online, else the
    // profile's file. A save that cannot be read leaves the fresh record.
    if (playMode == 2) {
        ActorStats fetched;
        if (GetWorldLinkHooks().LoadSaveGameFromSlot(&fetched)) *stats = fetched;
    } else if (frontEnd_ && frontEnd_->profileName[0] != '\0') {
        ReadSaveFile(stats.get(), frontEnd_->profileName, folders[8]);
    }

    stats->SetIdentity(nullptr, nullptr, head, body);
    // The server assigns the player's id.
    stats->Set(stats_id::kOwnerId, -1);
    actor->netId = -1;
    stats->FindLevelRow();
    stats->ClearTimedModifiers();
    stats->Set(stats_id::kEquipSet, 0);

    // Speeds from the record; a record without them (a fresh character
    // before its level is applied) keeps the character's own, so the player
    // can still move.
    const int run = stats->Word(352), walk = stats->Word(324);
    if (run > 0) actor->runSpeed = static_cast<float>(run) * 0.1f;
    if (walk > 0) actor->walkSpeed = static_cast<float>(walk) * 0.1f;

    localStats = stats.get();
    actor->stats = localStats;
    ownedStats_ = std::move(stats);
}

void GameWorld::RunAuto(int n) {
    if (n >= 100 && n % 100 >= 1 && n % 100 <= 3) {
        StartSlideShow(n % 100, 1);
        return;
    }
    if (n >= 0 && n <= 3) {
        UpdateChapterProgress();
        StartSlideShow(n, 0);
        return;
    }
    state = kStatePlay;
    PlayRegionMusic();
}

void GameWorld::ChangeRegion(const char* name) {
    ShowLoadingFrame();
    WorldLinkHooks& link = GetWorldLinkHooks();
    link.SyncWithServer();
    // The wait is bounded: without the server's answer the player stays
    // where the server still has it.
    if (link.WaitFailed()) {
        plat::DebugPrintf("Warning: GameWorld::ChangeRegion(): the server did not answer; \"%s\" not entered\n",
                          name != nullptr ? name : "");
        return;
    }
    if (!stage || name == nullptr) return;
    for (int i = 0; i < stage->regionCount && i < Stage::kMaxRegions; ++i) {
        Region* region = stage->regions[i].get();
        if (region != nullptr && strcasecmp(region->name, name) == 0) {
            stage->EnterRegion(region);
            return;
        }
    }
    plat::DebugPrintf("Warning: GameWorld::ChangeRegion(): the level has no region \"%s\"\n", name);
}
