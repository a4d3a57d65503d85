/*
 * Turns the lobby's message traffic into calls that block until an answer is in. A request zeroes
 * its reply flag, sends, and pumps Update until a handler from kEntries sets the flag or the time
 * runs out. LogIn chains such waits, and its login reply also decides where saves live: with
 * serverSaveSlots at 0 they stay in kept_, otherwise they go to the server. saveList mirrors the
 * known saves, and saveSlots is rebuilt from it. CreateGame registers a hosted game and then tests
 * its socket against the lobby's echo address.
 */
#include "game/net/lobby_client.h"

#include <platform/sys.h>

#include <cstring>

#include "game/net/save_game_tuple.h"
#include "link/test_game_server.h"
#include "middleware/util/gut_log.h"
#include "middleware/util/gut_timer.h"

namespace {
GUtLog& L() {
    return GUtTheLog();
}

// The table is passed on without a length, so the entry with id 0 and no handler marks its end;
// new entries belong above it.
const GUtMsgHandlerEntry kEntries[] = {
    {10004, GUtHandler(&LobbyClient::OnLoginResult)},
    {4, GUtHandler(&LobbyClient::OnStubConnected)},
    {5, GUtHandler(&LobbyClient::OnStubDisconnected)},
    {153, GUtHandler(&LobbyClient::OnServiceList)},
    {10000, GUtHandler(&LobbyClient::OnListUpdate)},
    {10011, GUtHandler(&LobbyClient::OnSaveGameList)},
    {10014, GUtHandler(&LobbyClient::OnDeleteSaveGameResult)},
    {10010, GUtHandler(&LobbyClient::OnSaveGameResult)},
    {10016, GUtHandler(&LobbyClient::OnLoadSaveGameResult)},
    {0, nullptr},
};

bool SlotIndexOk(int slot) {
    if (slot >= 0 && slot < LobbyClient::kSaveSlots) return true;
    // The lock lives to the end of the function, so the three pieces of the message are written
    // under one lock.
    auto line = L().LockLine();
    L().WriteText("LobbyClient: save slot ").WriteInt(slot).WriteText(" out of range\n");
    return false;
}
}  // namespace

// The first member links to the base class's table, the second holds the entries this class adds.
const GUtMsgHandlerTable LobbyClient::kTable = {&LobbyClientApp::kTable, kEntries};

LobbyClient::LobbyClient(const LobbyConfig& config) {
    SetMetaAddress(config.metaServer);
    newsUrl = "http://" + config.newsHost + kNewsPath;
}

LobbyClient::~LobbyClient() = default;

// The fraction is cut off: 1.9 reaches Run as 1 and 0.5 as 0. The waits below pass 1.0f.
int32_t LobbyClient::Update(float seconds) {
    return Run(static_cast<int32_t>(seconds));
}

// A null account or password is stored as an empty string.
void LobbyClient::SetAccount(const char* account, const char* password) {
    SetAccountName(account ? account : "");
    SetPassword(password ? password : "");
}

// An index past the end falls back to the first server. LogIn asks for 1, so it takes the second
// server when there are two or more and the first when there is only one.
void LobbyClient::ConnectToGameServer(unsigned index) {
    if (serverList_.empty()) return;
    if (index >= serverList_.size()) index = 0;
    multi_.ReconnectToStubType(GDS_STUB_SERVER, &serverList_[index].address);
}

// Ends the busy indicator of a wait that showed it, however the wait ends.
struct LobbyClient::BusyScope {
    LobbyClientHooks* hooks;
    bool shown = false;
    void Show() {
        shown = true;
        hooks->ShowBusy();
    }
    ~BusyScope() {
        if (shown) hooks->EndBusy();
    }
};

// The flag is a reference because a handler changes it during Update; a copy would never change
// and the wait would always time out. A flag that is already set returns true without pumping.
bool LobbyClient::WaitFor(const uint8_t& flag, double seconds) {
    GUtTimer clock;
    clock.Restart(0);
    waitCounter_ = 0;
    BusyScope busy{hooks_};
    while (!flag) {
        const double elapsed = clock.Elapsed();
        if (elapsed > seconds) {
            L().WriteText("LobbyClient: no answer from the lobby in time\n");
            return false;
        }
        ++waitCounter_;
        Update(1.0f);
        if (elapsed >= 3.0) busy.Show();
        if (!flag) plat::SleepMs(2);
    }
    return true;
}

// Reply flags hold 0 while waiting, 1 for success and 2 for refusal. The caller must zero the flag
// before sending. A refusal ends the wait early but gives the same false as a time-out.
bool LobbyClient::WaitForReply(const int32_t& flag) {
    GUtTimer clock;
    clock.Restart(0);
    waitCounter_ = 0;
    BusyScope busy{hooks_};
    while (flag == 0) {
        const double elapsed = clock.Elapsed();
        if (elapsed > replyTimeout_) {
            L().WriteText("LobbyClient: no answer from the lobby in time\n");
            return false;
        }
        ++waitCounter_;
        Update(1.0f);
        if (elapsed >= 3.0) busy.Show();
        if (flag == 0) plat::SleepMs(2);
    }
    return flag == 1;
}

// Each of the three waits gets the full time, so the default of 30 s can add up to about 90 s.
bool LobbyClient::LogIn(double seconds) {
    ConnectToMeta();
    GUtTimer clock;
    clock.Restart(0);
    {
        // This scope closes before the login waits, which open busy scopes of their own.
        BusyScope busy{hooks_};
        while (serverList_.empty()) {
            if (clock.Elapsed() > seconds) {
                L().WriteText("LobbyClient::LogIn(), no server list from the meta server\n");
                return false;
            }
            Update(1.0f);
            if (clock.Elapsed() >= 3.0) busy.Show();
            plat::SleepMs(2);
        }
    }
    ConnectToGameServer(1);
    // loginFinished is set for a refused login too, so the result has to be tested as well.
    if (!WaitFor(loginFinished, seconds) || loginResult != 0) return false;
    return WaitFor(saveListReady, seconds);
}

int32_t LobbyClient::ServerLinkState() {
    GDsConnectorStubManager* connector = multi_.Find(GDS_STUB_SERVER);
    GDsStub* stub = connector != nullptr ? connector->GetStub() : nullptr;
    return stub != nullptr ? stub->GetState() : 3;
}

// Slots follow list order: ids 5 and 9 fill slots 0 and 1, and the other six become 0. Removing 5
// moves 9 down to slot 0. Entries past the eighth are printed but get no slot.
void LobbyClient::RefreshSlots() {
    size_t i = 0;
    for (const SaveListEntry& e : saveList) {
        PrintSaveEntry(e);
        if (i < kSaveSlots) saveSlots[i] = e.id;
        ++i;
    }
    for (; i < kSaveSlots; ++i) saveSlots[i] = 0;
}

// ---------------------------------------------------------------- handlers

void LobbyClient::OnLoginResult(GDsMsg* msg, void* arg) {
    auto* m = static_cast<LoginResultMsg*>(msg);
    echoEndpoint = plat::NetAddress();
    // A host that cannot be set leaves a default address. The port is filled in afterwards because
    // the reset would wipe it.
    if (!echoEndpoint.SetHost(m->echo.Text().CStr())) echoEndpoint = plat::NetAddress();
    echoEndpoint.port = static_cast<uint16_t>(m->echo.Port());
    loginResult = m->result;
    if (m->result != 0) {
        Print("[Login unsuccessful!\n");
        if (auto* stub = static_cast<GDsStub*>(arg)) stub->CloseLink();
        // Set on failure as well, so that LogIn stops waiting at once; loginResult is already
        // stored by then.
        loginFinished = 1;
        return;
    }
    accountNumber = m->accountNumber;
    lobbyUserNumber = m->lobbyUser;
    lobbyUserNumber_ = m->lobbyUser;
    serverSaveSlots = m->saveSlotCount;
    Print("[Login OK!]");
    {
        auto line = L().LockLine();
        L().WriteText("contents:");
        // All 16 entries are written: a message with 3 slots leaves 13 zeros, and slots beyond 16
        // are dropped.
        for (size_t i = 0; i < 16; ++i) {
            loginSlots[i] = i < m->slots.size() ? m->slots[i] : 0;
            L().WriteInt(loginSlots[i]).WriteText(",");
        }
        L().WriteText("\nsave game slots:").WriteInt(serverSaveSlots).WriteText("\n");
    }
    // Cleared before the request, so that LogIn's last wait ends on a list that arrives after this
    // login and not on an earlier one.
    saveListReady = 0;
    RequestSaveGames();
    loginFinished = 1;
}

// Rebuilds the hooks' server list from scratch on each update, and queries the servers only once
// all addresses are in. An entry whose host cannot be set is logged but not added.
void LobbyClient::OnListUpdate(GDsMsg*, void*) {
    hooks_->ClearServerList();
    for (const auto& [key, e] : gameList_.ItemsList()) {
        {
            auto line = L().LockLine();
            L().WriteText("Adding a game server ").WriteInt(key).WriteText("\n");
        }
        plat::NetAddress a;
        if (!a.SetHost(e->address.Text().CStr())) continue;
        a.port = static_cast<uint16_t>(e->address.Port());
        hooks_->AddServerAddress(a);
    }
    hooks_->QueryServers();
}

void LobbyClient::OnSaveGameList(GDsMsg* msg, void*) {
    auto* m = static_cast<SaveGameListMsg*>(msg);
    // The flag may go up before the list is copied: the waiting loop runs on the same thread and
    // looks at it only after this handler returns.
    saveListReady = 1;
    saveList.assign(m->entries.begin(), m->entries.end());
    GUtString t("Total saved games: ");
    char n[16];
    std::snprintf(n, sizeof n, "%d", static_cast<int>(saveList.size()));
    t.AppendText(n);
    Print(t.CStr());
    RefreshSlots();
}

void LobbyClient::OnSaveGameResult(GDsMsg* msg, void*) {
    auto* m = static_cast<SaveGameResultMsg*>(msg);
    if (m->result == 0) {
        Print("OK!\n");
        // The server's id must be in place when the wait ends, because SaveGame returns it. A
        // failed save leaves pendingSaveId as it was.
        pendingSaveId = m->id;
        saveReply_ = 1;
    } else {
        Print("FAIL!\n");
        saveReply_ = 2;
    }
}

void LobbyClient::OnDeleteSaveGameResult(GDsMsg* msg, void*) {
    const bool ok = static_cast<DeleteSaveGameResultMsg*>(msg)->result == 0;
    Print(ok ? "OK!\n" : "FAIL!\n");
    deleteReply_ = ok ? 1 : 2;
}

void LobbyClient::OnLoadSaveGameResult(GDsMsg* msg, void*) {
    auto* m = static_cast<LoadSaveGameResultMsg*>(msg);
    // The target is set only while LoadSaveGame waits. A reply that comes after its time-out is
    // dropped here, since the caller's record may no longer exist.
    if (!loadTarget_) {
        L().WriteText("LobbyClient::OnLoadSaveGameResult(), no load is waiting, reply ignored\n");
        return;
    }
    if (m->result != 0) {
        loadReply_ = 2;
        return;
    }
    Print("Save game loaded:\n");
    Print(SaveGameNameText(m->tuple).CStr());
    ReadSaveGameTuple(m->tuple, *loadTarget_);
    loadReply_ = 1;
}

// ---------------------------------------------------------------- saved games

int32_t LobbyClient::SaveGame(const ActorStats& stats) {
    // pendingSaveId is an input: 0 asks for a new save, another value names the save to write. It
    // keeps the id after success, so a repeated call writes to the same save.
    auto tuple = std::make_unique<SaveGameTuple>();
    if (serverSaveSlots == 0) {
        if (!kept_) kept_ = std::make_unique<ActorStats>();
        kept_->AssignWords(stats.Words().data(), stats.Words().size());
        WriteSaveGameTuple(stats, *tuple);
        // Every local save is listed, though the kept record is only the last.
        saveList.push_back(SaveListEntry::FromTuple(*tuple, 0));
        return 0;
    }
    // Noted before sending, because OnSaveGameResult replaces pendingSaveId. Only a new save adds
    // a list entry.
    const bool fresh = pendingSaveId == 0;
    tuple->key = pendingSaveId;
    WriteSaveGameTuple(stats, *tuple);
    // A 1 or 2 left from an earlier save would end the wait at once.
    saveReply_ = 0;
    if (!SendSaveGame(*tuple)) return 0;
    if (!WaitForReply(saveReply_)) return 0;
    if (fresh) saveList.push_back(SaveListEntry::FromTuple(*tuple, pendingSaveId));
    return pendingSaveId;
}

bool LobbyClient::LoadSaveGame(int32_t id, ActorStats& stats) {
    if (serverSaveSlots == 0) {
        if (!kept_) return false;
        stats.AssignWords(kept_->Words().data(), kept_->Words().size());
        return true;
    }
    loadTarget_ = &stats;
    // A later SaveGame therefore writes to the save loaded here, unless pendingSaveId is changed
    // first.
    pendingSaveId = id;
    loadReply_ = 0;
    bool ok = SendLoadSaveGame(id) && WaitForReply(loadReply_);
    loadTarget_ = nullptr;
    return ok;
}

bool LobbyClient::DeleteSaveGame(int32_t id) {
    // Local mode has one record behind all its list entries, so a delete clears everything,
    // whatever the id.
    if (serverSaveSlots == 0) {
        kept_.reset();
        saveList.clear();
        return true;
    }
    deleteReply_ = 0;
    if (!SendDeleteSaveGame(id) || !WaitForReply(deleteReply_)) return false;
    for (auto it = saveList.begin(); it != saveList.end(); ++it) {
        if (it->id == id) {
            saveList.erase(it);
            break;
        }
    }
    return true;
}

bool LobbyClient::SaveGameSlot(int slot, const ActorStats& stats) {
    if (!SlotIndexOk(slot)) return false;
    // An empty slot holds 0, which makes SaveGame create a new save.
    pendingSaveId = saveSlots[slot];
    const int32_t id = SaveGame(stats);
    saveSlots[slot] = id;
    // Local mode keeps the record under id 0 and still answers false: the
    // slot names no save on the server (KeepsLocalSave tells the two apart).
    if (id == 0) return false;
    // The slots are packed again in list order: a first save made in slot 5 ends up in slot 0.
    RefreshSlots();
    return true;
}

bool LobbyClient::LoadSaveGameSlot(int slot, ActorStats& stats) {
    return SlotIndexOk(slot) && LoadSaveGame(saveSlots[slot], stats);
}

bool LobbyClient::DeleteSaveGameSlot(int slot) {
    if (!SlotIndexOk(slot) || !DeleteSaveGame(saveSlots[slot])) return false;
    RefreshSlots();
    return true;
}

void LobbyClient::GetSaveGameInfo(size_t index, ActorStats& stats) const {
    if (index >= saveList.size()) return;
    const SaveListEntry& e = saveList[index];
    stats.SetName(e.name.CStr());
    // The kind is the digit in the third character of the file name: '2' gives 2. Kind and level
    // are set before FindLevelRow, whose result is read back through kLevelRow.
    stats.Set(stats_id::kKind, e.filename.GetAt(2) - '0');
    stats.Set(stats_id::kLevel, e.values[0]);
    stats.FindLevelRow();
    const GameDatabase* db = stats.Rules();
    DbRecord row = db ? db->PlayerLevels().Row(stats.Word(stats_id::kLevelRow)) : DbRecord();
    // The row is used only if its own kind and level match, so a wrong row cannot supply the next
    // experience value.
    if (row && row.Num(3) == stats.Word(stats_id::kKind) && row.Num(8) == stats.Word(stats_id::kLevel)) {
        stats.Set(stats_id::kNextExperience, row.NumOrZero(stats_id::kNextExperience - 300));
    } else {
        L().WriteText("LobbyClient::GetSaveGameInfo(), no level row for the listed kind and level\n");
    }
    stats.Set(stats_id::kExperience, e.values[3]);
    stats.Set(stats_id::kHealth, e.values[4]);
    stats.Set(stats_id::kMana, e.values[5]);
    stats.Set(stats_id::kEnergy, e.values[6]);
    stats.Set(317, e.values[7]);
    stats.Set(318, e.values[8]);
    stats.Set(319, e.values[9]);
    stats.Set(stats_id::kMoney, e.values[10]);
    // Each equipment slot is read, changed and written back, so fields other than type and id keep
    // their values.
    ItemSlot s0 = stats.Equipment(0, 0);
    s0.type = e.values[11];
    s0.id = e.values[12];
    stats.SetEquipment(0, 0, s0);
    ItemSlot s1 = stats.Equipment(0, 1);
    s1.type = e.values[13];
    s1.id = e.values[14];
    stats.SetEquipment(0, 1, s1);
    // Each byte holds its value plus one: 1 gives 0, 3 gives 2, and a zero or missing byte gives
    // -1. The unsigned cast keeps bytes above 127 from turning negative.
    for (int j = 0; j < 30; ++j) {
        const int c = j < e.flag0.Length() ? static_cast<unsigned char>(e.flag0.GetAt(j)) : 0;
        stats.Set(stats_id::kMissionTable + j, c - 1);
    }
    stats.Set(stats_id::kEquipSet, 0);
}

// ---------------------------------------------------------------- hosting

bool LobbyClient::CreateGame(int32_t, int32_t listIndex, const GameCreateOptions& options,
                             gamelink::TestGameServer& server) {
    CreateGameMsg m;
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    m.entry.name = GUtString(std::string(options.name, strnlen(options.name, sizeof options.name)).c_str());
    m.entry.values[0] = listIndex;
    m.entry.values[1] = options.choice[2] - 61009;
    m.entry.values[3] = options.choice[1] != 61010 ? 1 : 0;
    m.entry.values[5] = options.choice[0] != 61006 ? 1 : 0;
    // Without a lobby link the registration is dropped (SendToServer logs
    // it); the echo check runs all the same.
    SendToServer(m);

    plat::NetSocket& socket = server.GetSocket();
    plat::NetAddress local;
    socket.GetLocalAddress(&local);
    {
        auto line = L().LockLine();
        L().WriteText("local ip and port: ")
            .WriteText(local.ToText().c_str())
            .WriteInt(local.port)
            .WriteText("\n");
    }
    // The token is the account number, low byte first: 0x01020304 is sent as 04 03 02 01. It
    // leaves through the server's own socket, so the echo has to come back to that socket.
    uint8_t token[4];
    for (int i = 0; i < 4; ++i)
        token[i] = static_cast<uint8_t>(static_cast<uint32_t>(accountNumber) >> (8 * i));
    if (socket.SendTo(token, 4, echoEndpoint) < 0) return false;
    // n doubles from 1 to 256, which gives eight tries with sleeps of 2, 4, up to 256 units, about
    // 5.1 s in all at 10 ms. A negative count from the socket ends the check at once.
    for (int n = 1; n <= 128;) {
        uint8_t reply[4] = {};
        plat::NetAddress from;
        const int got = socket.ReceiveFrom(reply, sizeof reply, &from);
        if (got < 0) return false;
        n *= 2;
        // Only the lobby's echo counts; a datagram from anyone else is ignored.
        if (got == 4 && from.address == echoEndpoint.address && from.port == echoEndpoint.port &&
            std::memcmp(reply, token, 4) == 0) {
            return true;
        }
        if (socket.SendTo(token, 4, echoEndpoint) < 0) return false;
        plat::SleepMs(static_cast<uint32_t>(n * echoSleepUnit_));
    }
    return false;
}
