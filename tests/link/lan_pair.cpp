// Two processes on one machine play a LAN game: this one hosts a game server
// on 127.0.0.1 at a free port and joins it as the host; the second (this
// program again, "join <port>") finds the game by the local-network search
// on 127.0.0.1, joins it, and each walks until it has seen the other move in
// its snapshots. Exit status 0 when both did.
#include <platform/sys.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gamedata/actor_action.h"
#include "link/game_info.h"
#include "link/session_client.h"
#include "server/local_game_server.h"
#include "tests/server/bot_client.h"

extern char** environ;

using namespace gamelink;
using botrig::BotClient;

namespace {

constexpr uint32_t kGameNumber = 105;
constexpr uint32_t kLimitMs = 20000;

bool Enter(BotClient& b, const char* name, Vec3f at) {
    if (!b.SendEnter(1, name, at)) return false;
    if (!botrig::PumpUntil({&b},
                           [&] { return b.Count(kMsgEntityList) > 0 && b.Count(kMsgSceneState) > 0; })) {
        return false;
    }
    BitPacket ready(kClientPacketBytes);
    BeginMessage(ready, MsgDirection::kClientToServer, kMsgClientReady);
    return b.Send(ready);
}

// Walks along y, looking along `look`, until a snapshot has shown another
// player at two places at least 20 units apart. With `keepWalking`, it goes
// on walking after that while the function says so, so that the other side,
// which may not have seen this one move yet, still can.
bool WalkUntilTheOtherMoves(BotClient& b, Vec3f at, Vec3f look, const std::function<bool()>& keepWalking) {
    const uint32_t start = plat::Milliseconds();
    uint32_t lastUpdate = 0;
    bool seen = false, moved = false;
    Vec3f first;
    const uint32_t own = static_cast<uint32_t>(b.GetClientId());
    while (plat::Milliseconds() - start < kLimitMs) {
        b.Update();
        const uint32_t now = plat::Milliseconds();
        if (now - lastUpdate >= 66) {
            lastUpdate = now;
            at.y += 4.0f;
            PlayerUpdateHead h;
            h.scene = 1;
            h.pos = at;
            h.action = kActWalk;
            h.weapon = botrig::kBotWeapon;
            b.SendUpdate(h, look);
        }
        if (!b.snapshots.empty()) {
            for (const botrig::SnapRecord& r : b.snapshots.back().records) {
                if (r.IsMonster() || r.IsObject() || r.id == own || !r.full) continue;
                if (!seen) {
                    seen = true;
                    first = r.pos;
                } else if (std::hypot(r.pos.x - first.x, r.pos.y - first.y) >= 20.0f) {
                    moved = true;
                }
            }
        }
        if (moved && (!keepWalking || !keepWalking())) return true;
        if (b.IsEnded()) return moved;
        plat::SleepMs(2);
    }
    return moved;
}

int Join(uint16_t port) {
    // The local-network search, pointed at the loopback address.
    BotClient b(NetAddress::kLoopback + 2);
    b.SetSearchBroadcastAddress(NetAddress::kLoopback);
    b.BroadcastQuery(port, kLanQuery);
    if (!botrig::PumpUntil(
            {&b}, [&] { return b.GetFoundGameCount() > 0; }, kLimitMs)) {
        std::fprintf(stderr, "lan_pair join: no game found on port %u\n", port);
        return 1;
    }
    NetAddress found;
    std::string record;
    b.GetFoundGame(0, &found, nullptr, &record);
    uint32_t game = 0, level = 0;
    int players = 0;
    GameChoices choices;
    std::vector<GameInfoPlayer> list;
    if (!ReadGameInfoRecord(record.c_str(), &game, &players, &level, &choices, &list)) {
        std::fprintf(stderr, "lan_pair join: the answer is no game record\n");
        return 1;
    }
    b.Disconnect();
    char name[16];
    std::snprintf(name, sizeof name, "%04u", kGameNumber % 10000);
    if (b.Connect(found, name, "") == 0 ||
        !botrig::PumpUntil({&b}, [&] { return b.GetState() != kSessionConnecting; }) ||
        b.GetState() != kSessionConnected) {
        std::fprintf(stderr, "lan_pair join: cannot connect to the found game\n");
        return 1;
    }
    b.SendJoin(JoinSettings{});
    if (!botrig::PumpUntil({&b}, [&] { return b.Count(kMsgGameStart) > 0; }) ||
        !Enter(b, "Guest", Vec3f{400, 100, 0})) {
        std::fprintf(stderr, "lan_pair join: not admitted into the game\n");
        return 1;
    }
    if (!WalkUntilTheOtherMoves(b, Vec3f{400, 100, 0}, Vec3f{-1, 0, 0}, nullptr)) {
        std::fprintf(stderr, "lan_pair join: never saw the host move\n");
        return 1;
    }
    std::printf("lan_pair join: found game %u (level %u, %d players) and saw the host move\n", game, level,
                players);
    // Stay a little so the host sees this player move too.
    botrig::PumpUntil(
        {&b}, [] { return false; }, 1500);
    return 0;
}

int Host(const char* self) {
    gameserver::LocalGameServer server(kGameNumber);
    if (!server.Open(true, 0) || !server.Start()) {
        std::fprintf(stderr, "lan_pair host: cannot open the game server\n");
        return 1;
    }
    const uint16_t port = server.GetLocalAddress().port;
    BotClient host(NetAddress::kLoopback);
    if (!host.ConnectTo(port, kGameNumber) ||
        !botrig::PumpUntil({&host}, [&] { return host.GetState() != kSessionConnecting; })) {
        std::fprintf(stderr, "lan_pair host: cannot connect to its own server\n");
        return 1;
    }
    host.SendJoin(botrig::HostSettings(4, nullptr, 1));
    if (!botrig::PumpUntil({&host}, [&] { return host.Count(kMsgGameStart) > 0; }) ||
        !Enter(host, "Host", Vec3f{100, 100, 0})) {
        std::fprintf(stderr, "lan_pair host: cannot start the game\n");
        return 1;
    }

    const std::string portText = std::to_string(port);
    char* const args[] = {const_cast<char*>(self), const_cast<char*>("join"),
                          const_cast<char*>(portText.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self, nullptr, nullptr, args, environ) != 0) {
        std::fprintf(stderr, "lan_pair host: cannot start the joining process\n");
        return 1;
    }
    int status = 0;
    bool reaped = false;
    const bool saw = WalkUntilTheOtherMoves(host, Vec3f{100, 100, 0}, Vec3f{1, 0, 0}, [&] {
        reaped = waitpid(child, &status, WNOHANG) == child;
        return !reaped;
    });
    if (!reaped) waitpid(child, &status, 0);
    server.Stop();
    const bool joined = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("lan_pair host: %s the guest move; the guest %s\n", saw ? "saw" : "never saw",
                joined ? "found, joined and saw the host move" : "failed");
    return saw && joined ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "join") return Join(static_cast<uint16_t>(std::atoi(argv[2])));
    return Host(argv[0]);
}
