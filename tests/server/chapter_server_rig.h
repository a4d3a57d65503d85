// A fixture of chapter 1's real server on loopback: the sample world, the
// server on its thread and the bots' way in up to the game's start. The
// rigs below it add how their bots enter.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

    // Connects and joins (the host with chapter 1) until the game starts.
    bool JoinGame(BotClient& b, bool host) {
        if (!b.ConnectTo(port, kGameNumber) ||
            !PumpUntil({&b}, [&] { return b.GetState() != gamelink::kSessionConnecting; }) ||
            b.GetState() != gamelink::kSessionConnected) {
            return false;
        }
        b.SendJoin(host ? HostSettings(4, nullptr, kChapter) : gamelink::JoinSettings{});
        return PumpUntil({&b}, [&] { return b.Count(gamelink::kMsgGameStart) > 0; });
    }

    SampleWorld sample;
    std::unique_ptr<gameserver::LocalGameServer> server;
    uint16_t port = 0;
};

}  // namespace botrig
