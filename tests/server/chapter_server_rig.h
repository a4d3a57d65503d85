// A fixture of chapter 1's real server on loopback: the sample world, the
// server on its thread and the bots' way in up to the game's start. The
// rigs below it add how their bots enter.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/local_game_server.h"
#include "tests/server/bot_client.h"
#include "tests/server/sample_world.h"

namespace botrig {

class ChapterServerRig : public ::testing::Test {
  protected:
    static constexpr uint32_t kGameNumber = 105;
    static constexpr int kChapter = 1;

    explicit ChapterServerRig(const std::string& name) : sample(name) {}

    void StartServer() {
        ASSERT_TRUE(sample.ok);
        server = std::make_unique<gameserver::LocalGameServer>(kGameNumber, &sample.db);
        server->SetLinkTimeout(20000);
        server->SetContent(&sample.packs, sample.gsn);
        server->SetCharDefStore(&sample.defs);
        ASSERT_TRUE(server->Open(true, 0));
        port = server->GetLocalAddress().port;
        ASSERT_TRUE(server->Start());
    }
    void TearDown() override {
        if (server) server->Stop();
    }

    // Connects and joins (the host with chapter 1, its first option letting
    // players fight each other or not) until the game starts.
    bool JoinGame(BotClient& b, bool host, bool playersFight = false) {
        if (!b.ConnectTo(port, kGameNumber) ||
            !PumpUntil({&b}, [&] { return b.GetState() != gamelink::kSessionConnecting; }) ||
            b.GetState() != gamelink::kSessionConnected) {
            return false;
        }
        gamelink::JoinSettings join = host ? HostSettings(4, nullptr, kChapter) : gamelink::JoinSettings{};
        join.firstGame = playersFight ? 1 : 0;
        b.SendJoin(join);
        return PumpUntil({&b}, [&] { return b.Count(gamelink::kMsgGameStart) > 0; });
    }
    // Enters `scene` at `pos` with `profile` once joined; the host then
    // reports ready.
    bool EnterScene(BotClient& b, bool host, int scene, Vec3f pos, const char* name,
                    const ActorStats& profile) {
        b.SendEnter(scene, name, pos, &profile);
        if (!PumpUntil({&b}, [&] { return b.Count(gamelink::kMsgSceneState) > 0; })) return false;
        if (!host) return true;
        gamelink::BitPacket ready(gamelink::kClientPacketBytes);
        gamelink::BeginMessage(ready, gamelink::MsgDirection::kClientToServer, gamelink::kMsgClientReady);
        return b.Send(ready);
    }
    // Everything `b` sent reliably so far has been handled once its query is
    // answered; `all` are pumped meanwhile (`b` alone when empty).
    static bool Handled(BotClient& b, std::vector<BotClient*> all = {}) {
        if (all.empty()) all.push_back(&b);
        const int before = b.Count(gamelink::kMsgGlobalValue);
        b.SendFixed(Msg(gamelink::kMsgQueryGlobal, {0}));
        return PumpUntil(all, [&] { return b.Count(gamelink::kMsgGlobalValue) > before; });
    }
    gameserver::LocalGameServer& Stopped() {
        server->Stop();
        return *server;
    }

    SampleWorld sample;
    std::unique_ptr<gameserver::LocalGameServer> server;
    uint16_t port = 0;
};

}  // namespace botrig
