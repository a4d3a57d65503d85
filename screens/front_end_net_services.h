// The front end's side of the network screens: the game link's found games,
// joining and login through the link hooks, the world's mode, race variables
// and texts, and the lobby screen as the place where found games are listed.
#pragma once

#include "link/game_info.h"
#include "screens/frontend/front_end_net_services.h"

class FrontEndContext;
class FrontEndLinkHooks;
class ScreenPlayView;
class StatusTextPanel;

// The lobby screen's game list as the game link fills it.
class LobbyGameListView : public gamelink::GameListView {
  public:
    // Rows go into the lobby screen of `context`; names come from its world's database.
    explicit LobbyGameListView(FrontEndContext* context) : context_(context) {}
    std::string LevelName(uint32_t levelNumber) override;
    std::string GameString(int id) override;
    void AddGameRow(const gamelink::FoundGameRow& row) override;
    void KeepRows(const std::vector<int>& keys) override;
    void ClearRows() override;

  private:
    FrontEndContext* context_;
};

class FrontEndNet : public FrontEndNetServices {
  public:
    // The services of `context`'s network screens, over its front end and world.
    explicit FrontEndNet(FrontEndContext* context) : context_(context), gameList_(context) {}
    gamelink::GameListView* GameListView() override { return &gameList_; }
    bool StartOnlineLogin(const char* account, const char* password) override;
    std::string LobbyStateText() override;
    void LoadOnlineSaveSlots() override;
    void FetchNews() override;
    void RequestGameList() override;
    bool FoundGame(int key, FoundGameView* out) override;
    bool JoinFoundGame(int key, const char* password) override;
    std::string ConnectionStateText() override;
    int PlayMode() override;
    void SetPlayMode(int mode) override;
    void SetRaceVar(int n, int value) override;
    std::string GameString(int id) override;
    std::string LevelName(int n) override;
    bool NewsLine(bool first, std::string* line) override;
    void SetStatusTextShown(bool on) override;
    void AdvanceStatusText(float amount) override;

  private:
    // The game link, the play view and the news ticker of the context's
    // world; null without one.
    FrontEndLinkHooks* Link() const;
    ScreenPlayView* Play() const;
    StatusTextPanel* NewsTicker() const;

    FrontEndContext* context_;
    LobbyGameListView gameList_;
};
