#include "game/world/world_talk.h"

#include "characters/actor.h"
#include "game/script/script_executor.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "scene/scene_facade.h"
#include "talk/talk_world.h"

namespace {

class WorldTalk : public TalkWorld {
  public:
    bool LocalPlayerPosition(float out[3]) override {
        const Actor* player = world_ != nullptr && world_->stage ? world_->stage->player.get() : nullptr;
        if (player == nullptr || player->node == 0) return false;
        return SceneNodeHandle(player->node).GetWorldPose(out, nullptr, nullptr) == 0;
    }
    int GameState() override { return world_ != nullptr ? world_->state : 0; }
    void SetGameState(int state) override {
        if (world_ != nullptr) world_->state = state;
    }
    bool HasTalkPartner() override { return world_ != nullptr && world_->talkPartner != nullptr; }
    void ClearTalkPartner() override {
        if (world_ != nullptr) world_->talkPartner = nullptr;
    }
    void MarkPartnerTalking() override {
        if (world_ != nullptr && world_->talkPartner != nullptr) world_->talkPartner->talkFlag = 1;
    }
    void SetLocalPlayerStanding() override {
        Actor* player = world_ != nullptr && world_->stage ? world_->stage->player.get() : nullptr;
        if (player != nullptr) player->SetAction(0, 0);
    }
    void SetTalkTextSize(int size) override {
        if (world_ == nullptr) return;
        world_->textCellW = size;
        world_->textCellH = size;
    }
    TalkSysHandler ScriptHandler() override { return &ScriptExecutor; }

    PackEntrySource* Packs() override { return world_; }

    GameWorld* world_ = nullptr;
};

WorldTalk g_worldTalk;

}  // namespace

void InstallWorldTalk(GameWorld* world) {
    g_worldTalk.world_ = world;
    SetTalkWorld(world != nullptr ? &g_worldTalk : nullptr);
}
