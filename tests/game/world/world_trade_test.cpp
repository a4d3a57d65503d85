// Two headless clients trade through the in-process server on loopback: the
// player records drive the trade through the world's exchange services and
// the real protocol client. An accepted trade changes each side's record,
// on the clients and on the server, exactly once; a refused offer changes
// nothing on either side. The window and dialog calls are recorded instead of
// drawn (there is no front end here).
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "characters/player_record.h"
#include "characters/save_game.h"
#include "game/net/net_client_world_link.h"
#include "game/net/net_game_client.h"
#include "game/stage/stage.h"
#include "game/stage/stage_services.h"
#include "game/world/world_exchange.h"
#include "link/game_create_options.h"
#include "link/game_info.h"
#include "scene/assets/mesh_records.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "server/local_game_server.h"
#include "server/server_player.h"
#include "tests/characters/stats_fixture.h"
#include "tests/game/net/recording_net_world.h"
#include "tests/game/world/quiet_world_panels.h"
#include "tests/scene/fake_environment.h"

using namespace gamelink;

namespace {

constexpr uint32_t kGame = 105;
// Icons the fake windows show: 1001 the sword (1, 5), 1002 the spear (7, 3).
const std::map<int, std::pair<int, int>> kIcons = {{1001, {1, 5}}, {1002, {7, 3}}};

// The world's exchange services with the window, dialogs and notices
// written down instead of shown.
class HeadlessExchange : public WorldExchangeServices {
  public:
    HeadlessExchange(GameWorld& w, WorldLink* link, std::string partnerName)
        : WorldExchangeServices(w, link), partnerName_(std::move(partnerName)) {}

    std::vector<int> notices;
    std::vector<std::pair<int, int>> shownPartnerItems;
    bool windowFull = false;
    int partnerId = -1;

    // Where the player's game is saved, as the world saves it: the record in
    // the save file format under the player's name; empty saves nothing.
    std::string saveFolder;

    void ShowNotice(int n) override { notices.push_back(n); }
    void SaveProgress() override {
        notices.push_back(-1);
        if (!saveFolder.empty() && LocalStats() != nullptr)
            WriteSaveFile(*LocalStats(), std::string(LocalStats()->Name()).c_str(), saveFolder.c_str());
    }
    void SetShopOpenFlag(int) override {}
    void DropSelectedItem() override {}
    int HeldIcon() override { return 0; }
    bool LocalPosition(float* xyz) override {
        xyz[0] = xyz[1] = xyz[2] = 0.0f;
        return true;
    }
    bool RemotePlayer(int id, float* xyz, std::string* name) override {
        if (id != partnerId) return false;
        xyz[0] = 100.0f;
        xyz[1] = xyz[2] = 0.0f;
        *name = partnerName_;
        return true;
    }
    bool IconItem(int icon, int* type, int* id) override {
        auto it = kIcons.find(icon);
        if (it == kIcons.end()) return false;
        *type = it->second.first;
        *id = it->second.second;
        return true;
    }
    int CreateItemIcon(int type, int id) override {
        if (windowFull) return -1;
        shownPartnerItems.emplace_back(type, id);
        return 1100 + static_cast<int>(shownPartnerItems.size());
    }
    bool RemovePartnerItem(int type, int id) override {
        for (auto it = shownPartnerItems.begin(); it != shownPartnerItems.end(); ++it) {
            if (*it == std::make_pair(type, id)) {
                shownPartnerItems.erase(it);
                return true;
            }
        }
        return false;
    }
    bool HasRoomForItem(int, int) override { return true; }
    void CreateInventoryIcons() override {}
    void OpenExchangeWindow() override {}
    void CloseExchangeWindow() override {}
    void AddWindowIcon(int, const char*) override {}
    void RemoveWindowIcon(int) override {}
    void ClearTradeWindowMarks() override {}
    void ShowTradeWaiting() override {}
    void ShowTradeUnavailable() override {}
    void ShowTradeRequest(const std::string&) override {}
    void ShowTradeDeclined(const std::string&) override {}
    void HideTradeDialog() override {}

  private:
    std::string partnerName_;
};

class TradeWorld : public RecordingNetWorld {
  public:
    std::atomic<int> ownId{-1};
    std::unique_ptr<HeadlessExchange> services;
    std::unique_ptr<PlayerRecord> record;

    void SetOwnPlayerId(int32_t id) override { ownId = id; }
    PlayerRecord* TradeRecord() override { return record.get(); }

    // With a stage the other players are the stage's, as in the client;
    // without, the recording stand-ins.
    Actor* CreateRemotePlayer(uint32_t id, int seat, int character, const float* p, float heading,
                              bool in) override {
        if (!World().CurrentStage())
            return RecordingNetWorld::CreateRemotePlayer(id, seat, character, p, heading, in);
        return NetGameWorld::CreateRemotePlayer(id, seat, character, p, heading, in);
    }
    void RemoveRemotePlayer(uint32_t id) override {
        if (World().CurrentStage())
            NetGameWorld::RemoveRemotePlayer(id);
        else
            RecordingNetWorld::RemoveRemotePlayer(id);
    }
    void ShowRemotePlayer(uint32_t id, const float* p, float heading, const uint8_t* flags) override {
        if (World().CurrentStage())
            NetGameWorld::ShowRemotePlayer(id, p, heading, flags);
        else
            RecordingNetWorld::ShowRemotePlayer(id, p, heading, flags);
    }
    void HideRemotePlayer(uint32_t id) override {
        if (World().CurrentStage())
            NetGameWorld::HideRemotePlayer(id);
        else
            RecordingNetWorld::HideRemotePlayer(id);
    }
    ActorStats* FindPlayerStats(uint32_t id) override {
        return World().CurrentStage() ? NetGameWorld::FindPlayerStats(id)
                                      : RecordingNetWorld::FindPlayerStats(id);
    }
    ActorStats* PartyStats(int slot) override {
        return World().CurrentStage() ? NetGameWorld::PartyStats(slot) : RecordingNetWorld::PartyStats(slot);
    }
};

// The party panels and the HUD's player list one client shows.
struct PanelRecorder : QuietWorldPanels {
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, int>> entries;
    void UpdatePartyMember(int panel, const char* name, int, float, float, float) override {
        calls.push_back("update " + std::to_string(panel) + " " + name);
    }
    void ShowPartyMember(int panel, const char*, int, int, const char* name, int, float, float,
                         float) override {
        calls.push_back("show " + std::to_string(panel) + " " + name);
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
};

// A stage on a scene graph of its own: a flat ground for the other players
// to stand on; the level file is none.
struct StageScene {
    StageScene() {
        graph = std::make_unique<SceneGraph>(nullptr, &env, 3);
        scene.graphHandle = RegisterSceneGraph(graph.get());
        auto ground = std::make_unique<SceneObject>();
        ground->kind = kSceneKindGround;
        ground->node = graph->CreateModel(nullptr, -1);
        const float v[32] = {-2000, -2000, 0, 0, 0, 1, 0, 0, 2000,  -2000, 0, 0, 0, 1, 1, 0,
                             2000,  2000,  0, 0, 0, 1, 1, 1, -2000, 2000,  0, 0, 0, 1, 0, 1};
        const MeshFace f[2] = {{-1, 0, {0, 1, 2}}, {-1, 0, {0, 2, 3}}};
        LookupSceneNode(ground->node)->AddMeshPart(v, 4, 1, f, 2, 1, kVertexPlain, 1);
        scene.grounds.push_back(std::move(ground));
    }
    ~StageScene() {
        scene.grounds.clear();
        UnregisterSceneGraph(graph.get());
    }
    FakeEnvironment env;
    std::unique_ptr<SceneGraph> graph;
    Scene scene;
};

// One side of the trade: its world, protocol client, link and record.
struct Trader {
    explicit Trader(const char* name, int money) {
        world.local.SetRules(fixture::Shared());
        world.local.SetName(name);
        world.local.ChangeAttr(stats_id::kMoney, 0, money);
        client = std::make_unique<NetGameClient>(&world);
        client->SetLocalBindAddress(NetAddress::kLoopback);
        // A game of two: whichever trader's join sets the game, the other is
        // still admitted (a game set up for one admits nobody after its host).
        GameCreateOptions options;
        options.choice[2] = gamelink::kChoiceMaxPlayers2;
        client->SetGameOptions(kGame, &options, 1);
        client->SetReplyTimeout(10.0);
        link = std::make_unique<NetClientWorldLink>(client.get());
        world.services = std::make_unique<HeadlessExchange>(world.World(), link.get(), name);
        world.record = std::make_unique<PlayerRecord>(world.services.get());
        world.record->SetRules(fixture::Shared());
    }
    ~Trader() {
        world.record.reset();
        client.reset();
        // The stage's characters live in its scene graph.
        if (world.World().CurrentStage()) world.World().CurrentStage()->Exit();
        world.World().SetStage(nullptr);
        stageScene.reset();
    }
    // The client's stage, before it joins: the other players become its
    // remote players with party panels shown through `panels`.
    void AttachStage() {
        stageScene = std::make_unique<StageScene>();
        stageServices.events = &world.World().StatsEvents();
        world.World().SetStage(std::make_unique<Stage>(stageServices, world.World().Actors()));
        world.World().CurrentStage()->Init(0, nullptr);
        for (const auto& r : world.World().CurrentStage()->Cast().PartyRecords())
            r->SetRules(fixture::Shared());
        world.World().CurrentStage()->SetScene(&stageScene->scene);
        world.World().UsePanels(&panels);
    }
    PlayerRecord& Record() { return *world.record; }
    HeadlessExchange& Services() { return *world.services; }
    int Id() const { return world.ownId; }

    // The stage hands the other players' records the world's record events,
    // as the client's stage does.
    struct StageWithWorldEvents : StageServices {
        ActorStatsEvents* events = nullptr;
        ActorStatsEvents* StatsEvents() override { return events; }
    };
    StageWithWorldEvents stageServices;
    std::unique_ptr<StageScene> stageScene;
    PanelRecorder panels;
    TradeWorld world;
    std::unique_ptr<NetGameClient> client;
    std::unique_ptr<NetClientWorldLink> link;
};

class WorldTradeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<gameserver::LocalGameServer>(kGame);
        server_->SetLinkTimeout(20000);
        ASSERT_TRUE(server_->Open(true, 0));
        ASSERT_TRUE(server_->Start());
        const uint16_t port = server_->GetLocalAddress().port;
        a_ = std::make_unique<Trader>("Hero", 1000);
        b_ = std::make_unique<Trader>("Mira", 500);
        a_->world.local.GiveItems(1, 5, 1, false);
        b_->world.local.GiveItems(7, 3, 1, false);
        if (withStages_) {
            a_->AttachStage();
            b_->AttachStage();
        }
        for (Trader* t : {a_.get(), b_.get()}) {
            ASSERT_NE(t->client->ConnectTo(NetAddress(NetAddress::kLoopback, port), ""), 0);
        }
        ASSERT_TRUE(PumpBoth(
            [&] { return a_->world.joined == 1 && b_->world.joined == 1 && a_->Id() > 0 && b_->Id() > 0; }));
        // A client joins once the server has its player and sent it the roster.
        a_->Services().partnerId = b_->Id();
        b_->Services().partnerId = a_->Id();
        saveFolder_ = ::testing::TempDir() + "vh_trade_saves_" + std::to_string(plat::Milliseconds()) + "/";
        std::filesystem::create_directories(saveFolder_);
        for (Trader* t : {a_.get(), b_.get()}) t->Services().saveFolder = saveFolder_;
    }
    void TearDown() override {
        a_.reset();
        b_.reset();
        if (server_) server_->Stop();
        server_.reset();
        if (!saveFolder_.empty()) std::filesystem::remove_all(saveFolder_);
    }

    // Pumps both clients on this thread until `done`. The server ticks on its
    // own thread in real time; the limit only guards against a hang.
    bool PumpBoth(const std::function<bool()>& done, uint32_t limitMs = 60000) {
        const uint32_t start = plat::Milliseconds();
        while (plat::Milliseconds() - start < limitMs) {
            for (Trader* t : {a_.get(), b_.get()}) {
                t->client->Update();
                if (t->world.World().CurrentStage()) t->world.World().ApplyRecordChanges(1.0f);
            }
            if (done()) return true;
            plat::SleepMs(2);
        }
        return done();
    }
    // Runs `step` on this thread (it may block on the server's answer) while
    // the other trader's client answers on its own thread.
    void WhileOtherAnswers(Trader& other, const std::function<void()>& step) {
        std::atomic<bool> stop{false};
        std::thread pump([&] {
            while (!stop) {
                other.client->Update();
                plat::SleepMs(1);
            }
        });
        step();
        stop = true;
        pump.join();
    }
    // Opens a trade: A asks, B accepts.
    void OpenTrade() {
        ASSERT_EQ(a_->Record().RequestTrade(b_->Id()), 1);
        ASSERT_TRUE(PumpBoth([&] { return b_->Record().pendingRequest == 1; }));
        ASSERT_EQ(b_->Record().AcceptTrade(), 1);
        ASSERT_TRUE(PumpBoth([&] { return a_->Record().exchangeState == PlayerRecord::kTrade; }));
    }
    const ActorStats* ServerRecord(int clientId) {
        for (const auto& p : server_->Players()) {
            if (p->Id() == clientId) return &p->stats;
        }
        return nullptr;
    }

    std::unique_ptr<gameserver::LocalGameServer> server_;
    std::unique_ptr<Trader> a_, b_;
    std::string saveFolder_;
    bool withStages_ = false;
};

// The same two clients, each with a stage: a LAN round's party panels.
class LanPartyTest : public WorldTradeTest {
  protected:
    void SetUp() override {
        withStages_ = true;
        WorldTradeTest::SetUp();
    }
    // The other player's record on `t`'s stage, or null.
    static ActorStats* OtherRecord(Trader& t, const Trader& other) {
        return t.world.FindPlayerStats(static_cast<uint32_t>(other.Id()));
    }
};

TEST_F(WorldTradeTest, AnAcceptedTradeChangesBothRecordsOnce) {
    OpenTrade();
    ASSERT_EQ(b_->Record().exchangeState, PlayerRecord::kTrade);

    // A puts the sword and 300 money in, B the spear. The bag took each item
    // out of its record when it was picked up, the money dialog the money.
    a_->world.local.TakeOneItem(1, 5);
    int offered = 0;
    WhileOtherAnswers(*b_, [&] { offered = a_->Record().OfferItem(1001, 1); });
    ASSERT_EQ(offered, 1);
    a_->Services().ChangeLocalAttribute(stats_id::kMoney, 2, 300);
    WhileOtherAnswers(*b_, [&] { offered = a_->Record().OfferItem(PlayerRecord::kMoneyOfferIcon, 300); });
    ASSERT_EQ(offered, 1);
    b_->world.local.TakeOneItem(7, 3);
    WhileOtherAnswers(*a_, [&] { offered = b_->Record().OfferItem(1002, 1); });
    ASSERT_EQ(offered, 1);
    EXPECT_EQ(b_->Record().offeredMoney, 300);
    EXPECT_EQ(b_->Services().shownPartnerItems, (std::vector<std::pair<int, int>>{{1, 5}}));
    EXPECT_EQ(a_->Services().shownPartnerItems, (std::vector<std::pair<int, int>>{{7, 3}}));

    ASSERT_EQ(a_->Record().AgreeTrade(), 1);
    EXPECT_EQ(a_->Services().notices.back(), PlayerRecord::kStringWaitPartner);
    ASSERT_TRUE(PumpBoth([&] { return b_->Record().partnerAgreed == 1; }));
    ASSERT_EQ(b_->Record().AgreeTrade(), 1);
    ASSERT_TRUE(PumpBoth([&] { return a_->Record().exchangeState == PlayerRecord::kNone; }));
    EXPECT_EQ(b_->Record().exchangeState, PlayerRecord::kNone);

    const ActorStats& a = a_->world.local;
    const ActorStats& b = b_->world.local;
    EXPECT_EQ(a.GetMoney(), 700);
    EXPECT_EQ(b.GetMoney(), 800);
    EXPECT_EQ(a.CountItem(1, 5), 0);
    EXPECT_EQ(a.CountItem(7, 3), 1);
    EXPECT_EQ(b.CountItem(1, 5), 1);
    EXPECT_EQ(b.CountItem(7, 3), 0);

    // Each side saved its game when the trade completed: read back, the
    // files hold the same money and items.
    for (Trader* t : {a_.get(), b_.get()}) {
        SCOPED_TRACE(t->world.local.Name());
        ActorStats saved;
        ASSERT_EQ(ReadSaveFile(&saved, std::string(t->world.local.Name()).c_str(), saveFolder_.c_str()), 1);
        EXPECT_EQ(saved.GetMoney(), t->world.local.GetMoney());
        for (auto item : {std::make_pair(1, 5), std::make_pair(7, 3)})
            EXPECT_EQ(saved.CountItem(item.first, item.second),
                      t->world.local.CountItem(item.first, item.second));
    }

    // The server saw each change once: let the reports arrive, then stop it.
    const int idA = a_->Id(), idB = b_->Id();
    bool synced = false;
    WhileOtherAnswers(*b_, [&] { synced = a_->client->SyncWithServer(); });
    ASSERT_TRUE(synced);
    WhileOtherAnswers(*a_, [&] { synced = b_->client->SyncWithServer(); });
    ASSERT_TRUE(synced);
    server_->Stop();
    const ActorStats* sa = ServerRecord(idA);
    const ActorStats* sb = ServerRecord(idB);
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sa->GetMoney(), 700);
    EXPECT_EQ(sb->GetMoney(), 800);
    EXPECT_EQ(sa->CountItem(1, 5), 0);
    EXPECT_EQ(sa->CountItem(7, 3), 1);
    EXPECT_EQ(sb->CountItem(1, 5), 1);
    EXPECT_EQ(sb->CountItem(7, 3), 0);
}

TEST_F(WorldTradeTest, ARefusedOfferChangesNothingOnEitherSide) {
    OpenTrade();
    // B's window cannot show another item: it refuses the offer.
    b_->Services().windowFull = true;
    int offered = -1;
    WhileOtherAnswers(*b_, [&] { offered = a_->Record().OfferItem(1001, 1); });
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(a_->Record().CountB(), 0);
    EXPECT_EQ(b_->Record().CountA(), 0);
    EXPECT_TRUE(b_->Services().shownPartnerItems.empty());

    // A cancels: both sides end the trade with their records as they were.
    b_->Services().windowFull = false;
    ASSERT_EQ(a_->Record().CancelTrade(), 1);
    ASSERT_TRUE(PumpBoth([&] { return b_->Record().exchangeState == PlayerRecord::kNone; }));
    EXPECT_EQ(a_->world.local.GetMoney(), 1000);
    EXPECT_EQ(b_->world.local.GetMoney(), 500);
    EXPECT_EQ(a_->world.local.CountItem(1, 5), 1);
    EXPECT_EQ(b_->world.local.CountItem(7, 3), 1);
    EXPECT_EQ(a_->Services().notices.back(), PlayerRecord::kStringTradeAborted);
    EXPECT_EQ(b_->Services().notices.back(), PlayerRecord::kStringTradeAborted);
}

// Two clients in one game: each shows the other on its first party panel,
// with the other's name, never on its own panel 0, and each HUD's player
// list holds the other under that panel.
TEST_F(LanPartyTest, EachClientShowsTheOtherOnPartyPanelOneNotOnItsOwnPanel) {
    ASSERT_TRUE(PumpBoth([&] { return a_->panels.Has("show 1 Mira") && b_->panels.Has("show 1 Hero"); }))
        << "A: " << a_->panels.calls.size() << " calls, B: " << b_->panels.calls.size() << " calls";
    for (auto [self, other, name] :
         {std::tuple{a_.get(), b_.get(), "Mira"}, std::tuple{b_.get(), a_.get(), "Hero"}}) {
        ActorStats* rec = OtherRecord(*self, *other);
        ASSERT_NE(rec, nullptr) << name;
        EXPECT_EQ(rec->Name(), name);
        EXPECT_EQ(rec->Word(stats_id::kHudSlot), 1) << name;
        using Entries = std::vector<std::pair<std::string, int>>;
        EXPECT_EQ(self->panels.entries, (Entries{{name, 1}})) << name;
        // The other's bars change with its record, on its panel.
        rec->MarkDirty();
    }
    ASSERT_TRUE(PumpBoth([&] { return a_->panels.Has("update 1 Mira") && b_->panels.Has("update 1 Hero"); }));
    for (Trader* t : {a_.get(), b_.get()}) {
        for (const std::string& c : t->panels.calls) {
            EXPECT_NE(c.rfind("update 0 ", 0), 0u) << c;
            EXPECT_NE(c.rfind("show 0 ", 0), 0u) << c;
        }
    }
}

}  // namespace
