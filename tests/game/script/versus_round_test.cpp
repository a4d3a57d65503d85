// A hosted versus game on the in-process server over loopback: the host
// enters the arena level of the sample content, its game mode waits, a bot
// client joins, the host starts the race, the bot ends it, and the host's
// round runs through the result to the board and back to the menu.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "characters/actor_stats.h"
#include "game/net/net_game_client.h"
#include "game/net/net_game_world.h"
#include "game/net/net_glue.h"
#include "game/script/game_mode.h"
#include "game/stage/pack_region_loader.h"
#include "game/stage/stage.h"
#include "link/game_info.h"
#include "link/game_messages.h"
#include "link/net_config.h"
#include "screens/front_end.h"
#include "server/local_game_server.h"
#include "talk/talk_session.h"
#include "tests/game/stage/stage_test_support.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/server/bot_client.h"
#include "tests/support/game_options.h"
#include "tools/samplegen/arena_levels.h"
#include "tools/samplegen/sample.h"

using namespace netglue;

namespace {

constexpr uint32_t kLoopback = gamelink::NetAddress::kLoopback;

// Real time: the server ticks on its own thread. The limit only guards
// against a hang, so it leaves a slow or busy machine ample room.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump, uint32_t ms = 60000) {
    const uint32_t start = plat::Milliseconds();
    while (!done()) {
        if (plat::Milliseconds() - start > ms) return false;
        pump();
        plat::SleepMs(2);
    }
    return true;
}

// The arena's level file and triggers from the packs; its scene a flat test
// ground with a camera.
class ArenaLoader : public RegionLoader {
  public:
    GameWorld* world = nullptr;
    std::unique_ptr<RegionLoader> packs;
    std::function<uint32_t()> makeGround, makeCamera;
    uint32_t graph = 0;
    std::string levelRead;

    bool ReadLevelFile(const char* name, std::string* text) override {
        levelRead = name;
        return packs->ReadLevelFile(name, text);
    }
    bool ReadRegionScene(const char*, Scene* scene) override {
        scene->graphHandle = graph;
        scene->cameraHandle = makeCamera();
        return true;
    }
    bool ReadRegionObjects(const char*, Scene* scene) override {
        if (scene->grounds.empty()) AddGround(scene, makeGround());
        const float start[3] = {500, 150, 0};
        std::memcpy(scene->startPosition, start, sizeof start);
        return true;
    }
    bool LoadTriggers(const char* path, Region* region) override { return packs->LoadTriggers(path, region); }
};

class VersusRound : public StageFixture {
  protected:
    void SetUp() override {
        StageFixture::SetUp();
        dir_.emplace("vh_versus_round");
        samplegen::SampleContext ctx(dir_->Root().string());
        samplegen::WriteBaseContent(ctx);
        samplegen::WriteDatabaseContent(ctx);
        samplegen::WriteServerContent(ctx);
        samplegen::WriteArenaContent(ctx);
        samplegen::WriteArenaServerContent(ctx);
        samplegen::WriteArenaTalkContent(ctx);
        ASSERT_TRUE(ctx.WritePacks());
        ASSERT_EQ(ctx.Errors(), 0);
        plat::FlushPathCache();

        gameserver::LocalGameServer probe(1);
        ASSERT_TRUE(probe.Open(true, 0));
        port_ = probe.GetLocalAddress().port;
        probe.Close();

        world_ = std::make_unique<GameWorld>();
        net_ = std::make_unique<NetGameWorld>(*world_);
        world_->Open(0);
        std::snprintf(world_->Front()->playerName, sizeof world_->Front()->playerName, "Host");
        auto loader = std::make_unique<ArenaLoader>();
        loader->world = world_.get();
        loader->packs = MakePackRegionLoader(world_.get(), world_->Actors(), 0, "");
        loader->graph = graph.Get();
        loader->makeGround = [this] { return Ground(500, 500, 0, 500); };
        loader->makeCamera = [this] { return Camera(500, 150, 0); };
        loader_ = loader.get();
        world_->SetRegionFiles(std::move(loader));

        glue_ = std::make_unique<NetGlue>();
        world_->SetLink(&glue_->WorldSide());
        NetGlue& glue = *glue_;
        glue.SetGameServerPort(port_);
        // Before anything makes the glue's protocol client: it takes the world then.
        glue.SetNetClientDefaults(net_.get(), 0);
        glue.SetSearchAddress(kLoopback);
        glue.SetNetMode(kModeLocal);
    }
    void TearDown() override {
        glue_->ShutdownLocalServer();
        world_->Close();
        net_.reset();
        world_.reset();
        // The world is gone: the glue's last shutdown must not reach it.
        glue_->SetNetClientDefaults(nullptr, 0);
        glue_.reset();
        dir_.reset();
        StageFixture::TearDown();
    }

    static GameCreateOptions Options() { return TestGameOptions("Arena"); }
    void Pump() { glue_->UpdateNetwork(); }

    // The host steps off the start pad and onto it again, and the frames
    // that follow run the pad's talk to its end.
    void WalkOntoStartPad() {
        Stage& stage = *world_->CurrentStage();
        const float front[3] = {1.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
        const float off[3] = {samplegen::kArenaStartPadAt[0] - 80.0f, samplegen::kArenaStartPadAt[1], 0.0f};
        const float on[3] = {samplegen::kArenaStartPadAt[0], samplegen::kArenaStartPadAt[1], 0.0f};
        world_->Actions().SetPlayerPosition(off, front, up, nullptr);
        stage.UpdateTriggerVolumes();
        world_->Actions().SetPlayerPosition(on, front, up, nullptr);
        stage.UpdateTriggerVolumes();
        for (int i = 0; i < 5; ++i) {
            world_->Focus().Talk()->Update(1.0f);
            stage.UpdateTriggerObjects(1.0f);
            Pump();
        }
    }

    void ExpectPlacedAtRaceStart(int level, const std::vector<std::pair<uint32_t, const float*>>& items);

    // A bot that has joined the hosted game and stands in the arena.
    bool JoinBot(botrig::BotClient& bot) {
        if (!bot.ConnectTo(port_, gamelink::kGameNumber)) return false;
        if (!PumpUntil([&] { return bot.GetState() == gamelink::kSessionConnected; },
                       [&] {
                           bot.Update();
                           Pump();
                       }))
            return false;
        return bot.SendJoin(gamelink::JoinSettings{}) && bot.SendEnter(samplegen::kArenaSceneNumber, "Bot");
    }
    // The first ground item of type/id the bot has seen, or null.
    static const gamelink::GroundItemRecord* Seen(const botrig::BotClient& bot, uint32_t type, uint32_t id) {
        for (const auto& g : bot.itemsSeen) {
            if (g.type == type && g.value == id) return &g;
        }
        return nullptr;
    }

    std::optional<ScratchGameDir> dir_;
    std::unique_ptr<NetGlue> glue_;  // outlives the world, whose link it holds
    std::unique_ptr<GameWorld> world_;
    std::unique_ptr<NetGameWorld> net_;
    ArenaLoader* loader_ = nullptr;
    uint16_t port_ = 0;
};

}  // namespace

TEST_F(VersusRound, AHostedArenaRoundEndsOnItsResultBoardAndGoesBackToTheMenu) {
    // The options screen's choices as the race variables hold them: a
    // free-for-all of one round.
    world_->Session().SetRaceVar(6, 5);
    ASSERT_TRUE(glue_->HostGame(Options(), 11));
    ASSERT_TRUE(PumpUntil([&] { return world_->CurrentGameMode() != nullptr; }, [&] { Pump(); }))
        << "the host's own game start enters the arena and makes the mode";
    EXPECT_EQ(loader_->levelRead, "CH_Mode_DeadMatch.lvl");
    ASSERT_TRUE(world_->CurrentStage());
    EXPECT_EQ(world_->Session().Versus(), 1);
    GameMode& mode = *world_->CurrentGameMode();
    EXPECT_EQ(mode.Rules().number, 11);
    EXPECT_EQ(mode.Phase(), GameMode::kWaiting);
    EXPECT_EQ(mode.Rules().roundsLimit, 1);
    EXPECT_EQ(mode.Rules().teamGame, 0);
    // The arena's markers came with its trigger file.
    EXPECT_TRUE(world_->Actions().FindMarker("start01"));
    EXPECT_TRUE(world_->Actions().FindMarker("reborn04"));
    EXPECT_TRUE(world_->Actions().FindMarker("nostartblock"));

    botrig::BotClient bot(kLoopback + 5);
    ASSERT_TRUE(bot.ConnectTo(port_, gamelink::kGameNumber));
    ASSERT_TRUE(PumpUntil([&] { return bot.GetState() == gamelink::kSessionConnected; },
                          [&] {
                              bot.Update();
                              Pump();
                          }));
    ASSERT_TRUE(bot.SendJoin(gamelink::JoinSettings{}));
    ASSERT_TRUE(bot.SendEnter(samplegen::kArenaSceneNumber, "Bot"));

    // The host starts the race: the bot hears of it, the host counts in.
    world_->Actions().StartRace();
    EXPECT_EQ(mode.Phase(), GameMode::kReady);
    ASSERT_TRUE(PumpUntil([&] { return bot.Count(gamelink::kMsgRaceStarted) > 0; },
                          [&] {
                              bot.Update();
                              Pump();
                          }));
    for (int i = 0; i < 200 && mode.Phase() != GameMode::kPlaying; ++i) mode.Update(1.0f);
    ASSERT_EQ(mode.Phase(), GameMode::kPlaying);

    // The bot ends it; the server passes the end to the host.
    gamelink::GameMessage end;
    end.code = gamelink::kMsgEndRace;
    end.values.resize(1);
    ASSERT_TRUE(bot.SendFixed(end));
    ASSERT_TRUE(PumpUntil([&] { return mode.Phase() == GameMode::kGameSet; },
                          [&] {
                              bot.Update();
                              Pump();
                          }));
    EXPECT_EQ(world_->Session().RaceRunning(), 0);
    EXPECT_FALSE(mode.Message().empty());

    for (int i = 0; i < 200 && mode.Phase() != GameMode::kResultBoard; ++i) mode.Update(1.0f);
    ASSERT_EQ(mode.Phase(), GameMode::kResultBoard);
    const std::vector<std::string> board = mode.FreeForAllBoardLines();
    ASSERT_GE(board.size(), 4u);
    EXPECT_EQ(board.back(), "All defeats : 0") << "the arena's strings name the columns";

    // The host keeps the rounds: after the board the one round is over.
    int frames = 0;
    while (frames < 400 && !mode.Step(1.0f)) {
        ++frames;
        Pump();
    }
    EXPECT_LT(frames, 400);
    EXPECT_EQ(world_->CurrentStage(), nullptr) << "back in the menu";
    bot.Disconnect();
}

// The arena's start pad: walking onto it starts the race through the pad's
// talk, but only once the game mode has released "nostartblock" for enough
// players; a second walk starts nothing more.
TEST_F(VersusRound, WalkingOntoTheStartPadStartsTheRaceOnceEnoughPlayersAreIn) {
    world_->Session().SetRaceVar(6, 5);
    ASSERT_TRUE(glue_->HostGame(Options(), 11));
    ASSERT_TRUE(PumpUntil([&] { return world_->CurrentGameMode() != nullptr; }, [&] { Pump(); }));
    GameMode& mode = *world_->CurrentGameMode();
    ASSERT_TRUE(world_->CurrentStage());
    ASSERT_TRUE(world_->CurrentStage()->Player());
    TalkSession* talk = world_->Focus().Talk();
    ASSERT_NE(talk, nullptr);
    ASSERT_EQ(talk->running, 1) << "the arena's level file names its talk file";
    ASSERT_TRUE(talk->host);
    ASSERT_NE(talk->host->FindNamedNode(samplegen::kArenaStartPad), nullptr);
    const WorldActions::MarkerRef pad = world_->Actions().FindMarker(samplegen::kArenaStartPad);
    ASSERT_TRUE(pad);
    const StageTrigger* padVolume = nullptr;
    for (const auto& t : world_->CurrentStage()->Cast().TriggerObjects()) {
        if (t && t->name == samplegen::kArenaStartPad) padVolume = t.get();
    }
    ASSERT_NE(padVolume, nullptr);

    // Alone: the mode holds the block, and the pad's talk runs but starts nothing.
    mode.Update(1.0f);
    ASSERT_EQ(world_->Actions().GetMarkerBlock("nostartblock"), 1);
    EXPECT_EQ(world_->Notice().Text(), "Waiting for more players");
    WalkOntoStartPad();
    EXPECT_EQ(padVolume->fires, 1);
    EXPECT_EQ(world_->Session().RaceRunning(), 0);
    EXPECT_EQ(mode.Phase(), GameMode::kWaiting);

    // A bot comes in: the mode releases the block, and the pad starts the race.
    botrig::BotClient bot(kLoopback + 7);
    ASSERT_TRUE(JoinBot(bot));
    ASSERT_TRUE(PumpUntil(
        [&] {
            mode.Update(1.0f);
            return world_->Actions().GetMarkerBlock("nostartblock") == 0;
        },
        [&] {
            bot.Update();
            Pump();
        }))
        << "the second player releases the block";
    EXPECT_EQ(world_->Notice().Text(), "Enough players: the race can start");
    EXPECT_EQ(mode.Phase(), GameMode::kWaiting) << "the release alone starts nothing";
    WalkOntoStartPad();
    EXPECT_EQ(padVolume->fires, 2);
    EXPECT_EQ(world_->Session().RaceRunning(), 1);
    EXPECT_EQ(mode.Phase(), GameMode::kReady);
    ASSERT_TRUE(PumpUntil([&] { return bot.Count(gamelink::kMsgRaceStarted) > 0; },
                          [&] {
                              bot.Update();
                              Pump();
                          }))
        << "the other players hear of the start";

    // Walking onto it again while the race runs starts nothing more.
    for (int i = 0; i < 200 && mode.Phase() != GameMode::kPlaying; ++i) mode.Update(1.0f);
    ASSERT_EQ(mode.Phase(), GameMode::kPlaying);
    WalkOntoStartPad();
    EXPECT_EQ(padVolume->fires, 3);
    EXPECT_EQ(mode.Phase(), GameMode::kPlaying);
    PumpUntil([] { return false; },
              [&] {
                  bot.Update();
                  Pump();
              },
              300);
    EXPECT_EQ(bot.Count(gamelink::kMsgRaceStarted), 1);
    bot.Disconnect();
}

// The flag games: when the host starts the race, its game mode asks the
// server for the flags (or the ball) by place name, and the server puts them
// down at the places the arena's spawn definitions give; every player in the
// arena sees them appear there.
void VersusRound::ExpectPlacedAtRaceStart(int level,
                                          const std::vector<std::pair<uint32_t, const float*>>& items) {
    ASSERT_TRUE(glue_->HostGame(Options(), level));
    ASSERT_TRUE(PumpUntil([&] { return world_->CurrentGameMode() != nullptr; }, [&] { Pump(); }));
    ASSERT_EQ(world_->CurrentGameMode()->Rules().number, level);
    botrig::BotClient bot(kLoopback + 6);
    ASSERT_TRUE(JoinBot(bot));
    ASSERT_TRUE(PumpUntil([&] { return bot.Count(gamelink::kMsgSceneState) > 0; },
                          [&] {
                              bot.Update();
                              Pump();
                          }));
    EXPECT_TRUE(bot.itemsSeen.empty()) << "nothing lies in the arena before the race";

    world_->Actions().StartRace();
    ASSERT_TRUE(PumpUntil([&] { return bot.itemsSeen.size() >= items.size(); },
                          [&] {
                              bot.Update();
                              Pump();
                          }))
        << "the flags reach the other players";
    for (const auto& [type, at] : items) {
        const gamelink::GroundItemRecord* g = Seen(bot, type, 2);
        ASSERT_NE(g, nullptr) << "item " << type << "_2";
        EXPECT_EQ(g->pos.x, at[0]);
        EXPECT_EQ(g->pos.y, at[1]);
    }
    // Starting again while the race runs puts down no second set.
    const size_t seen = bot.itemsSeen.size();
    world_->Actions().StartRace();
    PumpUntil([] { return false; },
              [&] {
                  bot.Update();
                  Pump();
              },
              300);
    EXPECT_EQ(bot.itemsSeen.size(), seen);
    bot.Disconnect();
}

TEST_F(VersusRound, TheServerPutsTheTeamFlagsOnTheirBasesWhenTheRaceStarts) {
    ExpectPlacedAtRaceStart(13, {{24, samplegen::kArenaRedBase}, {25, samplegen::kArenaBlueBase}});
}

TEST_F(VersusRound, TheServerPutsTheBallInItsPlaceWhenTheRaceStarts) {
    ExpectPlacedAtRaceStart(14, {{23, samplegen::kArenaBallPlace}});
}

// A script's ENDRACE ends the round for the player who runs it too: the
// server tells only the others, so the sender's own game mode goes to its
// result at once instead of waiting out the clock.
TEST_F(VersusRound, TheHostsOwnEndOfTheRaceShowsItsResult) {
    world_->Session().SetRaceVar(6, 5);
    ASSERT_TRUE(glue_->HostGame(Options(), 11));
    ASSERT_TRUE(PumpUntil([&] { return world_->CurrentGameMode() != nullptr; }, [&] { Pump(); }));
    GameMode& mode = *world_->CurrentGameMode();
    botrig::BotClient bot(kLoopback + 7);
    ASSERT_TRUE(JoinBot(bot));
    world_->Actions().StartRace();
    for (int i = 0; i < 200 && mode.Phase() != GameMode::kPlaying; ++i) mode.Update(1.0f);
    ASSERT_EQ(mode.Phase(), GameMode::kPlaying);

    world_->Actions().EndRace(0);
    EXPECT_EQ(mode.Phase(), GameMode::kGameSet);
    EXPECT_EQ(world_->Session().RaceRunning(), 0);
    EXPECT_FALSE(mode.Message().empty());
    ASSERT_TRUE(PumpUntil([&] { return bot.Count(gamelink::kMsgRaceEnded) > 0; },
                          [&] {
                              bot.Update();
                              Pump();
                          }))
        << "the others hear of it";
    EXPECT_EQ(mode.Phase(), GameMode::kGameSet) << "entered once";
    bot.Disconnect();
}
