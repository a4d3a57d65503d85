// A seeded headless arena on chapter 1's courtyard: one fighter walks up to
// the bandits the courtyard block spawns and strikes them with its three
// attacks until the group is cleared. The run writes two records: a full log
// (every hit, reaction, state change, reward and ground item, with frames and
// places) that only has to repeat itself, and the facts of the fight that
// arena_transcript.txt works out by hand from the sample content: what
// spawns when, every attack's reactions, damage and health, rewards, drops,
// the item group's refill, pick-ups and the clearing of the group.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "server/server_npc.h"
#include "server/server_player.h"
#include "server/server_scene.h"
#include "server/server_world.h"
#include "tests/server/sample_world.h"

using namespace gameserver;

namespace {

class Host : public PlayerHost {
  public:
    std::vector<std::unique_ptr<ServerPlayer>> players;
    ServerWorld* world = nullptr;
    const std::vector<std::unique_ptr<ServerPlayer>>& Roster() const override { return players; }
    ServerScene* SceneOf(int n) override { return world->FindScene(n); }
    int HomeScene() const override { return 1; }
    bool FirstOptionFlag() const override { return false; }
    CharDefStore* CharDefs() const override { return defs; }
    const GameDatabase* Database() const override { return db; }
    CharDefStore* defs = nullptr;
    const GameDatabase* db = nullptr;
};

class Cleared : public SceneHost {
  public:
    std::vector<std::string> groups;
    void MonsterGroupCleared(const std::string& name) override { groups.push_back(name); }
};

std::string Line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return std::string(buf) + "\n";
}

int Round(float v) {
    return static_cast<int>(v < 0 ? v - 0.5f : v + 0.5f);
}

struct Arena {
    std::string log;    // everything, with frames and places
    std::string facts;  // what arena_transcript.txt works out by hand
    // Checks on parts of the fight that depend on the run's own course.
    std::vector<std::string> faults;
};

Arena RunArena(unsigned seed) {
    Arena out;
    std::string& t = out.log;
    botrig::SampleWorld sample("arena");
    if (!sample.ok) {
        out.faults.push_back("no sample content");
        return out;
    }
    plat::SRand(seed);
    WorldContent content{&sample.db, &sample.packs, sample.gsn};
    Host host;
    host.defs = &sample.defs;
    host.db = &sample.db;
    Cleared cleared;
    ServerWorld world;
    host.world = &world;
    world.SetContent(&content);
    world.SetHosts(&host, &cleared);
    world.SwitchScene(1);

    host.players.push_back(std::make_unique<ServerPlayer>(1, nullptr, &host));
    ServerPlayer& p = *host.players.back();
    p.stats = sample.Fighter(8);
    p.weaponNumber = botrig::SampleWorld::kBareHanded;
    p.Setup();
    p.position = {300, 400, 0};
    p.facing = {1, 0, 0};
    p.statesAcked = true;
    p.frustum.depth = 3000;
    p.frustum.fov = 90;
    p.frustum.SetView();
    ServerScene* scene = world.PlacePlayer(1, p);
    if (!scene) {
        out.faults.push_back("no scene");
        return out;
    }
    p.frustum.position = p.position;
    p.frustum.direction = {1, 0, 0};
    p.frustum.Update();

    std::string& facts = out.facts;
    auto fault = [&out](int f, const std::string& what) {
        out.faults.push_back(Line("%d: %s", f, what.c_str()));
    };
    t += Line("fighter level %d health %d attack %d", p.Level(), p.GetHp(),
              p.stats.GetAttr(stats_id::kAttack));
    facts += Line("fighter level %d health %d attack %d", p.Level(), p.GetHp(),
                  p.stats.GetAttr(stats_id::kAttack));
    std::map<int, int> lastState, lastHp;
    size_t seenItems = 0, seenRewards = 0, seenDamage = 0;
    int serial = 0, stage = 0, spawns = 0, dyingFrame = -1, rewardFrame = -1, dropFrame = -1;
    std::vector<std::pair<float, float>> drops;  // places of the last death's drops
    float frame = 0;
    for (int step = 0; step < 3000 && cleared.groups.empty(); ++step) {
        world.Update(2.0f);
        frame += 2;
        const int f = static_cast<int>(frame);
        // Ids are given again once their monster is gone.
        for (auto it = lastState.begin(); it != lastState.end();) {
            if (!scene->FindMonster(it->first)) {
                lastHp.erase(it->first);
                it = lastState.erase(it);
            } else {
                ++it;
            }
        }
        for (size_t i = 0; i < scene->MonsterBodies().size(); ++i) {
            ServerNpc* m = scene->MonsterAt(i);
            if (!lastState.count(m->id)) {
                t += Line("%5d spawn %04x E%03d at %d %d health %d", f, m->id, m->characterNumber,
                          Round(m->frontPoint.x), Round(m->frontPoint.y), m->GetHp());
                // Only the first spawn's place follows from the seed alone;
                // later ones draw after the fights' own random numbers.
                if (spawns++ == 0) {
                    facts += Line("frame %d spawn E%03d health %d at %d %d", f, m->characterNumber,
                                  m->GetHp(), Round(m->position.x), Round(m->position.y));
                } else {
                    facts += Line("frame %d spawn E%03d health %d", f, m->characterNumber, m->GetHp());
                }
                // Placed 200 to 550 ahead of the fighter waiting at (300, 400)
                // facing +x, at most 100 to a side, inside the block's reach
                // of 400 around (600, 400).
                const float ax = m->position.x - 300, ay = m->position.y - 400;
                const float bx = m->position.x - 600, by = m->position.y - 400;
                if (ax < 199.5f || ax > 550.5f || ay < -100.5f || ay > 100.5f ||
                    bx * bx + by * by >= 400.0f * 400.0f)
                    fault(f, "a bandit spawned outside the ground ahead of the fighter");
            }
            if (lastState[m->id] != m->state) {
                t += Line("%5d %04x state %d action %d", f, m->id, m->state, m->action);
                if (m->state == ServerNpc::kDown || m->state == ServerNpc::kDying) {
                    t += Line("%5d %04x knock outcome %d", f, m->id, m->knockOutcome);
                }
                if (m->state == ServerNpc::kDying) dyingFrame = f;
            }
            if (lastHp.count(m->id) && lastHp[m->id] != m->hp)
                t += Line("%5d %04x shows health %d", f, m->id, m->hp);
            lastState[m->id] = m->state;
            lastHp[m->id] = m->hp;
        }
        // The bandits' blows are logged but are no facts: at most 1 health
        // each against the fighter's defence, they cannot change the outcome.
        while (seenDamage < p.damageNotices.size()) {
            t += Line("%5d fighter takes %d", f, p.damageNotices[seenDamage++].second);
        }
        p.damageNotices.clear();
        seenDamage = 0;
        while (seenRewards < p.rewardNotices.size()) {
            const auto& [exp, money] = p.rewardNotices[seenRewards++];
            t += Line("%5d reward experience %d money %d", f, exp, money);
            facts += Line("reward experience %d money %d", exp, money);
            rewardFrame = f;
            if (f != dyingFrame) fault(f, "the reward came apart from the bandit's death");
        }
        for (const auto& item : scene->Pool()->Items()) {
            if (static_cast<size_t>(item->id) >= seenItems) {
                const int life = static_cast<int>(item->lifetime);
                t += Line("%5d ground item %d: %d/%d at %d %d life %d", f, item->id, item->type, item->value,
                          Round(item->position.x), Round(item->position.y), life);
                seenItems = static_cast<size_t>(item->id) + 1;
                if (life < 0) {
                    facts += Line("frame %d item group %d/%d at %d %d", f, item->type, item->value,
                                  Round(item->position.x), Round(item->position.y));
                } else {
                    facts += Line("drop %d/%d life %d", item->type, item->value, life);
                    if (dropFrame != f) drops.clear();
                    dropFrame = f;
                    drops.emplace_back(item->position.x, item->position.y);
                    if (f - rewardFrame != 60) fault(f, "a drop came other than 60 frames after the death");
                    if (drops.size() == 2) {
                        const float dx = drops[1].first - drops[0].first,
                                    dy = drops[1].second - drops[0].second;
                        const float apart = std::sqrt(dx * dx + dy * dy);
                        if (std::fabs(apart - 60.0f) > 0.5f)
                            fault(f, "the two drops do not lie across a ring of 30");
                    }
                }
            }
        }
        if (p.playerState != ServerPlayer::kAlive) {
            t += Line("%5d fighter down", f);
            facts += "fighter down\n";
            break;
        }
        // The fighter walks up to the nearest bandit that can be hit and
        // strikes when its last attack has played out.
        ServerNpc* target = nullptr;
        for (size_t i = 0; i < scene->MonsterBodies().size(); ++i) {
            ServerNpc* m = scene->MonsterAt(i);
            if (m->GetHp() > 0 && m->state != ServerNpc::kDying && (!target || m->id < target->id))
                target = m;
        }
        if (!target) {
            // Nothing to fight: pick up what lies about, then wait at the
            // courtyard's edge looking in, where the next bandit appears.
            for (const auto& item : scene->Pool()->Items()) {
                GroundItem taken;
                const int id = item->id;
                if (scene->Pool()->TakeForPicker(p.id, static_cast<uint32_t>(id), &taken)) {
                    p.stats.GiveItems(taken.type, taken.value, 1, false);
                    scene->ForgetGroundItem(id, &p);
                    t += Line("%5d fighter picks up item %d: %d/%d", f, id, taken.type, taken.value);
                    facts += Line("picks up %d/%d", taken.type, taken.value);
                    break;
                }
            }
            p.position = {300, 400, 0};
            p.facing = {1, 0, 0};
            continue;
        }
        if (!p.pending.empty() || step % 20 != 0) continue;
        // Face to face with the bandit, so the third attack throws it back.
        Vec3 front{target->facing.x, target->facing.y, 0};
        p.position = target->position + front * 45.0f;
        p.facing = -front;
        p.action = TargetAttackAction(stage);
        p.moveElapsed = 0;
        ++serial;
        p.contactIds.clear();
        const bool hit = scene->CanHit(p, target->id);
        t += Line("%5d fighter attack %d on %04x: %s", f, stage + 1, target->id, hit ? "lands" : "refused");
        facts += Line("attack %d %s", stage + 1, hit ? "lands" : "refused");
        if (hit) {
            for (const PendingAction& a : target->pending) {
                const std::string r =
                    Line("  reaction %d clip %d in %d damage %d health after %d%s", a.action, a.clip,
                         static_cast<int>(a.time), a.damage, a.hpValue, a.critical ? " critical" : "");
                char at[16];
                std::snprintf(at, sizeof at, "%5d ", f);
                t += at + r;
                facts += r;
            }
        }
        stage = (stage + 1) % 3;
    }
    for (const std::string& g : cleared.groups) {
        t += Line("group %s cleared", g.c_str());
        facts += Line("group %s cleared", g.c_str());
        if (static_cast<int>(frame) != dropFrame)
            fault(static_cast<int>(frame), "cleared apart from the last body");
    }
    t += Line("fighter experience %d money %d kills %d", p.stats.GetAttr(stats_id::kExperience),
              p.stats.GetMoney(), p.scores[0]);
    facts += Line("fighter experience %d money %d kills %d", p.stats.GetAttr(stats_id::kExperience),
                  p.stats.GetMoney(), p.scores[0]);
    world.Clear();
    host.players.clear();
    return out;
}

// The worked-out facts of the golden file: its lines without the comments
// ("#") and blank lines.
std::string GoldenFacts(const std::string& path) {
    std::ifstream f(path);
    std::string line, facts;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        facts += line + "\n";
    }
    return facts;
}

}  // namespace

TEST(ServerArena, AFighterClearsTheCourtyardAsWorkedOutByHand) {
    const Arena arena = RunArena(20261214);
    const std::string golden = GoldenFacts(VH_ARENA_GOLDEN);
    ASSERT_FALSE(golden.empty()) << VH_ARENA_GOLDEN;
    EXPECT_EQ(arena.facts, golden) << arena.log;
    for (const std::string& f : arena.faults) ADD_FAILURE() << f;
}

TEST(ServerArena, TheSameSeedGivesTheSameFight) {
    EXPECT_EQ(RunArena(5).log, RunArena(5).log);
}

TEST(ServerArena, MendsOfTheSimulation) {
    botrig::SampleWorld sample("mends");
    ASSERT_TRUE(sample.ok);
    plat::SRand(3);
    WorldContent content{&sample.db, &sample.packs, sample.gsn};
    Host host;
    host.defs = &sample.defs;
    host.db = &sample.db;
    ServerWorld world;
    host.world = &world;
    world.SetContent(&content);
    world.SetHosts(&host, nullptr);
    world.SwitchScene(1);
    ASSERT_EQ(world.Definitions().regions.size(), 2u);
    // A second, different level starts from empty lists instead of adding
    // to the first; coming back reads chapter 1 once more.
    world.SwitchScene(2);
    world.SwitchScene(1);
    EXPECT_EQ(world.Definitions().regions.size(), 2u);

    host.players.push_back(std::make_unique<ServerPlayer>(1, nullptr, &host));
    ServerPlayer& p = *host.players.back();
    p.stats = sample.Fighter(3);
    p.weaponNumber = botrig::SampleWorld::kBareHanded;
    p.Setup();
    p.position = {300, 400, 0};
    p.statesAcked = true;
    ServerScene* scene = world.PlacePlayer(1, p);
    ASSERT_NE(scene, nullptr);

    // An item is used only when the player had one.
    p.stats.Set(stats_id::kHealth, 10);
    p.hp = 10;
    p.UseItem(20, 2);
    EXPECT_EQ(p.GetHp(), 10) << "a claimed potion the player does not own does nothing";
    p.stats.GiveItems(20, 2, 1, false);
    p.UseItem(20, 2);
    EXPECT_GT(p.GetHp(), 10);
    EXPECT_EQ(p.stats.CountItem(20, 2), 0);

    // Dropping an item without an item record keeps it.
    p.stats.GiveItems(20, 999, 1, false);
    EXPECT_FALSE(scene->PutItemOnGround(20, 999, p.position, &p, false));
    EXPECT_EQ(p.stats.CountItem(20, 999), 1);
    EXPECT_EQ(scene->Pool()->Count(), 0u);

    // With every monster id taken a spawn is not counted; once one comes
    // back the courtyard spawns with it.
    std::vector<int> taken;
    for (int id; (id = scene->MonsterIds().Take()) >= 0;) taken.push_back(id);
    ASSERT_EQ(scene->Spawners().size(), 1u);
    MonsterSpawnDef* yard = scene->Spawners()[0]->definition;
    p.facing = {1, 0, 0};
    for (int i = 0; i < 100; ++i) world.Update(2);
    EXPECT_EQ(yard->spawned, 0) << "no id, no count";
    EXPECT_TRUE(scene->MonsterBodies().empty());
    EXPECT_EQ(scene->PendingSpawnCount(), 1u) << "the spawn waits for an id";
    scene->MonsterIds().Release(taken[17]);
    for (int i = 0; i < 10 && scene->MonsterBodies().empty(); ++i) {
        p.position = {300, 400, 0};
        world.Update(2);
    }
    ASSERT_EQ(scene->MonsterBodies().size(), 1u);
    EXPECT_EQ(scene->MonsterAt(0)->id, 0x8000 | 17);
    EXPECT_EQ(yard->spawned, 1);

    // An item group that names an item without a record leaves that point
    // empty and fills the other.
    RegionDef region(1);
    SpawnDef groups(1);
    const std::string text =
        "BEGINTRIGGER G TRIGGER \r\nSCRIPT ITEMGROUPDEF\r\nTRIGGERNUM 2\r\nTIME 0\r\nITEM 20 999\r\nITEM 20 "
        "2\r\n"
        "ENDDEF\r\nENDTRIGGER \r\nBEGINTRIGGER H TRIGGER \r\nSCRIPT ITEMGROUP G\r\nENDTRIGGER \r\n";
    groups.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), region);
    const size_t lying = scene->Pool()->Count();
    scene->SetUp(&groups);
    scene->Update(1);
    ASSERT_EQ(scene->Pool()->Count(), lying + 1);
    const GroundItem& filled = *scene->Pool()->Items().back();
    EXPECT_EQ(filled.type, 20);
    EXPECT_EQ(filled.value, 2);
    scene->SetUp(nullptr);
    scene->Pool()->Remove(filled.id);

    // A player leaving the game leaves its permanent items; one changing
    // region leaves nothing.
    world.RemovePlayer(p, false);
    EXPECT_EQ(world.FindScene(1), nullptr);
    EXPECT_EQ(world.Pools()[static_cast<size_t>(world.FindGroundItemPool(1))]->Count(), 0u);
    world.Clear();
    host.players.clear();
}
