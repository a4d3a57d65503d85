// Four bot clients play on the in-process server through a relay that drops
// 10 % of the datagrams both ways: they join, enter, send their updates,
// chat, trade and leave. Every chat line must reach every other bot exactly
// once and in order. `server_soak 60` runs the full minute; CTest runs a few
// seconds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/local_game_server.h"
#include "tests/link/link_rig.h"
#include "tests/server/bot_client.h"

using namespace botrig;

namespace {

// Builds the common start of the trade messages: value 0 holds the client id of the other side.
// Messages that carry more, such as the offer and its result, push their second value after it, so
// the order of the values matters.
GameMessage Partner(uint8_t code, uint32_t partner) {
    GameMessage m{code, {FieldValue{}}};
    m.values[0].u = partner;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    // With no argument the run lasts 3 seconds. Text that is not a number gives 0, which skips the
    // timed loop entirely, yet one trade must still complete in the wait after it.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
    gameserver::LocalGameServer server(105);
    // Every bot reaches the server through the relay's loopback sockets.
    if (!server.Open(true, 0) || !server.Start()) {
        std::fprintf(stderr, "server_soak: cannot start the server\n");
        return 1;
    }
    linkrig::FilterSchedule schedule;
    schedule.seed = 7;
    schedule.dropPercent = 10;
    // The relay needs the server's port, so it can only be built once Open has succeeded. From
    // here on the bots are given `front`, never the server's own port, or their datagrams would
    // bypass the drops.
    linkrig::FilterProxy proxy(NetAddress(NetAddress::kLoopback, server.GetLocalAddress().port), schedule);
    const uint16_t front = proxy.FrontAddress().port;

    constexpr int kBots = 4;
    std::vector<std::unique_ptr<BotClient>> bots;
    for (int i = 0; i < kBots; ++i) bots.push_back(std::make_unique<BotClient>());
    // Plain pointers for the loops below; `bots` keeps the ownership and must outlive them.
    std::vector<BotClient*> all;
    for (auto& b : bots) all.push_back(b.get());
    // Waits for a condition while keeping the relay and every bot moving. Neither advances by
    // itself here, so a plain sleep would stall the traffic being waited for. `done` is tested
    // once per round after the updates and may do work of its own, as the trade wait does. The
    // unsigned difference stays right when the millisecond counter wraps.
    auto pump = [&](const std::function<bool()>& done, uint32_t limitMs) {
        const uint32_t start = plat::Milliseconds();
        while (plat::Milliseconds() - start < limitMs) {
            proxy.Pump();
            for (BotClient* b : all) b->Update();
            if (done()) return true;
            plat::SleepMs(2);
        }
        return false;
    };
    // Returns the exit code, so that main can report, stop the server and leave in one statement.
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "server_soak: %s\n", what);
        server.Stop();
        return 1;
    };

    // The bots come in strictly one after another: bot 0 joins with the host settings, and each
    // later one starts only when the previous one has its entity list. Bots already in are still
    // updated by `pump` meanwhile, which keeps their links served.
    for (int i = 0; i < kBots; ++i) {
        BotClient& b = *bots[i];
        if (!b.ConnectTo(front, 105) || !pump([&] { return b.GetState() == kSessionConnected; }, 60000)) {
            return fail("a bot could not connect");
        }
        b.SendJoin(i == 0 ? HostSettings(4) : JoinSettings{});
        if (!pump([&] { return b.Count(kMsgGameStart) > 0; }, 60000)) return fail("no game start");
        const std::string name = "Bot" + std::to_string(i);
        // Each bot has the money it offers in its trades.
        ActorStats purse;
        purse.SetFilename("m011");
        purse.ChangeMoney(0, 100000);
        b.SendEnter(1, name.c_str(), {10, 20, 0}, &purse);
        if (!pump([&] { return b.Count(kMsgEntityList) > 0; }, 60000)) return fail("no entity list");
        BitPacket ready(kClientPacketBytes);
        BeginMessage(ready, MsgDirection::kClientToServer, kMsgClientReady);
        b.Send(ready);
    }
    if (!pump(
            [&] {
                for (auto& b : bots) {
                    // Only bot 0 is held to a count: it was first in, so it must be told of the 3
                    // that followed. For the others the threshold is 0, which is always met.
                    if (b->Count(kMsgEntityEnter) < (&b == &bots[0] ? kBots - 1 : 0)) return false;
                }
                return true;
            },
            10000)) {
        return fail("the bots do not see each other");
    }

    // Serves as both the number of lines a bot has sent and the number written into its next line.
    std::vector<int> chatsSent(kBots, 0);
    int tradesDone = 0, tradeStep = 0;
    const uint32_t a = static_cast<uint32_t>(bots[0]->GetClientId());
    const uint32_t b1 = static_cast<uint32_t>(bots[1]->GetClientId());
    // One trade after another between the first two bots.
    auto stepTrade = [&] {
        BotClient &ta = *bots[0], &tb = *bots[1];
        switch (tradeStep) {
            case 0:
                ta.SendFixed(Partner(kMsgTradeRequest, b1));
                tradeStep = 1;
                break;
            case 1:
                if (tb.Count(kMsgTradeRequested) > tradesDone) {
                    tb.SendFixed(Partner(kMsgTradeAccept, a));
                    tradeStep = 2;
                }
                break;
            case 2:
                if (ta.Count(kMsgTradeAccepted) > tradesDone) {
                    GameMessage offer = Partner(kMsgTradeAddItem, b1);
                    FieldValue item;
                    item.item = {26, 100};
                    offer.values.push_back(item);
                    ta.SendFixed(offer);
                    tradeStep = 3;
                }
                break;
            case 3:
                if (tb.Count(kMsgTradeItemAdded) > tradesDone) {
                    GameMessage result = Partner(kMsgTradeAddItemResult, a);
                    FieldValue ok;
                    ok.u = 1;
                    result.values.push_back(ok);
                    tb.SendFixed(result);
                    tradeStep = 4;
                }
                break;
            case 4:
                if (ta.Count(kMsgTradeAddItemReply) > tradesDone) {
                    ta.SendFixed(Partner(kMsgTradeClose, b1));
                    tradeStep = 5;
                }
                break;
            case 5:
                if (tb.Count(kMsgTradeClosed) > tradesDone) {
                    // Raising this lifts the threshold of every step at once, so it must happen
                    // only when the closing message, the last of the trade, has arrived.
                    ++tradesDone;
                    tradeStep = 0;
                }
                break;
        }
    };
    const uint32_t start = plat::Milliseconds();
    uint32_t lastUpdate = 0, lastChat = 0;
    while (plat::Milliseconds() - start < static_cast<uint32_t>(seconds) * 1000u) {
        const uint32_t now = plat::Milliseconds();
        // About 15 updates a second for each bot, and below about 4 chat lines a second.
        if (now - lastUpdate >= 66) {
            lastUpdate = now;
            for (auto& b : bots) b->SendUpdate(1);
        }
        if (now - lastChat >= 250) {
            lastChat = now;
            for (int i = 0; i < kBots; ++i) {
                GameMessage chat{kMsgChat, {FieldValue{}}};
                // The running number in the text is what lets the check at the end notice a lost,
                // repeated or swapped line.
                chat.values[0].text = "line " + std::to_string(chatsSent[i]++);
                bots[i]->SendFixed(chat);
            }
        }
        stepTrade();
        proxy.Pump();
        for (BotClient* bot : all) bot->Update();
        for (BotClient* bot : all) {
            if (bot->GetState() != kSessionConnected) return fail("a bot lost its link");
        }
        plat::SleepMs(2);
    }
    // A slow machine may not finish a trade in the timed part: the first one
    // must still complete once the resends catch up.
    if (tradesDone == 0 && !pump(
                               [&] {
                                   stepTrade();
                                   return tradesDone > 0;
                               },
                               20000)) {
        return fail("no trade completed");
    }
    // Everything sent must arrive: give the resends time.
    auto expected = [&](int receiver) {
        int n = 0;
        for (int i = 0; i < kBots; ++i) n += i == receiver ? 0 : chatsSent[i];
        return n;
    };
    if (!pump(
            [&] {
                for (int i = 0; i < kBots; ++i) {
                    // Waits for at least the expected number; surplus lines are caught by the
                    // exact comparison further down.
                    if (bots[i]->Count(kMsgChatRelay) < expected(i)) return false;
                }
                return true;
            },
            15000)) {
        return fail("chat lines were lost");
    }
    int errors = 0;
    for (int r = 0; r < kBots; ++r) {
        // One counter per sender, plus a spare last slot for sender ids outside 1 to 4, so that a
        // bad id cannot index past the end.
        std::vector<int> next(kBots + 1, 0);
        for (const Received& m : bots[r]->received) {
            if (m.code != kMsgChatRelay) continue;
            GameMessage g = m.Fixed();
            const int from = static_cast<int>(g.U(0));
            // Sender ids start at 1, so id 1 maps to index 0 and id 4 to index 3; 0 or 5 goes to
            // the spare slot 4.
            const int sender = from - 1 < kBots && from >= 1 ? from - 1 : kBots;
            if (g.Text(1) != "line " + std::to_string(next[static_cast<size_t>(sender)]++)) ++errors;
        }
        if (bots[r]->Count(kMsgChatRelay) != expected(r)) ++errors;
    }
    // Bot 0 stays connected until last, because it is the one that must see the other 3 leave.
    for (int i = kBots - 1; i >= 1; --i) bots[i]->Disconnect();
    // A missing leave does not stop the run here: the summary is still printed, and the exit code
    // reports the failure.
    const bool leavesSeen = pump([&] { return bots[0]->Count(kMsgEntityLeave) >= kBots - 1; }, 10000);
    bots[0]->Disconnect();
    server.Stop();
    std::printf(
        "server_soak: %d s, 4 bots, %llu of %llu datagrams dropped, chat lines sent %d/%d/%d/%d, "
        "trades %d, order or count errors %d, leaves %s\n",
        seconds, static_cast<unsigned long long>(proxy.Dropped()),
        static_cast<unsigned long long>(proxy.Forwarded() + proxy.Dropped()), chatsSent[0], chatsSent[1],
        chatsSent[2], chatsSent[3], tradesDone, errors, leavesSeen ? "seen" : "missing");
    return errors == 0 && tradesDone > 0 && leavesSeen ? 0 : 1;
}
