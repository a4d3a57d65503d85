/*
 * Packs the lobby messages into a bit stream and unpacks them again, and fills the factories that
 * create them. Fields travel by position: these functions write no names or tags, so each
 * SerializeTo and its SerializeFrom must keep the same order and bit widths, and a change to one
 * needs the same change in the other. Readers of lists clear their container first, so a message
 * object that is read twice does not keep old elements. Saved games travel either as a full tuple
 * or as the shorter SaveListEntry, which FromTuple extracts.
 */
#include "middleware/lobby/lobby_msgs.h"

#include "middleware/util/gut_log.h"

// The position here is the position in values and on the wire, so reordering changes what a peer
// reads. For example, Attr(7) is 16 + 7 = 23, and Equipment(0, 1, 1) is 261 + 4 * 1 + 1 = 266.
const int SaveListEntry::kValueIndex[15] = {
    savegame::Attr(7),
    savegame::kHeadId,
    savegame::kBodyId,
    savegame::Attr(9),
    savegame::Attr(10),
    savegame::Attr(13),
    savegame::Attr(20),
    savegame::Attr(16),
    savegame::Attr(17),
    savegame::Attr(18),
    savegame::Attr(26),
    savegame::Equipment(0, 0, 0),
    savegame::Equipment(0, 0, 1),
    savegame::Equipment(0, 1, 0),
    savegame::Equipment(0, 1, 1),
};

void SaveListEntry::SerializeTo(GUtStream& s) const {
    s.WriteInt(id, 32);
    s.WriteString(name, 32);
    s.WriteString(filename, 32);
    s.WriteString(nickname, 32);
    for (int32_t v : values) s.WriteInt(v, 32);
    s.WriteString(flag0, 32);
}

void SaveListEntry::SerializeFrom(GUtStream& s) {
    s.ReadInt(id, 32);
    s.ReadString(name, 32);
    s.ReadString(filename, 32);
    s.ReadString(nickname, 32);
    for (int32_t& v : values) s.ReadInt(v, 32);
    s.ReadString(flag0, 32);
}

// The id comes from the caller and is not read from the tuple; the values are picked through
// kValueIndex.
SaveListEntry SaveListEntry::FromTuple(const SaveGameTuple& t, int32_t id) {
    SaveListEntry e;
    e.id = id;
    e.name = t.GetString(savegame::kName);
    e.filename = t.GetString(savegame::kFilename);
    e.nickname = t.GetString(savegame::kNickname);
    for (int i = 0; i < 15; ++i) e.values[i] = t.GetInt(kValueIndex[i]);
    e.flag0 = t.GetString(savegame::kFlag0);
    return e;
}

void LoginMsg::SerializeTo(GUtStream& s) {
    s.WriteString(account, 32);
    s.WriteString(password, 32);
}

void LoginMsg::SerializeFrom(GUtStream& s) {
    s.ReadString(account, 32);
    s.ReadString(password, 32);
}

void LoginResultMsg::SerializeTo(GUtStream& s) {
    s.WriteInt(result, 3);
    s.WriteInt(accountNumber, 32);
    s.WriteInt(lobbyUser, 32);
    echo.SerializeTo(s);
    // Exactly 16 slots of 4 bits travel, whatever the deque holds: missing ones go out as 0 and
    // extra ones are left off. With 3 slots set, the reader ends up with 16, the last 13 of them
    // 0.
    for (size_t i = 0; i < 16; ++i) s.WriteInt(i < slots.size() ? slots[i] : 0, 4);
    s.WriteInt(saveSlotCount, 32);
}

void LoginResultMsg::SerializeFrom(GUtStream& s) {
    s.ReadInt(result, 3);
    s.ReadInt(accountNumber, 32);
    s.ReadInt(lobbyUser, 32);
    echo.SerializeFrom(s);
    slots.clear();
    for (int i = 0; i < 16; ++i) {
        int32_t v = 0;
        s.ReadInt(v, 4);
        slots.push_back(v);
    }
    s.ReadInt(saveSlotCount, 32);
}

void ReportOnlineMsg::SerializeTo(GUtStream& s) {
    // Writing more numbers than the count can say would shift every field after it.
    const size_t n = players.size() < kMaxPlayers ? players.size() : kMaxPlayers;
    // The set is ordered, so the smallest numbers are the ones kept: of 70 players the 63 lowest
    // are sent and the 7 highest are not. A full report takes 6 + 63 * 32 = 2022 bits.
    if (players.size() > kMaxPlayers) {
        auto line = GUtTheLog().LockLine();
        GUtTheLog()
            .WriteText("ReportOnlineMsg::SerializeTo(), ")
            .WriteInt(static_cast<int32_t>(players.size()))
            .WriteText(" players, only the first 63 are reported\n");
    }
    s.WriteInt(static_cast<int32_t>(n), 6);
    size_t i = 0;
    for (int32_t p : players) {
        if (i++ >= n) break;
        s.WriteInt(p, 32);
    }
}

void ReportOnlineMsg::SerializeFrom(GUtStream& s) {
    players.clear();
    int32_t count = 0;
    s.ReadInt(count, 6);
    // Six bits bound the loop to 63 passes, and a stream error ends it sooner. Repeated numbers
    // merge in the set, so players can end up smaller than count.
    for (int32_t i = 0; i < count && s.Error() == GUT_STREAM_OK; ++i) {
        int32_t v = 0;
        if (s.ReadInt(v, 32)) players.insert(v);
    }
}

void SaveGameResultMsg::SerializeTo(GUtStream& s) {
    s.WriteInt(result, 4);
    s.WriteInt(id, 32);
}

void SaveGameResultMsg::SerializeFrom(GUtStream& s) {
    s.ReadInt(result, 4);
    s.ReadInt(id, 32);
}

void SaveGameListMsg::SerializeTo(GUtStream& s) {
    s.WriteInt(static_cast<int32_t>(entries.size()), 32);
    for (const SaveListEntry& e : entries) e.SerializeTo(s);
}

void SaveGameListMsg::SerializeFrom(GUtStream& s) {
    entries.clear();
    int32_t count = 0;
    // A negative count skips the loop and leaves the list empty. Nothing is reserved from the
    // count, so a huge value costs no memory by itself.
    s.ReadInt(count, 32);
    // The count is the peer's word: the entries end where the stream does.
    for (int32_t i = 0; i < count && s.Error() == GUT_STREAM_OK; ++i) {
        SaveListEntry e;
        e.SerializeFrom(s);
        // An entry cut short by the end of the stream is discarded, so entries holds only those
        // read without an error.
        if (s.Error() != GUT_STREAM_OK) break;
        entries.push_back(std::move(e));
    }
}

void LoadSaveGameResultMsg::SerializeTo(GUtStream& s) {
    // The tuple follows whatever the result is, and the reader relies on that: it reads one
    // without looking at result.
    s.WriteInt(result, 2);
    tuple.SerializeTo(s);
}

void LoadSaveGameResultMsg::SerializeFrom(GUtStream& s) {
    s.ReadInt(result, 2);
    tuple.SerializeFrom(s);
}

void RegisterLobbyMessages(GUtSerializableFactory& f) {
    f.Register(std::make_unique<GDsMsgCreatorT<LoginMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<LoginResultMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<DeleteGameMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<ReportOnlineMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<SaveGameMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<SaveGameResultMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<SaveGameListMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<RequestSaveGamesMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<DeleteSaveGameMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<DeleteSaveGameResultMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<LoadSaveGameMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<LoadSaveGameResultMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<CreateGameResultMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<PingMsg>>());
}

// The five game-list messages are registered here and not in RegisterLobbyMessages, so a factory
// filled by that function alone cannot create them.
void BuildLobbyFactory(GUtSerializableFactory& f) {
    f.Merge(GDsServiceMsgFactory::Instance());
    RegisterLobbyMessages(f);
    f.Register(std::make_unique<GDsMsgCreatorT<ListUpdateMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<ListUpdate2Msg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<CreateGameMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<RequestGameListMsg>>());
    f.Register(std::make_unique<GDsMsgCreatorT<UpdateGameInfoMsg>>());
}
