// A small lobby of our own for the tests: a meta server that hands out a
// service list, and a lobby server that logs players in, keeps saved games,
// runs the replicated game list and echoes the hosting check's datagrams.
// It runs on its own thread on 127.0.0.1 and speaks the lobby protocol.
#pragma once

#include <platform/net.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TestLobby {
  public:
    struct Options {
        std::map<std::string, std::string> accounts{{"alice", "secret"}, {"bob", "hunter2"}};
        int32_t saveSlotCount = 4;
        bool echo = true;
        int serverEntries = 1;  // lobby servers named in the service list
    };

    explicit TestLobby(Options options);
    TestLobby() : TestLobby(Options{}) {}
    ~TestLobby();

    bool Start();
    void Stop();

    uint16_t MetaPort() const { return metaPort_; }
    uint16_t LobbyPort() const { return lobbyPort_; }
    uint16_t EchoPort() const { return echoPort_; }

    // What the lobby has seen (safe from the test thread).
    std::set<int32_t> ReportedPlayers() const;
    int Logins() const { return logins_.load(); }
    int Reports() const { return reports_.load(); }
    std::string LastPasswordSeen() const;
    size_t StoredSaves() const;

  private:
    struct State;
    void Loop();

    Options options_;
    std::unique_ptr<State> state_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> logins_{0};
    std::atomic<int> reports_{0};
    uint16_t metaPort_ = 0;
    uint16_t lobbyPort_ = 0;
    uint16_t echoPort_ = 0;
    mutable std::mutex mutex_;
    std::set<int32_t> reported_;
    std::string lastPassword_;
    size_t storedSaves_ = 0;
};
