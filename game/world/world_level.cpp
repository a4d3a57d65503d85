// The level operations of the game world beside entering and leaving: the
// level's automatic step and the region change.
#include <platform/sys.h>
#include <strings.h>

#include <cstdio>
#include <memory>

#include "characters/actor_stats.h"
#include "characters/save_game.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/slide_show.h"
#include "game/world/world_engine.h"
#include "game/world/world_hooks.h"
#include "game/world/world_link.h"
#include "screens/front_end.h"
#include "ui/hud/notice_box.h"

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
    state_ = kStatePlay;
    PlayRegionMusic();
}

void GameWorld::WarmUpRegion() {
    // Only while the loading picture covers the whole view: the player must
    // not see the region before the load is over.
    if (!stage_ || !view_.loadingScreenShown || view_.screenImage == 0) return;
    // Textures out of this view too: the camera turns in play.
    stage_->PrepareSceneTextures(view_.mainView);
    // A picture that failed to load covers nothing, and the warm-up draws
    // hidden models too.
    if (!world_engine::ImageIsOpaque(view_.screenImage)) return;
    stage_->PrepareScene();
    // Every node, out of view and hidden ones too: the software rasterizer
    // builds a program for each render state on its first draw, which would
    // otherwise land in the frames of play as the camera turns.
    stage_->WarmUpScene(view_.mainView);
    // The level's title is shown as the picture fades: its face and glyphs now.
    if (!session_.Versus()) ReadyPopupText(hud_.get(), LevelTitle());
    world_engine::DrawLayer(view_.mainView, view_.mainLayer);
    world_engine::DrawLayer(view_.mainView, view_.overlayLayer);
    world_engine::Present(view_.rootHandle);
}

void GameWorld::ChangeRegion(const char* name) {
    ShowLoadingFrame();
    // Without a link there is no server to wait for.
    WorldLink* link = link_;
    if (link != nullptr) link->SyncWithServer();
    // The wait is bounded: without the server's answer the player stays
    // where the server still has it.
    if (link != nullptr && link->WaitFailed()) {
        plat::DebugPrintf(
            "Warning: GameWorld::ChangeRegion(): the server did not answer; \"%s\" not entered\n",
            plat::EscapeLogText(name != nullptr ? name : "").c_str());
        return;
    }
    if (!stage_ || name == nullptr) return;
    for (int i = 0; i < stage_->Regions().Count() && i < Stage::kMaxRegions; ++i) {
        Region* region = stage_->Regions().Slots()[i].get();
        if (region != nullptr && strcasecmp(region->name, name) == 0) {
            stage_->EnterRegion(region);
            WarmUpRegion();
            return;
        }
    }
    plat::DebugPrintf("Warning: GameWorld::ChangeRegion(): the level has no region \"%s\"\n",
                      plat::EscapeLogText(name).c_str());
}
