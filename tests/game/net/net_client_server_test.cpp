// A headless protocol client (a world without a stage) against the
// in-process server with chapter 1 of the sample content on loopback: it
// joins, keeps its replica, gets a blocking query answered, walks into the
// gate, fights the bandits that spawn until one falls, and picks up what it
// dropped. What the client went through is written as milestones, in the
// order the script reaches them, and compared with the golden file.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/net/net_game_client.h"
#include "gamedata/actor_action.h"
#include "link/game_create_options.h"
#include "server/local_game_server.h"
#include "tests/game/net/recording_net_world.h"
#include "tests/server/sample_world.h"

using namespace gamelink;

namespace {

constexpr int kGate = 2;

class FightWorld : public RecordingNetWorld {
  public:
    struct Npc {
        float x = 0, y = 0;
        int health = 255;
        int character = 0;
    };
    struct Dropped {
        int type = 0, id = 0, ground = 0;
        float x = 0, y = 0;
    };
    std::map<uint32_t, Npc> npcs;
    std::vector<Dropped> dropped;
    std::vector<int> pickedUp;  // ground ids the local player picked up
    int hitsOnNpcs = 0;
    int localHits = 0;
    // A bandit was seen at no health. Noted as the snapshot is read: a slow
    // test thread reads several snapshots in one update, the one that takes
    // the fallen bandit away among them.
    bool npcFell = false;
    uint32_t ownId = 0;

    bool LocalPlayerEnter(PlayerEnterRecord* enter) override {
        enter->scene = kGate;
        enter->pos = head.pos;
        enter->weapon = head.weapon;
        enter->fieldOfView = 60;
        enter->farPlane = 3000;
        enter->profile = std::make_shared<ActorStats>(local);
        return true;
    }
    void SetOwnPlayerId(int32_t id) override { ownId = static_cast<uint32_t>(id); }
    Actor* CreateRemoteCharacter(uint32_t id, int c, const float* p, float h, ActorAction a) override {
        npcs[id] = Npc{p[0], p[1], 255, c};
        return RecordingNetWorld::CreateRemoteCharacter(id, c, p, h, a);
    }
    void ApplyNpcState(const SnapshotRecord& r) override {
        auto it = npcs.find(r.id);
        if (it != npcs.end()) {
            it->second.x = r.position[0];
            it->second.y = r.position[1];
            it->second.health = r.health;
            npcFell = npcFell || r.health == 0;
        }
    }
    void QueueNpcHits(const SnapshotRecord& r) override {
        for (int i = 0; i < r.hitCount; ++i) hitsOnNpcs += r.hits[static_cast<size_t>(i)].attacker == ownId;
    }
    void QueueLocalHits(const SnapshotRecord&) override { ++localHits; }
    void RemoveNpc(uint32_t id) override { npcs.erase(id); }
    void AddDroppedItem(int t, int i, const float* p, int g, int) override {
        dropped.push_back(Dropped{t, i, g, p[0], p[1]});
    }
    void PickUpDroppedItem(int picker, int ground) override {
        if (picker == -1) pickedUp.push_back(ground);
    }
    // Snapshot details that the fight does not need stay out of `calls`.
    void ApplyPlayerState(const SnapshotRecord&) override {}
    void ApplySceneObjectState(const SnapshotRecord&) override {}
};

// The gate's block drops its money for certain in this world. The roll is
// the server thread's, and how many throws its dice have seen by the time a
// bandit falls depends on how that thread was scheduled: with the sample's
// odds a loaded machine sees both gate bandits fall with nothing dropped.
// Weight 5000 beats every throw (weight x 2 x 32768 > 32767 x 10000).
void GateMoneyDropsForCertain(samplegen::SampleContext& ctx) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ctx.ReadPackEntry("dat001", "item_attr.txt", &bytes));
    std::string text(bytes.begin(), bytes.end());
    // The money's row: cells by tab, type and id first, the weight ninth.
    size_t at = text.find("\n26\t2\t");
    for (int cell = 1; cell < 9 && at != std::string::npos; ++cell) at = text.find('\t', at + 1);
    const size_t end = at == std::string::npos ? at : text.find('\t', at + 1);
    ASSERT_NE(end, std::string::npos) << "no money row in item_attr.txt";
    text.replace(at + 1, end - at - 1, "5000");
    ctx.AddPackText("dat001", "item_attr.txt", text);
}

bool PumpUntil(NetGameClient& client, const std::function<bool()>& done, uint32_t limitMs) {
    const uint32_t start = plat::Milliseconds();
    while (plat::Milliseconds() - start < limitMs) {
        client.Update();
        if (done()) return true;
        plat::SleepMs(2);
    }
    return done();
}

// Chapter 1 of the sample content served by the in-process server for game
// 105 on a free loopback port.
struct SampleServer {
    explicit SampleServer(const std::string& name, void (*more)(samplegen::SampleContext&) = nullptr)
        : sample(name, more), server(105, &sample.db) {}

    // Opens the port and starts the server thread. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void Start() {
        server.SetLinkTimeout(20000);
        ASSERT_TRUE(sample.ok);
        server.SetContent(&sample.packs, sample.gsn);
        server.SetCharDefStore(&sample.defs);
        ASSERT_TRUE(server.Open(true, 0));
        ASSERT_TRUE(server.Start());
    }
    NetAddress Address() const { return NetAddress(NetAddress::kLoopback, server.GetLocalAddress().port); }

    botrig::SampleWorld sample;
    gameserver::LocalGameServer server;
};

// `client` bound to loopback asks to join game `game` at `at`. Call through
// ASSERT_NO_FATAL_FAILURE.
void Connect(NetGameClient& client, const NetAddress& at, const char* password = "",
             const GameCreateOptions* options = nullptr, uint32_t game = 105) {
    client.SetLocalBindAddress(NetAddress::kLoopback);
    client.SetGameOptions(game, options, 1);
    ASSERT_NE(client.ConnectTo(at, password), 0);
}

std::string ReadFile(const char* path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(NetClientServerTest, HeadlessClientJoinsAndFightsChapterOne) {
    SampleServer game("netclient", GateMoneyDropsForCertain);
    ASSERT_NO_FATAL_FAILURE(game.Start());

    FightWorld world;
    world.regionName = "region_s0102";  // hex from the eleventh character: the gate, scene 2
    world.local = game.sample.Fighter(20);
    world.local.SetName("Hero");
    world.head.pos = {300, 1500, 0};
    world.head.weapon = botrig::SampleWorld::kBareHanded;
    world.hasLocal = true;
    std::vector<std::string> transcript;
    {
        NetGameClient client(&world);
        ASSERT_NO_FATAL_FAILURE(Connect(client, game.Address()));
        ASSERT_TRUE(PumpUntil(
            client, [&] { return world.joined == 1 && client.Replica().SceneNumber() == kGate; }, 20000))
            << "the client never joined";
        transcript.push_back(client.GameStarted() ? "game started" : "no game start");
        transcript.push_back("joined as player " + std::to_string(world.ownId) + " in scene " +
                             std::to_string(client.Replica().SceneNumber()));

        client.SetReplyTimeout(10.0);
        const int state = client.QueryMonster("COURTYARD");
        transcript.push_back("courtyard monster group state " + std::to_string(state));
        transcript.push_back("global 0 is " + std::to_string(client.QueryGlobal(0)));

        // The fight: walk to the nearest living bandit and strike while not being hit.
        uint32_t serial = 0, lastThink = 0, lastAttack = 0;
        int stage = 0;
        bool sawNpc = false, sawHit = false, sawFall = false, sawDrop = false;
        float fx = 1, fy = 0;
        const uint32_t start = plat::Milliseconds();
        while (plat::Milliseconds() - start < 240000 && world.pickedUp.empty()) {
            client.Update();
            const uint32_t now = plat::Milliseconds();
            if (!sawNpc && !world.npcs.empty()) {
                sawNpc = true;
                transcript.push_back("bandit appeared, character " +
                                     std::to_string(world.npcs.begin()->second.character));
            }
            if (!sawHit && world.hitsOnNpcs > 0) {
                sawHit = true;
                transcript.push_back("a strike landed on a bandit");
            }
            if (!sawFall && sawHit && world.npcFell) {
                sawFall = true;
                transcript.push_back("a bandit fell");
            }
            if (!sawDrop && !world.dropped.empty()) {
                sawDrop = true;
                transcript.push_back("an item was dropped");
            }
            if (now - lastThink >= 66) {
                lastThink = now;
                PlayerUpdateHead& h = world.head;
                h.action = kActIdle;
                h.targets.clear();
                const FightWorld::Npc* target = nullptr;
                uint32_t targetId = 0;
                for (auto& [id, n] : world.npcs) {
                    const float d = std::hypot(n.x - h.pos.x, n.y - h.pos.y);
                    if (n.health > 0 &&
                        (!target || d < std::hypot(target->x - h.pos.x, target->y - h.pos.y))) {
                        target = &n;
                        targetId = id;
                    }
                }
                if (sawDrop) {
                    const FightWorld::Dropped& d = world.dropped.front();
                    h.pos = {d.x, d.y, 0};
                    client.SendPickUpItem(d.ground);
                } else if (target) {
                    const float dx = target->x - h.pos.x, dy = target->y - h.pos.y;
                    const float d = std::hypot(dx, dy);
                    if (d > 0) {
                        fx = dx / d;
                        fy = dy / d;
                    }
                    if (d > 50) {
                        const float step = std::min(d - 40, 40.0f);
                        h.pos = {h.pos.x + fx * step, h.pos.y + fy * step, 0};
                        h.action = kActRun;
                    } else if (now - lastAttack > 700 && world.localHits == 0) {
                        lastAttack = now;
                        h.action = static_cast<ActorAction>(kActTargetAttack1 + stage);
                        stage = (stage + 1) % 3;
                        ++serial;
                        h.targets = {static_cast<uint16_t>(targetId)};
                    }
                }
                world.localHits = 0;
                h.facing = BitPacket::QuantiseDirection(fx, fy, 8);
                h.serial = serial & 0xFFu;
            }
            plat::SleepMs(2);
        }
        if (!world.pickedUp.empty()) transcript.push_back("the item was picked up");
        EXPECT_EQ(client.DroppedMessages(), 0);
        EXPECT_EQ(client.LinkState(), 0);
    }
    game.server.Stop();

    std::string got;
    for (const std::string& line : transcript) got += line + "\n";
    EXPECT_EQ(got, ReadFile(VH_NETCLIENT_GOLDEN));
}

// The courtyard's money box: its request (as the box sends it, the money's
// amount in place of an id) makes the server put the whole amount at the
// box's place; picking it up twice gives it once.
class TreasureWorld : public FightWorld {
  public:
    std::vector<int> amounts;
    bool LocalPlayerEnter(PlayerEnterRecord* enter) override {
        FightWorld::LocalPlayerEnter(enter);
        enter->scene = 1;
        return true;
    }
    void AddDroppedItem(int t, int i, const float* p, int g, int amount) override {
        FightWorld::AddDroppedItem(t, i, p, g, amount);
        amounts.push_back(amount);
    }
};

TEST(NetClientServerTest, TheMoneyBoxPutsItsWholeAmountDownToBePickedUpOnce) {
    SampleServer game("nettreasure");
    ASSERT_NO_FATAL_FAILURE(game.Start());

    TreasureWorld world;
    world.regionName = "region_s0101";  // the courtyard, scene 1
    world.local = game.sample.Fighter(5);
    world.head.pos = {100, 650, 0};
    world.head.weapon = botrig::SampleWorld::kBareHanded;
    world.hasLocal = true;
    {
        NetGameClient client(&world);
        client.SetLobbyIdentity(4321);
        ASSERT_NO_FATAL_FAILURE(Connect(client, game.Address()));
        ASSERT_TRUE(PumpUntil(
            client, [&] { return world.joined == 1 && client.Replica().SceneNumber() == 1; }, 20000));
        // The player entered as the lobby's user: the number a hosted game reports.
        std::vector<gameserver::RosterEntry> roster;
        ASSERT_TRUE(PumpUntil(
            client, [&] { return !(roster = game.server.PublishedRoster(nullptr)).empty(); }, 20000));
        ASSERT_EQ(roster.size(), 1u);
        EXPECT_EQ(roster[0].lobbyId, 4321u);
        const size_t before = world.dropped.size();
        // "0_item_26_60_MONEYBOX" as the box's request sends it.
        client.SendTimeItem(0, 26, 60, "MONEYBOX", 60);
        ASSERT_TRUE(PumpUntil(
            client, [&] { return world.dropped.size() > before; }, 20000))
            << "nothing was put down";
        const FightWorld::Dropped d = world.dropped.back();
        EXPECT_EQ(d.type, 26);
        EXPECT_EQ(world.amounts.back(), 60);
        EXPECT_NEAR(d.x, 100.0f, 1.0f);
        EXPECT_NEAR(d.y, 700.0f, 1.0f);

        client.SendPickUpItem(d.ground);
        client.SendPickUpItem(d.ground);
        ASSERT_TRUE(PumpUntil(
            client, [&] { return !world.pickedUp.empty(); }, 20000));
        PumpUntil(
            client, [] { return false; }, 500);
        EXPECT_EQ(world.pickedUp, std::vector<int>{d.ground}) << "the money is picked up once";
    }
    game.server.Stop();
}

// Game numbers of five digits still give the four the server compares.
TEST(NetClientServerTest, LongGameNumberIsAdmitted) {
    gameserver::LocalGameServer server(10105);
    ASSERT_TRUE(server.Open(true, 0));
    ASSERT_TRUE(server.Start());
    RecordingNetWorld world;
    {
        NetGameClient client(&world);
        ASSERT_NO_FATAL_FAILURE(Connect(
            client, NetAddress(NetAddress::kLoopback, server.GetLocalAddress().port), "", nullptr, 10105));
        EXPECT_TRUE(PumpUntil(
            client, [&] { return client.GetState() == kSessionConnected; }, 10000));
        EXPECT_EQ(client.LinkState(), 0);
    }
    server.Stop();
}

// A game hosted with a room password: the host's join carries only the room
// secret, a joiner with the same password is admitted and one with another
// is refused with reason 129.
TEST(NetClientServerTest, RoomPasswordAdmitsOnlyItsOwnJoiners) {
    SampleServer game("netpass");
    ASSERT_NO_FATAL_FAILURE(game.Start());
    const NetAddress at = game.Address();

    EXPECT_EQ(RoomSecret(""), "");
    EXPECT_EQ(RoomSecret("open sesame").size(), 31u);
    EXPECT_EQ(RoomSecret("open sesame").find("sesame"), std::string::npos);

    GameCreateOptions options;
    options.choice[0] = 61005;
    options.choice[2] = 61013;
    std::snprintf(options.name, sizeof options.name, "Duel");
    std::snprintf(options.password, sizeof options.password, "open sesame");
    FightWorld hostWorld, goodWorld, badWorld;
    for (FightWorld* w : {&hostWorld, &goodWorld, &badWorld}) {
        w->regionName = "region_s0102";
        w->local = game.sample.Fighter(5);
        w->head.pos = {300, 1500, 0};
        w->head.weapon = botrig::SampleWorld::kBareHanded;
    }
    {
        NetGameClient host(&hostWorld), good(&goodWorld), bad(&badWorld);
        ASSERT_NO_FATAL_FAILURE(Connect(host, at, "open sesame", &options));
        ASSERT_TRUE(PumpUntil(
            host, [&] { return hostWorld.joined == 1; }, 20000));
        ASSERT_NO_FATAL_FAILURE(Connect(good, at, "open sesame"));
        ASSERT_NO_FATAL_FAILURE(Connect(bad, at, "sesame"));
        const uint32_t start = plat::Milliseconds();
        while (plat::Milliseconds() - start < 20000 && !(good.GameStarted() && bad.LinkState() != 0)) {
            host.Update();
            good.Update();
            bad.Update();
            plat::SleepMs(2);
        }
        EXPECT_TRUE(good.GameStarted());
        EXPECT_FALSE(bad.GameStarted());
        EXPECT_EQ(bad.LinkState(), kReasonWrongPassword);
    }
    game.server.Stop();
}

}  // namespace
