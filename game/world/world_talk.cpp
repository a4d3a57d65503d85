/*
 * Gives the talk system its access to the game world by passing calls on to the world, its focus
 * and the stage's player. It holds no state besides the reference to the world. A missing stage,
 * player, partner or database is met with a false, a null or no action.
 */
#include "game/world/world_talk.h"

#include "characters/actor.h"
#include "game/script/script_executor.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "gamedata/actor_action.h"
#include "gamedata/game_database.h"
#include "scene/scene_facade.h"

namespace {

Actor* TalkingPlayer(GameWorld& world) {
    // Null when no stage is current, so callers test the result.
    return world.CurrentStage() ? world.CurrentStage()->Player() : nullptr;
}

}  // namespace

bool WorldTalk::LocalPlayerPosition(float out[3]) {
    const Actor* player = TalkingPlayer(world_);
    // A player without a scene node has no pose to read; out is left untouched here, and the
    // caller must not use it after false.
    if (player == nullptr || player->Node() == 0) return false;
    return SceneNodeHandle(player->Node()).GetWorldPose(out, nullptr, nullptr) != 0;
}

// The world places no object the balloon hangs on: the host places it.
bool WorldTalk::HoldsAnchorObject() {
    return false;
}

int WorldTalk::GameState() {
    return world_.State();
}

void WorldTalk::SetGameState(int state) {
    world_.SetState(state);
}

bool WorldTalk::HasTalkPartner() {
    return world_.Focus().Partner() != nullptr;
}

void WorldTalk::ClearTalkPartner() {
    world_.Focus().LetGoOfPartner();
}

void WorldTalk::MarkPartnerTalking() {
    if (world_.Focus().Partner() != nullptr) world_.Focus().Partner()->Presentation().MarkTalking();
}

void WorldTalk::SetLocalPlayerStanding() {
    if (Actor* player = TalkingPlayer(world_)) player->StandIdle();
}

// The world's pointer is never hidden during a talk: nothing to show again.
void WorldTalk::ShowPointerIfHidden() {}

void WorldTalk::SetTalkTextSize(int size) {
    world_.SetTextCellSize(size);
}

TalkSys* WorldTalk::ScriptSys() {
    return &world_.ScriptSink();
}

PackEntrySource* WorldTalk::Packs() {
    return &world_;
}

const char* WorldTalk::TalkFont() {
    const GameDatabase* db = world_.Database();
    // Null means either that there is no database or that the string table holds no string 8.
    return db != nullptr ? db->GetString(8) : nullptr;
}

TextBalloonManager& WorldTalk::Balloons() {
    return world_.Balloons();
}
