// Chapter 1 on the in-process server with the sample content: two bots walk
// into the gate, the gate's bandits spawn and fight them, the bots strike
// back until the bandits die, and pick up what they drop. All the while the
// guest bot sends race starts and ends, which a story chapter has no use
// for: they must not reset the gate under the fighters.
//
// `server_chapter` (CTest) stops as soon as a bandit group was cleared and a
// bot picked up a dropped item, with a generous deadline; `server_chapter
// 600` plays for ten minutes and reports what happened.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/actor_action.h"
#include "server/local_game_server.h"
#include "tests/server/bot_client.h"
#include "tests/server/sample_world.h"

using namespace botrig;

namespace {

constexpr int kBots = 2;
constexpr int kGate = 2;

struct Bot {
    std::unique_ptr<BotClient> client = std::make_unique<BotClient>();
    Vec3f pos{300, 1500, 0};
    Vec3f facing{1, 0, 0};
    uint32_t serial = 0;
    int stage = 0;
    uint32_t lastAttackMs = 0;
    uint32_t action = 0;
    int attacks = 0, pickups = 0;
    size_t pickedUpTo = 0;
};

float Dist2(Vec3f a, Vec3f b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// One update of a bot: walk toward what it wants and strike when close.
void Think(Bot& bot, uint32_t now) {
    BotClient& c = *bot.client;
    PlayerUpdateHead h;
    h.scene = kGate;
    h.action = kActIdle;
    h.weapon = kBotWeapon;
    const SnapRecord* target = nullptr;
    if (!c.snapshots.empty()) {
        for (const SnapRecord& r : c.snapshots.back().records) {
            if (!r.IsMonster() || r.health == 0) continue;
            if (!target || Dist2(r.pos, bot.pos) < Dist2(target->pos, bot.pos)) target = &r;
        }
    }
    bool nearItem = false;
    // Items the bot saw appear and not vanish: pick them up one by one, each
    // from beside it (the server takes none from afar), so the bot goes to
    // the item with one update and picks it up with the next.
    while (bot.pickedUpTo < c.itemsSeen.size()) {
        const GroundItemRecord& g = c.itemsSeen[bot.pickedUpTo];
        bool gone = false;
        for (uint32_t id : c.itemsGone) gone = gone || id == g.id;
        if (gone) {
            ++bot.pickedUpTo;
            continue;
        }
        nearItem = true;
        if (Dist2(bot.pos, g.pos) > 60.0f * 60.0f) {
            bot.pos = g.pos;
            break;
        }
        ++bot.pickedUpTo;
        GameMessage m{kMsgPickUpItem, {FieldValue{}}};
        m.values[0].u = g.id;
        c.SendFixed(m);
        break;
    }
    if (target) {
        const float dx = target->pos.x - bot.pos.x, dy = target->pos.y - bot.pos.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > 0) bot.facing = {dx / d, dy / d, 0};
        if (d > 50) {
            // A run's pace: the server takes no faster move.
            const float step = std::min(d - 40, 12.0f);
            bot.pos = {bot.pos.x + bot.facing.x * step, bot.pos.y + bot.facing.y * step, bot.pos.z};
            h.action = kActRun;
        } else if (now - bot.lastAttackMs > 700 && c.snapshots.back().hits.empty()) {
            bot.lastAttackMs = now;
            h.action = static_cast<ActorAction>(kActTargetAttack1 + bot.stage);
            bot.stage = (bot.stage + 1) % 3;
            ++bot.serial;
            h.targets = {static_cast<uint16_t>(target->id)};
            ++bot.attacks;
        } else {
            h.action = kActIdle;
        }
    } else if (!nearItem) {
        bot.facing = {1, 0, 0};
        bot.pos = {300, 1500, 0};
    }
    h.pos = bot.pos;
    h.facing = BitPacket::QuantiseDirection(bot.facing.x, bot.facing.y, 8);
    h.serial = bot.serial & 0xFFu;
    c.SendUpdate(h, {bot.facing.x, bot.facing.y, 0});
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    const uint32_t deadlineMs = seconds > 0 ? static_cast<uint32_t>(seconds) * 1000u : 240000u;
    SampleWorld sample("chapter");
    if (!sample.ok) {
        std::fprintf(stderr, "server_chapter: no sample content\n");
        return 1;
    }
    plat::SRand(11);
    gameserver::LocalGameServer server(105, &sample.db);
    server.SetContent(&sample.packs, sample.gsn);
    server.SetCharDefStore(&sample.defs);
    server.SetLinkTimeout(20000);
    if (!server.Open(true, 0) || !server.Start()) {
        std::fprintf(stderr, "server_chapter: cannot start the server\n");
        return 1;
    }
    const uint16_t port = server.GetLocalAddress().port;
    std::vector<Bot> bots(kBots);
    std::vector<BotClient*> all;
    for (Bot& b : bots) all.push_back(b.client.get());
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "server_chapter: %s\n", what);
        server.Stop();
        return 1;
    };
    const ActorStats fighter = sample.Fighter(20);
    for (int i = 0; i < kBots; ++i) {
        BotClient& b = *bots[static_cast<size_t>(i)].client;
        if (!b.ConnectTo(port, 105) || !PumpUntil(
                                           all, [&] { return b.GetState() == kSessionConnected; }, 60000)) {
            return fail("a bot could not connect");
        }
        b.SendJoin(i == 0 ? HostSettings(4, nullptr, 1) : JoinSettings{});
        if (!PumpUntil(
                all, [&] { return b.Count(kMsgGameStart) > 0; }, 60000))
            return fail("no game start");
        const std::string name = "Bot" + std::to_string(i);
        b.SendEnter(kGate, name.c_str(), bots[static_cast<size_t>(i)].pos, &fighter);
        if (!PumpUntil(
                all, [&] { return b.Count(kMsgSceneState) > 0; }, 60000))
            return fail("no scene states");
        BitPacket ready(kClientPacketBytes);
        BeginMessage(ready, MsgDirection::kClientToServer, kMsgClientReady);
        b.Send(ready);
    }

    const uint32_t start = plat::Milliseconds();
    uint32_t lastThink = 0;
    int cleared = 0, raceMessages = 0;
    GameMessage raceEnd{kMsgEndRace, {FieldValue{}}};
    GameMessage raceStart{kMsgStartRace, {FieldValue{}}};
    raceStart.values[0].f = -3.0f;
    auto pickups = [&] {
        int n = 0;
        for (Bot& b : bots) {
            for (const Received& r : b.client->received) {
                if (r.code == kMsgItemPickedUp &&
                    r.Fixed().U(0) == static_cast<uint32_t>(b.client->GetClientId()))
                    ++n;
            }
        }
        return n;
    };
    while (plat::Milliseconds() - start < deadlineMs) {
        for (BotClient* b : all) b->Update();
        const uint32_t now = plat::Milliseconds();
        if (now - lastThink >= 66) {
            lastThink = now;
            for (Bot& b : bots) Think(b, now);
            bots[1].client->SendFixed(raceStart);
            bots[1].client->SendFixed(raceEnd);
            raceMessages += 2;
        }
        const int groups = bots[0].client->Count(kMsgMonsterGroupCleared);
        if (groups > cleared) {
            cleared = groups;
            // Everything the bandits left is picked up before the gate fills again.
            PumpUntil(
                all, [] { return false; }, 3000);
            for (int step = 0; step < 2; ++step) {
                for (Bot& b : bots) Think(b, plat::Milliseconds());
                PumpUntil(
                    all, [] { return false; }, 500);
            }
            if (seconds == 0 && pickups() > 0) break;
        }
        if (bots[0].client->disconnected >= 0 || bots[1].client->disconnected >= 0)
            return fail("a bot lost its link");
        plat::SleepMs(2);
    }
    server.Stop();
    int attacks = 0, bad = 0, snapshots = 0;
    for (Bot& b : bots) {
        attacks += b.attacks;
        bad += b.client->badSnapshots;
        snapshots += b.client->Count(kMsgWorldSnapshot);
    }
    const int picked = pickups();
    std::printf(
        "server_chapter: %d s, %d snapshots (%d unreadable), %d attacks, %d groups cleared, "
        "%d race messages from the guest, %d items picked up\n",
        static_cast<int>((plat::Milliseconds() - start) / 1000), snapshots, bad, attacks, cleared,
        raceMessages, picked);
    if (bad > 0) return fail("a snapshot did not read whole");
    if (bots[0].client->Count(kMsgRaceStarted) + bots[0].client->Count(kMsgRaceEnded) > 0) {
        return fail("a guest's race message reached the host");
    }
    if (cleared == 0) return fail("no bandit group was cleared");
    if (picked == 0) return fail("no dropped item was picked up");
    return 0;
}
