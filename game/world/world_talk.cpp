#include "game/world/world_talk.h"

#include "game/world/game_world.h"
#include "talk/talk_world.h"

namespace {

class WorldTalk : public TalkWorld {
  public:
    int GameState() override { return world_ != nullptr ? world_->state : 0; }
    void SetGameState(int state) override {
        if (world_ != nullptr) world_->state = state;
    }
    void SetTalkTextSize(int size) override {
        if (world_ == nullptr) return;
        world_->textCellW = size;
        world_->textCellH = size;
    }

    PackEntrySource* Packs() override { return world_; }

    GameWorld* world_ = nullptr;
};

WorldTalk g_worldTalk;

}  // namespace

void InstallWorldTalk(GameWorld* world) {
    g_worldTalk.world_ = world;
    SetTalkWorld(world != nullptr ? &g_worldTalk : nullptr);
}
