// The networked world on the sample content: chapter 1 entered with test
// scenes, then players and server characters made, found, driven and removed
// from snapshot records as the protocol client hands them over.
#include "game/net/net_game_world.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/floating_numbers.h"
#include "characters/pending_hit_queue.h"
#include "effects/effect_manager.h"
#include "effects/projectiles.h"
#include "engine/app/interval_timer.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/image2d/image_pages.h"
#include "game/net/lobby_client.h"
#include "game/net/net_game_client.h"
#include "game/net/net_glue.h"
#include "game/script/game_mode.h"
#include "game/stage/dropped_items.h"
#include "game/stage/stage.h"
#include "game/stage/stage_effects.h"
#include "game/world/loading_screen.h"
#include "game/world/program_managers.h"
#include "game/world/slide_show.h"
#include "game/world/world_stage_services.h"
#include "gamedata/actor_action.h"
#include "gamedata/game_database.h"
#include "gamedata/pack_key.h"
#include "gamedata/versus_rules.h"
#include "link/bit_packet.h"
#include "link/game_messages.h"
#include "link/net_config.h"
#include "link/snapshot_message.h"
#include "middleware/net/gnw_tcp_socket.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "screens/front_end.h"
#include "server/local_game_server.h"
#include "talk/dialogue_host.h"
#include "talk/talk_session.h"
#include "tests/game/net/recording_net_world.h"
#include "tests/game/stage/stage_test_support.h"
#include "tests/game/world/quiet_world_panels.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/middleware/lobby/test_lobby.h"
#include "tests/support/game_options.h"
#include "tests/support/null_root.h"
#include "tests/support/recording_world_link.h"
#include "ui/text_balloon_manager.h"

namespace fs = std::filesystem;

using gamelink::SnapshotRecord;

namespace {

// Chapter 1's level file from the level pack; each region a flat ground and
// a camera in the test scene graph.
class TestSceneLoader : public RegionLoader {
  public:
    GameWorld* world = nullptr;
    std::function<uint32_t(float)> makeGround;
    std::function<uint32_t(float, float)> makeCamera;
    uint32_t graph = 0;

    bool ReadLevelFile(const char*, std::string* text) override {
        if (!world->OpenPackEntry("chapter1.lvl", kPackLvl)) return false;
        char buffer[256];
        for (size_t n; (n = world->ReadPackEntry(kPackLvl, buffer, sizeof buffer)) > 0;)
            text->append(buffer, n);
        world->ClosePackEntry(kPackLvl);
        return true;
    }
    bool ReadRegionScene(const char* path, Scene* scene) override {
        const float* y = Find(path);
        if (y == nullptr) return false;
        scene->graphHandle = graph;
        scene->cameraHandle = makeCamera(500, *y - 350);
        return true;
    }
    bool ReadRegionObjects(const char* path, Scene* scene) override {
        const float* y = Find(path);
        if (y == nullptr) return false;
        if (scene->grounds.empty()) AddGround(scene, makeGround(*y));
        const float start[3] = {500, *y - 350, 0};
        std::memcpy(scene->startPosition, start, sizeof start);
        return true;
    }

  private:
    static const float* Find(const char* path) {
        static const std::map<std::string, float> kCentres = {{"c1_01.rsd", 500}, {"c1_02.rsd", 1500}};
        auto it = kCentres.find(MakePackKey(path));
        return it != kCentres.end() ? &it->second : nullptr;
    }
};

SnapshotRecord Record(uint32_t id, int action, uint8_t serial) {
    SnapshotRecord r;
    r.id = id;
    r.action = static_cast<ActorAction>(action);
    r.serial = serial;
    r.position[0] = 520;
    r.position[1] = 160;
    r.health = 200;
    return r;
}

class NetWorld : public StageFixture {
  protected:
    void SetUp() override {
        StageFixture::SetUp();
        dir_.emplace("vh_networld");
        fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", dir_->Root() / "Data");
        plat::FlushPathCache();
        plat::SetClockSource(&clock_);
        ResetEngineTimerFrequency();
        world_ = std::make_unique<GameWorld>();
        net_ = std::make_unique<NetGameWorld>(*world_);
        world_->SetLink(&link_);
        world_->Open(root_.handle);
        std::snprintf(world_->Front()->playerName, sizeof world_->Front()->playerName, "Tester");
        auto loader = std::make_unique<TestSceneLoader>();
        loader->world = world_.get();
        loader->graph = graph.Get();
        loader->makeGround = [this](float y) { return Ground(500, y, 0, 500); };
        loader->makeCamera = [this](float x, float y) { return Camera(x, y, 0); };
        world_->SetRegionFiles(std::move(loader));
        world_->EnterLevel(1);
        ASSERT_TRUE(world_->CurrentStage() && world_->CurrentStage()->Player());
        stage_ = world_->CurrentStage();
        net_->ownPlayerId = 1;
        stage_->Player()->Identity().SetNetId(1);
    }
    void TearDown() override {
        // Closed while it still has its managers: the effect manager forgets
        // the characters' views before they go.
        world_->Close();
        world_->SetProgramManagers(nullptr);
        net_.reset();
        world_.reset();
        programs_.reset();
        root_.Close();
        plat::SetClockSource(nullptr);
        ResetEngineTimerFrequency();
        dir_.reset();
        StageFixture::TearDown();
    }
    // The program's projectile list, as the client makes it and hands it to
    // the world. Handed after the characters are made: this world has no
    // definition archive for the set's store to read.
    ProjectileList& HandProjectileList() { return *HandManagers().Projectiles(); }
    ProgramManagers& HandManagers() {
        programs_ = std::make_unique<ProgramManagers>();
        world_->SetProgramManagers(programs_.get());
        return *programs_;
    }
    int NpcCount() const {
        int n = 0;
        for (const auto& a : stage_->Cast().Npcs()) n += a ? 1 : 0;
        return n;
    }

    std::optional<ScratchGameDir> dir_;
    plat::ManualClock clock_;
    RecordingWorldLink link_;
    // Open only for the tests that need the world's pictures (its 2-D layer).
    test_support::NullRoot root_;
    std::unique_ptr<ProgramManagers> programs_;
    std::unique_ptr<GameWorld> world_;
    std::unique_ptr<NetGameWorld> net_;
    Stage* stage_ = nullptr;
};

// The world on an engine root over the null device: its main layer carries
// the level's balloon pictures, so the players' chat balloons are made.
class NetWorldOnRoot : public NetWorld {
  protected:
    void SetUp() override {
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        InstallSceneRenderer(hooks);
        ASSERT_NO_FATAL_FAILURE(root_.Open(hooks));
        NetWorld::SetUp();
    }
    // One world frame of one 1/30-second step (a hair more, so no frame
    // falls short of its step by rounding).
    void RunFrame() {
        clock_.AdvanceSeconds(1.0 / 30.0 + 1e-6);
        world_->Frame();
    }
    TextBalloon* Balloon(const Actor& a) { return world_->Balloons().Get(a.Presentation().Balloon()); }
    static Vec3 Place(const TextBalloon& b) {
        int x = 0, y = 0;
        Image2DHandle bar;
        bar.Set(b.titleBar);
        bar.GetScreenPosition(&x, &y);
        return Vec3{static_cast<float>(x), static_cast<float>(y), 0};
    }
};

}  // namespace

TEST(NetSerial, NewerWithinTenStepsAcrossTheWrap) {
    EXPECT_TRUE(IsNewerSerial(3, 250));   // 9 ahead
    EXPECT_FALSE(IsNewerSerial(5, 250));  // 11 ahead
    EXPECT_FALSE(IsNewerSerial(250, 250));
    EXPECT_FALSE(IsNewerSerial(249, 250));
}

TEST_F(NetWorld, SpawnsFindsAndRemovesFromSnapshotRecords) {
    const float at[3] = {520, 160, 0};
    struct Spawn {
        const char* what;
        uint32_t id;
        int character;  // server characters when the id has bit 15
        bool placed;
        const char* name;  // null: nothing is made
    };
    const Spawn spawns[] = {
        {"the sample's bandit", 0x8001, 101, true, "E101"},
        {"a second bandit", 0x8002, 101, true, "E101"},
        {"a villager", 0x8003, 201, true, "N201"},
        {"a number without a table row", 0x8004, 999, true, nullptr},
        {"a remote player", 2, 7, true, "m007"},
        {"a player in another scene", 3, 12, false, "m012"},
    };
    for (const Spawn& s : spawns) {
        SCOPED_TRACE(s.what);
        const int before = NpcCount();
        Actor* a = (s.id & NetGameWorld::kNpcBit)
                       ? net_->CreateRemoteCharacter(s.id, s.character, at, 0.0f, kActEnterAppear)
                       : net_->CreateRemotePlayer(s.id, 0, s.character, at, 0.0f, s.placed);
        if (s.name == nullptr) {
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(NpcCount(), before) << "no character without a file to load";
            continue;
        }
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Identity().Name(), s.name);
        EXPECT_EQ(a->Identity().FileName(), std::string(s.name) + ".cha");
        EXPECT_EQ(net_->ResolveEntity(s.id), a);
        EXPECT_EQ(a->Presentation().Visible(), s.placed ? 1 : 0);
        if (s.id & NetGameWorld::kNpcBit) {
            EXPECT_EQ(net_->FindNpc(s.id), a);
            EXPECT_EQ(net_->FindPartyMember(s.id), nullptr);
            EXPECT_EQ(a->Motion().Action(), kActEnterAppear) << "appearing";
        } else {
            EXPECT_EQ(net_->FindPartyMember(s.id), a);
            ASSERT_NE(net_->FindPlayerStats(s.id), nullptr);
            EXPECT_EQ(net_->FindPlayerStats(s.id), a->Stats());
        }
    }
    EXPECT_EQ(net_->ResolveEntity(1), stage_->Player()) << "the own id is the local player";
    EXPECT_EQ(net_->ResolveEntity(0xFFFF), nullptr);
    EXPECT_EQ(net_->ResolveEntity(0x8009), nullptr);

    // A bandit aiming at the player, then removed: nobody keeps pointing at it.
    Actor* bandit = net_->FindNpc(0x8001);
    stage_->Player()->Combat().LockOn(bandit);
    net_->RemoveNpc(0x8001);
    EXPECT_EQ(net_->FindNpc(0x8001), nullptr);
    EXPECT_EQ(stage_->Player()->Combat().HeldTarget(), nullptr);
    EXPECT_NE(net_->FindNpc(0x8002), nullptr);
    net_->RemoveNpc(0x8001);  // unknown now: nothing

    Actor* guest = net_->FindPartyMember(2);
    net_->FindNpc(0x8002)->Combat().HitBy(guest);
    net_->RemoveRemotePlayer(2);
    EXPECT_EQ(net_->FindPartyMember(2), nullptr);
    EXPECT_EQ(net_->FindPlayerStats(2), nullptr) << "the party record is free again";
    EXPECT_EQ(net_->FindNpc(0x8002)->Combat().HitSource(), nullptr);
    EXPECT_NE(net_->FindPartyMember(3), nullptr);
}

TEST_F(NetWorld, ServerCharacterActionsFollowTheirSerials) {
    const float at[3] = {520, 160, 0};
    Actor* a = net_->CreateRemoteCharacter(0x8001, 101, at, 0.0f, kActIdle);
    ASSERT_NE(a, nullptr);
    a->Motion().TakeActionSerial(250);
    struct Step {
        uint8_t serial;
        int action;
        int expected;
    };
    // Serial 3 is 9 ahead of 250 and plays; 5 is 11 ahead and 3 itself is old.
    const Step steps[] = {{5, 2, 0}, {250, 2, 0}, {3, 2, 2}, {3, 1, 2}, {4, 26, 26}};
    for (const Step& s : steps) {
        SnapshotRecord r = Record(0x8001, s.action, s.serial);
        if (s.action == kActTargetAttack1) {
            r.targetCount = 1;
            r.targets[0] = 1;  // the local player
        }
        net_->ApplyNpcState(r);
        EXPECT_EQ(a->Motion().Action(), s.expected) << "serial " << int(s.serial);
    }
    EXPECT_EQ(a->Combat().HeldTarget(), stage_->Player());

    // Targets nobody knows: the untargeted form of the attack.
    a->Motion().SetAction(kActIdle);
    a->Motion().SetMayMove(1);
    SnapshotRecord r = Record(0x8001, 27, 5);
    r.targetCount = 2;
    r.targets[0] = 0x8055;
    r.targets[1] = 9;
    net_->ApplyNpcState(r);
    EXPECT_EQ(a->Motion().Action(), kActAttack2);
}

TEST_F(NetWorld, APlayerRecordWithTheLastSerialMovesWithoutRepeatingTheAction) {
    const float at[3] = {520, 160, 0};
    Actor* p = net_->CreateRemotePlayer(2, 0, 11, at, 0.0f, true);
    ASSERT_NE(p, nullptr);
    net_->ApplyPlayerState(Record(2, 28, 7));
    EXPECT_EQ(p->Motion().Action(), kActAttack3) << "a targeted attack without known targets";
    p->Motion().SetAction(kActIdle);
    p->Motion().SetMayMove(1);
    net_->ApplyPlayerState(Record(2, 28, 7));
    EXPECT_EQ(p->Motion().Action(), kActIdle) << "the same serial repeats nothing";
    SnapshotRecord stance = Record(2, 48, 8);
    stance.stance = 2;
    net_->ApplyPlayerState(stance);
    EXPECT_EQ(p->Motion().StanceMode(), 2);
    EXPECT_EQ(p->Equipment().Armed(), 1);
    net_->ApplyPlayerState(Record(99, 2, 9));  // unknown player: nothing
}

TEST_F(NetWorld, HitsQueueOnTheirTargetsAndADownedCharacterFallsAfterThem) {
    const float at[3] = {520, 160, 0};
    Actor* bandit = net_->CreateRemoteCharacter(0x8001, 101, at, 0.0f, kActIdle);
    ASSERT_NE(bandit, nullptr);
    Actor* me = stage_->Player();

    SnapshotRecord mine = Record(1, 0, 1);
    mine.hitCount = 2;
    mine.hits[0].reaction = kActHit1;
    mine.hits[0].damage = 12;
    mine.hits[0].attacker = 0x8001;
    mine.hits[1].reaction = kActHit1;
    mine.hits[1].attacker = 0x8077;  // unknown attacker: skipped
    me->Motion().SetAction(kActItemWarp);
    net_->QueueLocalHits(mine);
    EXPECT_EQ(me->Hits().Size(), 0u) << "dropped during an item warp";
    me->Motion().SetAction(kActIdle);
    net_->QueueLocalHits(mine);
    ASSERT_EQ(me->Hits().Size(), 1u);
    EXPECT_EQ(me->Hits().At(0).source, bandit);
    EXPECT_EQ(me->Hits().At(0).damage, 12);

    SnapshotRecord down = Record(0x8001, 0, 1);
    down.health = 0;
    down.hitCount = 1;
    down.hits[0].reaction = kActHit1;
    down.hits[0].attacker = 1;
    down.hits[0].damage = 150;
    net_->QueueNpcHits(down);
    ASSERT_EQ(bandit->Hits().Size(), 1u);
    net_->ApplyNpcState(down);
    EXPECT_NE(bandit->Motion().Action(), kActKnockDown)
        << "not down while its last hit waits: the hit's play fells it";
    EXPECT_EQ(bandit->Combat().Health(), 0);

    // With nothing left to play, the empty plate fells it at once, once.
    Actor* other = net_->CreateRemoteCharacter(0x8002, 101, at, 0.0f, kActIdle);
    ASSERT_NE(other, nullptr);
    SnapshotRecord empty = Record(0x8002, 0, 1);
    empty.health = 0;
    net_->ApplyNpcState(empty);
    EXPECT_EQ(other->Motion().Action(), kActKnockDown);
}

TEST_F(NetWorld, TheLocalPlayersRecordsCarryItsSceneNumberPlaceAndProfile) {
    EXPECT_EQ(net_->CurrentSceneNumber(), 1) << "the courtyard's scene file c1_01.rsd";
    gamelink::PlayerUpdateHead head;
    gamelink::CameraRecord camera;
    ASSERT_TRUE(net_->LocalPlayerState(&head, &camera));
    const Vec3 p = Pos(stage_->Player()->Node());
    EXPECT_EQ(head.scene, 1u);
    EXPECT_FLOAT_EQ(head.pos.x, p.x);
    EXPECT_FLOAT_EQ(head.pos.y, p.y);
    EXPECT_LT(head.facing, 255u);
    EXPECT_EQ(head.action, static_cast<uint32_t>(stage_->Player()->Motion().Action()));

    gamelink::PlayerEnterRecord enter;
    ASSERT_TRUE(net_->LocalPlayerEnter(&enter));
    EXPECT_EQ(enter.scene, 1u);
    EXPECT_FLOAT_EQ(enter.pos.y, p.y);
    ASSERT_TRUE(enter.profile);
    EXPECT_EQ(enter.profile->Name(), world_->LocalStats()->Name()) << "a copy of the local record";

    world_->ChangeRegion("C1_02");
    EXPECT_EQ(net_->CurrentSceneNumber(), 2);
    ASSERT_TRUE(net_->LocalPlayerState(&head, &camera));
    EXPECT_EQ(head.scene, 2u);
}

// The road of one attack leaves the client here: the periodic update names
// the attacked character and carries the action's serial, without which the
// server neither resolves the hit nor tells one swing from the next.
TEST_F(NetWorld, AnAttackOnALockedTargetTravelsWithItsTargetAndSerial) {
    const float at[3] = {520, 160, 0};
    Actor* bandit = net_->CreateRemoteCharacter(0x8001, 101, at, 0.0f, kActIdle);
    ASSERT_NE(bandit, nullptr);
    Actor& player = *stage_->Player();
    gamelink::PlayerUpdateHead head;
    gamelink::CameraRecord camera;
    auto sent = [&] {
        head = gamelink::PlayerUpdateHead{};
        EXPECT_TRUE(net_->LocalPlayerState(&head, &camera));
        gamelink::BitPacket packet(2048);
        return gamelink::WritePlayerUpdateHead(packet, head);
    };

    player.StartTargetedAction(bandit, kActTargetAttack1, 0.0f);
    ASSERT_TRUE(sent()) << "an update that cannot be written is never sent";
    EXPECT_EQ(head.action, 26u);
    EXPECT_EQ(head.targets, (std::vector<uint16_t>{0x8001}));
    EXPECT_EQ(head.serial, player.Motion().ActionSeq());
    const uint32_t first = head.serial;
    ASSERT_TRUE(sent());
    EXPECT_EQ(head.serial, first) << "the same swing reported again";

    player.StartTargetedAction(bandit, kActTargetAttack2, 0.0f);
    ASSERT_TRUE(sent());
    EXPECT_EQ(head.action, 27u);
    EXPECT_NE(head.serial, first) << "the next stage is a new attack";

    // Several targets and no lock: each of them, at most four.
    Actor* second = net_->CreateRemoteCharacter(0x8002, 101, at, 0.0f, kActIdle);
    ASSERT_NE(second, nullptr);
    player.Combat().LockOn(nullptr);
    player.Combat().ClearTargets();
    player.Combat().AddTarget(Actor::Target{bandit, 0});
    player.Combat().AddTarget(Actor::Target{second, 0});
    ASSERT_TRUE(sent());
    EXPECT_EQ(head.targets, (std::vector<uint16_t>{0x8001, 0x8002}));

    // The targets left before the update went: the untargeted swing goes.
    net_->RemoveNpc(0x8001);
    net_->RemoveNpc(0x8002);
    ASSERT_TRUE(sent());
    EXPECT_EQ(head.action, 24u);
    EXPECT_TRUE(head.targets.empty());

    // A hit taken names its attacker.
    Actor* third = net_->CreateRemoteCharacter(0x8003, 101, at, 0.0f, kActIdle);
    ASSERT_NE(third, nullptr);
    player.Combat().HitBy(third);
    player.Motion().SetAction(kActHit1);
    ASSERT_TRUE(sent());
    EXPECT_EQ(head.attacker, 0x8003u);
}

// At a scene change the serial of the swing in progress becomes 255: the
// server neither pays for nor resolves that swing again in the new scene,
// and the next attack is a new one.
TEST_F(NetWorld, ASceneChangeRestartsTheLocalActionSerial) {
    const float at[3] = {520, 160, 0};
    Actor* bandit = net_->CreateRemoteCharacter(0x8001, 101, at, 0.0f, kActIdle);
    ASSERT_NE(bandit, nullptr);
    Actor& player = *stage_->Player();
    player.StartTargetedAction(bandit, kActTargetAttack1, 0.0f);
    gamelink::PlayerUpdateHead head;
    gamelink::CameraRecord camera;

    net_->SetLocalActionSerial(255);
    EXPECT_EQ(player.Motion().ActionSeq(), 255);
    ASSERT_TRUE(net_->LocalPlayerState(&head, &camera));
    EXPECT_EQ(head.serial, 255u) << "the swing goes on under the serial the server ignores";

    player.StartTargetedAction(bandit, kActTargetAttack2, 0.0f);
    ASSERT_TRUE(net_->LocalPlayerState(&head, &camera));
    EXPECT_EQ(head.serial, 0u) << "the next attack is new";
}

// What a player or a monster threw goes with it: a projectile left flying
// would point at a character that is gone.
TEST_F(NetWorld, ALeavingPlayerOrARemovedMonsterTakesItsProjectilesAlong) {
    const float at[3] = {520, 160, 0}, aim[3] = {900, 160, 0};
    Actor* other = net_->CreateRemotePlayer(2, 0, 11, at, 0.0f, true);
    Actor* bandit = net_->CreateRemoteCharacter(0x8001, 101, at, 0.0f, kActIdle);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(bandit, nullptr);
    ProjectileList* const projectiles = &HandProjectileList();
    for (Actor* thrower : {other, bandit, stage_->Player()})
        thrower->Services().SpawnProjectile(*thrower, nullptr, nullptr, at, aim, nullptr, 0, 0.0f);
    ASSERT_EQ(projectiles->Count(), 3u);

    net_->RemoveRemotePlayer(2);
    EXPECT_EQ(projectiles->Count(), 2u);
    net_->RemoveNpc(0x8001);
    ASSERT_EQ(projectiles->Count(), 1u);
    EXPECT_EQ(projectiles->At(0)->owner, stage_->Player()) << "the local player's own stays";
}

// A shot goes to the body part each target was locked on; with nothing
// locked it homes on the held target, and only without one flies straight.
TEST_F(NetWorld, ThrownProjectilesFlyToTheLockedPartOrTheHeldTarget) {
    const float at[3] = {620, 160, 0};
    Actor* bandit = net_->CreateRemoteCharacter(0x8001, 101, at, 0.0f, kActIdle);
    Actor* other = net_->CreateRemoteCharacter(0x8002, 101, at, 0.0f, kActIdle);
    ASSERT_NE(bandit, nullptr);
    ASSERT_NE(other, nullptr);
    ProjectileList* const projectiles = &HandProjectileList();
    Actor& player = *stage_->Player();

    player.Combat().ClearTargets();
    player.Combat().AddTarget({bandit, 2});
    player.Combat().AddTarget({other, 0});
    player.LaunchProjectiles(kActAttack1, 0.0f);
    ASSERT_EQ(projectiles->Count(), 2u);
    EXPECT_EQ(projectiles->At(0)->target, bandit);
    EXPECT_EQ(projectiles->At(0)->targetPart, 2) << "the part it was locked on";
    EXPECT_EQ(projectiles->At(1)->target, other);
    EXPECT_EQ(projectiles->At(1)->targetPart, 0);

    player.Combat().ClearTargets();
    player.Combat().LockOn(bandit);
    player.LaunchProjectiles(kActAttack1, 0.0f);
    ASSERT_EQ(projectiles->Count(), 3u);
    EXPECT_EQ(projectiles->At(2)->target, bandit) << "nothing locked: the held target";
    EXPECT_EQ(projectiles->At(2)->targetPart, 0);

    player.Combat().LockOn(nullptr);
    player.LaunchProjectiles(kActAttack1, 0.0f);
    ASSERT_EQ(projectiles->Count(), 4u);
    EXPECT_EQ(projectiles->At(3)->target, nullptr);

    // A monster with nobody to aim at throws the way it faces, not towards
    // an aim only the local player's view sets.
    bandit->Combat().LockOn(nullptr);
    bandit->LaunchProjectiles(kActAttack1, 0.0f);
    ASSERT_EQ(projectiles->Count(), 5u);
    float front[3];
    ASSERT_TRUE(SceneNodeHandle(bandit->Node()).GetWorldPose(nullptr, front, nullptr));
    const float* d = projectiles->At(4)->direction;
    EXPECT_NEAR(d[0] * front[0] + d[1] * front[1] + d[2] * front[2], 1.0f, 1e-4f);
}

TEST_F(NetWorld, RemotePlayersAppearAndDisappearWithTheirSnapshots) {
    const float at[3] = {520, 160, 0};
    Actor* p = net_->CreateRemotePlayer(2, 0, 11, at, 0.0f, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Presentation().Visible(), 0) << "made out of view";
    EXPECT_EQ(net_->PartyStats(0), net_->FindPlayerStats(2));
    EXPECT_EQ(net_->PartyStats(3), nullptr);
    EXPECT_EQ(net_->LocalActor(), stage_->Player());
    // In view, out of view, back: each step as the snapshots report it.
    struct Step {
        bool inView;
        uint8_t flags[5];
        int visible, mayMove;
    };
    const Step steps[] = {
        {true, {0, 0, 0, 0, 0}, 1, 1},
        {false, {}, 0, 1},
        {true, {1, 0, 0, 0, 1}, 1, 1},
    };
    for (const Step& s : steps) {
        if (s.inView) {
            net_->ShowRemotePlayer(2, at, 0.0f, s.flags);
        } else {
            p->Hits().AddUnique(PendingHit::Make(29, 5.0f, 1, 100), false);
            net_->HideRemotePlayer(2);
            EXPECT_EQ(p->Hits().Size(), 0u) << "a hidden player's hits are dropped";
            EXPECT_EQ(p->Motion().Controllable(), 0);
        }
        EXPECT_EQ(p->Presentation().Visible(), s.visible);
        EXPECT_EQ(p->Motion().MayMove(), s.mayMove);
    }
    net_->ShowRemotePlayer(77, at, 0.0f, nullptr);  // unknown: nothing
    net_->HideRemotePlayer(77);
    net_->ResetRemoteSmoothing();
}

// Each of the five status bits of a player coming into view starts that
// status effect on it, the last one too; the bits left clear start nothing.
TEST_F(NetWorld, EachStatusBitOfAnAppearingPlayerStartsItsEffect) {
    EffectManager* effects = HandManagers().Effects();
    ASSERT_NE(effects, nullptr);
    // One name each: the manager registers a name once.
    const char* const names[5] = {"status0", "status1", "status2", "status3", "status4"};
    for (int id = 0; id < 5; ++id) effects->RegisterEffect(id, names[id], false, true);
    const float at[3] = {520, 160, 0};
    Actor* p = net_->CreateRemotePlayer(2, 0, 11, at, 0.0f, false);
    ASSERT_NE(p, nullptr);
    for (int bit = 0; bit < 5; ++bit) {
        SCOPED_TRACE(bit);
        uint8_t flags[5] = {};
        flags[bit] = 1;
        net_->ShowRemotePlayer(2, at, 0.0f, flags);
        for (int id = 0; id < 5; ++id)
            EXPECT_EQ(effects->CharacterEffectOn(id, p), id == bit) << "effect " << id;
        net_->HideRemotePlayer(2);
        EXPECT_FALSE(effects->CharacterEffectOn(bit, p)) << "out of view: its effects stop";
    }
    effects->StopAll();
}

// In a versus game the other players are targets whatever the weapon aims
// at. A player who joins or leaves is counted in or out of the running
// match at once: a leaver's points leave its team's total without a goal
// for the other team.
TEST_F(NetWorld, AVersusGameTargetsThePlayersAndCountsThemInAndOut) {
    ASSERT_NE(stage_->Effects(), nullptr);
    EXPECT_EQ(stage_->Effects()->finder.alsoPlayers, 0) << "a chapter: the other players are the party";
    world_->Session().SetVersus(true);
    world_->CreateGameMode(versus::kCaptureTheFlag);
    GameMode* mode = world_->CurrentGameMode();
    ASSERT_TRUE(mode != nullptr && mode->Running());
    ASSERT_TRUE(mode->Rules().teamGame);
    EXPECT_EQ(stage_->Effects()->finder.alsoPlayers, 1);

    world_->LocalStats()->Set(versus::kTeamWord, 0);
    const float at[3] = {520, 160, 0};
    Actor* p = net_->CreateRemotePlayer(2, 1, 11, at, 0.0f, true);
    ASSERT_NE(p, nullptr);
    ActorStats* rec = net_->FindPlayerStats(2);
    ASSERT_NE(rec, nullptr);
    rec->Set(versus::kTeamWord, 1);
    rec->Set(stats_id::kPoints, 3);
    net_->SetupRemotePlayer(p, 1);
    mode->EnterPhase(GameMode::kPlaying);
    mode->Update(1.0f);
    EXPECT_EQ(mode->Phase(), GameMode::kPlaying) << "a player counted in brings no goal";
    EXPECT_EQ(mode->Score(1), 3);

    net_->RemoveRemotePlayer(2);
    mode->Update(1.0f);
    EXPECT_EQ(mode->Phase(), GameMode::kPlaying) << "nor one counted out";
    EXPECT_EQ(mode->Score(1), 0);
    EXPECT_EQ(mode->FilledSlots(), 1);

    // The next level starts as a chapter again.
    mode->End();
    world_->EnterLevel(1);
    ASSERT_NE(world_->CurrentStage()->Effects(), nullptr);
    EXPECT_EQ(world_->CurrentStage()->Effects()->finder.alsoPlayers, 0);
}

TEST_F(NetWorld, DroppedItemsFromTheSnapshotsLandPickUpAndGo) {
    const float at[3] = {520, 160, 0};
    world_->LocalStats()->Set(stats_id::kMoney, 10);
    struct Drop {
        int type, id, groundId, amount;
        bool placed;
    };
    const Drop drops[] = {
        {26, 2, 5, 40, true},  // money
        {1, 1, 6, 1, true},    // an item
        {99, 1, 7, 1, false},  // a type no item has: refused
        {0, 1, 8, 1, false},
    };
    auto placed = [&](int groundId) {
        for (const auto& d : stage_->Cast().DroppedItems()) {
            if (d && d->dropId == groundId) return true;
        }
        return false;
    };
    for (const Drop& d : drops) {
        net_->AddDroppedItem(d.type, d.id, at, d.groundId, d.amount);
        EXPECT_EQ(placed(d.groundId), d.placed) << d.type;
    }
    // The local player (-1 from the handler) picks up the money; the other
    // item is removed when the server takes it away.
    net_->PickUpDroppedItem(-1, 5);
    EXPECT_FALSE(placed(5));
    EXPECT_EQ(world_->LocalStats()->GetMoney(), 50);
    net_->RemoveDroppedItem(6);
    EXPECT_FALSE(placed(6));
    net_->RemoveDroppedItem(6);  // gone already: nothing
}

namespace {

// The party panels and the HUD's player list as the stage drives them.
struct PanelRecorder : QuietWorldPanels {
    std::vector<std::string> calls;
    int notesRefreshed = 0;
    void RefreshMissionNotes() override { ++notesRefreshed; }
    std::vector<std::pair<std::string, int>> entries;
    void UpdatePartyMember(int panel, const char* name, int, float health, float, float) override {
        calls.push_back("update " + std::to_string(panel) + " " + name + " " + std::to_string(health));
    }
    void ShowPartyMember(int panel, const char* portrait, int w, int h, const char* name, int level,
                         float health, float mana, float) override {
        calls.push_back("show " + std::to_string(panel) + " " + portrait + " " + std::to_string(w) + "x" +
                        std::to_string(h) + " " + name + " " + std::to_string(level) + " " +
                        std::to_string(health) + " " + std::to_string(mana));
    }
    void HidePartyMember(int panel) override { calls.push_back("hide " + std::to_string(panel)); }
    void ShowPanelMark(int panel, int mark) override {
        calls.push_back("mark " + std::to_string(panel) + " " + std::to_string(mark));
    }
    void AddPlayerEntry(const char* text, int value) override { entries.emplace_back(text, value); }
    void RemovePlayerEntry(int value) override {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->second != value) continue;
            entries.erase(it);
            return;
        }
    }
    bool Has(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    bool AnyOnPanel0(const std::string& name) const {
        for (const std::string& c : calls) {
            if (c.rfind("update 0 " + name, 0) == 0 || c.rfind("show 0 ", 0) == 0) return true;
        }
        return false;
    }
};

}  // namespace

// A changed script global (the game client's message handler calls the
// world) makes the mission notes shown read it again.
TEST_F(NetWorld, AChangedGlobalRefreshesTheShownMissionNotes) {
    PanelRecorder panels;
    world_->UsePanels(&panels);
    world_->RefreshMissionNotes();
    world_->UsePanels(nullptr);
    EXPECT_EQ(panels.notesRefreshed, 1);
}

// Each remote player gets a party panel of its own (1..3, kept in its
// record), shown with its portrait, name and bars, a HUD list entry and the
// mark of its seat; its record's changes go to that panel and never onto the
// local player's panel 0, also before it has a panel. Leaving frees both.
TEST_F(NetWorld, ARemotePlayerShowsOnItsOwnPartyPanelNeverOnTheLocalOne) {
    PanelRecorder panels;
    world_->UsePanels(&panels);
    struct Restore {
        GameWorld& world;
        ~Restore() { world.UsePanels(nullptr); }
    } restore{*world_};
    const float at[3] = {520, 160, 0};
    auto join = [&](uint32_t id, const char* name, int seat, bool setUp) {
        Actor* a = net_->CreateRemotePlayer(id, seat, 11, at, 0.0f, true);
        EXPECT_NE(a, nullptr);
        ActorStats* s = net_->FindPlayerStats(id);
        EXPECT_NE(s, nullptr);
        if (a == nullptr || s == nullptr) return s;
        s->SetName(name);
        s->Set(stats_id::kLevel, 3);
        s->Set(stats_id::kMaxHealth, 200);
        s->Set(stats_id::kHealth, 100);
        s->Set(stats_id::kMaxMana, 0);
        if (setUp) net_->SetupRemotePlayer(a, seat);
        return s;
    };
    ActorStats* mira = join(2, "Mira", 1, true);
    ASSERT_NE(mira, nullptr);
    EXPECT_EQ(mira->Word(stats_id::kHudSlot), 1);
    EXPECT_TRUE(panels.Has("show 1 m11i00 52x52 Mira 3 0.500000 1.000000")) << "no mana: a full bar";
    EXPECT_TRUE(panels.Has("mark 1 2")) << "seat 1";
    ActorStats* kai = join(3, "Kai", 2, true);
    ASSERT_NE(kai, nullptr);
    EXPECT_EQ(kai->Word(stats_id::kHudSlot), 2);
    using Entries = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(panels.entries, (Entries{{"Mira", 1}, {"Kai", 2}}));

    // Changed records show once a frame, each on its own panel.
    mira->ChangeAttr(stats_id::kHealth, 2, 50);
    kai->MarkDirty();
    world_->ApplyRecordChanges(1.0f);
    EXPECT_TRUE(panels.Has("update 1 Mira 0.250000"));
    EXPECT_TRUE(panels.Has("update 2 Kai 0.500000"));

    // Filled again (back in view): the same panel, one list entry.
    net_->SetupRemotePlayer(net_->FindPartyMember(2), 1);
    EXPECT_EQ(mira->Word(stats_id::kHudSlot), 1);
    EXPECT_EQ(panels.entries, (Entries{{"Kai", 2}, {"Mira", 1}}));

    // A record not yet set up has no panel: its changes show nowhere.
    ActorStats* late = join(4, "Late", 3, false);
    ASSERT_NE(late, nullptr);
    late->MarkDirty();
    world_->ApplyRecordChanges(1.0f);
    EXPECT_FALSE(panels.AnyOnPanel0("Mira") || panels.AnyOnPanel0("Kai") || panels.AnyOnPanel0("Late"));

    // Leaving frees the panel and the entry; the next player takes panel 1.
    net_->RemoveRemotePlayer(2);
    EXPECT_TRUE(panels.Has("hide 1"));
    EXPECT_EQ(panels.entries, (Entries{{"Kai", 2}}));
    EXPECT_EQ(mira->Word(stats_id::kHudSlot), 0);
    net_->SetupRemotePlayer(net_->FindPartyMember(4), 3);
    EXPECT_EQ(late->Word(stats_id::kHudSlot), 1);
}

// The glue's texts come from the string table of the world the application
// hands it, with no program-wide world to fall back on.
TEST_F(NetWorld, TheGlueReadsItsTextsFromTheWorldItIsHanded) {
    netglue::NetGlue glue;
    EXPECT_EQ(glue.GetConnectionStateText(), "Error...") << "no world handed yet";
    glue.SetNetClientDefaults(net_.get(), 0);
    const char* text = world_->Database()->GetString(glue.ConnectionStateEntry());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(glue.GetConnectionStateText(), text);
    glue.SetNetClientDefaults(nullptr, 0);
}

TEST_F(NetWorldOnRoot, AChatLineShowsOverItsSpeakerFollowsItAndGoesAfterItsTime) {
    ASSERT_EQ(stage_->Player()->Presentation().Balloon(), 5) << "the local player's balloon slot";
    ASSERT_NE(Balloon(*stage_->Player()), nullptr);
    const float at[3] = {520, 160, 0};
    Actor* p = net_->CreateRemotePlayer(2, 1, 11, at, 0.0f, true);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Presentation().Balloon() >= 0 && p->Presentation().Balloon() < 3)
        << "a remote player's balloon takes its record's slot";
    ASSERT_NE(Balloon(*p), nullptr);
    p->Stats()->SetName("Rival");
    world_->SetState(kStatePlay);

    net_->ShowChat(2, "hello");
    net_->ShowChat(99, "nobody");  // an unknown player: nothing
    TextBalloon& b = *Balloon(*p);
    EXPECT_STREQ(b.title, "Rival") << "the speaker's name over the line";
    EXPECT_STREQ(b.text, "hello");
    EXPECT_EQ(b.tailEnabled, 1) << "the tail points at the speaker";
    EXPECT_EQ(p->Presentation().TalkFlag(), 1);
    EXPECT_EQ(Balloon(*stage_->Player())->textLength, 0) << "only the speaker's balloon speaks";

    for (int i = 0; i < 10; ++i) RunFrame();
    EXPECT_EQ(b.state, kBalloonShown) << "opened over the world's frames";
    const Vec3 before = Place(b);
    // The speaker walks across the view: the balloon goes along on screen.
    const float across[3] = {505, 160, 0};
    SceneNodeHandle(p->Node()).SetWorldPose(across, nullptr, nullptr);
    p->Motion().ResetSmoothing();
    RunFrame();
    const Vec3 after = Place(b);
    EXPECT_GT(after.x, before.x + 50) << "the balloon follows its speaker";
    EXPECT_GT(after.y, 20) << "over the speaker, not pushed to the top edge";

    int frames = 0;
    while (p->Presentation().TalkFlag() == 1 && frames < 1000) {
        RunFrame();
        ++frames;
    }
    EXPECT_EQ(p->Presentation().TalkFlag(), 0);
    EXPECT_EQ(b.state, kBalloonHidden) << "closed after its time";
    EXPECT_GT(frames, 15 * 30 - 20) << "a chat line stays about 15 seconds";
    EXPECT_LT(frames, 15 * 30 + 40);

    // A new region sets the balloons up again: both players get theirs back.
    const int slot = p->Presentation().Balloon();
    world_->ChangeRegion("C1_02");
    ASSERT_TRUE(stage_->Player());
    EXPECT_EQ(stage_->Player()->Presentation().Balloon(), 5);
    EXPECT_NE(Balloon(*stage_->Player()), nullptr);
    p = nullptr;
    for (auto& r : stage_->Cast().RemotePlayers())
        if (r && r->Identity().NetId() == 2) p = r.get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Presentation().Balloon(), slot);
    EXPECT_NE(Balloon(*p), nullptr);
    // The player leaves: its balloon goes with it.
    net_->RemoveRemotePlayer(2);
    EXPECT_EQ(world_->Balloons().Get(slot), nullptr);
}

// The chat balloon's tail points 40 units over its speaker's carrier, over
// the head and not at the feet, and keeps that height when the speaker
// stands higher.
TEST_F(NetWorldOnRoot, AChatBalloonPointsOverItsSpeakersHead) {
    // Well in front of the camera, so head and feet are both on screen.
    const float at[3] = {500, 0, 0};
    Actor* p = net_->CreateRemotePlayer(2, 1, 11, at, 0.0f, true);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(Balloon(*p), nullptr);
    world_->SetState(kStatePlay);
    net_->ShowChat(2, "hello");
    TextBalloon& b = *Balloon(*p);
    // Where a point `dz` over the speaker's carrier is on screen.
    auto screenOf = [&](float dz) {
        const Vec3 n = Pos(p->Node());
        const float q[3] = {n.x, n.y, n.z + dz};
        float screen[4] = {};
        RenderViewHandle view;
        view.Set(world_->ViewState().mainView);
        EXPECT_EQ(view.ProjectPoint(stage_->CurrentScene()->cameraHandle, q, screen, 2, 0), 1);
        return Vec3{screen[0], screen[1], 0};
    };
    for (int i = 0; i < 10; ++i) RunFrame();
    ASSERT_EQ(b.tailShown, 1);
    Vec3 head = screenOf(40.0f);
    const Vec3 feet = screenOf(0.0f);
    ASSERT_GT(feet.y - head.y, 10.0f) << "head and feet apart on screen";
    EXPECT_NEAR(b.tail[2][0], head.x, 1.5f);
    EXPECT_NEAR(b.tail[2][1], head.y, 1.5f) << "over the head";

    // On a step 15 higher: the balloon keeps its height over the head.
    const float raised[3] = {500, 0, 15};
    SceneNodeHandle(p->Node()).SetWorldPose(raised, nullptr, nullptr);
    p->Motion().ResetSmoothing();
    RunFrame();
    head = screenOf(40.0f);
    EXPECT_NEAR(b.tail[2][0], head.x, 1.5f);
    EXPECT_NEAR(b.tail[2][1], head.y, 1.5f);
}

// Whatever pointed the engine's texture folder elsewhere last (a trail, a
// plate, a floating number), a character points it at the world's texture
// folder before it loads, so its loose textures are found there.
TEST_F(NetWorldOnRoot, ACharacterLoadsFromTheWorldsTextureFolder) {
    EngineRoot* root = LookupEngineRoot(root_.handle);
    ASSERT_NE(root, nullptr);
    ASSERT_STRNE(world_->Limits().Folder(0), "../Data/Textures/");
    EngineRootHandle handle;
    handle.Set(root_.handle);
    handle.SetTextureFolder("../Data/Textures/");
    const float at[3] = {520, 160, 0};
    ASSERT_NE(net_->CreateRemotePlayer(2, 1, 11, at, 0.0f, true), nullptr);
    EXPECT_STREQ(root->TextureFolder(), world_->Limits().Folder(0));
}

TEST_F(NetWorldOnRoot, AVillagersTalkShowsOverThePlayerNotAtTheTopOfTheScreen) {
    TalkSession* talk = world_->Focus().Talk();
    ASSERT_TRUE(talk != nullptr && talk->host);
    TextBalloon* b = world_->Balloons().Get(talk->host->balloon);
    ASSERT_NE(b, nullptr) << "the level's talk has its balloon";
    world_->SetState(kStatePlay);
    RunFrame();

    // The villager starts its talk and turns to talking: the talk text goes
    // into the dialogue balloon with its tail.
    Actor villager(world_->Actors());
    villager.Identity().SetName("Villager");
    villager.Presentation().SetTalkText("Well met");
    WorldStageServices(*world_).BeginTalkWith(villager);
    villager.StartAction(kActStartTalk, 0);
    EXPECT_EQ(world_->State(), kStateTalk);
    villager.Update(1.0f);
    EXPECT_EQ(villager.Motion().Action(), kActTalking);
    EXPECT_STREQ(b->title, "Well met");
    EXPECT_EQ(b->tailEnabled, 1);

    for (int i = 0; i < 12; ++i) RunFrame();
    ASSERT_GT(b->textLength, 0) << "the talk shows its text";
    // Where the player's head is on screen, the balloon's anchor.
    Vec3 p = Pos(stage_->Player()->Node());
    const float head[3] = {p.x, p.y, p.z + 40.0f};
    float screen[4] = {};
    RenderViewHandle view;
    view.Set(world_->ViewState().mainView);
    ASSERT_EQ(view.ProjectPoint(stage_->CurrentScene()->cameraHandle, head, screen, 2, 0), 1);
    const Vec3 at = Place(*b);
    const int height = b->titleImageHeight + b->bodyImageHeight;
    EXPECT_NEAR(at.x, screen[0] - 70.0f, 2.0f) << "beside the player";
    EXPECT_NEAR(at.y, screen[1] - static_cast<float>(height / 2) - 70.0f, 2.0f) << "above the player";
    WorldStageServices(*world_).ClearTalkPartner();
}

namespace {

// The other player on the local network: a protocol client whose player
// enters the hosted level under its own name and records what it is told.
class GuestWorld : public RecordingNetWorld {
  public:
    bool LocalPlayerEnter(gamelink::PlayerEnterRecord* enter) override {
        enter->scene = 1;
        enter->pos = {520, 160, 0};
        enter->weapon = 1;
        enter->fieldOfView = 60;
        enter->farPlane = 3000;
        enter->profile = std::make_shared<ActorStats>(local);
        return true;
    }
};

// Real time: the server ticks on its own thread.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump, uint32_t ms = 60000) {
    const uint32_t start = plat::Milliseconds();
    while (!done()) {
        if (plat::Milliseconds() - start > ms) return false;
        pump();
        plat::SleepMs(2);
    }
    return true;
}

}  // namespace

// This world hosts chapter 1 on the in-process server on 127.0.0.1; a second
// client joins and says a line, which shows over its player here.
TEST_F(NetWorldOnRoot, AChatLineFromAnotherClientOnTheLanShowsOverThatPlayer) {
    // The link's resends and the server's ticks go by the real clock.
    plat::SetClockSource(nullptr);
    gameserver::LocalGameServer probe(1);
    ASSERT_TRUE(probe.Open(true, 0));
    const uint16_t port = probe.GetLocalAddress().port;
    probe.Close();
    netglue::NetGlue host;
    host.SetGameServerPort(port);
    // As the application does: the world first, so the glue's client drives it.
    host.SetNetClientDefaults(net_.get(), root_.handle);
    host.SetSearchAddress(gamelink::NetAddress::kLoopback);
    host.SetNetMode(netglue::kModeLocal);
    // A game on the local network for more than one player, on chapter 1.
    const GameCreateOptions options = TestGameOptions("Yard");
    ASSERT_TRUE(host.HostGame(options, 1));
    ASSERT_TRUE(PumpUntil(
        [&] {
            return host.Client()->GameStarted() && world_->CurrentStage() && world_->CurrentStage()->Player();
        },
        [&] { host.UpdateNetwork(); }))
        << "the host's own client starts the game";

    GuestWorld guestWorld;
    guestWorld.local.Init("m011.cha");
    guestWorld.local.SetFilename("m011.cha");
    guestWorld.local.SetName("Rival");
    guestWorld.hasLocal = true;
    {
        gamelink::NetGameClient guest(&guestWorld);
        guest.SetLocalBindAddress(gamelink::NetAddress::kLoopback);
        guest.SetGameOptions(gamelink::kGameNumber, nullptr, 1);
        ASSERT_NE(guest.ConnectTo(gamelink::NetAddress(gamelink::NetAddress::kLoopback, port), ""), 0);
        auto both = [&] {
            host.UpdateNetwork();
            guest.Update();
        };
        Actor* rival = nullptr;
        ASSERT_TRUE(PumpUntil(
            [&] {
                for (auto& r : world_->CurrentStage()->Cast().RemotePlayers())
                    if (r && r->Stats() != nullptr && r->Stats()->Name() == "Rival") rival = r.get();
                return rival != nullptr;
            },
            both))
            << "the guest's player appears here";
        ASSERT_GE(rival->Presentation().Balloon(), 0);

        guest.SendChat("well met");
        const TextBalloon* b = nullptr;
        ASSERT_TRUE(PumpUntil(
            [&] {
                b = Balloon(*rival);
                return b != nullptr && rival->Presentation().TalkFlag() == 1 &&
                       std::string(b->text) == "well met";
            },
            both))
            << "the guest's line shows in its player's balloon";
        EXPECT_STREQ(b->title, "Rival");
        EXPECT_EQ(b->active, 1);
        EXPECT_EQ(b->row, 1) << "a balloon pushed to the top keeps to its player's seat's row";
    }
    host.ShutdownLocalServer();
}

// This world hosts chapter 1 online: the lobby on 127.0.0.1 lists the game
// after the echo check through the server's port, and the hosting server's
// report names the host's player by the lobby user number it logged in with.
TEST_F(NetWorldOnRoot, AnOnlineHostsPlayerIsReportedToTheLobbyByItsLobbyUserNumber) {
    plat::SetClockSource(nullptr);
    {
        gameserver::LocalGameServer probe(1);
        if (!probe.Open(false)) {
            GTEST_SKIP() << "the online game port " << gameserver::LocalGameServer::kOnlinePort
                         << " is in use";
        }
    }
    TestLobby lobby;
    ASSERT_TRUE(lobby.Start());
    LobbyConfig config;
    config.metaServer = GDsAddress("127.0.0.1", lobby.MetaPort());
    config.newsHost = "news.example";
    netglue::NetGlue host;
    host.SetNetClientDefaults(net_.get(), root_.handle);
    host.SetLobbyConfig(config);
    host.SetNetMode(netglue::kModeOnline);
    ASSERT_TRUE(host.LoginToLobby("alice", "secret"));
    ASSERT_TRUE(host.JoinLobbyGameServer());
    ActorStats character;
    character.Init("m011.cha");
    character.SetFilename("m011.cha");
    character.SetName("Host");
    ASSERT_TRUE(host.Lobby()->SaveGameSlot(0, character));
    host.SetSaveGameSlot(0);

    const GameCreateOptions options = TestGameOptions("Keep");
    ASSERT_TRUE(host.HostGame(options, 1)) << host.HostFailureText();
    const std::set<int32_t> expected{host.Lobby()->lobbyUserNumber};
    EXPECT_TRUE(PumpUntil([&] { return lobby.ReportedPlayers() == expected; }, [&] { host.UpdateNetwork(); }))
        << "the lobby hears of the host's player";
    host.ShutdownLocalServer();
    lobby.Stop();
    GNwTCPSocket::Pump(0, 0);
}

// The trigger file's characters live in the stage's frame: one the server
// keeps shown stays when no samples come; one it moves hides once its
// samples stop, and shows again with the next.
TEST_F(NetWorld, AStillSceneObjectStaysShownWithoutSamplesAMovingOneHides) {
    for (int i = 0; i < 2; ++i) {
        auto prop = Actor::Create(world_->Actors(), stage_->CurrentScene()->graphHandle, "", "npc.lbc",
                                  nullptr, 2, 0);
        ASSERT_TRUE(prop);
        prop->AttachSmoother();
        stage_->Cast().SetProp(i, std::move(prop));
    }
    stage_->Cast().SetPropCount(2);
    const float still[3] = {520, 160, 0}, walker[3] = {560, 200, 0};
    net_->PlaceSceneObject(0, 0x4000, 1, 1, still);
    net_->PlaceSceneObject(1, 0x4001, 1, 0, walker);
    Actor* a = stage_->Cast().Props()[0].get();
    Actor* b = stage_->Cast().Props()[1].get();
    EXPECT_EQ(a->Identity().NetId(), 0x4000);
    for (int i = 0; i < 40; ++i) stage_->Update(1.0f);
    EXPECT_EQ(a->Presentation().Visible(), 1) << "kept shown";
    EXPECT_EQ(b->Presentation().Visible(), 0) << "its samples stopped";
    float at[3] = {};
    SceneNodeHandle(a->Node()).GetWorldPose(at, nullptr, nullptr);
    EXPECT_NEAR(at[0], still[0], 1e-3f);
    EXPECT_NEAR(at[1], still[1], 1e-3f);

    // A sample moves the walker: it shows and heads for the new place.
    gamelink::SnapshotRecord r;
    r.kind = gamelink::EntityKind::kSceneObject;
    r.id = 0x4000 | 1;
    r.action = kActIdle;
    r.position[0] = walker[0] + 30.0f;
    r.position[1] = walker[1];
    r.position[2] = walker[2];
    net_->ApplySceneObjectState(r);
    for (int i = 0; i < 10; ++i) stage_->Update(1.0f);
    EXPECT_EQ(b->Presentation().Visible(), 1);
    SceneNodeHandle(b->Node()).GetWorldPose(at, nullptr, nullptr);
    EXPECT_GT(at[0], walker[0] + 1.0f);
}

namespace {

// The status icons as the head-up panels receive them.
// Each player and server character the stage holds carries what the
// snapshots showed of it: it is made fresh with the character and goes with
// it, and a new region that makes the player's body again keeps it, while
// the old region's server characters go with theirs.
TEST_F(NetWorld, ThePlayersAndServerCharactersCarryTheirReports) {
    const float at[3] = {520, 160, 0};
    ASSERT_NE(net_->CreateRemoteCharacter(0x8001, 101, at, 0.0f, kActIdle), nullptr);
    ASSERT_NE(net_->CreateRemotePlayer(2, 0, 11, at, 0.0f, true), nullptr);
    ReportedStatus* npc = net_->NpcReport(0x8001);
    ReportedStatus* player = net_->PlayerReport(2);
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(npc->Seen());
    EXPECT_EQ(net_->NpcReport(2), nullptr);
    EXPECT_EQ(net_->PlayerReport(0x8001), nullptr);
    std::vector<uint32_t> players, npcs;
    net_->ForEachPlayerReport([&players](uint32_t id, ReportedStatus&) { players.push_back(id); });
    net_->ForEachNpcReport([&npcs](uint32_t id, ReportedStatus&) { npcs.push_back(id); });
    EXPECT_EQ(players, std::vector<uint32_t>{2});
    EXPECT_EQ(npcs, std::vector<uint32_t>{0x8001});

    npc->See();
    npc->SetFlag(1, 1);
    net_->RemoveNpc(0x8001);
    EXPECT_EQ(net_->NpcReport(0x8001), nullptr);
    ASSERT_NE(net_->CreateRemoteCharacter(0x8001, 101, at, 0.0f, kActIdle), nullptr);
    ASSERT_NE(net_->NpcReport(0x8001), nullptr);
    EXPECT_FALSE(net_->NpcReport(0x8001)->Seen()) << "a new character starts afresh";
    EXPECT_EQ(net_->NpcReport(0x8001)->CurrentFlags()[1], 0);

    player->Start(true);
    player->SetFlag(3, 1);
    world_->ChangeRegion("C1_02");
    ASSERT_NE(net_->PlayerReport(2), nullptr);
    EXPECT_TRUE(net_->PlayerReport(2)->Seen()) << "the same player in its new body";
    EXPECT_EQ(net_->PlayerReport(2)->CurrentFlags()[3], 1);
    EXPECT_EQ(net_->NpcReport(0x8001), nullptr) << "the old region's server characters went with it";
    net_->RemoveRemotePlayer(2);
    EXPECT_EQ(net_->PlayerReport(2), nullptr);
}

struct IconRecorder : QuietWorldPanels {
    std::vector<std::pair<int, int>> icons;  // panel, status
    void ShowStatusIcon(int panel, int status) override { icons.emplace_back(panel, status); }
};

std::vector<uint8_t> Sent(gamelink::BitPacket& p) {
    EXPECT_TRUE(p.Finish());
    return std::vector<uint8_t>(p.Data(), p.Data() + p.SendSize());
}

// The link's own calls into the client, reached from the test.
struct LinkedClient : gamelink::NetGameClient {
    using NetGameClient::NetGameClient;
    using NetGameClient::OnDisconnected;
};

// The protocol client over this world, joined as player 1, with player 2 in
// the same scene on party panel 1.
class NetWorldClient : public NetWorld {
  protected:
    void SetUp() override {
        NetWorld::SetUp();
        if (HasFatalFailure()) return;
        world_->UsePanels(&panels_);
        client_ = std::make_unique<LinkedClient>(net_.get());
        client_->SendJoinGame(1);
        gamelink::EntityRecord e;
        e.id = 2;
        e.seat = 1;
        e.character = 7;
        e.scene = static_cast<uint32_t>(client_->GetSceneNumber());
        e.pos = {520, 160, 0};
        e.profile = std::make_shared<ActorStats>();
        e.profile->SetName("Ria");
        gamelink::BitPacket p(gamelink::kServerPacketBytes);
        p.WriteBits(gamelink::kMsgEntityList, gamelink::kMsgCodeBits);
        ASSERT_TRUE(gamelink::WriteEntityRecord(p, e, 1));
        Receive(Sent(p));
        ASSERT_NE(net_->FindPlayerStats(2), nullptr);
        ASSERT_EQ(net_->FindPlayerStats(2)->Word(stats_id::kHudSlot), 1);
    }
    void TearDown() override {
        client_.reset();
        world_->UsePanels(nullptr);
        NetWorld::TearDown();
    }
    void Receive(const std::vector<uint8_t>& bytes) { client_->OnReceive(bytes.data(), bytes.size()); }
    // A snapshot of this scene: the own status bits, player 2's in view, and
    // tagged records after them.
    void Snapshot(uint8_t ownFlags, uint8_t partyFlags, std::vector<gamelink::SnapshotTagged> tagged = {},
                  uint32_t health = 100, ActorAction partyAction = kActIdle, uint8_t partySerial = 0) {
        gamelink::WorldSnapshot s;
        s.stamp = ++stamp_;
        s.scene = static_cast<uint32_t>(client_->GetSceneNumber());
        s.local.vitals = {health, 10, 10};
        s.local.flags = ownFlags;
        gamelink::SnapshotEntity party;
        party.record.kind = gamelink::EntityKind::kPlayer;
        party.record.id = 2;
        party.record.action = partyAction;
        party.record.serial = partySerial;
        party.record.position[0] = 520;
        party.record.position[1] = 160;
        party.flags = partyFlags;
        party.fractions = {127, 127, 127};
        s.entities.push_back(party);
        s.tagged = std::move(tagged);
        gamelink::BitPacket p(gamelink::kServerPacketBytes);
        ASSERT_TRUE(gamelink::EncodeWorldSnapshot(s, p));
        Receive(Sent(p));
    }

    IconRecorder panels_;
    std::unique_ptr<LinkedClient> client_;
    uint32_t stamp_ = 0;
};

}  // namespace

// Status bits light one icon on the panel of whoever carries them (the
// local player's panel 0, the party member's own panel); clearing them all
// hides the icons again.
TEST_F(NetWorldClient, StatusBitsShowTheirIconsOnTheLocalAndPartyPanels) {
    Snapshot(0, 0);  // player 2 comes into view
    panels_.icons.clear();
    Snapshot(0b00010, 0b01000);
    using Icons = std::vector<std::pair<int, int>>;
    EXPECT_EQ(panels_.icons, (Icons{{0, 1}, {1, 3}}));
    panels_.icons.clear();
    Snapshot(0, 0);
    EXPECT_EQ(panels_.icons, (Icons{{0, -1}, {1, -1}}));
}

// A reward raises its experience over the local player once per sequence.
// A number that names no action never reaches the world: the snapshot that
// carries it is dropped whole, so its serial is not taken and the next
// record with that serial still acts.
TEST_F(NetWorldClient, AnActionNumberNoActionHasIsDroppedWithItsSnapshot) {
    Snapshot(0, 0);  // player 2 comes into view
    Actor* p = net_->FindPartyMember(2);
    ASSERT_NE(p, nullptr);
    p->Motion().SetAction(kActIdle);
    const int dropped = client_->DroppedMessages();
    Snapshot(0, 0, {}, 100, static_cast<ActorAction>(kActLast + 1), 9);
    EXPECT_EQ(client_->DroppedMessages(), dropped + 1);
    EXPECT_EQ(p->Motion().Action(), kActIdle);
    EXPECT_NE(p->Motion().ActionSeq(), 9);
    Snapshot(0, 0, {}, 100, kActWalk, 9);
    EXPECT_EQ(client_->DroppedMessages(), dropped + 1);
    EXPECT_EQ(p->Motion().Action(), kActWalk);
}

TEST_F(NetWorldClient, ARewardRaisesItsNumberOverThePlayer) {
    FloatingNumbers* numbers = HandManagers().Numbers();
    ASSERT_NE(numbers, nullptr);
    gamelink::SnapshotTagged reward;
    reward.tag = gamelink::kSnapTagReward;
    reward.sequence = 1;
    reward.amount = 35;
    reward.money = 4;
    const int money = world_->LocalStats()->GetMoney();
    Snapshot(0, 0, {reward});
    ASSERT_EQ(numbers->Count(), 1u);
    const Vec3& over = stage_->Player()->Sector().CentrePoint();
    EXPECT_EQ(numbers->At(0)->Position()[1], over.y) << "over the player (x centres the digits)";
    EXPECT_EQ(numbers->At(0)->Position()[2], over.z);
    EXPECT_EQ(world_->LocalStats()->GetMoney(), money + 4);
    Snapshot(0, 0, {reward});
    EXPECT_EQ(numbers->Count(), 1u) << "the same sequence again: no second number";
    numbers->Clear();
}

// In a fight the damage records come a few frames apart: each shows, none
// is taken for a repeat of the one before (follow-ups carry no attacker or
// sequence of their own).
TEST_F(NetWorldClient, EveryDamageNumberShows) {
    FloatingNumbers* numbers = HandManagers().Numbers();
    ASSERT_NE(numbers, nullptr);
    Actor& me = *stage_->Player();
    me.Hits().Clear();
    for (uint32_t seq : {1u, 2u, 3u}) {
        gamelink::SnapshotTagged damage;
        damage.tag = gamelink::kSnapTagDamage;
        damage.sequence = seq;
        damage.delay = 1;
        damage.amount = 10 * seq;
        Snapshot(0, 0, {damage});
        for (int frame = 0; frame < 3; ++frame) me.ApplyDueHits(1.0f);
    }
    ASSERT_EQ(numbers->Count(), 3u) << "one number for each hit";
    for (size_t i = 0; i < numbers->Count(); ++i) EXPECT_TRUE(numbers->At(i)->Active()) << i;

    // Two in one snapshot's frame: both wait in the queue.
    me.Hits().Clear();
    gamelink::SnapshotTagged damage;
    damage.tag = gamelink::kSnapTagDamage;
    damage.sequence = 0;
    damage.delay = 5;
    damage.amount = 7;
    Snapshot(0, 0, {damage});
    damage.sequence = 1;
    Snapshot(0, 0, {damage});
    EXPECT_EQ(me.Hits().Size(), 2u);
    numbers->Clear();
}

// A level reached right after a hit: the hit's number and then the level-up
// effect both play, neither taken for a repeat of the other.
TEST_F(NetWorldClient, ALevelUpRightAfterAHitShowsBoth) {
    ProgramManagers& programs = HandManagers();
    FloatingNumbers* numbers = programs.Numbers();
    EffectManager* effects = programs.Effects();
    ASSERT_TRUE(numbers != nullptr && effects != nullptr);
    effects->RegisterEffect(29, "levelup", false, true);
    Actor& me = *stage_->Player();
    // The fresh effect manager learns of the player as the stage's would.
    me.Services().AddCharacter(me);
    me.Hits().Clear();
    // A player on the first row of the database's level table.
    const DatabaseTable& levels = world_->Database()->PlayerLevels();
    ASSERT_GT(levels.Rows(), 1);
    world_->LocalStats()->SetRules(world_->Database());
    world_->LocalStats()->ApplyLevel(levels.Num(0, 3), levels.Num(0, 8));
    const int level = world_->LocalStats()->Word(stats_id::kLevel);
    gamelink::SnapshotTagged damage;
    damage.tag = gamelink::kSnapTagDamage;
    damage.sequence = 9;
    damage.delay = 1;
    damage.amount = 5;
    gamelink::SnapshotTagged reward;
    reward.tag = gamelink::kSnapTagReward;
    reward.sequence = 9;
    reward.amount = 1000000;
    Snapshot(0, 0, {damage, reward});
    ASSERT_GT(world_->LocalStats()->Word(stats_id::kLevel), level) << "the reward is worth a level";
    EXPECT_EQ(me.Hits().Size(), 2u) << "the hit and the level-up wait together";
    ASSERT_EQ(numbers->Count(), 1u) << "the experience number shows at once";
    for (int frame = 0; frame < 3; ++frame) me.ApplyDueHits(1.0f);
    EXPECT_EQ(numbers->Count(), 2u) << "the hit's number";
    const size_t playing = effects->PlayingCount();
    EXPECT_FALSE(me.Hits().AllConsumed()) << "the level-up waits its 30 frames";
    for (int frame = 0; frame < 30; ++frame) me.ApplyDueHits(1.0f);
    EXPECT_EQ(effects->PlayingCount(), playing + 1) << "the level-up effect plays";
    EXPECT_TRUE(me.Hits().AllConsumed());
    effects->StopAll();
    numbers->Clear();
}

// A snapshot with no health left puts the local character's own value at 0
// (its reactions read it) and knocks it down, once.
TEST_F(NetWorldClient, NoHealthLeftZeroesTheCharactersValueAndKnocksItDown) {
    Actor& me = *stage_->Player();
    ASSERT_GT(me.Combat().Health(), 0);
    Snapshot(0, 0, {}, 0);
    EXPECT_EQ(me.Combat().Health(), 0);
    EXPECT_EQ(world_->LocalStats()->Word(stats_id::kHealth), 0);
    EXPECT_EQ(me.Motion().Action(), kActKnockDown);
    const uint8_t seq = me.Motion().ActionSeq();
    Snapshot(0, 0, {}, 0);
    EXPECT_EQ(me.Motion().ActionSeq(), seq) << "the knock-down is not started again";
}

// A cleared group's talk label is queued on the level's talks; a label
// beginning with '0' runs the AUTOCHECK talk at once (the chapter's sets a
// flag); a group without a row changes nothing.
TEST_F(NetWorldClient, AClearedMonsterGroupRunsItsLabelsTalk) {
    ASSERT_TRUE(world_->Focus().Talk() && world_->Focus().Talk()->host);
    auto& spawns = const_cast<DatabaseTable&>(world_->Database()->Spawns());
    auto setText = [&](int row, int cell, const char* text) {
        DatabaseCell* c = spawns.MutableCell(row, cell);
        ASSERT_TRUE(c != nullptr && c->text != nullptr);
        std::snprintf(c->text, 32, "%s", text);
    };
    setText(0, 11, "0check");
    setText(1, 11, "GATETALK");
    auto cleared = [&](const char* group) {
        gamelink::BitPacket p(gamelink::kServerPacketBytes);
        gamelink::FieldValue name;
        name.text = group;
        ASSERT_TRUE(gamelink::WriteGameMessage(p, gamelink::MsgDirection::kServerToClient,
                                               {gamelink::kMsgMonsterGroupCleared, {name}}));
        Receive(Sent(p));
    };
    world_->LocalStats()->SetTableEntry(0, 0, 1, 0);
    world_->Focus().Talk()->queued.clear();

    cleared("GATE");
    EXPECT_EQ(world_->Focus().Talk()->queued, std::deque<std::string>{"GATETALK"});
    EXPECT_EQ(world_->LocalStats()->GetTableEntry(0, 0, 1), 0);
    cleared("COURTYARD");
    EXPECT_EQ(world_->LocalStats()->GetTableEntry(0, 0, 1), 1) << "AUTOCHECK ran";
    EXPECT_EQ(world_->Focus().Talk()->queued.size(), 1u);
    cleared("NOSUCHGROUP");
    EXPECT_EQ(world_->Focus().Talk()->queued.size(), 1u);
    int32_t state = 0;
    EXPECT_TRUE(client_->MonsterGroups().GetState("GATE", &state));
    EXPECT_EQ(state, 2);
}

// A lost link takes the loading screen and a running slide show down before
// its box shows.
TEST_F(NetWorldClient, ALostLinkRemovesTheLoadingScreen) {
    world_->SetState(kStatePlay);  // no slide show waiting to start its level
    world_->ShowLoadingPicture();
    ASSERT_EQ(world_->ViewState().loadingScreenShown, 1);
    int loadingUnderTheBox = -1;
    client_->SetLostLinkBox([&] { loadingUnderTheBox = world_->ViewState().loadingScreenShown; });
    client_->OnDisconnected(0);
    EXPECT_EQ(loadingUnderTheBox, 0) << "the box is not hidden behind the loading picture";

    // Nor behind the black a stopped slide show fades through.
    world_->Session().ClearReturnToMenu();
    world_->ShowBlackPicture();
    int blackUnderTheBox = -1;
    client_->SetLostLinkBox([&] { blackUnderTheBox = world_->ViewState().blackScreenShown; });
    client_->OnDisconnected(0);
    EXPECT_EQ(blackUnderTheBox, 0);
    EXPECT_EQ(world_->ViewState().loadingScreenShown, 0);
    EXPECT_EQ(world_->ViewState().screenImage, 0u);
    EXPECT_EQ(world_->Session().ReturnToMenuPending(), 1);
    EXPECT_EQ(net_->IsJoined(), 0);
}

namespace {

// The client over a world on an engine root: the level's slide show has its
// pictures.
class NetWorldClientOnRoot : public NetWorldClient {
  protected:
    void SetUp() override {
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        InstallSceneRenderer(hooks);
        ASSERT_NO_FATAL_FAILURE(root_.Open(hooks));
        NetWorldClient::SetUp();
    }
};

}  // namespace

// A lost link stops a running slide show (one no level waits on) before its
// box shows: the box is not hidden behind the show's pictures.
TEST_F(NetWorldClientOnRoot, ALostLinkStopsTheSlideShow) {
    SlideShow* show = world_->Slides();
    ASSERT_NE(show, nullptr);
    if (!show->running) {
        ASSERT_EQ(show->Prepare(1, 1), 1);
        show->Start();
    }
    ASSERT_EQ(show->running, 1);
    world_->SetState(kStateSlideShow);
    world_->Session().SetLevelNumber(0);
    int runningUnderTheBox = -1;
    client_->SetLostLinkBox([&] { runningUnderTheBox = show->running; });
    client_->OnDisconnected(0);
    EXPECT_EQ(runningUnderTheBox, 0);
    EXPECT_EQ(show->phase, SlideShow::kStopped);
    EXPECT_EQ(world_->Session().ReturnToMenuPending(), 1);
}
