// The lobby's messages (ids 10003 to 10018; the game-list ones live with the
// game list) and the factory that knows them all.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "middleware/ds/gsy_game_list.h"
#include "middleware/lobby/savegame_schema.h"

// One saved game as the lobby lists it.
struct SaveListEntry {
    int32_t id = 0;
    GUtString name;
    GUtString filename;
    GUtString nickname;
    // "attr7", "headid", "bodyid", "attr9", "attr10", "attr13", "attr20",
    // "attr16", "attr17", "attr18", "attr26", "e000t", "e000id", "e001t", "e001id"
    int32_t values[15] = {};
    GUtString flag0;

    void SerializeTo(GUtStream& s) const;
    void SerializeFrom(GUtStream& s);
    static SaveListEntry FromTuple(const SaveGameTuple& t, int32_t id);
    // Schema indices of the fifteen values, in order.
    static const int kValueIndex[15];
};

class LoginMsg : public GDsMsgIdT<10003> {
  public:
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    GUtString account;
    GUtString password;
};

class LoginResultMsg : public GDsMsgIdT<10004> {
  public:
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    int32_t result = 0;
    int32_t accountNumber = 0;
    int32_t lobbyUser = 0;
    GDsAddress echo;
    std::deque<int32_t> slots;
    int32_t saveSlotCount = 0;
};

class DeleteGameMsg : public GDsMsgIdT<10007> {
  public:
    void SerializeTo(GUtStream&) override {}
    void SerializeFrom(GUtStream&) override {}
};

class ReportOnlineMsg : public GDsMsgIdT<10008, 512> {
  public:
    // The count has 6 bits: at most this many numbers travel (the buffer
    // is sized so that all of them fit).
    static constexpr size_t kMaxPlayers = 63;
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    std::set<int32_t> players;
};

class SaveGameMsg : public GDsMsgIdT<10009, 4096> {
  public:
    void SerializeTo(GUtStream& s) override { tuple.SerializeTo(s); }
    void SerializeFrom(GUtStream& s) override { tuple.SerializeFrom(s); }
    SaveGameTuple tuple;  // its key is the save-game id
};

class SaveGameResultMsg : public GDsMsgIdT<10010> {
  public:
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    int32_t result = 0;
    int32_t id = 0;
};

class SaveGameListMsg : public GDsMsgIdT<10011, 4096> {
  public:
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    std::vector<SaveListEntry> entries;
};

class RequestSaveGamesMsg : public GDsMsgIdT<10012> {
  public:
    void SerializeTo(GUtStream&) override {}
    void SerializeFrom(GUtStream&) override {}
};

class DeleteSaveGameMsg : public GDsMsgIdT<10013> {
  public:
    void SerializeTo(GUtStream& s) override { s.WriteInt(id, 32); }
    void SerializeFrom(GUtStream& s) override { s.ReadInt(id, 32); }
    int32_t id = 0;
};

class DeleteSaveGameResultMsg : public GDsMsgIdT<10014> {
  public:
    void SerializeTo(GUtStream& s) override { s.WriteInt(result, 3); }
    void SerializeFrom(GUtStream& s) override { s.ReadInt(result, 3); }
    int32_t result = 0;
};

class LoadSaveGameMsg : public GDsMsgIdT<10015> {
  public:
    void SerializeTo(GUtStream& s) override { s.WriteInt(id, 32); }
    void SerializeFrom(GUtStream& s) override { s.ReadInt(id, 32); }
    int32_t id = 0;
};

class LoadSaveGameResultMsg : public GDsMsgIdT<10016, 16384> {
  public:
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    int32_t result = 0;
    SaveGameTuple tuple;  // its key is the save-game id
};

class PingMsg : public GDsMsgIdT<10018> {
  public:
    void SerializeTo(GUtStream&) override {}
    void SerializeFrom(GUtStream&) override {}
};

// Registers the fourteen lobby creators (10003, 10004, 10007 to 10018).
void RegisterLobbyMessages(GUtSerializableFactory& f);
// Everything a lobby peer reads: framework, service, lobby and game-list messages.
void BuildLobbyFactory(GUtSerializableFactory& f);
