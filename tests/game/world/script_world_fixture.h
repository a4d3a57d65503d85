// An open game world (no data) with a two-region stage on a test scene: the
// local player at the origin with its own record, two party records (one of
// the player's team), a guard prop, markers in both regions, a door and a
// trap in the first region's scene, a game mode and a recording game link.
// Commands run on the world's own script handlers.
#pragma once

#include <platform/sys.h>

#include <memory>
#include <optional>
#include <string>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "engine/app/interval_timer.h"
#include "game/script/game_mode.h"
#include "game/script/script_executor.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "gamedata/versus_rules.h"
#include "tests/characters/actor_fixture.h"
#include "tests/game/stage/stage_test_support.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/support/recording_world_link.h"

// Builds a world in play around one stage, so that script commands can run against known actors,
// markers and objects and their outgoing messages can be read back. SetUp goes from the outside
// in: folder and clock, then the world, its stage and regions, then the actors and objects that
// need a current scene. Run passes a command to the world's script, and Sent shows what the
// recording link has collected since SetUp ended. The world and stage are given plain pointers to
// members of this fixture, so TearDown closes the world while those members still exist.
class ScriptWorldFixture : public StageFixture {
  protected:
    static constexpr int kTeamWord = versus::kTeamWord;

    void SetUp() override {
        StageFixture::SetUp();
        dir_.emplace("vh_script_world");
        // The manual clock goes in before the world is made, and the timer frequency is reset
        // after each change of clock source, here and in TearDown.
        plat::SetClockSource(&clock_);
        ResetEngineTimerFrequency();
        world = std::make_unique<GameWorld>();
        world->SetLink(&link);
        world->Open(0);
        world->SetState(kStatePlay);

        world->SetStage(std::make_unique<Stage>(services_, world->Actors()));
        Stage& s = *world->CurrentStage();
        s.Regions().Add(std::make_unique<Region>());
        s.Regions().Slots()[0]->Load("rg0A");
        s.Regions().Add(std::make_unique<Region>());
        s.Regions().Slots()[1]->Load("rg0B");
        // Both regions share one graph handle and count as loaded, though only the first becomes
        // current. Empty slots are skipped because a slot may hold no region.
        for (auto& r : s.Regions().Slots()) {
            if (!r) continue;
            r->scene.graphHandle = graph.Get();
            r->loaded = 1;
        }
        Scene& scene = s.Regions().Slots()[0]->scene;
        scene.cameraHandle = Camera(0, 0, 0);
        AddGround(&scene, Ground(0, 0, 0, 4000));
        s.SetScene(&scene);
        s.Regions().SetCurrent(s.Regions().Slots()[0].get());
        s.SetActive(1);
        const float start[3] = {0, 0, 50};
        // The third argument 0 makes this actor the local player, which the next line relies on;
        // the party actors below pass 1.
        ASSERT_NE(s.SpawnActor("chars/", "m01.lbc", 0, start), nullptr);
        s.Player()->UseCharacter(fixture::MakeTestCharacter(scene_.get()));

        stats.Set(kTeamWord, 1);
        stats.SetName("Hero");
        stats.SetRules(world->Database());
        world->SetLocalStats(&stats);
        s.Player()->SetStats(&stats);
        // Every record starts with owner -1, meaning free; the first two are claimed afterwards.
        for (int i = 0; i < Stage::kRemotePlayers; ++i) {
            s.Cast().SetPartyRecord(i, std::make_unique<ActorStats>());
            s.Cast().PartyRecords()[i]->Set(stats_id::kOwnerId, -1);
        }
        // Party record 0 is a team mate, 1 plays for the other team, 2 is free.
        s.Cast().PartyRecords()[0]->Set(stats_id::kOwnerId, 7);
        s.Cast().PartyRecords()[0]->Set(kTeamWord, 1);
        s.Cast().PartyRecords()[1]->Set(stats_id::kOwnerId, 8);
        s.Cast().PartyRecords()[1]->Set(kTeamWord, 0);
        // Net ids must match the owner ids set above: i = 0 stands at y = -300 with id 7, i = 1 at
        // y = -400 with id 8.
        for (int i = 0; i < 2; ++i) {
            const float p[3] = {0, -300.0f - 100.0f * static_cast<float>(i), 50};
            Actor* r = s.SpawnActor("chars/", "m01.lbc", 1, p);
            ASSERT_NE(r, nullptr);
            r->SetStats(s.Cast().PartyRecords()[i].get());
            r->Identity().SetNetId(7 + i);
        }

        auto guard = Actor::Create(world->Actors(), graph.Get(), "chars/", "m01.lbc", "Guard", 2, 0);
        ASSERT_TRUE(guard);
        guard->UseCharacter(fixture::MakeTestCharacter(scene_.get()));
        // The cast takes ownership here, so later access goes through GuardProp.
        s.Cast().SetProp(0, std::move(guard));
        s.Cast().SetPropCount(1);

        gateNode = Marker(s, 0, "Gate", 100, 200, 0);
        s.Cast().SetTriggerObjectCount(1);
        // Written straight into the second region's slot, so the stage's own trigger count stays
        // 1.
        farNode = Marker(s.Regions().Slots()[1]->triggerObjects[0], "Far", -500, 900, 0);

        door = AddObject(&scene, 2, scene_->CreateGroupNode(0), "DOOR");
        trap = AddObject(&scene, 2, scene_->CreateGroupNode(0), "SPIKES");
        trap->flags = 1;

        world->SetGameMode(std::make_unique<GameMode>(&world->GameModeView()));
        // Must stay last: it drops whatever the setup itself sent, so tests see only their own
        // messages.
        link.sent.clear();
    }
    void TearDown() override {
        // The world lets go of the record before closing, since the fixture owns it. The scratch
        // folder is removed only after the world is gone.
        world->SetLocalStats(nullptr);
        world->Close();
        world.reset();
        plat::SetClockSource(nullptr);
        ResetEngineTimerFrequency();
        dir_.reset();
        StageFixture::TearDown();
    }

    uint32_t Marker(std::unique_ptr<StageTrigger>& slot, const char* name, float x, float y, float z) {
        slot = std::make_unique<StageTrigger>();
        slot->kind = 2;
        slot->name = name;
        slot->node = scene_->CreateGroupNode(0);
        Node(slot->node)->Translate(x, y, z, 0);
        return slot->node;
    }
    // The same marker put in the stage's trigger object slot `slot`.
    uint32_t Marker(Stage& stage, int slot, const char* name, float x, float y, float z) {
        std::unique_ptr<StageTrigger> t;
        // The handle is taken before the move below, which leaves t empty.
        const uint32_t node = Marker(t, name, x, y, z);
        stage.Cast().SetTriggerObject(slot, std::move(t));
        return node;
    }

    int32_t Run(int mode, const char* command, int32_t value = 0) {
        return RunScriptCommand(world->Script(), mode, command, value);
    }
    // Joins the messages in sending order: "a" and "b" give "a; b", and nothing sent gives an
    // empty string.
    std::string Sent() const {
        std::string out;
        for (const std::string& s : link.sent) out += (out.empty() ? "" : "; ") + s;
        return out;
    }
    // Looked up on each call, so it follows a change of stage or player; a stage must be set.
    Actor* Player() { return world->CurrentStage()->Player(); }
    Actor* GuardProp() { return world->CurrentStage()->Cast().Props()[0].get(); }

    std::optional<ScratchGameDir> dir_;
    plat::ManualClock clock_;
    RecordingServices services_;
    RecordingWorldLink link;
    ActorStats stats;
    // Declared after the link, services and stats, so it is destroyed before them.
    std::unique_ptr<GameWorld> world;
    uint32_t gateNode = 0, farNode = 0;
    SceneObject* door = nullptr;
    SceneObject* trap = nullptr;
};
