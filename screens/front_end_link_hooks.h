// What the front-end screens ask of the game link to start, find, join and
// host games. The network glue implements it; the application hands it to the
// world, which hands it to the front end it makes, which hands it to its
// screens. Without one the screens run without the link (a chapter in the
// world alone, no hosting, no lobby) and say so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/game_create_options.h"
#include "link/game_info.h"

class ActorStats;
class StatusTextPanel;

// A saved game of the logged-in account as the lobby lists it.
struct LobbySaveView {
    std::string modelFile;  // "m0%d%d.cha" from an honest lobby
    int32_t head = 0, body = 0;
    std::string name;
};

class FrontEndLinkHooks {
  public:
    virtual ~FrontEndLinkHooks() = default;
    // Kept for implementers; the screens go by whether they were handed one.
    virtual bool Installed() const { return false; }
    // Hosts a story chapter in the process (LAN mode) and connects to it.
    virtual bool HostLocalGame(int /*level*/) { return false; }
    // Hosts a LAN or online game (by the network mode) with these options;
    // false with the reason in `failure`, and nothing of it left running.
    virtual bool HostGame(const GameCreateOptions& /*options*/, int /*level*/, std::string* failure) {
        if (failure) failure->clear();
        return false;
    }
    // 0 online through the lobby, 1 local and LAN.
    virtual void SetNetMode(int /*mode*/) {}
    virtual bool LoginToLobby(const char* /*account*/, const char* /*password*/) { return false; }
    virtual bool JoinLobbyGameServer(int /*entry*/) { return false; }
    virtual bool RequestGameList() { return false; }
    // Save slots the lobby granted the account at login (0 none).
    virtual int LobbySaveSlots() const { return 0; }
    // Deletes the lobby client and the protocol client a failed login left
    // and goes back to the local network mode.
    virtual void AbandonLogin() {}

    // ---- the lobby screen's found games
    // Where the rows of found games go (null: nowhere); kept across clients.
    virtual void SetGameListView(gamelink::GameListView* /*view*/) {}
    // The level, choices (with the game name) and players of the found game
    // with `key` (the key its row carries) as its host's answer says; false
    // when that game is no longer listed.
    virtual bool FoundGameInfo(int /*key*/, uint32_t* /*level*/, gamelink::GameChoices* /*choices*/,
                               std::vector<gamelink::GameInfoPlayer>* /*players*/) const {
        return false;
    }
    virtual bool JoinFoundGame(int /*key*/, const char* /*password*/) { return false; }
    virtual std::string ConnectionStateText() const { return "Error..."; }
    virtual std::string LobbyStateText() const { return "Error..."; }
    virtual bool FetchNews() { return false; }
    // The news ticker the last fetched page made; null before one (and
    // without a link, which fetches none).
    virtual StatusTextPanel* NewsTicker() { return nullptr; }

    // ---- the account's saved games on the lobby (slot = index of the list)
    virtual std::vector<LobbySaveView> LobbySaves() const { return {}; }
    virtual void SetSaveGameSlot(int /*slot*/) {}
    virtual bool LoadLobbySave(int /*slot*/, ActorStats* /*record*/) { return false; }
    virtual bool StoreLobbySave(int /*slot*/, const ActorStats& /*record*/) { return false; }
    virtual void DeleteLobbySave(int /*slot*/) {}
};
