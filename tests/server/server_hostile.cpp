// Chapter 1 on the in-process server, stepped as its thread steps it (a
// step, then 50 ms of the clients' time), with two honest players fighting
// the gate's bandits and chatting, and a guest beside them who cheats: first
// quietly (the baseline), then with 400 hostile messages a second (positions
// that are no numbers or out of reach, blocks carried across the gate,
// scene numbers the level lacks, other scenes' monster groups and traps,
// chat and notice floods). Prints the mean step cost of both phases and
// their ratio; fails when an honest chat line is lost or a link drops.
//
// `server_hostile` (CTest) runs 3 seconds a phase; `server_hostile 30` runs
// 30; `--strict` also fails when the loaded step costs more than 3 times the
// quiet one (a timing, so not for a shared machine).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/actor_action.h"
#include "server/local_game_server.h"
#include "tests/server/bot_client.h"
#include "tests/server/sample_world.h"

using namespace botrig;

namespace {

constexpr int kChapter = 1;
constexpr int kGate = 2;
constexpr int kHostileRate = 400;

uint32_t Loopback(int n) {
    return NetAddress::kLoopback + static_cast<uint32_t>(n);
}

struct Honest {
    BotClient* client;
    Vec3f pos;
    uint32_t serial = 0;
    uint32_t lastAttackMs = 0;
    int chatsSent = 0;
};

// One update of an honest player: stand its ground and strike the nearest
// living bandit in reach now and then.
void Think(Honest& h, uint32_t now) {
    BotClient& c = *h.client;
    PlayerUpdateHead u;
    u.scene = kGate;
    u.pos = h.pos;
    u.weapon = kBotWeapon;
    u.action = kActIdle;
    if (!c.snapshots.empty() && now - h.lastAttackMs > 700) {
        for (const SnapRecord& r : c.snapshots.back().records) {
            if (!r.IsMonster() || r.health == 0) continue;
            if (std::hypot(r.pos.x - h.pos.x, r.pos.y - h.pos.y) > 60) continue;
            h.lastAttackMs = now;
            u.action = kActTargetAttack1;
            ++h.serial;
            u.targets = {static_cast<uint16_t>(r.id)};
            break;
        }
    }
    u.serial = h.serial & 0xFFu;
    c.SendUpdate(u);
}

// The cheat's next message, cycling through the kinds.
void SendHostile(BotClient& b, int n) {
    const float nan = std::nanf("");
    PlayerUpdateHead u;
    u.scene = kGate;
    u.weapon = kBotWeapon;
    u.pos = {500, 1500, 0};
    switch (n % 10) {
        case 0:
            u.pos = {nan, 1500, 0};
            b.SendUpdate(u);
            return;
        case 1:
            u.pos = {(n & 32) ? 1150.0f : -150.0f, (n & 64) ? 1950.0f : 1050.0f, 0};
            b.SendUpdate(u);
            return;
        case 2:
            u.action = kActHoldObject;
            u.heldIndex = 0;
            u.holdFlag = 1;
            u.heldPos = {-100, 1000, 0};
            b.SendUpdate(u);
            return;
        case 3:
            u.scene = 9 + static_cast<uint32_t>(n % 200);
            b.SendUpdate(u);
            return;
        case 4: {
            GameMessage chat{kMsgChat, {FieldValue{}}};
            chat.values[0].text = "flood " + std::to_string(n);
            b.SendFixed(chat);
            return;
        }
        case 5:
            b.SendFixed(Text(kMsgSetMonster, "COURTYARD", {static_cast<uint32_t>(n / 10) & 1u}));
            return;
        case 6:
            b.SendFixed(Text(kMsgShowNpcWeapon, "GUARD", {1, 1}));
            return;
        case 7:
            b.SendFixed(Msg(kMsgSetAuto, {1}));
            return;
        case 8:
            b.SendFixed(Text(kMsgTrap, "SPIKES", {1}));
            return;
        default: {
            GameMessage m{kMsgSetNpcPosition, {FieldValue{}, FieldValue{}}};
            m.values[0].text = "VILLAGER";
            m.values[1].u = 1;
            m.values[1].pos = {nan, 1e30f, 0};
            b.SendFixed(m);
            return;
        }
    }
}

double NowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 3;
    bool strict = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--strict") == 0)
            strict = true;
        else
            seconds = std::max(1, std::atoi(argv[i]));
    }
    SampleWorld sample("hostile");
    if (!sample.ok) {
        std::fprintf(stderr, "server_hostile: no sample content\n");
        return 1;
    }
    plat::SRand(5);
    gameserver::LocalGameServer server(105, &sample.db);
    server.SetContent(&sample.packs, sample.gsn);
    server.SetCharDefStore(&sample.defs);
    server.SetLinkTimeout(20000);
    if (!server.Open(true, 0)) {
        std::fprintf(stderr, "server_hostile: cannot open the server\n");
        return 1;
    }
    const uint16_t port = server.GetLocalAddress().port;
    BotClient ann(Loopback(0)), bo(Loopback(2)), cheat(Loopback(3));
    std::vector<BotClient*> all{&ann, &bo, &cheat};
    // The server steps here, on this thread, between the clients' turns.
    std::vector<double> stepUs;
    auto step = [&] {
        const double t0 = NowUs();
        server.Tick();
        stepUs.push_back(NowUs() - t0);
    };
    auto pumpUntil = [&](const std::function<bool()>& done, uint32_t limitMs) {
        const uint32_t start = plat::Milliseconds();
        while (plat::Milliseconds() - start < limitMs) {
            step();
            for (BotClient* b : all) b->Update();
            if (done()) return true;
            plat::SleepMs(5);
        }
        return false;
    };
    auto enter = [&](BotClient& b, bool host, Vec3f pos, const char* name) {
        if (!b.ConnectTo(port, 105) || !pumpUntil([&] { return b.GetState() == kSessionConnected; }, 20000))
            return false;
        b.SendJoin(host ? HostSettings(4, nullptr, kChapter) : JoinSettings{});
        if (!pumpUntil([&] { return b.Count(kMsgGameStart) > 0; }, 20000)) return false;
        const ActorStats fighter = sample.Fighter(20);
        b.SendEnter(kGate, name, pos, &fighter);
        if (!pumpUntil([&] { return b.Count(kMsgSceneState) > 0; }, 20000)) return false;
        if (!host) return true;
        BitPacket ready(kClientPacketBytes);
        BeginMessage(ready, MsgDirection::kClientToServer, kMsgClientReady);
        return b.Send(ready);
    };
    if (!enter(ann, true, {480, 1480, 0}, "Ann") || !enter(bo, false, {520, 1480, 0}, "Bo") ||
        !enter(cheat, false, {500, 1520, 0}, "Cheat")) {
        std::fprintf(stderr, "server_hostile: the players could not enter\n");
        return 1;
    }
    std::vector<Honest> honest{{&ann, {480, 1480, 0}}, {&bo, {520, 1480, 0}}};

    // One phase: steps as the thread takes them, 50 ms of client time
    // between them. Returns the mean step in microseconds.
    int hostileSent = 0;
    auto phase = [&](bool hostile) {
        stepUs.clear();
        const uint32_t start = plat::Milliseconds();
        uint32_t lastThink = 0, lastChat = 0;
        while (plat::Milliseconds() - start < static_cast<uint32_t>(seconds) * 1000u) {
            step();
            const uint32_t turn = plat::Milliseconds();
            while (plat::Milliseconds() - turn < gameserver::LocalGameServer::kTickMs) {
                const uint32_t now = plat::Milliseconds();
                if (now - lastThink >= 66) {
                    lastThink = now;
                    for (Honest& h : honest) Think(h, now);
                    // Quiet, the cheat only says where it stands.
                    if (!hostile) {
                        PlayerUpdateHead u;
                        u.scene = kGate;
                        u.pos = {500, 1520, 0};
                        u.weapon = kBotWeapon;
                        cheat.SendUpdate(u);
                    }
                }
                if (now - lastChat >= 1000) {
                    lastChat = now;
                    for (Honest& h : honest) {
                        GameMessage chat{kMsgChat, {FieldValue{}}};
                        chat.values[0].text = "line " + std::to_string(h.chatsSent++);
                        h.client->SendFixed(chat);
                    }
                }
                // 400 a second, spread over the turn.
                const int due =
                    hostile ? static_cast<int>(static_cast<uint64_t>(now - start) * kHostileRate / 1000) : 0;
                while (hostile && hostileSent < due) SendHostile(cheat, hostileSent++);
                for (BotClient* b : all) b->Update();
                plat::SleepMs(2);
            }
        }
        double sum = 0;
        for (double us : stepUs) sum += us;
        return stepUs.empty() ? 0.0 : sum / static_cast<double>(stepUs.size());
    };
    const double quiet = phase(false);
    const size_t quietSteps = stepUs.size();
    hostileSent = 0;
    const double loaded = phase(true);
    const size_t loadedSteps = stepUs.size();

    // Every honest chat line reaches the other honest player.
    auto linesFrom = [](const BotClient& to, const BotClient& from) {
        int n = 0;
        for (const Received& r : to.received)
            n += r.code == kMsgChatRelay && r.Fixed().U(0) == static_cast<uint32_t>(from.GetClientId());
        return n;
    };
    const bool chatsArrived = pumpUntil(
        [&] {
            return linesFrom(ann, bo) == honest[1].chatsSent && linesFrom(bo, ann) == honest[0].chatsSent;
        },
        20000);
    const bool linked = ann.GetState() == kSessionConnected && bo.GetState() == kSessionConnected &&
                        cheat.GetState() == kSessionConnected;
    const double ratio = quiet > 0 ? loaded / quiet : 0.0;
    std::printf(
        "server_hostile: %d s a phase; quiet step %.1f us over %zu steps; with %d hostile messages "
        "(%d a second) %.1f us over %zu steps; ratio %.2f (goal under 3); honest chat %s; links %s\n",
        seconds, quiet, quietSteps, hostileSent, kHostileRate, loaded, loadedSteps, ratio,
        chatsArrived ? "all arrived" : "LOST", linked ? "kept" : "DROPPED");
    for (BotClient* b : all) b->Disconnect();
    if (!chatsArrived || !linked) return 1;
    if (strict && ratio > 3.0) return 1;
    return 0;
}
