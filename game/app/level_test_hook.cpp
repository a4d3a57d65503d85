#include "game/app/level_test_hook.h"

#include <platform/input.h>
#include <platform/sys.h>

#include <cmath>
#include <cstdlib>

#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/save_slots.h"

namespace {

// Frames to run after the region change, so the loading screen fades out.
constexpr int kSettleFrames = 60;
// How long the hosted game may take to start.
constexpr uint32_t kGameStartMs = 30000;

void PressKey(int scanCode, bool down) {
    if (scanCode > 0) plat::NullInput().SetKey(scanCode, down);
}

bool PlayerPosition(const GameWorld& world, float out[3]) {
    const Actor* player = world.stage ? world.stage->player.get() : nullptr;
    return player != nullptr && SceneNodeHandle(player->node).GetWorldPose(out, nullptr, nullptr) == 1;
}

}  // namespace

std::unique_ptr<LevelTestHook> LevelTestHook::FromEnvironment() {
    const char* level = std::getenv("VH_ENTER_LEVEL");
    if (level == nullptr || level[0] == '\0') return nullptr;
    auto hook = std::make_unique<LevelTestHook>();
    hook->level_ = std::atoi(level);
    if (const char* walk = std::getenv("VH_WALK_FRAMES"); walk != nullptr && walk[0] != '\0')
        hook->walkFrames_ = std::atoi(walk);
    if (const char* region = std::getenv("VH_CHANGE_REGION"); region != nullptr) hook->region_ = region;
    if (const char* host = std::getenv("VH_HOST_CHAPTER"); host != nullptr) hook->hostChapter_ = std::atoi(host) != 0;
    return hook;
}

void LevelTestHook::Log(GameWorld& world, const char* what) const {
    const Stage* stage = world.stage.get();
    float p[3] = {};
    const bool hasPlayer = PlayerPosition(world, p);
    int npcs = 0;
    if (stage != nullptr)
        for (const auto& n : stage->npcs) npcs += n ? 1 : 0;
    plat::DebugPrintf(
        "LevelHook: %s: level %d, state %d, stage active %d, region %s, player %s (%.1f %.1f %.1f), %d server "
        "characters\n",
        what, world.levelNumber, world.state, stage != nullptr ? stage->active : 0,
        stage != nullptr && stage->currentRegion != nullptr ? stage->currentRegion->name : "(none)",
        hasPlayer ? "at" : "none", static_cast<double>(p[0]), static_cast<double>(p[1]),
        static_cast<double>(p[2]), npcs);
}

bool LevelTestHook::Step(GameWorld& world) {
    const bool due = world.steps >= 1.0f;
    switch (phase_) {
        case kWaitForMenu:
            if (world.state != kStateMenu || world.menuFrames < 1) return false;
            if (hostChapter_) {
                // A new player's chapter: a character is made and chosen first,
                // so the server gets a living record.
                SaveSlotList& slots = GameSaveSlots();
                const int slot = slots.CreateNewLocalCharacter(1, 1, 0, 0, "Tester");
                if (slot >= 0) slots.ShowSaveSlot(slot, world.width);
                if (!HostChapterGame(level_)) {
                    Log(world, "chapter not hosted");
                    return true;
                }
                Log(world, "chapter hosted");
                hostedAt_ = plat::Milliseconds();
                phase_ = kWaitForGame;
                return false;
            }
            world.EnterLevel(level_);
            Log(world, "entered");
            phase_ = kSkipSlides;
            return world.stage == nullptr;
        case kWaitForGame:
            if (world.stage == nullptr) {
                if (plat::Milliseconds() - hostedAt_ < kGameStartMs) return false;
                Log(world, "no game start");
                return true;
            }
            frames_ = 0;
            Log(world, "entered");
            phase_ = kSkipSlides;
            return false;
        case kSkipSlides:
            // The chapter's opening slide show ends on the cancel key.
            if (world.state == kStateSlideShow) {
                if (due) PressKey(world.commandKeys[GameWorld::kCmdUiCancel], (++frames_ & 1) != 0);
                return false;
            }
            PressKey(world.commandKeys[GameWorld::kCmdUiCancel], false);
            if (world.state != kStatePlay) return false;
            Log(world, "playing");
            PlayerPosition(world, from_);
            frames_ = 0;
            phase_ = kWalk;
            return false;
        case kWalk:
            PressKey(world.commandKeys[GameWorld::kCmdUp], true);
            if (due && world.state == kStatePlay) ++frames_;
            if (frames_ < walkFrames_) return false;
            PressKey(world.commandKeys[GameWorld::kCmdUp], false);
            {
                float to[3] = {};
                PlayerPosition(world, to);
                const float moved = std::hypot(to[0] - from_[0], to[1] - from_[1]);
                plat::DebugPrintf("LevelHook: walked %d frames, moved %.1f\n", frames_,
                                  static_cast<double>(moved));
            }
            Log(world, "walked");
            phase_ = kChangeRegion;
            return false;
        case kChangeRegion:
            if (!region_.empty()) {
                world.ChangeRegion(region_.c_str());
                Log(world, "changed region");
            }
            frames_ = 0;
            phase_ = kSettle;
            return false;
        case kSettle:
            if (due) ++frames_;
            if (frames_ < kSettleFrames) return false;
            plat::DebugPrintf("LevelHook: notice %s\n", world.HasNotice() ? "shown" : "none");
            Log(world, "done");
            phase_ = kDone;
            return true;
        case kDone:
            return true;
    }
    return true;
}
