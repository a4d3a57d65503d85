// link_flood_soak [SECONDS]: the link against floods on loopback, with the
// server stepped as in play (a step, then 50 ms of waiting in which it reads
// its socket). Each phase runs SECONDS (default 5) and prints:
//   - forged challenges at 5,000/s at a connecting client's port (through a
//     relay that stands for the server's address): connects made of 20;
//   - junk at 20,000/s from one address, then from 4,096 addresses, then
//     first hellos at 20,000/s from 4,096 addresses: three established
//     clients' reliable lines (lost, and the worst round trip beside the
//     unloaded one), 20 connects and their slowest time, the bytes the
//     server sent the flooding addresses per byte they sent it, and the
//     server thread's processor time per second beside the unloaded one.
// Exit status 0 only when every figure meets its goal.
#include <platform/sys.h>
#include <sodium.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/hello_gate.h"
#include "link/session_client.h"
#include "link/test_game_server.h"
#include "tests/link/link_rig.h"

using namespace gamelink;

namespace {

// Runs one server thread, flood senders and client sessions against each other on loopback and
// turns their counters into a verdict. ForgedChallenges and RunPhase drive their clients from the
// main thread, while each Flood sends from a thread of its own; the counters those threads share
// with the main one are atomics. FloodPhase wraps RunPhase in a running Flood and adds its byte
// counts to the result. The unloaded run has to come before the floods, because Report judges
// their round trips against it. One ServerLoop serves the whole run, so its processor time is
// compared by differences.
constexpr uint32_t kStepMs = 50;
constexpr uint32_t kFrameMs = 10;

// Returns each message to its sender reliably, so a Player can match an echo to the line it sent
// and time the full round trip.
class EchoServer : public TestGameServer {
  protected:
    void OnMessage(int id, const uint8_t* data, size_t length) override {
        SendTo(id, data, length, kSendReliable);
    }
};

// Reads the processor time of the calling thread only. The server thread therefore has to call it
// itself and publish the figure; a call from the main thread would measure the clients.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The server on its own thread, stepped as the game steps it.
class ServerLoop {
  public:
    ServerLoop() {
        // Port 0 lets the system pick a free port, so the address can be built only after Open,
        // and before any client asks for it.
        server.Open(0);
        address = NetAddress(NetAddress::kLoopback, server.GetLocalAddress().port);
        thread_ = std::thread([this] {
            while (run_.load()) {
                server.Update();
                server.ReadWhileWaiting(kStepMs, [this] { return !run_.load(); });
                // Published once per step, so a reader sees a total that may be about one step
                // old. Over a phase of seconds that hardly moves the average.
                cpu_.store(ThreadCpuSeconds());
            }
        });
    }
    ~ServerLoop() {
        // The flag has to be cleared before the join, or the loop would never end. The join in
        // turn comes before the members are destroyed, as the thread still uses server until then.
        run_.store(false);
        thread_.join();
    }
    double Cpu() const { return cpu_.load(); }

    EchoServer server;
    NetAddress address;

  private:
    std::atomic<bool> run_{true};
    std::atomic<double> cpu_{0};
    std::thread thread_;
};

// Senders of one kind of datagram at a steady rate, from sockets bound to
// the given addresses; they count what they send and what comes back.
class Flood {
  public:
    enum Kind { kJunk, kFirstHello };
    Flood(const NetAddress& target, uint32_t sources, uint32_t perSecond, Kind kind)
        : target_(target), perSecond_(perSecond), kind_(kind) {
        for (uint32_t i = 0; i < sources; ++i) {
            auto s = std::make_unique<NetSocket>();
            // 127.1.x.y: addresses of their own, as spoofed sources would be.
            const uint32_t at = sources == 1 ? NetAddress::kLoopback + 2 : 0x7F010000u + 1 + i;
            // A socket that can't be set up is skipped in both vectors, so ports_[i] stays the
            // port of sockets_[i]. The rate stays the same and is spread over the sockets that
            // remain.
            if (!s->Create(NetSocket::kUdp) || !s->SetNonBlocking(true) || !s->Bind(NetAddress(at, 0)))
                continue;
            NetAddress local;
            s->GetLocalAddress(&local);
            ports_.push_back(local.port);
            sockets_.push_back(std::move(s));
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~Flood() {
        run_.store(false);
        thread_.join();
    }
    uint64_t Sent() const { return sentBytes_.load(); }
    uint64_t Back() const { return backBytes_.load(); }
    uint64_t Datagrams() const { return sent_.load(); }

  private:
    void Run() {
        std::vector<uint8_t> junk(1400);
        randombytes_buf(junk.data(), junk.size());
        const auto start = std::chrono::steady_clock::now();
        uint64_t due = 0;
        size_t next = 0;
        uint8_t buf[2048];
        while (run_.load() && !sockets_.empty()) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The quota follows elapsed time instead of a fixed count per turn, so a late wake-up
            // is made good: 3 ms after the start at 20,000/s the target is 60, and the loop sends
            // whatever is missing up to that.
            const uint64_t target = static_cast<uint64_t>(elapsed * perSecond_);
            for (; due < target; ++due) {
                const size_t i = next++ % sockets_.size();
                LinkPacket p;
                size_t n;
                const uint8_t* bytes;
                if (kind_ == kJunk) {
                    // Lengths run from 8 to 207 bytes. The start offset is taken modulo 1400 - n,
                    // so the slice stays inside the junk buffer.
                    n = 8 + junk[due % junk.size()] % 200;
                    bytes = junk.data() + (due * 7) % (junk.size() - n);
                } else {
                    p.type = kPacketHello;
                    p.senderPort = ports_[i];
                    HelloHead head;
                    // Only the low byte of the counter goes into the nonce, so its first byte
                    // repeats every 256 datagrams; the sources rotate separately through next.
                    head.nonce[0] = static_cast<uint8_t>(due);
                    head.Write(p);
                    // Zeros fill the space after the head, so that the hello carries
                    // kChallengePayloadBytes in all.
                    const uint8_t zeros[kChallengePayloadBytes - HelloHead::kBytes] = {};
                    p.Append(zeros, sizeof zeros);
                    n = p.Size();
                    bytes = p.Datagram();
                }
                // due advances even when a send fails, so a refused datagram isn't retried. Only
                // accepted ones reach the counters, which keeps the back/sent ratio honest.
                if (sockets_[i]->SendTo(bytes, n, target_) > 0) {
                    sentBytes_ += n;
                    ++sent_;
                }
            }
            // Each socket is drained to the end on every turn, so replies don't pile up in the
            // receive buffers and go uncounted.
            for (auto& s : sockets_) {
                NetAddress from;
                int r;
                while ((r = s->ReceiveFrom(buf, sizeof buf, &from)) > 0)
                    backBytes_ += static_cast<uint64_t>(r);
            }
            plat::SleepMs(1);
        }
    }

    NetAddress target_;
    uint32_t perSecond_;
    Kind kind_;
    std::vector<std::unique_ptr<NetSocket>> sockets_;
    std::vector<uint16_t> ports_;
    std::atomic<bool> run_{true};
    std::atomic<uint64_t> sentBytes_{0}, backBytes_{0}, sent_{0};
    std::thread thread_;
};

// A player: sends a numbered reliable line every 100 ms and times its echo.
class Player : public SessionClient {
  public:
    uint32_t sentLines = 0, gotLines = 0, outOfOrder = 0;
    uint32_t worstRoundTrip = 0;
    // Indexed by line number: Play appends one entry per line, and OnReceive looks up the number
    // echoed back.
    std::vector<uint32_t> sentAt;
    void Play(uint32_t now) {
        if (GetState() != kSessionConnected || now - lastLine_ < 100) return;
        lastLine_ = now;
        const std::string line = std::to_string(sentLines);
        sentAt.push_back(now);
        ++sentLines;
        SendUserData(line.data(), line.size(), kSendReliable);
    }

  protected:
    void OnReceive(const uint8_t* data, size_t length) override {
        const uint32_t n = static_cast<uint32_t>(
            std::strtoul(std::string(reinterpret_cast<const char*>(data), length).c_str(), nullptr, 10));
        // gotLines doubles as the number expected next. If 0, 1, 3, 2 arrive, then 3 meets an
        // expected 2 and 2 meets an expected 3, which counts two out of order and none lost.
        if (n != gotLines) ++outOfOrder;
        ++gotLines;
        // The bound keeps a number that was never sent from reading past sentAt.
        if (n < sentAt.size()) worstRoundTrip = std::max(worstRoundTrip, plat::Milliseconds() - sentAt[n]);
    }

  private:
    uint32_t lastLine_ = 0;
};

// RunPhase fills everything but the flood fields, which stay zero unless FloodPhase sets them.
struct PhaseResult {
    uint32_t lines = 0, lost = 0, outOfOrder = 0, worstRoundTrip = 0;
    int connects = 0, connected = 0;
    uint32_t slowestConnect = 0;
    double cpuPerSecond = 0;
    uint64_t floodSent = 0, floodBack = 0, floodDatagrams = 0;
};

// Three players hold their sessions through `seconds` while 20 newcomers
// connect one after another (each dropped once connected).
PhaseResult RunPhase(ServerLoop& loop, double seconds, const std::function<void()>& eachFrame = {}) {
    PhaseResult out;
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < 3; ++i) {
        players.push_back(std::make_unique<Player>());
        players.back()->Connect(loop.address, "0105");
    }
    auto pump = [&](uint32_t now) {
        for (auto& p : players) {
            p->Update();
            p->Play(now);
        }
        if (eachFrame) eachFrame();
    };
    const uint32_t begin = plat::Milliseconds();
    // Waits up to 3 s for the three sessions and goes on regardless. Players already connected
    // start sending here, so their lines count from before the measured span.
    while (plat::Milliseconds() - begin < 3000) {
        pump(plat::Milliseconds());
        bool all = true;
        for (auto& p : players) all = all && p->GetState() == kSessionConnected;
        if (all) break;
        plat::SleepMs(kFrameMs);
    }
    const double cpu0 = loop.Cpu();
    const uint32_t start = plat::Milliseconds();
    const uint32_t length = static_cast<uint32_t>(seconds * 1000);
    std::unique_ptr<Player> newcomer;
    uint32_t connectStart = 0;
    while (plat::Milliseconds() - start < length) {
        const uint32_t now = plat::Milliseconds();
        pump(now);
        // One newcomer at a time, and none in the last 1,500 ms, so that each has its full time
        // limit before the phase ends.
        if (!newcomer && out.connects < 20 && now - start < length - 1500) {
            newcomer = std::make_unique<Player>();
            newcomer->Connect(loop.address, "0105");
            connectStart = now;
            ++out.connects;
        }
        if (newcomer) {
            newcomer->Update();
            if (newcomer->GetState() == kSessionConnected) {
                ++out.connected;
                out.slowestConnect = std::max(out.slowestConnect, now - connectStart);
                newcomer.reset();
            } else if (newcomer->GetState() == kSessionIdle || now - connectStart > 1500) {
                out.slowestConnect = std::max(out.slowestConnect, now - connectStart);
                newcomer.reset();
            }
        }
        plat::SleepMs(kFrameMs);
    }
    // The lines still in flight get a second to arrive.
    const uint32_t settle = plat::Milliseconds();
    while (plat::Milliseconds() - settle < 1000) {
        // Update without Play: echoes are still taken in, but no new line is sent that could be
        // counted as lost.
        for (auto& p : players) p->Update();
        plat::SleepMs(kFrameMs);
    }
    // Both the processor time and the wall time include the settling second, so the quotient stays
    // a true average.
    out.cpuPerSecond = (loop.Cpu() - cpu0) / (static_cast<double>(plat::Milliseconds() - start) / 1000.0);
    for (auto& p : players) {
        out.lines += p->sentLines;
        // The minimum keeps the unsigned difference from wrapping should more echoes than lines
        // arrive.
        out.lost += p->sentLines - std::min(p->sentLines, p->gotLines);
        out.outOfOrder += p->outOfOrder;
        out.worstRoundTrip = std::max(out.worstRoundTrip, p->worstRoundTrip);
        // A dropped session is charged 1,000 lines, so the phase fails even if every line sent
        // before the drop came back.
        if (p->GetState() != kSessionConnected) out.lost += 1000;
    }
    return out;
}

bool Report(const char* name, const PhaseResult& r, const PhaseResult& calm, bool checkRatio) {
    // Zero for a phase without a flood, which also avoids dividing by zero.
    const double ratio =
        r.floodSent ? static_cast<double>(r.floodBack) / static_cast<double>(r.floodSent) : 0;
    std::printf(
        "%-40s lines %u lost %u reordered %u worst round trip %u ms (unloaded %u ms); connects %d/%d, "
        "slowest %u "
        "ms; flood %llu datagrams, bytes back/sent %.3f; server CPU %.1f %% of a core (unloaded %.1f %%)\n",
        name, r.lines, r.lost, r.outOfOrder, r.worstRoundTrip, calm.worstRoundTrip, r.connected, r.connects,
        r.slowestConnect, static_cast<unsigned long long>(r.floodDatagrams), ratio, 100 * r.cpuPerSecond,
        100 * calm.cpuPerSecond);
    // The round trip may exceed the unloaded one by 1,000 ms: with 60 ms unloaded, 1,060 still
    // passes. Processor time is printed but not judged.
    return r.lost == 0 && r.outOfOrder == 0 && r.worstRoundTrip <= calm.worstRoundTrip + 1000 &&
           r.connected == 20 && r.slowestConnect <= 1000 && (!checkRatio || ratio <= 1.0);
}

PhaseResult FloodPhase(ServerLoop& loop, double seconds, uint32_t sources, Flood::Kind kind) {
    // The flood starts here, before RunPhase connects its players, so their handshakes are under
    // load as well. It stops when flood is destroyed on return, after the counters have been read.
    Flood flood(loop.address, sources, 20000, kind);
    PhaseResult r = RunPhase(loop, seconds);
    r.floodSent = flood.Sent();
    r.floodBack = flood.Back();
    r.floodDatagrams = flood.Datagrams();
    return r;
}

// 20 connects through a relay standing for the server's address, while
// forged challenges reach the client from there at 5,000 a second.
bool ForgedChallenges(ServerLoop& loop) {
    linkrig::FilterProxy relay(loop.address, linkrig::FilterSchedule{});
    LinkKeyPair forger;
    forger.Generate();
    int made = 0;
    uint32_t slowest = 0, forged = 0;
    const uint32_t first = plat::Milliseconds();
    for (int i = 0; i < 20; ++i) {
        Player c;
        c.Connect(relay.FrontAddress(), "0105");
        const uint32_t start = plat::Milliseconds();
        while (c.GetState() == kSessionConnecting && plat::Milliseconds() - start < 5000) {
            const uint32_t now = plat::Milliseconds();
            // The quota runs over all 20 connects, at 5 per millisecond since first: 200 ms in,
            // 1,000 are due. Forgeries go out before Update and Pump, so they can reach the client
            // ahead of the server's answer.
            for (; forged < (now - first) * 5;) {
                LinkPacket p;
                p.type = kPacketChallenge;
                p.senderPort = loop.address.port;
                HelloHead head;
                randombytes_buf(&head, sizeof head);
                // Keeps the random key from being zero.
                head.key |= 1;
                head.Write(p);
                p.Append(forger.publicKey, kLinkPublicKeyBytes);
                relay.InjectToClients(p.Datagram(), p.Size());
                ++forged;
            }
            c.Update();
            relay.Pump();
            plat::SleepMs(1);
        }
        if (c.GetState() == kSessionConnected) {
            ++made;
            slowest = std::max(slowest, plat::Milliseconds() - start);
        }
    }
    const double elapsed = static_cast<double>(plat::Milliseconds() - first) / 1000.0;
    std::printf("%-40s connects %d/20, slowest %u ms, %u forged challenges in %.2f s (%.0f/s)\n",
                "forged challenges, 5,000/s:", made, slowest, forged, elapsed, forged / elapsed);
    return made == 20;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    // libsodium has to be initialised before the server, the key pair or the junk buffer use it. A
    // negative result means failure; 1 only means it was already done.
    if (sodium_init() < 0) return 2;
    ServerLoop loop;
    bool ok = ForgedChallenges(loop);
    const PhaseResult calm = RunPhase(loop, seconds);
    // Compared with itself, the unloaded run meets the round-trip goal by definition; its lines
    // and connects are still judged.
    ok = Report("unloaded:", calm, calm, false) && ok;
    // Report stands left of && so that the phase runs and prints even after an earlier one has
    // failed.
    ok = Report("junk 20,000/s from one address:", FloodPhase(loop, seconds, 1, Flood::kJunk), calm, true) &&
         ok;
    ok = Report("junk 20,000/s from 4,096 addresses:", FloodPhase(loop, seconds, 4096, Flood::kJunk), calm,
                true) &&
         ok;
    ok =
        Report("first hellos 20,000/s, 4,096 addresses:", FloodPhase(loop, seconds, 4096, Flood::kFirstHello),
               calm, true) &&
        ok;
    std::printf("%s\n", ok ? "all goals met" : "GOALS MISSED");
    return ok ? 0 : 1;
}
