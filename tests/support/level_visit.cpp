#include "tests/support/level_visit.h"

#include <platform/input.h>
#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "characters/actor_stats.h"
#include "characters/char_def_store.h"
#include "characters/combo_timer.h"
#include "effects/target_finder.h"
#include "game/app/game_app.h"
#include "game/stage/dropped_items.h"
#include "game/stage/stage.h"
#include "game/stage/stage_effects.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "game/world/world_stage_services.h"
#include "screens/front_end.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/save_slots.h"
#include "talk/dialogue_host.h"
#include "talk/talk_session.h"
#include "tests/support/figure_view.h"

namespace {

// Frames to run after the region change, so the loading screen fades out.
constexpr int kSettleFrames = 60;
// Frames of play before a look: the loading picture fades and the follow
// camera eases from where its set-up put it.
constexpr int kLookFrames = 45;
// With --back-to-wall: frames the walk may take to meet the wall, frames in a
// row of no way west made that tell it met it, frames of the turn away, of
// pressing camera reset and of the camera settling behind.
constexpr int kWallWalkFrames = 900, kStuckFrames = 10, kTurnFrames = 4, kResetFrames = 60,
              kWallSettleFrames = 90;
// With --back-to-wall: the way to the courtyard's west wall, kept north of
// the bandits' reach (400 round their camp) and south of the gate guard's
// talk volume (40 round (500, 880)), and a point beyond the wall the last
// steps head for.
constexpr float kWallWay[][3] = {{620.0f, 820.0f, 0.0f}, {300.0f, 820.0f, 0.0f}, {60.0f, 820.0f, 0.0f}};
constexpr float kWayReach = 15.0f;
constexpr float kIntoWestWall[2] = {-200.0f, 820.0f};
// Jobs 1..4 and body types 1..2.
constexpr int kBodies = 8;

// How long the hosted game may take to start, in the world's own time (a
// slow machine's longer frames stretch it).
constexpr uint32_t kGameStartMs = 120000;

void PressKey(int scanCode, bool down) {
    if (scanCode > 0) plat::NullInput().SetKey(scanCode, down);
}

// The sample's bandits are character number 101.
constexpr int kBanditNumber = 101;
// Where the sample courtyard's bandits gather, and how near the player goes.
constexpr float kBanditCamp[3] = {600.0f, 400.0f, 0.0f};
constexpr float kCampReach = 60.0f;
// How long the visit waits for a defeated bandit's drop to come into view.
constexpr int kDropWaitFrames = 150;
// Frames of a press and of the pause after it, to start a chain and to pick up.
constexpr int kPressFrames = 3, kPauseFrames = 5;

// A key pressed again and again: down for kPressFrames, then up for kPauseFrames.
bool RhythmKeyDown(int tick) {
    return tick % (kPressFrames + kPauseFrames) < kPressFrames;
}

// The action key as a player holds it in a fight: pressed to start a chain,
// then once in each stage's window, so the attacks chain into their stages.
bool AttackKeyDown(GameWorld& world, int tick) {
    const ComboTimer* combo = world.Programs().Combo();
    if (combo == nullptr || combo->CurrentStage() < 0) return RhythmKeyDown(tick);
    const ComboTimer::Stage& s = combo->StageAt(combo->CurrentStage());
    return combo->Clock() >= static_cast<float>(s.windowStart) + 1.0f &&
           combo->Clock() <= static_cast<float>(s.windowEnd);
}

void ReleaseMoveKeys(const GameWorld& world) {
    for (int c : {GameWorld::kCmdUp, GameWorld::kCmdDown, GameWorld::kCmdLeft, GameWorld::kCmdRight})
        PressKey(world.Controls().CommandKey(c), false);
}

void HoldMoveKeys(const GameWorld& world, const MoveKeys& keys) {
    PressKey(world.Controls().CommandKey(GameWorld::kCmdUp), keys.up);
    PressKey(world.Controls().CommandKey(GameWorld::kCmdDown), keys.down);
    PressKey(world.Controls().CommandKey(GameWorld::kCmdRight), keys.right);
    PressKey(world.Controls().CommandKey(GameWorld::kCmdLeft), keys.left);
}

int NearestBandit(const GameWorld& world) {
    const Actor* bandit = NearestStandingCharacter(world, kBanditNumber);
    for (int i = 0; bandit != nullptr && i < Stage::kMaxNpcs; ++i)
        if (world.CurrentStage()->Cast().Npcs()[i].get() == bandit) return i;
    return -1;
}

}  // namespace

bool ParseLevelVisitArguments(int argc, const char* const* argv, LevelVisitOptions* out, std::string* error) {
    LevelVisitOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // A number that reads whole; false for none, a stray character or a sign.
        const auto number = [&](int* to) {
            char* end = nullptr;
            const long n = value != nullptr ? std::strtol(value, &end, 10) : -1;
            if (value == nullptr || *value == '\0' || *end != '\0' || n < 0 || n > 1000000) return false;
            *to = static_cast<int>(n);
            ++i;
            return true;
        };
        bool ok = true;
        if (a == "--level") {
            ok = number(&o.level);
        } else if (a == "--walk-frames") {
            ok = number(&o.walkFrames);
        } else if (a == "--fight-frames") {
            ok = number(&o.fightFrames);
        } else if (a == "--change-region") {
            ok = value != nullptr && *value != '\0';
            if (ok) o.region = argv[++i];
        } else if (a == "--host-chapter") {
            o.hostChapter = true;
        } else if (a == "--fight") {
            o.fight = true;
        } else if (a == "--every-body") {
            o.everyBody = true;
        } else if (a == "--back-to-wall") {
            o.backToWall = true;
        } else if (a == "--look") {
            ok = value != nullptr && *value != '\0';
            if (ok) o.lookDir = argv[++i];
        } else {
            *error = "unknown argument " + a;
            return false;
        }
        if (!ok) {
            *error = a + " needs a value";
            return false;
        }
    }
    *out = o;
    return true;
}

LevelVisit::LevelVisit(LevelVisitOptions options) : options_(std::move(options)) {}

void LevelVisit::AfterWorldFrame(GameApp& app, GameWorld& world) {
    if (Step(world) && !closeAsked_) {
        closeAsked_ = true;
        app.RequestClose();
    }
}

void LevelVisit::Log(GameWorld& world, const char* what) const {
    const Stage* stage = world.CurrentStage();
    float p[3] = {};
    const bool hasPlayer = PlayerPosition(world, p);
    int npcs = 0;
    if (stage != nullptr)
        for (const auto& n : stage->Cast().Npcs()) npcs += n ? 1 : 0;
    plat::DebugPrintf(
        "LevelVisit: %s: level %d, state %d, stage active %d, region %s, player %s (%.1f %.1f %.1f), %d "
        "server "
        "characters\n",
        what, world.Session().LevelNumber(), world.State(), stage != nullptr ? stage->Active() : 0,
        stage != nullptr && stage->Regions().Current() != nullptr ? stage->Regions().Current()->name
                                                                  : "(none)",
        hasPlayer ? "at" : "none", static_cast<double>(p[0]), static_cast<double>(p[1]),
        static_cast<double>(p[2]), npcs);
}

bool LevelVisit::Step(GameWorld& world) {
    const bool due = world.Steps() >= 1.0f;
    if (due)
        gameMs_ += static_cast<double>(world.Steps()) * static_cast<double>(GameWorld::kFramePeriod) * 1000.0;
    // A notice lives for a while of the game's clock; on a slow machine it
    // may be gone again by the time the visit ends, so whether one showed in
    // play is remembered.
    if (world.State() == kStatePlay && world.Notice().Shown()) noticeSeen_ = true;
    switch (phase_) {
        case kWaitForMenu:
            if (world.State() != kStateMenu || world.MenuFrames() < 1) return false;
            if (options_.hostChapter) {
                // A new player's chapter: a character is made and chosen first,
                // so the server gets a living record.
                SaveSlotList& slots = world.Front()->SaveList();
                const int slot = slots.CreateNewLocalCharacter(1, 1, 0, 0, "Tester");
                if (slot >= 0) slots.ShowSaveSlot(slot, world.ViewState().width);
                if (!HostChapterGame(world.Front()->Context(), options_.level)) {
                    Log(world, "chapter not hosted");
                    return true;
                }
                Log(world, "chapter hosted");
                hostedAt_ = GameMs();
                phase_ = kWaitForGame;
                return false;
            }
            if (options_.everyBody && world.Front() != nullptr) {
                world.Front()->job = 1;
                world.Front()->bodyType = 1;
            }
            world.EnterLevel(options_.level);
            Log(world, "entered");
            phase_ = kSkipSlides;
            return world.CurrentStage() == nullptr;
        case kWaitForGame:
            if (world.CurrentStage() == nullptr) {
                if (GameMs() - hostedAt_ < kGameStartMs) return false;
                Log(world, "no game start");
                return true;
            }
            frames_ = 0;
            Log(world, "entered");
            phase_ = kSkipSlides;
            return false;
        case kSkipSlides:
            // The chapter's opening slide show ends on the cancel key.
            if (world.State() == kStateSlideShow) {
                if (due) PressKey(world.Controls().CommandKey(GameWorld::kCmdUiCancel), (++frames_ & 1) != 0);
                return false;
            }
            PressKey(world.Controls().CommandKey(GameWorld::kCmdUiCancel), false);
            if (world.State() != kStatePlay) return false;
            if (!options_.lookDir.empty()) {
                if (due) ++looking_;
                if (looking_ < kLookFrames) return false;
                looking_ = 0;
                const FrontEnd* front = world.Front();
                Look(world, options_.everyBody && front != nullptr
                                ? "start_m0" + std::to_string(front->job) + std::to_string(front->bodyType)
                                : std::string("start"));
                if (options_.everyBody && ++body_ < kBodies && world.Front() != nullptr) {
                    // The next job and body type enters the level as the
                    // menu enters it, with that character chosen.
                    world.Front()->job = 1 + body_ / 2;
                    world.Front()->bodyType = 1 + body_ % 2;
                    world.EnterLevel(options_.level);
                    return false;
                }
            }
            Log(world, "playing");
            PlayerPosition(world, from_);
            frames_ = 0;
            budget_ = 0;
            phase_ = options_.fight ? kSeekBandit : kWalk;
            return false;
        case kWalk:
            PressKey(world.Controls().CommandKey(GameWorld::kCmdUp), true);
            if (due && world.State() == kStatePlay) ++frames_;
            if (frames_ < options_.walkFrames) return false;
            PressKey(world.Controls().CommandKey(GameWorld::kCmdUp), false);
            {
                float to[3] = {};
                PlayerPosition(world, to);
                const float moved = std::hypot(to[0] - from_[0], to[1] - from_[1]);
                plat::DebugPrintf("LevelVisit: walked %d frames, moved %.1f\n", frames_,
                                  static_cast<double>(moved));
            }
            Log(world, "walked");
            Look(world, "walked");
            phase_ = options_.backToWall ? kToWall : kChangeRegion;
            frames_ = stuck_ = 0;
            wayPoint_ = 0;
            walk_.Reset();
            PlayerPosition(world, lastAt_);
            return false;
        case kToWall: {
            // Round the north of the bandits' reach to the west wall, then
            // on into it until the player makes no way.
            if (world.State() == kStateTalk) {
                ConfirmTalk(world, due);
                return false;
            }
            PressKey(world.Controls().CommandKey(GameWorld::kCmdAction), false);
            if (!due || world.State() != kStatePlay) return false;
            float at[3] = {};
            PlayerPosition(world, at);
            if (wayPoint_ < std::size(kWallWay)) {
                if (Approach(world, kWallWay[wayPoint_], kWayReach) && ++frames_ < kWallWalkFrames)
                    return false;
                ++wayPoint_;
                walk_.Reset();
                stuck_ = 0;
                std::copy(at, at + 3, lastAt_);
                if (frames_ < kWallWalkFrames) return false;
            } else {
                MoveKeys keys;
                MoveKeysTowards(world, kIntoWestWall, 1.0f, &keys);
                HoldMoveKeys(world, keys);
                // At the wall the player is pushed back and steps in again:
                // coming no further west than before is what tells it is there.
                if (at[0] < lastAt_[0] - 0.5f) {
                    lastAt_[0] = at[0];
                    stuck_ = 0;
                } else {
                    ++stuck_;
                }
                if (stuck_ < kStuckFrames && ++frames_ < kWallWalkFrames) return false;
            }
            ReleaseMoveKeys(world);
            if (stuck_ < kStuckFrames) {
                Log(world, "met no wall");
                phase_ = kChangeRegion;
                return false;
            }
            Log(world, "at a wall");
            frames_ = 0;
            phase_ = kTurnFromWall;
            return false;
        }
        case kTurnFromWall: {
            // Back towards the camera: the player turns round, its back to
            // the wall; then camera reset, pressed until the camera starts
            // to swing (a character still stopping takes no command).
            const FollowCamera* camera = world.CurrentStage()->Camera();
            const bool swinging = frames_ > kTurnFrames && camera != nullptr && camera->orbitAngle != 0.0f;
            PressKey(world.Controls().CommandKey(GameWorld::kCmdDown), frames_ < kTurnFrames);
            PressKey(world.Controls().CommandKey(GameWorld::kCmdCameraReset),
                     !swinging && frames_ >= kTurnFrames && (frames_ - kTurnFrames) % 4 < 2);
            if (due) ++frames_;
            if (!swinging && frames_ < kTurnFrames + kResetFrames) return false;
            PressKey(world.Controls().CommandKey(GameWorld::kCmdCameraReset), false);
            if (!swinging) Log(world, "camera reset did not swing the camera");
            frames_ = 0;
            phase_ = kSettleAtWall;
            return false;
        }
        case kSettleAtWall:
            if (due) ++frames_;
            if (frames_ < kWallSettleFrames) return false;
            Log(world, "back to the wall");
            Look(world, "back_to_wall");
            phase_ = kChangeRegion;
            return false;
        case kSeekBandit:
        case kFight:
        case kSeekDrop:
        case kPickUp:
            // Every world frame counts, whatever the state, so a fight that
            // leaves play (a talk, the player beaten) ends instead of waiting
            // for ever.
            if (due) ++budget_;
            if (world.State() != fightState_) {
                plat::DebugPrintf("LevelVisit: state %d -> %d in phase %d\n", fightState_, world.State(),
                                  static_cast<int>(phase_));
                fightState_ = world.State();
            }
            if (world.State() == kStateDown) {
                EndFight(world, "the player was beaten");
                return false;
            }
            if (world.State() == kStateTalk) {
                ConfirmTalk(world, due);
                return false;
            }
            if (budget_ > options_.fightFrames) {
                EndFight(world, "fight ran out of time");
                return false;
            }
            FightStep(world, due);
            return false;
        case kChangeRegion:
            if (!options_.region.empty()) {
                world.ChangeRegion(options_.region.c_str());
                Log(world, "changed region");
            }
            frames_ = 0;
            phase_ = kSettle;
            return false;
        case kSettle:
            if (due) ++frames_;
            if (frames_ < kSettleFrames) return false;
            if (!options_.region.empty()) Look(world, "region_" + options_.region);
            plat::DebugPrintf("LevelVisit: notice %s\n", noticeSeen_ ? "shown" : "none");
            if (options_.fight) {
                std::string seen;
                for (int a = 0; a < 64; ++a) {
                    if (actionsSeen_ & (uint64_t{1} << a)) seen += " " + std::to_string(a);
                }
                plat::DebugPrintf("LevelVisit: player actions seen:%s\n", seen.c_str());
            }
            if (moneyAfter_ >= 0) {
                // The pick-up counted once: nothing more arrived while settling.
                int money = 0, items = 0;
                Belongings(world, &money, &items);
                plat::DebugPrintf("LevelVisit: belongings after settling: money %d, items %d (%s)\n", money,
                                  items,
                                  money == moneyAfter_ && items == itemsAfter_ ? "unchanged" : "changed");
            }
            Log(world, "done");
            phase_ = kDone;
            return true;
        case kDone:
            return true;
    }
    return true;
}

void LevelVisit::Look(GameWorld& world, const std::string& name) {
    if (options_.lookDir.empty()) return;
    const test_support::FigureVerdict v =
        test_support::LookAtPlayer(world, options_.lookDir + "/" + name + ".bmp");
    plat::DebugPrintf("LevelVisit: look %s: %s%s (%s)\n", name.c_str(),
                      v.problem.empty() ? "whole" : "not whole: ", v.problem.c_str(), v.summary.c_str());
}

void LevelVisit::Belongings(const GameWorld& world, int* money, int* items) const {
    *money = *items = 0;
    const ActorStats* stats = world.LocalStats();
    if (stats == nullptr) return;
    *money = stats->GetMoney();
    for (int i = 0; i < ActorStats::kInventorySlots; ++i) *items += stats->Inventory(i).type > 0 ? 1 : 0;
}

void LevelVisit::ConfirmTalk(const GameWorld& world, bool due) {
    ReleaseMoveKeys(world);
    if (due) ++ticks_;
    PressKey(world.Controls().CommandKey(GameWorld::kCmdAction), RhythmKeyDown(ticks_));
}

bool LevelVisit::Approach(const GameWorld& world, const float to[3], float reach) {
    MoveKeys keys;
    const Steer steer = walk_.Next(world, to, reach, GameMs(), &keys);
    HoldMoveKeys(world, keys);
    return steer == Steer::kMoving;
}

void LevelVisit::EndFight(GameWorld& world, const char* why) {
    ReleaseMoveKeys(world);
    PressKey(world.Controls().CommandKey(GameWorld::kCmdAction), false);
    plat::DebugPrintf("LevelVisit: %s in phase %d\n", why, static_cast<int>(phase_));
    phase_ = kChangeRegion;
}

void LevelVisit::FightStep(GameWorld& world, bool due) {
    Stage* stage = world.CurrentStage();
    if (stage == nullptr || world.State() != kStatePlay) return;
    if (stage->Player() && stage->Player()->Motion().Action() >= 0 && stage->Player()->Motion().Action() < 64)
        actionsSeen_ |= uint64_t{1} << stage->Player()->Motion().Action();
    // One jump on the way, the key held for a few frames.
    if (jumpFrames_ < kPressFrames) {
        PressKey(world.Controls().CommandKey(GameWorld::kCmdJump), true);
        if (due) ++jumpFrames_;
    } else if (jumpFrames_ == kPressFrames) {
        PressKey(world.Controls().CommandKey(GameWorld::kCmdJump), false);
        ++jumpFrames_;
    }
    const int actionKey = world.Controls().CommandKey(GameWorld::kCmdAction);
    switch (phase_) {
        case kSeekBandit: {
            banditSlot_ = NearestBandit(world);
            if (banditSlot_ < 0) {
                // The server shows its characters near the player only: head
                // for the courtyard's bandit camp until one comes into view.
                Approach(world, kBanditCamp, kCampReach);
                return;
            }
            ReleaseMoveKeys(world);
            const Actor* bandit = stage->Cast().Npcs()[banditSlot_].get();
            plat::DebugPrintf("LevelVisit: bandit in slot %d (server id %d)\n", banditSlot_,
                              bandit->Identity().NetId());
            banditHealth_ = -1;
            walk_.Reset();
            frames_ = 0;
            phase_ = kFight;
            return;
        }
        case kFight: {
            const Actor* bandit = stage->Cast().Npcs()[banditSlot_].get();
            if (bandit == nullptr) {
                // Left the view: another one, or the same when it comes back.
                plat::DebugPrintf("LevelVisit: bandit left the view\n");
                ReleaseMoveKeys(world);
                PressKey(actionKey, false);
                phase_ = kSeekBandit;
                return;
            }
            if (!StandingCharacter(bandit, kBanditNumber)) {
                ReleaseMoveKeys(world);
                PressKey(actionKey, false);
                plat::DebugPrintf("LevelVisit: bandit defeated after %d frames, %d attacks, stages%s%s%s\n",
                                  budget_, attacks_, (stagesSeen_ & 1) ? " 1" : "",
                                  (stagesSeen_ & 2) ? " 2" : "", (stagesSeen_ & 4) ? " 3" : "");
                // A bandit's blows can break every chain before its second
                // stage (more of them land per frame on a slow machine): the
                // next bandit then, a few at most, and the last one's drop.
                if ((stagesSeen_ & 2) == 0 && ++banditsBeaten_ < kMostBandits) {
                    plat::DebugPrintf("LevelVisit: no chain reached its second stage; the next bandit\n");
                    phase_ = kSeekBandit;
                    return;
                }
                // Items already lying about are not its drop.
                earlierDrops_.clear();
                for (const auto& d : stage->Cast().DroppedItems())
                    if (d) earlierDrops_.push_back(d->dropId);
                dropId_ = -1;
                frames_ = 0;
                phase_ = kSeekDrop;
                return;
            }
            int targets = 0;
            if (stage->Effects()) stage->Effects()->finder.GetTargets(&targets);
            float at[3] = {}, p[3] = {};
            NodePosition(bandit->Node(), at);
            PlayerPosition(world, p);
            const int32_t action = stage->Player()->Motion().Action();
            if (action >= kActAttack1 && action <= kActTargetAttack3 && action != lastAction_) {
                ++attacks_;
                // Stages 1..3, untargeted (23..25) or on targets (26..28).
                stagesSeen_ |= 1 << ((action - kActAttack1) % 3);
            }
            lastAction_ = action;
            if (banditHealth_ >= 0 && bandit->Combat().Health() < banditHealth_)
                plat::DebugPrintf("LevelVisit: bandit hit: health %d -> %d\n", banditHealth_,
                                  bandit->Combat().Health());
            banditHealth_ = bandit->Combat().Health();
            if (due && budget_ % 150 == 0)
                plat::DebugPrintf(
                    "LevelVisit: fighting: player (%.0f %.0f) action %d health %d, bandit (%.0f %.0f) "
                    "action %d health %d, %d targets, %d attacks, taken %d busy %d melee %d, swing %d "
                    "frames, status "
                    "%d balloon %d\n",
                    static_cast<double>(p[0]), static_cast<double>(p[1]), stage->Player()->Motion().Action(),
                    world.LocalStats() != nullptr ? world.LocalStats()->Word(stats_id::kHealth) : -1,
                    static_cast<double>(at[0]), static_cast<double>(at[1]), bandit->Motion().Action(),
                    bandit->Combat().Health(), targets, attacks_, world.Controls().ActionTaken(),
                    stage->Player()->Motion().Busy(), stage->Player()->Combat().CanMelee(),
                    stage->Player()->Identity().CharDef() != nullptr
                        ? stage->Player()->Identity().CharDef()->Clip(22).frameCount
                        : -1,
                    world.LocalSide().statusFlags[1],
                    world.Focus().Talk() && world.Focus().Talk()->host ? world.Focus().Talk()->host->balloon
                                                                       : -9);
            if (targets == 0) {
                // Out of reach: walk on towards it, the action key up.
                PressKey(actionKey, false);
                Approach(world, at, 1.0f);
                frames_ = 0;
                return;
            }
            ReleaseMoveKeys(world);
            walk_.Reset();
            // The rhythm counts world frames: the input is read only in a
            // frame whose game step is due, not in every client frame.
            if (due) ++ticks_;
            PressKey(actionKey, AttackKeyDown(world, ticks_));
            return;
        }
        case kSeekDrop: {
            // The bandit's drop: the item nearest to where it fell.
            if (dropId_ < 0) {
                const DroppedItem* drop = NearestDrop(world, earlierDrops_);
                if (drop == nullptr) {
                    // Drops are rolled: a bandit may leave none, then the next one.
                    if (due && ++frames_ > kDropWaitFrames) {
                        plat::DebugPrintf("LevelVisit: no drop; the next bandit\n");
                        phase_ = kSeekBandit;
                    }
                    return;
                }
                dropId_ = drop->dropId;
                walk_.Reset();
                // The kill's reward comes with the bandit's end, before its
                // drop shows: what the player has now is what the drop adds to.
                Belongings(world, &moneyBefore_, &itemsBefore_);
                float q[3] = {}, p[3] = {};
                NodePosition(drop->node, q);
                PlayerPosition(world, p);
                plat::DebugPrintf(
                    "LevelVisit: drop %d in view: item type %d, amount %d, at (%.0f %.0f), player at "
                    "(%.0f %.0f)\n",
                    dropId_, drop->itemType, drop->amount, static_cast<double>(q[0]),
                    static_cast<double>(q[1]), static_cast<double>(p[0]), static_cast<double>(p[1]));
            }
            for (const auto& d : stage->Cast().DroppedItems()) {
                if (!d || d->dropId != dropId_) continue;
                if (due && budget_ % 150 == 0) {
                    float p[3] = {};
                    PlayerPosition(world, p);
                    const Actor* me = stage->Player();
                    plat::DebugPrintf(
                        "LevelVisit: seeking drop: player (%.0f %.0f) action %d, may move %d, moving %d, "
                        "drop marked %d, detours %d\n",
                        static_cast<double>(p[0]), static_cast<double>(p[1]), me->Motion().Action(),
                        me->Motion().MayMove(), stage->Control().Moving(), d->marked, walk_.Detours());
                }
                float to[3] = {}, reach = 0.0f;
                if (DropGoal(world, *d, to, &reach) && Approach(world, to, reach)) return;
                ReleaseMoveKeys(world);
                if (!d->marked) return;
                frames_ = 0;
                phase_ = kPickUp;
                return;
            }
            dropId_ = -1;  // gone before we got there: the next one
            return;
        }
        case kPickUp: {
            const DroppedItem* drop = nullptr;
            for (const auto& d : stage->Cast().DroppedItems())
                if (d && d->dropId == dropId_) drop = d.get();
            if (drop != nullptr) {
                if (due && budget_ % 150 == 0)
                    plat::DebugPrintf(
                        "LevelVisit: picking up: drop marked %d, player action %d, action taken %d, "
                        "held icon %d, notice %d\n",
                        drop->marked, stage->Player()->Motion().Action(), world.Controls().ActionTaken(),
                        WorldStageServices(world).HeldIcon(), world.Notice().Shown() ? 1 : 0);
                if (!drop->marked) {
                    // Pushed off it, or turned away: walk to it again.
                    PressKey(actionKey, false);
                    walk_.Reset();
                    phase_ = kSeekDrop;
                    return;
                }
                if (due) ++ticks_;
                PressKey(actionKey, RhythmKeyDown(ticks_));
                return;
            }
            PressKey(actionKey, false);
            int money = 0, items = 0;
            Belongings(world, &money, &items);
            plat::DebugPrintf("LevelVisit: drop %d %s: money %d -> %d, items %d -> %d\n", dropId_,
                              money != moneyBefore_ || items != itemsBefore_ ? "picked up" : "gone",
                              moneyBefore_, money, itemsBefore_, items);
            moneyAfter_ = money;
            itemsAfter_ = items;
            frames_ = 0;
            phase_ = kChangeRegion;
            return;
        }
        default:
            return;
    }
}
