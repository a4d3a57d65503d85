// The lobby's client application: connects to the meta server and then to a
// lobby server, logs in, keeps the replicated game list, sends the lobby
// requests and prints what comes back; also a slash-command console.
//
// Main thread only, except ReportOnline, which may be called from any thread:
// the report is queued and sent by the next Run on the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>

#include "middleware/ds/gds_app.h"
#include "middleware/ds/gds_stub.h"
#include "middleware/ds/gsy_game_list.h"
#include "middleware/lobby/lobby_msgs.h"

class LobbyClientApp : public GDsApp {
  public:
    LobbyClientApp();
    ~LobbyClientApp() override;

    int Run(int32_t time) override;
    void Tick(int32_t time) override { SendPing(time); }
    const GUtMsgHandlerTable* GetHandlerTable() const override { return &kTable; }

    // Sends over the current connection: false (with a log line) when the
    // lobby connection is down and the request was not sent.
    bool SendToServer(GDsMsg& msg);
    void ConnectToMeta();
    bool RequestGameList();
    bool RequestSaveGames();
    bool SendSaveGame(const SaveGameTuple& tuple);
    bool SendDeleteSaveGame(int32_t id);
    bool SendLoadSaveGame(int32_t id);
    // Safe from any thread: the numbers are queued and go out from the next Run.
    void ReportOnline(const std::deque<int32_t>& players);
    void SendPing(int32_t time);
    virtual bool ExecuteCommand(const char* line);

    void SetMetaAddress(const GDsAddress& a) { metaAddress_ = a; }
    const GDsAddress& MetaAddress() const { return metaAddress_; }
    void SetAccountName(const GUtString& name) { account_ = name; }
    // Held in memory only, for the login message; never written to the log.
    void SetPassword(const GUtString& password);
    const GUtString& AccountName() const { return account_; }
    int32_t LobbyUser() const { return lobbyUserNumber_; }
    const std::deque<GDsMServiceList::Entry>& ServerList() const { return serverList_; }
    CGameListUpdaterSys& GameList() { return gameList_; }
    GDsMultConnectorManager& Connections() { return multi_; }
    GUtSerializableFactory& LobbyFactory() { return lobbyFactory_; }

    void OnLoginResult(GDsMsg* msg, void* stub);
    void OnStubConnected(GDsMsg* msg, void* stub);
    void OnStubDisconnected(GDsMsg* msg, void* stub);
    void OnServiceList(GDsMsg* msg, void* stub);
    void OnListUpdate(GDsMsg* msg, void* stub);
    void OnSaveGameList(GDsMsg* msg, void* stub);
    void OnDeleteSaveGameResult(GDsMsg* msg, void* stub);
    void OnSaveGameResult(GDsMsg* msg, void* stub);
    void OnLoadSaveGameResult(GDsMsg* msg, void* stub);

    static const GUtMsgHandlerTable kTable;

  protected:
    // " ID:" id " Name: " ... " Level:" level
    void PrintSaveEntry(const SaveListEntry& e);
    // Sends the queued player report, if any.
    void FlushReport();

    GDsAddress metaAddress_;
    GUtString account_;
    GUtString password_;
    int32_t lobbyUserNumber_ = 0;
    int32_t pingTime_ = 0;
    GUtSerializableFactory lobbyFactory_;
    GUtSerializableFactory metaFactory_;
    GDsSingleConnector lobbyConnector_;
    GDsSingleConnector metaConnector_;
    GDsMultConnectorManager multi_;
    CGameListUpdaterSys gameList_;
    std::deque<GDsMServiceList::Entry> serverList_;

    std::mutex reportMutex_;
    std::optional<std::set<int32_t>> pendingReport_;
};
