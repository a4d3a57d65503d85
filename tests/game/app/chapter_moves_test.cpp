// The player's own moves and a bandit's blows in the whole client, run in
// this process as the program runs it: chapter 1 of the sample content hosted
// on the in-process server thread, the client joined on 127.0.0.1, its frames
// drawn on the offscreen driver, and every move made with keys of the null
// input backend through the game's own key bindings. The character is made
// as the menu makes a new one; its second equipment set is given the sample's
// staff (the weapon whose magic text brings magic) before the chapter starts,
// so the server knows it too.
#include <gtest/gtest.h>
#include <platform/input.h>
#include <platform/sys.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/save_game.h"
#include "effects/effect_manager.h"
#include "effects/magic_effects.h"
#include "effects/weather.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "engine/render/render_tables.h"
#include "game/app/game_app.h"
#include "game/stage/stage.h"
#include "game/stage/stage_effects.h"
#include "game/world/game_world.h"
#include "game/world/world_engine.h"
#include "scene/particle_nodes.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"
#include "scene/scene_root.h"
#include "screens/front_end.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/save_slots.h"
#include "tests/support/client_loop.h"
#include "tests/support/game_copy.h"
#include "tests/support/player_steering.h"

namespace fs = std::filesystem;
using client_loop::RunUntil;

namespace {

constexpr int kBanditNumber = 101;  // the sample's bandit, E101
constexpr uint32_t kJoinMs = 60000;

GameCopySettings MovesGame() {
    GameCopySettings s{VH_GAME_DIR};
    s.netcfg = "GAMESERVERPORT=" + std::to_string(FreeGamePort()) + "\r\n";
    return s;
}

// Whether `want` appears in `seen` in its order (other actions may come between).
bool InOrder(const std::vector<int>& seen, const std::vector<int>& want) {
    size_t k = 0;
    for (int a : seen)
        if (k < want.size() && a == want[k]) ++k;
    return k == want.size();
}

std::string Text(const std::vector<int>& actions) {
    std::string s;
    for (int a : actions) s += std::to_string(a) + " ";
    return s;
}

class ChapterOneMoves : public ::testing::Test {
  protected:
    void SetUp() override {
        game_ = std::make_unique<GameCopy>("vh_chapter_moves", MovesGame());
        workingDir_ = fs::current_path();
        ASSERT_EQ(::chdir(game_->Bin().c_str()), 0);
        plat::FlushPathCache();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        ::setenv("VH_INPUT", "null", 1);
        plat::NullInput().Reset();
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        InstallSceneHooks(hooks);
        InstallSceneRenderer(hooks);
        app_ = std::make_unique<GameApp>();
        app_->Context().ReadDisplay("vhconfig.ini");
        // The run's own game port, from its "netcfg.ini", as the program reads it.
        app_->Context().ReadNetConfig("netcfg.ini");
        app_->SetRootHooks(hooks);
        app_->windowed = 1;
        app_->width = 640;
        app_->height = 480;
        ASSERT_GE(app_->Create(plat::ModuleInstance()), 0) << "the client did not start";
        ASSERT_TRUE(RunUntil(
            *app_,
            [this] {
                return World() != nullptr && World()->State() == kStateMenu && World()->MenuFrames() > 0;
            },
            kJoinMs));

        // A new character as the menu makes it, the staff in its second set.
        SaveSlotList& slots = World()->Front()->SaveList();
        const int slot = slots.CreateNewLocalCharacter(1, 1, 0, 0, "Tester");
        ASSERT_GE(slot, 0);
        const char* save = slots.Slot(slot).fileName;
        ActorStats record;
        ASSERT_NE(ReadSaveFile(&record, save, World()->Limits().Folder(8)), 0);
        ItemSlot staff;
        staff.type = 3;
        staff.id = 3;
        record.SetEquipment(1, 0, staff);
        ASSERT_NE(WriteSaveFile(record, save, World()->Limits().Folder(8)), 0);
        slots.ShowSaveSlot(slot, app_->width);
        ASSERT_TRUE(HostChapterGame(World()->Front()->Context(), 1));

        // The chapter's slide show ends on the cancel key; then play.
        int presses = 0;
        ASSERT_TRUE(RunUntil(
            *app_,
            [&] {
                if (World()->State() == kStateSlideShow)
                    Key(GameWorld::kCmdUiCancel, (++presses / 3) % 2 == 0);
                const bool playing = World()->State() == kStatePlay && World()->CurrentStage() &&
                                     World()->CurrentStage()->Active() && Player() != nullptr;
                // The slides have just ended; no frame of play has run yet.
                if (playing) leftForFirstPlayFrame_ = TexturesLeftToMake();
                return playing;
            },
            kJoinMs))
            << "chapter 1 did not start on the in-process server";
        Key(GameWorld::kCmdUiCancel, false);
        Frames(45);  // the loading picture fades
    }
    void TearDown() override {
        plat::NullInput().Reset();
        if (app_) app_->ShutdownGame();
        app_.reset();
        if (!workingDir_.empty()) fs::current_path(workingDir_);
        game_.reset();
    }

    // Makes the textures of the stage's scene not yet on the device: how many.
    int TexturesLeftToMake() const {
        RenderViewHandle view;
        view.Set(World()->ViewState().mainView);
        return view.PrepareTextures(World()->CurrentStage()->CurrentScene()->cameraHandle);
    }
    // Primitives the next world frame draws.
    uint32_t PrimitivesOfNextFrame() {
        RenderDevice* d = LookupRenderDevice(LookupEngineRoot(World()->ViewState().rootHandle)->Device());
        if (d == nullptr) return 0;
        d->framePrimitives = 0;
        Frames(1);
        return d->framePrimitives;
    }

    void Key(int command, bool down) const {
        const int key = World()->Controls().CommandKey(command);
        if (key > 0) plat::NullInput().SetKey(key, down);
    }
    // The movement keys of a walk step; all up unless it moves.
    void HoldMoveKeys(Steer steer, const MoveKeys& keys) const {
        const bool go = steer == Steer::kMoving;
        Key(GameWorld::kCmdUp, go && keys.up);
        Key(GameWorld::kCmdDown, go && keys.down);
        Key(GameWorld::kCmdLeft, go && keys.left);
        Key(GameWorld::kCmdRight, go && keys.right);
    }
    // Runs `n` world frames (or until `stop`); the player's actions as they
    // followed each other.
    std::vector<int> Frames(int n, const std::function<bool()>& stop = {}) {
        std::vector<int> seen;
        for (int done = 0; done < n && !app_->quit;) {
            if (client_loop::Pass(*app_) >= 0) {
                ++done;
                steps_ += World()->Steps();
                gameMs_ += static_cast<double>(World()->Steps()) *
                           static_cast<double>(GameWorld::kFramePeriod) * 1000.0;
                if (const Actor* p = Player()) {
                    if (seen.empty() || seen.back() != p->Motion().Action())
                        seen.push_back(p->Motion().Action());
                    highest_ = std::max(highest_, p->Motion().JumpHeight());
                }
                if (stop && stop()) break;
            }
            plat::SleepMs(1);
        }
        return seen;
    }
    // A press of a few frames, then `after` frames more.
    std::vector<int> Press(int command, int after, const std::function<bool()>& stop = {}) {
        Key(command, true);
        std::vector<int> seen = Frames(3);
        Key(command, false);
        for (int a : Frames(after, stop))
            if (seen.empty() || seen.back() != a) seen.push_back(a);
        return seen;
    }
    // On its feet and the player's to steer: idle, or in the stance an
    // attack chain ends in.
    bool Standing() const {
        const Actor* p = Player();
        return p != nullptr && !p->Motion().Airborne() && p->Motion().Controllable() &&
               (p->Motion().Action() == kActIdle || p->Motion().Action() == kActStanceChange);
    }

    std::unique_ptr<GameCopy> game_;
    fs::path workingDir_;
    GameWorld* World() const { return app_ ? app_->World() : nullptr; }
    Actor* Player() const {
        return World() != nullptr && World()->CurrentStage() ? World()->CurrentStage()->Player() : nullptr;
    }

    std::unique_ptr<GameApp> app_;
    float highest_ = 0.0f;
    int leftForFirstPlayFrame_ = -1;
    float steps_ = 0.0f;   // game steps the world frames ran (a busy machine runs more a frame)
    double gameMs_ = 0.0;  // the world's own time over the whole test, for the walks' clocks
    uint32_t GameMs() const { return static_cast<uint32_t>(gameMs_); }
};

}  // namespace

// The gate is readied behind the loading picture while it loads: before its
// first frame of play every texture of its scene is on the device, seen from
// the start or not, its weather is made and drawn, and the picture still
// covers it then, fading.
TEST_F(ChapterOneMoves, TheRegionChangeReadiesTheGatesTexturesAndWeatherBeforeItsFirstFrameOfPlay) {
    World()->ChangeRegion("c1_02");
    Stage& stage = *World()->CurrentStage();
    ASSERT_NE(stage.Regions().Current(), nullptr);
    EXPECT_STREQ(stage.Regions().Current()->name, "C1_02");
    ASSERT_EQ(World()->ViewState().loadingScreenShown, 1);
    // The weather's node exists before the first update and has something to
    // draw, so the load's draw below counts it; its particles wait for play.
    ASSERT_NE(stage.Look().RainOn() + stage.Look().SnowOn(), 0) << "the gate has weather";
    ASSERT_NE(stage.Effects(), nullptr);
    const Weather* weather =
        stage.Look().RainOn() ? stage.Effects()->rain.get() : stage.Effects()->snow.get();
    ASSERT_NE(weather, nullptr);
    SceneNode* weatherNode = LookupSceneNode(weather->GetNode());
    ASSERT_NE(weatherNode, nullptr);
    EXPECT_TRUE(weatherNode->PartCount() > 0 && weatherNode->UpdateRenderGeometry() != 0);
    const auto* emitter = static_cast<const ParticleEmitterNode*>(LookupSceneNode(weather->emitter));
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->LiveCount(), 0) << "the load moves no weather";
    // Under the picture the load drew every node of the region once, hidden
    // and out of view ones too, so no render state is first made in play.
    SceneGraph* graph = LookupSceneGraph(stage.CurrentScene()->graphHandle);
    ASSERT_NE(graph, nullptr);
    const SceneRenderStats warm = graph->LastRenderStats();
    int drawable = 0, hiddenNodes = 0;
    for (SceneNode* n = graph->NextNode(1); n != nullptr; n = graph->NextNode(0))
        drawable += n->PartCount() > 0 && n->UpdateRenderGeometry() != 0 ? 1 : 0;
    for (SceneNode* n = graph->NextHiddenNode(1); n != nullptr; n = graph->NextHiddenNode(0))
        hiddenNodes += n->PartCount() > 0 && n->UpdateRenderGeometry() != 0 ? 1 : 0;
    EXPECT_GT(hiddenNodes, 0) << "the region keeps hidden models (dropped-item prototypes)";
    EXPECT_EQ(warm.nodes, drawable + hiddenNodes);
    EXPECT_EQ(warm.culled, 0);
    RenderViewHandle view;
    view.Set(World()->ViewState().mainView);
    EXPECT_EQ(view.PrepareTextures(stage.CurrentScene()->cameraHandle), 0)
        << "none was left for the first frames";
    // The picture is drawn fully opaque until the first fade step has set
    // its opacity below 1; the scene it hides is not drawn meanwhile, and
    // the fade keeps its pace of 0.02 a step from 1.0.
    const float stepsBefore = steps_;
    int hidden = 0;
    uint32_t drawnHidden = 0, drawnSeen = 0;
    for (int frame = 0; frame < 5 && World()->ViewState().loadingScreenShown; ++frame) {
        const bool opaque = world_engine::ImageIsOpaque(World()->ViewState().screenImage);
        const uint32_t drawn = PrimitivesOfNextFrame();
        if (opaque) {
            ++hidden;
            drawnHidden = std::max(drawnHidden, drawn);
        } else {
            drawnSeen = std::max(drawnSeen, drawn);
        }
    }
    EXPECT_GE(hidden, 1) << "the first frame of play shows the picture at full opacity";
    EXPECT_GT(drawnSeen, 10 * drawnHidden)
        << "no scene under the opaque picture; the scene once the picture lets it show";
    if (World()->ViewState().loadingScreenShown) {
        EXPECT_NEAR(World()->ViewState().loadingFade, 1.0f - 0.02f * (steps_ - stepsBefore), 1e-4f);
    }
}

// The server's record reaches the client during the opening slides and
// changes the character's meshes (its equipment, face and body): their
// textures are on the device when the slides end, before the first frame of
// play, which then only draws.
TEST_F(ChapterOneMoves, TheSlidesLeaveNoTextureForTheFirstFrameOfPlay) {
    EXPECT_EQ(leftForFirstPlayFrame_, 0);
}

// Held forward, the walk turns into a run (there is no run key: the walk
// speeds up); let go, it stands (its coast lasts a single step). The jump key takes off, flies,
// lands and stands again.
TEST_F(ChapterOneMoves, TheForwardKeyRunsAndTheJumpKeyTakesOffAndLands) {
    Actor& me = *Player();
    ASSERT_TRUE(Standing()) << "action " << me.Motion().Action();
    float from[3] = {}, to[3] = {};
    SceneNodeHandle(me.Node()).GetWorldPose(from, nullptr, nullptr);
    Key(GameWorld::kCmdUp, true);
    std::vector<int> seen = Frames(30);
    Key(GameWorld::kCmdUp, false);
    SceneNodeHandle(me.Node()).GetWorldPose(to, nullptr, nullptr);
    for (int a : Frames(60, [this] { return Standing(); }))
        if (seen.back() != a) seen.push_back(a);
    EXPECT_TRUE(InOrder(seen, {kActWalk, kActRun, kActIdle})) << Text(seen);
    EXPECT_GT(std::hypot(to[0] - from[0], to[1] - from[1]), 25 * me.Motion().WalkSpeed())
        << "faster than a walk";

    highest_ = 0.0f;
    seen = Press(GameWorld::kCmdJump, 120, [this] { return Standing(); });
    EXPECT_TRUE(InOrder(seen, {kActTakeOff, kActJump, kActLand, kActIdle})) << Text(seen);
    EXPECT_GT(highest_, 5.0f) << "it rose";
    EXPECT_TRUE(Standing()) << "action " << me.Motion().Action();
    EXPECT_EQ(me.Motion().JumpHeight(), 0.0f);
}

// Each press of the change-equipment key wears the next set: the weapon's
// model and the skin of the pair (w02 the sword, w03 the staff, w01 bare
// hands) change, the worn attack bonus and the weapon's magic follow, and the
// third press is back on the sword.
TEST_F(ChapterOneMoves, TheChangeEquipmentKeySwitchesTheWeaponItsSkinAttackAndMagic) {
    Actor& me = *Player();
    const ActorStats& r = *World()->LocalStats();
    ASSERT_EQ(r.Word(stats_id::kEquipSet), 0);
    ASSERT_EQ(me.Equipment().WeaponType(0), 1) << "the sword";
    ASSERT_NE(me.Equipment().WeaponNode(0), 0u);
    ASSERT_EQ(me.Equipment().WeaponNumber(), 2) << "the sword's skin";
    const int attack = r.Word(stats_id::kAttack);
    struct Worn {
        int set, type;
        bool model;
        int skin, attack, magic;
    };
    const Worn presses[] = {
        {1, 3, true, 3, attack - 4, MagicKey(3, 1)},  // the staff: no attack bonus, magic 3 at level 1
        {2, 0, false, 1, attack - 4, 0},              // bare hands
        {0, 1, true, 2, attack, 0},                   // the sword and its +4 again
    };
    for (const Worn& w : presses) {
        SCOPED_TRACE(w.set);
        const uint32_t oldModel = me.Equipment().WeaponNode(0);
        Press(GameWorld::kCmdChangeEquip, 10);
        EXPECT_EQ(r.Word(stats_id::kEquipSet), w.set);
        EXPECT_EQ(me.Equipment().WeaponType(0), w.type);
        EXPECT_EQ(me.Equipment().WeaponNode(0) != 0, w.model);
        if (w.model) {
            EXPECT_NE(me.Equipment().WeaponNode(0), oldModel) << "a model of the new weapon";
        }
        EXPECT_EQ(me.Equipment().WeaponNumber(), w.skin);
        EXPECT_EQ(r.Word(stats_id::kAttack), w.attack);
        EXPECT_EQ(me.Combat().MagicRecord(0), w.magic);
        EXPECT_TRUE(Standing()) << "action " << me.Motion().Action();
    }
}

// With the staff worn, the action key's first attack is a magic attack: its
// flying part leaves the caster, flies along its facing and ends; the player
// stands again.
TEST_F(ChapterOneMoves, AnAttackWithTheStaffLaunchesItsMagicWhichFliesAndEnds) {
    Actor& me = *Player();
    Press(GameWorld::kCmdChangeEquip, 10);
    ASSERT_EQ(me.Equipment().WeaponType(0), 3) << "the staff";
    ASSERT_EQ(me.Combat().MagicRecord(0), MagicKey(3, 1));
    MagicEffectSet* magic = nullptr;
    for (const auto& set : World()->Programs().MadeEffects()->MagicSets())
        if (set->magic == 3 && set->level == 1) magic = set.get();
    ASSERT_NE(magic, nullptr) << "the staff's magic set is loaded";
    ASSERT_TRUE(magic->projectileEffect) << "with its flying part";

    const std::vector<int> seen =
        Press(GameWorld::kCmdAction, 30, [&] { return !magic->projectiles.empty(); });
    ASSERT_EQ(magic->projectiles.size(), 1u) << "actions " << Text(seen);
    EXPECT_EQ(magic->projectiles[0].caster->EffectCharacter(), &me);
    EXPECT_TRUE(me.Motion().MagicAttack().Active());

    // Out of its delay, it flies eight units a game step.
    Frames(60, [&] { return magic->projectiles.empty() || magic->projectiles[0].state == 2; });
    ASSERT_EQ(magic->projectiles.size(), 1u);
    ASSERT_EQ(magic->projectiles[0].state, 2);
    const std::vector<float> from(magic->projectiles[0].position, magic->projectiles[0].position + 3);
    steps_ = 0.0f;
    Frames(10);
    ASSERT_EQ(magic->projectiles.size(), 1u);
    const float* to = magic->projectiles[0].position;
    EXPECT_NEAR(std::hypot(to[0] - from[0], to[1] - from[1], to[2] - from[2]), 8.0f * steps_, 1.0f);

    Frames(150, [&] { return magic->projectiles.empty() && Standing(); });
    EXPECT_TRUE(magic->projectiles.empty()) << "its life ends";
    EXPECT_TRUE(Standing()) << "action " << me.Motion().Action();
}

// Beside a bandit and not fighting back: its blows play the hit reaction and
// take the health down, its kick knocks the player down; the player gets up,
// stands and walks again.
TEST_F(ChapterOneMoves, ABanditsBlowsHitItsKickKnocksThePlayerDownAndThePlayerGetsUp) {
    Actor& me = *Player();
    const ActorStats& r = *World()->LocalStats();
    const int health = r.Word(stats_id::kHealth);
    // By the nearest bandit, standing and facing it, until a blow has landed
    // and a kick has knocked the player down and it got up (in either order).
    std::vector<int> seen, after;
    auto hit = [&] {
        return std::any_of(seen.begin(), seen.end(),
                           [](int a) { return a >= kActHit1 && a <= kActHeavyHit3; });
    };
    BlowWait wait;
    PlayerWalk walk;
    bool down = false, upAgain = false;
    size_t kick = 0;  // while down: where in `seen` the kick began
    for (int frame = 0; frame < 120 * 30 && !(hit() && upAgain && Standing() && me.Motion().MayMove());
         ++frame) {
        MoveKeys keys;
        const uint32_t now = GameMs();
        if (down && !upAgain) {
            HoldMoveKeys(Steer::kArrived, keys);
        } else if (const Actor* b = NearestStandingCharacter(*World(), kBanditNumber)) {
            HoldMoveKeys(wait.Next(*World(), *b, now, &keys), keys);
        } else {
            const float camp[2] = {600.0f, 400.0f};  // where the courtyard's bandits gather
            HoldMoveKeys(
                me.Motion().Controllable() ? walk.Next(*World(), camp, 60.0f, now, &keys) : Steer::kArrived,
                keys);
        }
        for (int a : Frames(1))
            if (seen.empty() || seen.back() != a) seen.push_back(a);
        // The blows are what is looked at, not who wins: a long run of them
        // before a kick (the bandit picks at random, and a slow machine gives
        // the server's bandits more blows per client frame) is met with
        // health, as a potion would, never back up to where it began.
        if (r.Word(stats_id::kHealth) < health / 3) World()->LocalStats()->Set(stats_id::kHealth, health / 2);
        ASSERT_NE(World()->State(), kStateDown) << "beaten: " << Text(seen);
        if (upAgain) continue;
        if (!down && me.Motion().Action() == kActBlownAway) {
            down = true;
            kick = seen.size() - 1;
        }
        if (!down) continue;
        after.assign(seen.begin() + static_cast<std::ptrdiff_t>(kick), seen.end());
        // Once on its feet again: up from the kick, or a blow that landed
        // while it was down took over from the knock-down, as any hit does,
        // and the next kick is waited for.
        if (Standing() && me.Motion().MayMove()) {
            upAgain =
                InOrder(after, {kActBlownAway, kActGetUpA}) || InOrder(after, {kActBlownAway, kActGetUpB});
            down = upAgain;
        }
    }
    HoldMoveKeys(Steer::kArrived, {});
    ASSERT_TRUE(hit()) << "no blow in two minutes: " << Text(seen);
    ASSERT_TRUE(upAgain) << "no kick knocked the player down and it up again in two minutes: " << Text(seen);
    EXPECT_TRUE(InOrder(after, {kActBlownAway, kActGetUpA, kActIdle}) ||
                InOrder(after, {kActBlownAway, kActGetUpB, kActIdle}))
        << Text(seen);
    ASSERT_TRUE(Standing()) << Text(seen);
    EXPECT_LT(r.Word(stats_id::kHealth), health);
    float from[3] = {}, to[3] = {};
    SceneNodeHandle(me.Node()).GetWorldPose(from, nullptr, nullptr);
    // Away from the bandits, towards the open middle of the courtyard (a
    // knock-down can leave the player against a wall).
    const float open[2] = {500.0f, 150.0f};
    walk.Reset();
    for (int frame = 0; frame < 30; ++frame) {
        MoveKeys keys;
        HoldMoveKeys(walk.Next(*World(), open, 5.0f, GameMs(), &keys), keys);
        Frames(1);
    }
    HoldMoveKeys(Steer::kArrived, {});
    SceneNodeHandle(me.Node()).GetWorldPose(to, nullptr, nullptr);
    EXPECT_GT(std::hypot(to[0] - from[0], to[1] - from[1]), 15.0f) << "it walks again";
}
