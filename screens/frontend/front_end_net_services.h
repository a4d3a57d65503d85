// What the account check dialog and the lobby screen ask of the game link,
// the lobby client and the world: logging in, the found games, joining one,
// the state texts and the news. The game's front end provides the real ones;
// the defaults fail or do nothing, so the screens run without a network.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/game_info.h"

// One player of a found game, as its host described it. Nothing here is
// checked: the host may be anyone on the network.
struct FoundGamePlayerView {
    std::string name;
    int32_t job = 0;  // 1..4 from an honest host
    int32_t level = 0;
};

// A found game as its host's game-information answer describes it.
struct FoundGameView {
    std::string name;
    int32_t level = 0;
    bool password = false;
    // The host's eight choice codes (the game-creation record's order).
    int32_t choices[8] = {};
    std::vector<FoundGamePlayerView> players;
};

class FrontEndNetServices {
  public:
    virtual ~FrontEndNetServices() = default;

    // ---- online login
    // Online network mode, the lobby login, its game server, the online save
    // limit and the first game list. False when any step failed; the network
    // mode and the half-built clients are reset then.
    virtual bool StartOnlineLogin(const char* /*account*/, const char* /*password*/) { return false; }
    // The lobby client's state as a text for the player.
    virtual std::string LobbyStateText() { return "Error..."; }
    // The account's saved characters from the lobby into the save slots.
    virtual void LoadOnlineSaveSlots() {}
    virtual void FetchNews() {}

    // ---- found games
    // Empties the lobby's game list and asks the lobby (online) or the local
    // network (LAN) again.
    virtual void RequestGameList() {}
    // False when there is no such found game or its answer is unreadable.
    virtual bool FoundGame(int /*key*/, FoundGameView* /*out*/) { return false; }
    // Connects the game link to found game `key` and waits for the game to
    // start; `password` null for an open game.
    virtual bool JoinFoundGame(int /*key*/, const char* /*password*/) { return false; }
    // The text for the game link's refusal of the last join.
    virtual std::string ConnectionStateText() { return "Error..."; }

    // ---- the world
    // The world's network mode word: 0 story, 1 LAN, 2 online.
    virtual int PlayMode() { return 0; }
    virtual void SetPlayMode(int /*mode*/) {}
    // Race variable n (0..7) of the world, the game mode's rules.
    virtual void SetRaceVar(int /*n*/, int /*value*/) {}
    // String-table entry `id`; "Error..." when the table lacks it.
    virtual std::string GameString(int /*id*/) { return "Error..."; }
    // The level list's name of level n; empty when none.
    virtual std::string LevelName(int /*n*/) { return {}; }
    // The news page's lines one at a time (from the first when `first`);
    // false when none is left.
    virtual bool NewsLine(bool /*first*/, std::string* /*line*/) { return false; }
    // The scrolling status text of online play.
    virtual void SetStatusTextShown(bool /*on*/) {}
    // Moves the scrolling status text on by `amount` pixels.
    virtual void AdvanceStatusText(float /*amount*/) {}

    // ---- the lobby's game list
    // Where the game link lists the found games; none (nullptr) lists them nowhere.
    virtual gamelink::GameListView* GameListView() { return nullptr; }
};
