/*
 * Keeps a keyed list of games and replays its changes to clients as bit-packed records. CreateGame
 * and UpdateGameInfo stamp an entry with state_; UpdateToClient compares stamps and the client's
 * key set with the list and writes delete, create and update records into out_. On the receiving
 * side OnListUpdate lets UpdateFromServer apply them to items_, then passes the message to the
 * owner. Field order and bit widths in WriteBody, WriteFields and ReadFields must change together.
 */
#include "middleware/ds/gsy_game_list.h"

#include <cstdio>

#include "middleware/ds/gds_stub.h"
#include "middleware/util/gut_log.h"

namespace {
GUtLog& L() {
    return GUtTheLog();
}

void LogKeyLine(const char* text, int32_t key) {
    auto line = L().LockLine();
    L().WriteText(text).WriteInt(key).WriteText("\n");
}
}  // namespace

// ---------------------------------------------------------------- entry and messages

void GameListEntry::WriteFields(GUtStream& s) const {
    // Nothing in the stream marks where a field starts, so ReadFields must mirror this order. Of
    // the members only their number travels, arriving as memberCount.
    s.WriteString(name, 32);
    s.WriteInt(values[0], 8);
    s.WriteInt(values[1], 8);
    s.WriteInt(values[2], 8);
    s.WriteInt(values[3], 32);
    s.WriteInt(values[4], 10);
    s.WriteInt(values[5], 32);
    s.WriteInt(static_cast<int32_t>(members.size()), 8);
    address.SerializeTo(s);
}

// Fills the entry directly and leaves the error check to the caller, so a stream that runs out can
// leave it partly read.
void GameListEntry::ReadFields(GUtStream& s) {
    s.ReadString(name, 32);
    s.ReadInt(values[0], 8);
    s.ReadInt(values[1], 8);
    s.ReadInt(values[2], 8);
    s.ReadInt(values[3], 32);
    s.ReadInt(values[4], 10);
    s.ReadInt(values[5], 32);
    s.ReadInt(memberCount, 8);
    address.SerializeFrom(s);
}

// Overwrites the caller's third value so that it agrees with the count at the end of the body:
// three members send 3 in both places.
void GameEntryMsgBase::SerializeTo(GUtStream& s) {
    entry.values[2] = static_cast<int32_t>(entry.members.size());
    s.WriteInt(entry.serverId, 32);
    entry.WriteFields(s);
}

void GameEntryMsgBase::SerializeFrom(GUtStream& s) {
    s.ReadInt(entry.serverId, 32);
    entry.ReadFields(s);
}

// ---------------------------------------------------------------- list updates

void GSyListUpdateSysT::WriteBody(const GameListEntry& e) {
    // The key sent is serverId, not the map key, so the two must be equal; CreateGame sets both to
    // the client's id.
    GUtMemoryStream& s = *out_.GetSendStream();
    s.WriteInt(e.serverId, 32);
    // The member count goes out in the third game value as well.
    s.WriteString(e.name, 32);
    s.WriteInt(e.values[0], 8);
    s.WriteInt(e.values[1], 8);
    s.WriteInt(static_cast<int32_t>(e.members.size()), 8);
    s.WriteInt(e.values[3], 32);
    s.WriteInt(e.values[4], 10);
    s.WriteInt(e.values[5], 32);
    s.WriteInt(static_cast<int32_t>(e.members.size()), 8);
    e.address.SerializeTo(s);
}

// Closes the message with the end record 1,0, without which UpdateFromServer reports it as cut.
// The reset matters because out_ serves every client: leftover records would reach the next one.
void GSyListUpdateSysT::_Flush(GSyListClient& client) {
    GUtMemoryStream& s = *out_.GetSendStream();
    s.WriteInt(1, 1);
    s.WriteInt(0, 1);
    if (client.send) client.send(out_);
    s.Reset();
}

// Called after a complete record, so no record is split over two messages. The position counts
// bits: with the constructor's threshold of 257, 2048 bits give 257 and stay, while 2056 give 258
// and are sent.
void GSyListUpdateSysT::MaybeFlush(GSyListClient& client) {
    const GUtMemoryStream& s = *out_.GetSendStream();
    if (static_cast<int32_t>(s.Position() / 8 + 1) > flushThreshold_) _Flush(client);
}

// client.keys mirrors the games the client was told of. Keys 1 and 2 against a list of 2 and 3
// give a delete for 1, a create for 3, and an update for 2 if it changed. With writeAll every held
// key is deleted and every game created anew.
void GSyListUpdateSysT::UpdateToClient(GSyListClient& client, const Items& items, bool writeAll) {
    {
        auto line = L().LockLine();
        L().WriteText("\n*****************************************************************\n");
        L().WriteText("UpdateToClient(), Updating client ").WriteInt(client.id).WriteText("\n");
        L().WriteText("UpdateToClient(), state now is : ").WriteInt(state_).WriteText("\n");
        L().WriteText("UpdateToClient(), last updated stub state is: ")
            .WriteInt(client.lastState)
            .WriteText("\n");
        if (writeAll) L().WriteText("_WriteDelete(), write all\n");
    }
    GUtMemoryStream& s = *out_.GetSendStream();
    for (auto it = client.keys.begin(); it != client.keys.end();) {
        const int32_t key = *it;
        if (!writeAll && items.count(key)) {
            ++it;
            continue;
        }
        s.WriteInt(0, 1);
        s.WriteInt(1, 1);
        s.WriteInt(key, 32);
        LogKeyLine("_WriteDelete(), delete item ", key);
        it = client.keys.erase(it);
        MaybeFlush(client);
    }
    std::set<int32_t> created;
    for (const auto& [key, item] : items) {
        if (!writeAll && client.keys.count(key)) continue;
        s.WriteInt(0, 1);
        s.WriteInt(0, 1);
        WriteBody(*item);
        LogKeyLine("_WriteCreate(), create item ", key);
        client.keys.insert(key);
        created.insert(key);
        MaybeFlush(client);
    }
    for (const auto& [key, item] : items) {
        // An equal stamp still counts as changed. If the client was served at state 7 and a game
        // is altered before state_ moves on, it is stamped 7 as well; skipping it would hide that
        // change from the client.
        if (item->state < client.lastState) continue;
        {
            auto line = L().LockLine();
            L().WriteText("_WriteUpdate(), item state:")
                .WriteInt(key)
                .WriteText(" stub state: ")
                .WriteInt(client.lastState)
                .WriteText("\n");
        }
        if (created.count(key)) {
            L().WriteText("_WriteUpdate(), ignore, because item has been created\n");
            continue;
        }
        L().WriteText("_WriteUpdate(), creating item\n");
        s.WriteInt(1, 1);
        s.WriteInt(1, 1);
        WriteBody(*item);
        MaybeFlush(client);
    }
    // Set only now, since the update pass compares against the old value. The flush below is
    // unconditional, so an unchanged list still sends a message with just the end record.
    client.lastState = state_;
    _Flush(client);
    auto line = L().LockLine();
    L().WriteText("UpdateToClient(), Finished updating client ").WriteInt(client.id).WriteText("\n");
    L().WriteText("*****************************************************************\n");
}

// Each record opens with two one-bit flags: 0,0 creates, 0,1 deletes, 1,1 modifies and 1,0 ends
// the message. A read that fails inside a branch goes back to the top, where the stream error ends
// the loop.
bool GSyListUpdateSysT::UpdateFromServer(Items& items, std::set<int32_t>& keySet, GUtMemoryStream& s) {
    auto touch = [&keySet](int32_t key) {
        if (keySet.size() < kMaxKeys) keySet.insert(key);
    };
    for (;;) {
        int32_t first = 0;
        int32_t second = 0;
        s.ReadInt(first, 1);
        s.ReadInt(second, 1);
        if (s.Error() != GUT_STREAM_OK) {
            // No end record: the message was cut or forged; what was read stays.
            L().WriteText(
                "Warning, GSyListUpdateSysT::UpdateFromServer(), records end without an end record\n");
            return false;
        }
        if (first == 1 && second == 0) return true;
        if (first == 0 && second == 0) {
            // The entry is read whole before the list is touched, so a cut record changes nothing.
            auto item = std::make_unique<GameListEntry>();
            s.ReadInt(item->serverId, 32);
            item->ReadFields(s);
            if (s.Error() != GUT_STREAM_OK) continue;  // reported at the top of the loop
            const int32_t key = item->serverId;
            LogKeyLine("Creating item ", key);
            auto old = items.find(key);
            if (old != items.end()) {
                LogKeyLine("Warning, GSyListUpdateSysT::UpdateFromServer(), creating an existing payload",
                           key);
                // emplace would keep the entry already there, so the old one goes first. That also
                // frees its place: with 4096 games held, a repeated key leaves 4095 and is
                // accepted, while a new key is dropped.
                items.erase(old);
            }
            if (items.size() >= kMaxItems) {
                LogKeyLine("Warning, GSyListUpdateSysT::UpdateFromServer(), game list full, dropped item ",
                           key);
                continue;
            }
            items.emplace(key, std::move(item));
            touch(key);
        } else if (first == 0 && second == 1) {
            s.ReadInt(scratch_.serverId, 32);
            if (s.Error() != GUT_STREAM_OK) continue;
            LogKeyLine("Deleting item ", scratch_.serverId);
            items.erase(scratch_.serverId);
            touch(scratch_.serverId);
        } else {
            int32_t key = 0;
            s.ReadInt(key, 32);
            LogKeyLine("Modify item ", key);
            auto it = items.find(key);
            // A key we do not hold is read into the scratch entry to stay in step.
            GameListEntry& target = it != items.end() ? *it->second : scratch_;
            if (it == items.end())
                LogKeyLine("Warning, GSyListUpdateSysT::UpdateFromServer(), update of unknown item ", key);
            // A cut record must leave the held game as it was, so the fields land here first. The
            // target's serverId, state and members are not changed.
            GameListEntry read;
            read.ReadFields(s);
            if (s.Error() != GUT_STREAM_OK) continue;
            target.name = read.name;
            for (int i = 0; i < 6; ++i) target.values[i] = read.values[i];
            target.memberCount = read.memberCount;
            target.address = read.address;
            touch(key);
        }
    }
}

// ---------------------------------------------------------------- game list system

namespace {
const GUtMsgHandlerEntry kGameListEntries[] = {
    {10000, GUtHandler(&CGameListUpdaterSys::OnListUpdate)},
    {10002, GUtHandler(&CGameListUpdaterSys::OnCreateGame)},
    {10005, GUtHandler(&CGameListUpdaterSys::OnGameListRequest)},
    {10006, GUtHandler(&CGameListUpdaterSys::OnGameInfoUpdate)},
    {0, nullptr},
};
}  // namespace

const GUtMsgHandlerTable CGameListUpdaterSys::kTable = {&GUtMsgHandler::kTable, kGameListEntries};

CGameListUpdaterSys::CGameListUpdaterSys(GDsApp* owner) : GDsSystem(owner, 0, 0) {
    factory_.Register(std::make_unique<GDsMsgCreatorT<ListUpdateMsg>>());
    factory_.Register(std::make_unique<GDsMsgCreatorT<ListUpdate2Msg>>());
    factory_.Register(std::make_unique<GDsMsgCreatorT<CreateGameMsg>>());
    factory_.Register(std::make_unique<GDsMsgCreatorT<RequestGameListMsg>>());
    factory_.Register(std::make_unique<GDsMsgCreatorT<UpdateGameInfoMsg>>());
    _UpdateIdRange();
    // Each timer call raises state_ by one through AdvanceState, which lets UpdateToClient tell
    // newer changes from older ones.
    timer_.period = 1;
    flushThreshold_ = 257;
}

void CGameListUpdaterSys::Say(const char* a, const char* b, const char* c) {
    GUtString text(a);
    text.AppendText(b);
    text.AppendText(c);
    if (owner_) {
        owner_->Print(text.CStr());
    } else {
        L().WriteText(text.CStr()).WriteText("\n");
    }
}

void CGameListUpdaterSys::OnListUpdate(GDsMsg* msg, void* stub) {
    auto* m = static_cast<ListUpdateMsg*>(msg);
    // Applied before the owner sees the message, so its handler finds items_ up to date. A cut
    // message is passed on too, with the records read so far in place.
    UpdateFromServer(items_, m->keys, *m->GetRecvStream());
    if (owner_) {
        owner_->Print("[GameListUpdated]");
        owner_->DispatchMsg(msg, static_cast<GDsStub*>(stub));
    }
}

// The list is keyed by client id, so a client holds one game at a time. The code is both sent and
// returned: 0 created, 2 already has a game, 3 not logged in. The reply carries it in 2 bits, so
// larger codes would not fit.
int CGameListUpdaterSys::CreateGame(GSyListClient& client, const GameListEntry& record) {
    CreateGameResultMsg reply;
    char idText[16];
    std::snprintf(idText, sizeof idText, "%d", client.id);
    if (client.id == 0) {
        GUtString t("Ignore client ");
        t.AppendText(idText);
        t.Append(client.name);
        Say(t.CStr(), " create game request ( has not completed login )");
        reply.result = 3;
    } else if (items_.count(client.id)) {
        Say("Client ", client.name.CStr(), " has already created a game");
        reply.result = 2;
    } else {
        auto item = std::make_unique<GameListEntry>();
        item->address = client.usePeerAddress ? client.peerAddress : record.address;
        // The record's own serverId is ignored, so a request cannot create a game under another
        // id.
        item->serverId = client.id;
        item->name = record.name;
        for (int i = 0; i < 6; ++i) item->values[i] = record.values[i];
        item->state = state_;
        items_.emplace(client.id, std::move(item));
        Say("Creating a game for player ", client.name.CStr());
        reply.result = 0;
    }
    if (client.send) client.send(reply);
    return reply.result;
}

// Refusals are printed, not sent back. With id 0 on both sides the first test passes, but
// CreateGame never stores key 0, so the lookup fails.
void CGameListUpdaterSys::UpdateGameInfo(GSyListClient& client, const GameListEntry& record) {
    if (record.serverId != client.id) {
        Say("Error,CGameListUpdaterSys::OnGameInfoUpdate(), only game server should be updating game "
            "infos\n");
        return;
    }
    GameListEntry* e = Find(client.id);
    if (!e) {
        Say("Error, CGameListUpdaterSys::OnGameInfoUpdate(), game not found\n");
        return;
    }
    e->address = record.address;
    e->name = record.name;
    for (int i = 0; i < 6; ++i) e->values[i] = record.values[i];
    // Without a fresh stamp, clients that already hold the key would not be sent the change.
    e->state = state_;
}

void CGameListUpdaterSys::OnCreateGame(GDsMsg* msg, void* stub) {
    auto* s = static_cast<GDsStub*>(stub);
    GSyListClient* client = ClientFor(s);
    if (!client) {
        // A client of the list never takes creations; the sender is told so.
        GSyListClient anonymous;
        // This client has id 0, so CreateGame answers 3 and leaves the list alone. The bare stub
        // pointer is used only during this call.
        if (s) anonymous.send = [s](GDsMsg& m) { return s->SendMsg(m, 1) != 0; };
        CreateGame(anonymous, static_cast<CreateGameMsg*>(msg)->entry);
        return;
    }
    CreateGame(*client, static_cast<CreateGameMsg*>(msg)->entry);
}

void CGameListUpdaterSys::OnGameListRequest(GDsMsg*, void* stub) {
    // ClientFor returns null unless a subclass overrides it, and the request is then dropped
    // without an answer.
    if (GSyListClient* client = ClientFor(static_cast<GDsStub*>(stub))) RequestList(*client);
}

void CGameListUpdaterSys::OnGameInfoUpdate(GDsMsg* msg, void* stub) {
    if (GSyListClient* client = ClientFor(static_cast<GDsStub*>(stub))) {
        UpdateGameInfo(*client, static_cast<UpdateGameInfoMsg*>(msg)->entry);
    }
}
