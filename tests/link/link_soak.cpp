// link_soak SECONDS [SEED]: a server process and a client process on
// 127.0.0.1 hold a session through a lossy relay (20 % drop, duplicate and
// delay each way) and stream numbered reliable messages both ways. At the
// end both sides report lost and repeated messages; exit status 0 only when
// there were none.
#include <platform/sys.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/session_client.h"
#include "link/test_game_server.h"
#include "tests/link/link_rig.h"

using namespace gamelink;

namespace {

// Counts a numbered stream: in order, lost (skipped) or repeated.
struct StreamCheck {
    // Next number due. Both senders start at 0, so a lost first message shows as a gap as well.
    uint64_t expected = 0;
    uint64_t received = 0;
    uint64_t lost = 0;
    uint64_t repeated = 0;
    // Compares each number with the next one due. With expected at 3, a 5 adds 2 to lost, counts
    // as received and moves expected to 6. A 4 that comes after that lands in repeated, and lost
    // is not taken back.
    void Take(uint64_t n) {
        if (n == expected) {
            ++expected;
            ++received;
        } else if (n > expected) {
            lost += n - expected;
            expected = n + 1;
            ++received;
        } else {
            ++repeated;
        }
    }
};

class SoakServer : public TestGameServer {
  public:
    StreamCheck fromClient;
    uint64_t sent = 0;
    // RunServer streams only once this is above zero, so -1 holds the stream back until a client
    // has been added.
    int client = -1;
    // Set by the first END. It stops the server's own stream, so the sent count in the report is
    // final.
    bool ended = false;
    bool left = false;
    uint64_t clientSent = 0;

  protected:
    void OnClientAdded(int id) override { client = id; }
    void OnClientLeft(int, int) override { left = true; }
    void OnMessage(int id, const uint8_t* data, size_t length) override {
        // The data comes with a length, so it is copied into a string to give strtoull a
        // terminated text. A message with neither prefix, such as the client's unreliable noise,
        // is ignored.
        const std::string m(reinterpret_cast<const char*>(data), length);
        if (m.rfind("C ", 0) == 0) {
            fromClient.Take(std::strtoull(m.c_str() + 2, nullptr, 10));
        } else if (m.rfind("END ", 0) == 0 && !ended) {
            // Only the first END is answered, so a single report goes out.
            ended = true;
            clientSent = std::strtoull(m.c_str() + 4, nullptr, 10);
            // Five 64-bit numbers of up to 20 digits, with their spaces and the word REPORT, need
            // at most 112 bytes including the terminator.
            char report[160];
            // The order of these five numbers must match the sscanf in SoakClient::OnReceive.
            std::snprintf(report, sizeof report, "REPORT %llu %llu %llu %llu %llu",
                          static_cast<unsigned long long>(fromClient.received),
                          static_cast<unsigned long long>(fromClient.lost),
                          static_cast<unsigned long long>(fromClient.repeated),
                          static_cast<unsigned long long>(clientSent), static_cast<unsigned long long>(sent));
            SendTo(id, report, std::strlen(report), kSendReliable);
        }
    }
};

class SoakClient : public SessionClient {
  public:
    StreamCheck fromServer;
    bool haveReport = false;
    unsigned long long srvReceived = 0, srvLost = 0, srvRepeated = 0, srvSawSent = 0, srvSent = 0;

  protected:
    void OnReceive(const uint8_t* data, size_t length) override {
        const std::string m(reinterpret_cast<const char*>(data), length);
        if (m.rfind("S ", 0) == 0) {
            fromServer.Take(std::strtoull(m.c_str() + 2, nullptr, 10));
        } else if (m.rfind("REPORT ", 0) == 0) {
            // A report counts only when all five numbers were read, since main leaves its loop as
            // soon as this is true.
            haveReport = std::sscanf(m.c_str(), "REPORT %llu %llu %llu %llu %llu", &srvReceived, &srvLost,
                                     &srvRepeated, &srvSawSent, &srvSent) == 5;
        }
    }
};

// Runs in the child process, and its return value becomes the exit status: 2 when the server can't
// open or hand over its port, otherwise 0. The port is read back after Open because the parent has
// no other way to learn it.
int RunServer(int portPipe) {
    SoakServer server;
    if (!server.Open(0)) return 2;
    const uint16_t port = server.GetLocalAddress().port;
    // Raw bytes are enough here, as both ends of the pipe are the same program on one machine.
    if (write(portPipe, &port, sizeof port) != sizeof port) return 2;
    close(portPipe);
    uint32_t lastSend = plat::Milliseconds();
    uint32_t endedAt = 0;
    const uint32_t start = plat::Milliseconds();
    for (;;) {
        server.Update();
        const uint32_t now = plat::Milliseconds();
        // A reliable stream towards the client, three a second, until END.
        if (server.client > 0 && !server.ended && now - lastSend >= 333) {
            // Moves on even when the send below is refused, so the next try waits another 333 ms.
            lastSend = now;
            const std::string m = "S " + std::to_string(server.sent);
            // The number advances only when the message was accepted. A refused send is retried
            // under the same number and can't look like a loss to the client.
            if (server.SendTo(server.client, m.data(), m.size(), kSendReliable)) ++server.sent;
        }
        // Zero means that END has not come yet, so the time is stored once and starts the
        // five-second stay.
        if (server.ended && endedAt == 0) endedAt = now;
        // Stay a while after the report so its resends can get through.
        if (endedAt != 0 && (server.left || now - endedAt > 5000)) break;
        // One hour is the upper limit for the server process, whatever the client does. The
        // unsigned difference stays right when the millisecond counter wraps.
        if (now - start > 3600u * 1000u) break;
        // Waits briefly for a datagram instead of spinning. The result doesn't matter, because
        // Update runs on the next pass either way.
        server.GetSocket().CanRead(2);
    }
    server.Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: link_soak SECONDS [SEED]\n");
        return 2;
    }
    const uint32_t seconds = static_cast<uint32_t>(std::atoi(argv[1]));
    const uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 2026;
    int fds[2];
    if (pipe(fds) != 0) return 2;
    // Forks before the relay and the client exist, so the child inherits the pipe but none of
    // their sockets.
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        close(fds[0]);
        // _exit leaves without running the parent's exit handlers or flushing stdio buffers copied
        // by the fork.
        _exit(RunServer(fds[1]));
    }
    // With the parent's write end still open, the read below would block for good if the child
    // died before writing its port.
    close(fds[1]);
    uint16_t port = 0;
    if (read(fds[0], &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "link_soak: the server process did not start\n");
        return 2;
    }
    close(fds[0]);

    linkrig::FilterSchedule sched;
    sched.seed = seed;
    sched.dropPercent = 20;
    sched.duplicatePercent = 20;
    sched.delayPercent = 20;
    sched.maxDelayMs = 150;
    // The client is given the relay's front address and not the server's port, so its traffic has
    // to pass the filter.
    linkrig::FilterProxy proxy(NetAddress(NetAddress::kLoopback, port), sched);
    SoakClient client;
    client.Connect(proxy.FrontAddress(), "0105");

    const uint32_t start = plat::Milliseconds();
    uint32_t lastSend = start;
    uint64_t sent = 0;
    uint64_t ticks = 0;
    bool endSent = false;
    uint32_t endAt = 0;
    int status = 0;
    for (;;) {
        client.Update();
        // The relay lives in this process and needs pumping to carry traffic, which is why the two
        // closing loops below pump it too.
        proxy.Pump();
        const uint32_t now = plat::Milliseconds();
        // The game's pattern: an unreliable update 15 times a second and now
        // and then a reliable message (here three a second). Without a
        // reorder buffer on the receiving side, heavy loss allows only a few
        // reliable messages a second.
        if (client.GetState() == kSessionConnected && !endSent && now - lastSend >= 66) {
            lastSend = now;
            // Every fifth tick of 66 ms gives a reliable message about each 330 ms. As on the
            // server, the number advances only when the send is accepted.
            if (++ticks % 5 == 0) {
                const std::string m = "C " + std::to_string(sent);
                if (client.SendUserData(m.data(), m.size(), kSendReliable)) ++sent;
            }
            const char noise[] = "unreliable update";
            client.SendUserData(noise, sizeof noise, 0);
        }
        if (!endSent && now - start >= seconds * 1000u) {
            // END carries the final count, and endSent stops the stream so that count stays valid
            // for the comparison at the end.
            const std::string m = "END " + std::to_string(sent);
            client.SendUserData(m.data(), m.size(), kSendReliable);
            endSent = true;
            endAt = now;
        }
        // Tested before the link state, so a report that has arrived counts even if the link has
        // ended by the same pass.
        if (client.haveReport) break;
        if (client.GetState() == kSessionIdle) {
            std::fprintf(stderr, "link_soak: the link ended (reason %d)\n", client.GetReason());
            status = 1;
            break;
        }
        if (endSent && now - endAt > 20000) {
            std::fprintf(stderr, "link_soak: no report from the server\n");
            status = 1;
            break;
        }
        plat::SleepMs(1);
    }
    // Let the last acknowledgements through before leaving.
    for (int i = 0; i < 300; ++i) {
        client.Update();
        proxy.Pump();
        plat::SleepMs(1);
    }
    const ReliableChannel::Stats st = client.GetChannel().GetStats();
    std::printf(
        "link_soak: client channel: %u resends, %u reliable refused out of order, %u unreliable lost\n",
        st.resends, st.reliableOutOfOrder, st.unreliableLost);
    // The leave lets the server stop at once through its left flag. If the relay drops it, the
    // server's five-second stay after END ends the process.
    client.Disconnect();
    for (int i = 0; i < 200; ++i) {  // carry the leave packets to the server
        proxy.Pump();
        plat::SleepMs(1);
    }
    int childStatus = 0;
    // Collects the child's raw wait status, which is 0 only after a normal exit with code 0.
    waitpid(child, &childStatus, 0);

    const auto& fs = client.fromServer;
    std::printf(
        "link_soak: %u s, relay dropped %llu, duplicated %llu, delayed %llu of %llu datagrams\n", seconds,
        static_cast<unsigned long long>(proxy.Dropped()), static_cast<unsigned long long>(proxy.Duplicated()),
        static_cast<unsigned long long>(proxy.Delayed()), static_cast<unsigned long long>(proxy.Forwarded()));
    std::printf("link_soak: client -> server: sent %llu, received %llu, lost %llu, repeated %llu\n",
                static_cast<unsigned long long>(sent), client.srvReceived, client.srvLost,
                client.srvRepeated);
    std::printf("link_soak: server -> client: sent %llu, received %llu, lost %llu, repeated %llu\n",
                client.srvSent, static_cast<unsigned long long>(fs.received),
                static_cast<unsigned long long>(fs.lost), static_cast<unsigned long long>(fs.repeated));
    // The totals are compared as well as the lost counters, because StreamCheck sees a gap only
    // when a later number arrives. If 10 were sent and the last one vanished, lost would be 0 but
    // received 9. A run that sent nothing also fails.
    const bool clean = status == 0 && client.haveReport && client.srvReceived == sent &&
                       client.srvSawSent == sent && client.srvLost == 0 && client.srvRepeated == 0 &&
                       fs.lost == 0 && fs.repeated == 0 && fs.received == client.srvSent && sent > 0 &&
                       childStatus == 0;
    std::printf("link_soak: %s\n", clean ? "no lost or repeated reliable message" : "FAILED");
    return clean ? 0 : 1;
}
