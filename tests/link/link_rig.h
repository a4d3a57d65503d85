// Loopback rig for the link tests and the soak program: a clock the test
// moves, a UDP relay that drops, duplicates, delays and reorders datagrams by
// a seeded schedule, and a thread that runs a game server's update loop.
#pragma once

#include <platform/net.h>
#include <platform/sys.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "link/test_game_server.h"

namespace linkrig {

// A process-wide clock in microseconds that tests step by hand; safe to read
// from the server thread while the test thread moves it.
class VirtualClock : public plat::ClockSource {
  public:
    VirtualClock() { plat::SetClockSource(this); }
    ~VirtualClock() override { plat::SetClockSource(nullptr); }
    bool Counter(int64_t* ticks) override {
        *ticks = now_.load();
        return true;
    }
    bool Frequency(int64_t* perSecond) override {
        *perSecond = 1'000'000;
        return true;
    }
    void AdvanceMs(uint32_t ms) { now_.fetch_add(static_cast<int64_t>(ms) * 1000); }

  private:
    std::atomic<int64_t> now_{5'000'000};
};

struct FilterSchedule {
    uint32_t seed = 1;
    int dropPercent = 0;
    int duplicatePercent = 0;
    int delayPercent = 0;     // share of datagrams held back
    uint32_t maxDelayMs = 0;  // held back 1..maxDelay ms (so later ones overtake them)
};

// A relay between clients and one server. Clients send to FrontAddress();
// each client gets its own upstream socket, so the server sees one address
// per client and its answers go back through the same filter.
class FilterProxy {
  public:
    FilterProxy(const plat::NetAddress& server, const FilterSchedule& schedule)
        : server_(server), schedule_(schedule), rng_(schedule.seed) {
        front_.Create(plat::NetSocket::kUdp);
        front_.SetNonBlocking(true);
        front_.Bind(plat::NetAddress(plat::NetAddress::kLoopback, 0));
        front_.GetLocalAddress(&frontAddress_);
    }

    plat::NetAddress FrontAddress() const { return frontAddress_; }

    // Moves whatever has arrived and sends what is due. Thread: the caller's.
    void Pump() {
        const uint32_t now = plat::Milliseconds();
        uint8_t buf[2048];
        plat::NetAddress from;
        for (int i = 0; i < 512; ++i) {
            const int r = front_.ReceiveFrom(buf, sizeof buf, &from);
            if (r <= 0) break;
            if (capture_) fromClients_.emplace_back(buf, buf + r);
            Upstream& up = UpstreamFor(from);
            Schedule(now, up.socket.get(), server_, buf, static_cast<size_t>(r));
        }
        for (auto& [addr, up] : upstreams_) {
            for (int i = 0; i < 512; ++i) {
                const int r = up.socket->ReceiveFrom(buf, sizeof buf, &from);
                if (r <= 0) break;
                if (capture_) fromServer_.emplace_back(buf, buf + r);
                if (silenceServer_) continue;
                Schedule(now, &front_, up.client, buf, static_cast<size_t>(r));
            }
        }
        for (auto it = held_.begin(); it != held_.end();) {
            if (static_cast<int32_t>(now - it->due) >= 0) {
                it->via->SendTo(it->bytes.data(), it->bytes.size(), it->to);
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Sends `bytes` to every client from the relay's own address, which the
    // clients take for the server's: what an attacker who can forge the
    // server's address (or sits on the path) can do.
    void InjectToClients(const uint8_t* bytes, size_t n) {
        for (auto& [addr, up] : upstreams_) front_.SendTo(bytes, n, up.client);
    }
    // Sends `bytes` to the server from each client's relay socket, which the
    // server takes for that client's address and port.
    void InjectToServer(const uint8_t* bytes, size_t n) {
        for (auto& [addr, up] : upstreams_) up.socket->SendTo(bytes, n, server_);
    }
    // Keeps a copy of every datagram that reaches the relay from now on, as
    // an eavesdropper on the path would.
    void Capture(bool on) { capture_ = on; }
    const std::vector<std::vector<uint8_t>>& FromClients() const { return fromClients_; }
    const std::vector<std::vector<uint8_t>>& FromServer() const { return fromServer_; }
    // Drops everything the server sends from now on.
    void SilenceServer(bool on) { silenceServer_ = on; }
    // Every client's traffic leaves from a new socket on `address`, as when a
    // home router maps the player to a new port mid-game; what the server
    // still sends to the old ones is lost.
    void RebindUpstreams(uint32_t address = plat::NetAddress::kLoopback) {
        for (auto& [key, up] : upstreams_) {
            auto fresh = std::make_unique<plat::NetSocket>();
            fresh->Create(plat::NetSocket::kUdp);
            fresh->SetNonBlocking(true);
            fresh->Bind(plat::NetAddress(address, 0));
            up.socket = std::move(fresh);
        }
    }

    uint64_t Dropped() const { return dropped_; }
    uint64_t Duplicated() const { return duplicated_; }
    uint64_t Delayed() const { return delayed_; }
    uint64_t Forwarded() const { return forwarded_; }

  private:
    struct Upstream {
        plat::NetAddress client;
        std::unique_ptr<plat::NetSocket> socket;
    };
    struct Held {
        uint32_t due;
        plat::NetSocket* via;
        plat::NetAddress to;
        std::vector<uint8_t> bytes;
    };

    Upstream& UpstreamFor(const plat::NetAddress& client) {
        const uint64_t key = (static_cast<uint64_t>(client.address) << 16) | client.port;
        auto it = upstreams_.find(key);
        if (it != upstreams_.end()) return it->second;
        Upstream up;
        up.client = client;
        up.socket = std::make_unique<plat::NetSocket>();
        up.socket->Create(plat::NetSocket::kUdp);
        up.socket->SetNonBlocking(true);
        up.socket->Bind(plat::NetAddress(plat::NetAddress::kLoopback, 0));
        return upstreams_.emplace(key, std::move(up)).first->second;
    }

    bool Roll(int percent) { return percent > 0 && static_cast<int>(rng_() % 100) < percent; }

    void Schedule(uint32_t now, plat::NetSocket* via, const plat::NetAddress& to, const uint8_t* data,
                  size_t n) {
        if (Roll(schedule_.dropPercent)) {
            ++dropped_;
            return;
        }
        const int copies = Roll(schedule_.duplicatePercent) ? 2 : 1;
        if (copies == 2) ++duplicated_;
        for (int c = 0; c < copies; ++c) {
            uint32_t delay = 0;
            if (schedule_.maxDelayMs > 0 && Roll(schedule_.delayPercent)) {
                delay = 1 + static_cast<uint32_t>(rng_() % schedule_.maxDelayMs);
                ++delayed_;
            }
            ++forwarded_;
            if (delay == 0) {
                via->SendTo(data, n, to);
            } else {
                held_.push_back(Held{now + delay, via, to, std::vector<uint8_t>(data, data + n)});
            }
        }
    }

    plat::NetAddress server_;
    FilterSchedule schedule_;
    std::mt19937 rng_;
    plat::NetSocket front_;
    plat::NetAddress frontAddress_;
    std::map<uint64_t, Upstream> upstreams_;
    std::deque<Held> held_;
    bool silenceServer_ = false;
    bool capture_ = false;
    std::vector<std::vector<uint8_t>> fromClients_, fromServer_;
    uint64_t dropped_ = 0, duplicated_ = 0, delayed_ = 0, forwarded_ = 0;
};

// Runs server.Update() on its own thread until stopped; work posted with
// Post runs on that thread between updates.
class ServerThread {
  public:
    explicit ServerThread(gamelink::TestGameServer& server) : server_(server) {}
    ~ServerThread() { Stop(); }

    void Start() {
        running_.store(true);
        thread_.Start([this] {
            while (running_.load()) {
                RunPosted();
                server_.Update();
                plat::SleepMs(1);
            }
            RunPosted();
        });
    }
    void Stop() {
        if (!running_.exchange(false)) return;
        thread_.Join(5000);
    }
    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(work));
    }
    // Runs `work` on the server thread and waits for it.
    void Call(std::function<void()> work) {
        std::atomic<bool> done{false};
        Post([&] {
            work();
            done.store(true);
        });
        while (!done.load()) plat::SleepMs(1);
    }

  private:
    void RunPosted() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(mutex_);
            work.swap(posted_);
        }
        for (auto& w : work) w();
    }

    gamelink::TestGameServer& server_;
    plat::Thread thread_;
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace linkrig
