// The replicated game list: a keyed list of games kept on the lobby server and
// brought up to date on each client with create, delete and update records
// carried in list-update messages.
//
// Main thread only (each side runs it on the thread that pumps it).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "middleware/ds/gds_app.h"
#include "middleware/util/ds_framework_msgs.h"

class GDsStub;

struct GameListEntry {
    GDsAddress address;
    int32_t serverId = 0;
    GUtString name;
    int32_t values[6] = {};
    int32_t memberCount = 0;
    int32_t state = 0;
    std::set<int32_t> members;  // server side only

    // The item body without its key; the key is written by the caller.
    void WriteFields(GUtStream& s) const;
    void ReadFields(GUtStream& s);
};

// The game-list entry as the creation and information-update messages carry it.
class GameEntryMsgBase : public GDsMsg {
  public:
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    GameListEntry entry;
};

class CreateGameMsg : public GameEntryMsgBase {
  public:
    uint32_t GetId() const override { return 10002; }
};

class UpdateGameInfoMsg : public GameEntryMsgBase {
  public:
    uint32_t GetId() const override { return 10006; }
};

class RequestGameListMsg : public GDsMsgIdT<10005> {
  public:
    void SerializeTo(GUtStream&) override {}
    void SerializeFrom(GUtStream&) override {}
};

class CreateGameResultMsg : public GDsMsgIdT<10017> {
  public:
    void SerializeTo(GUtStream& s) override { s.WriteInt(result, 2); }
    void SerializeFrom(GUtStream& s) override { s.ReadInt(result, 2); }
    int32_t result = 0;
};

class ListUpdateMsg : public GDsMStreamMsg {
  public:
    ListUpdateMsg() : GDsMStreamMsg(512) {}
    uint32_t GetId() const override { return 10000; }
    int GetBufferSize() const override { return 512; }
    // Keys touched by the records applied (bounded).
    std::set<int32_t> keys;
};

class ListUpdate2Msg : public GDsMStreamMsg {
  public:
    ListUpdate2Msg() : GDsMStreamMsg(512) {}
    uint32_t GetId() const override { return 10001; }
    int GetBufferSize() const override { return 512; }
};

// What the server keeps of one client of the list.
struct GSyListClient {
    int32_t id = 0;  // 0 until the client has logged in
    GUtString name;
    std::set<int32_t> keys;
    int32_t lastState = 0;
    bool usePeerAddress = false;
    GDsAddress peerAddress;
    // Sends one message to this client; false when it could not be sent.
    std::function<bool(GDsMsg&)> send;
};

class GSyListUpdateSysT {
  public:
    using Items = std::map<int32_t, std::unique_ptr<GameListEntry>>;
    // A client keeps at most this many games; further creates are read and dropped.
    static constexpr size_t kMaxItems = 4096;
    // A message's key set keeps at most this many keys.
    static constexpr size_t kMaxKeys = 4096;

    virtual ~GSyListUpdateSysT() = default;
    virtual int AdvanceState() {
        ++state_;
        return 1;
    }

    void UpdateToClient(GSyListClient& client, const Items& items, bool writeAll);
    // Applies one message's records; false when the records were cut short or
    // malformed (everything read before the fault stays applied).
    bool UpdateFromServer(Items& items, std::set<int32_t>& keySet, GUtMemoryStream& stream);

    int32_t State() const { return state_; }
    void SetFlushThreshold(int32_t t) { flushThreshold_ = t; }

  protected:
    void _Flush(GSyListClient& client);
    void WriteBody(const GameListEntry& e);
    void MaybeFlush(GSyListClient& client);

    int32_t flushThreshold_ = 512;
    ListUpdateMsg out_;
    GameListEntry scratch_;
    int32_t state_ = 0;
};

class CGameListUpdaterSys : public GDsSystem, public GSyListUpdateSysT {
  public:
    explicit CGameListUpdaterSys(GDsApp* owner);

    const GUtMsgHandlerTable* GetHandlerTable() const override { return &kTable; }
    void OnTimer(int32_t) override { AdvanceState(); }

    void OnListUpdate(GDsMsg* msg, void* stub);
    void OnCreateGame(GDsMsg* msg, void* stub);
    void OnGameListRequest(GDsMsg* msg, void* stub);
    void OnGameInfoUpdate(GDsMsg* msg, void* stub);

    // Server side, for a host that keeps its own per-client state.
    int CreateGame(GSyListClient& client, const GameListEntry& record);
    void RequestList(GSyListClient& client) { UpdateToClient(client, items_, false); }
    void UpdateGameInfo(GSyListClient& client, const GameListEntry& record);
    bool RemoveGame(int32_t key) { return items_.erase(key) != 0; }
    GameListEntry* Find(int32_t key) {
        auto it = items_.find(key);
        return it == items_.end() ? nullptr : it->second.get();
    }
    void Touch(GameListEntry& e) { e.state = state_; }

    // The server's per-client state behind a stub; none on a client.
    virtual GSyListClient* ClientFor(GDsStub*) { return nullptr; }

    Items& ItemsList() { return items_; }
    void Clear() { items_.clear(); }
    static const GUtMsgHandlerTable kTable;

  private:
    void Say(const char* a, const char* b = "", const char* c = "");
    Items items_;
};
