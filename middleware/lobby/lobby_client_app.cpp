/*
 * Runs a lobby client from typed commands: ExecuteCommand builds a message, SendToServer puts it
 * on the current link, and replies come back through kEntries to handlers that print them. The
 * usual path is /TOMETA, which brings in serverList_, then /TOSERVER with an index into that list.
 * The login goes out as soon as that link is up, so the account name and password must be set
 * before. Online reports are stored under a mutex and sent later by Run.
 */
#include "middleware/lobby/lobby_client_app.h"

#include <cstring>

#include "middleware/util/gut_log.h"
#include "middleware/util/gut_token.h"

namespace {
GUtLog& L() {
    return GUtTheLog();
}

// Row 10000 is reached through gameList_, whose own handler applies the records and then
// dispatches the message to this app.
const GUtMsgHandlerEntry kEntries[] = {
    {10004, GUtHandler(&LobbyClientApp::OnLoginResult)},
    {4, GUtHandler(&LobbyClientApp::OnStubConnected)},
    {5, GUtHandler(&LobbyClientApp::OnStubDisconnected)},
    {153, GUtHandler(&LobbyClientApp::OnServiceList)},
    {10000, GUtHandler(&LobbyClientApp::OnListUpdate)},
    {10011, GUtHandler(&LobbyClientApp::OnSaveGameList)},
    {10014, GUtHandler(&LobbyClientApp::OnDeleteSaveGameResult)},
    {10010, GUtHandler(&LobbyClientApp::OnSaveGameResult)},
    {10016, GUtHandler(&LobbyClientApp::OnLoadSaveGameResult)},
    {0, nullptr},
};

GUtString Num(int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters and a terminator, so 24 bytes
    // are enough.
    char b[24];
    std::snprintf(b, sizeof b, "%lld", static_cast<long long>(v));
    return GUtString(b);
}

void WipeString(GUtString& s) {
    for (int i = 0; i < s.Length(); ++i) const_cast<char*>(s.CStr())[i] = 0;
    s.Clear();
}

// The console's game entry: name, selection, mode, flag, password flag.
void FillEntryFromArgs(GameListEntry& e, const std::deque<GUtString>& args) {
    // A missing argument reads as empty text. Arguments Duel, 1, 2, 3, 4 give the name Duel and
    // set values[0], [1], [3] and [5] to 1, 2, 3 and 4. values[2] is left out because SerializeTo
    // replaces it with the member count; values[4] stays 0.
    auto arg = [&args](size_t i) { return i < args.size() ? args[i] : GUtString(); };
    e.name = arg(0);
    e.values[0] = arg(1).ToInt();
    e.values[1] = arg(2).ToInt();
    e.values[3] = arg(3).ToInt();
    e.values[5] = arg(4).ToInt();
}
}  // namespace

const GUtMsgHandlerTable LobbyClientApp::kTable = {&GUtMsgHandler::kTable, kEntries};

LobbyClientApp::LobbyClientApp()
    : lobbyConnector_(&lobbyFactory_, this, GDS_LINK_TCP, GDS_STUB_SERVER),
      metaConnector_(&metaFactory_, this, GDS_LINK_TCP, GDS_STUB_META),
      gameList_(this) {
    // Service messages go into both factories, lobby and game-list messages only into the lobby
    // one, so the two links accept different sets.
    lobbyFactory_.Merge(GDsServiceMsgFactory::Instance());
    RegisterLobbyMessages(lobbyFactory_);
    metaFactory_.Merge(GDsServiceMsgFactory::Instance());
    multi_.AddConnector(&metaConnector_);
    multi_.AddConnector(&lobbyConnector_);
    AddStubManager(&multi_);
    AddStubManager(&metaConnector_);
    _AttachSystem(&gameList_);
    lobbyFactory_.Merge(gameList_.Factory());
    GUtSerializableFactory::SetVerbose(true);
}

LobbyClientApp::~LobbyClientApp() {
    WipeString(password_);
}

void LobbyClientApp::SetPassword(const GUtString& password) {
    // The old text is wiped before it is replaced. The argument must not be password_ itself,
    // which would be empty by the time it is copied.
    WipeString(password_);
    password_ = password;
}

int LobbyClientApp::Run(int32_t time) {
    const int r = GDsApp::Run(time);
    // Queued reports leave on the thread that calls Run, and only after a pass that returned 1.
    if (r == 1) FlushReport();
    return r;
}

// Uses whichever connector multi_ holds as current. False means there was no link, which is
// printed, or that the link did not take the message, which is logged; nothing is kept here for a
// later try.
bool LobbyClientApp::SendToServer(GDsMsg& msg) {
    GDsConnectorStubManager* current = multi_.Current();
    GDsStub* stub = current ? current->GetStub() : nullptr;
    if (!stub) {
        Print("[Connection not established\n]");
        return false;
    }
    if (!stub->SendMsg(msg, 1)) {
        auto line = L().LockLine();
        L().WriteText("LobbyClientApp::SendToServer(), lobby connection is down, msg ")
            .WriteUInt(msg.GetId())
            .WriteText(" not sent\n");
        return false;
    }
    return true;
}

void LobbyClientApp::ConnectToMeta() {
    multi_.ReconnectToStubType(GDS_STUB_META, &metaAddress_);
}

// The result says only whether the request went out. The games arrive later as list updates, which
// OnListUpdate prints.
bool LobbyClientApp::RequestGameList() {
    RequestGameListMsg m;
    const bool ok = SendToServer(m);
    Print("Requesting gamelist");
    return ok;
}

bool LobbyClientApp::RequestSaveGames() {
    RequestSaveGamesMsg m;
    return SendToServer(m);
}

bool LobbyClientApp::SendSaveGame(const SaveGameTuple& tuple) {
    auto m = std::make_unique<SaveGameMsg>();  // large: kept off the stack
    m->tuple.key = tuple.key;
    m->tuple.ints = tuple.ints;
    m->tuple.strings = tuple.strings;
    return SendToServer(*m);
}

bool LobbyClientApp::SendDeleteSaveGame(int32_t id) {
    DeleteSaveGameMsg m;
    m.id = id;
    return SendToServer(m);
}

bool LobbyClientApp::SendLoadSaveGame(int32_t id) {
    LoadSaveGameMsg m;
    m.id = id;
    return SendToServer(m);
}

// Only stores the list, so another thread may call it while Run is working. A newer report
// replaces one not yet sent, duplicates vanish (5, 3, 5 becomes 3, 5), and an empty list still
// counts as a report.
void LobbyClientApp::ReportOnline(const std::deque<int32_t>& players) {
    std::set<int32_t> set(players.begin(), players.end());
    std::lock_guard<std::mutex> lock(reportMutex_);
    pendingReport_ = std::move(set);
}

void LobbyClientApp::FlushReport() {
    std::optional<std::set<int32_t>> report;
    {
        std::lock_guard<std::mutex> lock(reportMutex_);
        // The swap leaves nothing pending, so a report is tried once. Sending waits until the lock
        // is released, so ReportOnline is not held up by it.
        report.swap(pendingReport_);
    }
    if (!report) return;
    ReportOnlineMsg m;
    m.players = std::move(*report);
    SendToServer(m);
}

void LobbyClientApp::SendPing(int32_t time) {
    pingTime_ += time;
    // The limit must be passed, not just reached: with steps of 100 the 36th call makes 3600 and
    // sends nothing, the 37th makes 3700 and pings. The excess is dropped.
    if (pingTime_ > 3600) {
        PingMsg m;
        SendToServer(m);
        Print("Sending Ping");
        pingTime_ = 0;
    }
}

// ---------------------------------------------------------------- handlers

void LobbyClientApp::OnStubConnected(GDsMsg*, void* arg) {
    auto* stub = static_cast<GDsStub*>(arg);
    // Only a lobby link gets the login. It is sent on the stub that just connected, so it does not
    // depend on which connector is current.
    if (!stub || stub->stubType != GDS_STUB_SERVER) return;
    Print("[Connected to server, sending login info...]");
    LoginMsg m;
    m.account = account_;
    m.password = password_;
    stub->SendMsg(m, 1);
    WipeString(m.password);
}

void LobbyClientApp::OnStubDisconnected(GDsMsg*, void* arg) {
    auto* stub = static_cast<GDsStub*>(arg);
    const int32_t type = stub ? stub->stubType : 0;
    if (type == GDS_STUB_SERVER) {
        Print("[Disconnected for server]");
        // These games came from the server that was lost and no delete records will follow for
        // them; kept, they would mix with the next server's list.
        gameList_.Clear();
    } else if (type == GDS_STUB_META) {
        Print("[Disconnected from meta server]");
    } else {
        Print("[Disconnected from ????]");
    }
}

void LobbyClientApp::OnServiceList(GDsMsg* msg, void* arg) {
    auto* stub = static_cast<GDsStub*>(arg);
    // Only the meta server says where the lobby servers are.
    if (!stub || stub->stubType != GDS_STUB_META) {
        L().WriteText(
            "LobbyClientApp::OnServiceList(), service list from a peer other than the meta server ignored\n");
        return;
    }
    auto* m = static_cast<GDsMServiceList*>(msg);
    // The whole list is replaced, and the numbers printed below are the indexes /TOSERVER accepts:
    // with two servers, 0 and 1.
    serverList_.assign(m->servers.begin(), m->servers.end());
    Print("[Meta Server Connected, availible servers:]");
    if (serverList_.empty()) {
        Print("[No Server]");
        return;
    }
    int i = 0;
    for (const auto& s : serverList_) {
        GUtString line = Num(i++);
        line.AppendText(" id:");
        line.Append(Num(s.serverId));
        line.AppendText(",name: ");
        line.Append(s.name);
        line.AppendText(",addr: ");
        line.Append(s.address.Text());
        line.AppendText("#");
        line.Append(Num(s.address.Port()));
        Print(line.CStr());
    }
}

void LobbyClientApp::OnLoginResult(GDsMsg* msg, void* arg) {
    auto* m = static_cast<LoginResultMsg*>(msg);
    // /UPDATEGAMEINFO sends this number as the game's key, and UpdateGameInfo refuses one that is
    // not the client's id. It is stored before the result is checked, so a failed login overwrites
    // it too.
    lobbyUserNumber_ = m->lobbyUser;
    if (m->result != 0) {
        Print("[Login unsuccessful!\n");
        if (auto* stub = static_cast<GDsStub*>(arg)) stub->CloseLink();
        return;
    }
    Print("[Login OK!]");
    auto line = L().LockLine();
    L().WriteText("contents:");
    for (int32_t v : m->slots) L().WriteInt(v).WriteText(",");
    L().WriteText("\nsave game slots:").WriteInt(m->saveSlotCount).WriteText("\n");
}

void LobbyClientApp::OnListUpdate(GDsMsg*, void*) {
    // Prints the full list each time, not just the keys the message touched, even when the update
    // changed nothing.
    for (const auto& [key, e] : gameList_.ItemsList()) {
        GUtString line("Owner:");
        line.Append(e->name);
        line.AppendText(" Addr:");
        line.Append(e->address.Text());
        line.AppendText("#");
        line.Append(Num(e->address.Port()));
        line.AppendText(" ID:");
        line.Append(Num(e->serverId));
        Print(line.CStr());
    }
}

void LobbyClientApp::PrintSaveEntry(const SaveListEntry& e) {
    GUtString line(" ID:");
    line.Append(Num(e.id));
    line.AppendText(" Name: ");
    line.Append(e.name);
    line.AppendText(" Filename: ");
    line.Append(e.filename);
    line.AppendText(" Nick: ");
    line.Append(e.nickname);
    line.AppendText(" Level:");
    line.Append(Num(e.values[0]));
    Print(line.CStr());
}

void LobbyClientApp::OnSaveGameList(GDsMsg* msg, void*) {
    auto* m = static_cast<SaveGameListMsg*>(msg);
    GUtString t("Total saved games: ");
    t.Append(Num(static_cast<int64_t>(m->entries.size())));
    Print(t.CStr());
    for (const auto& e : m->entries) PrintSaveEntry(e);
}

void LobbyClientApp::OnDeleteSaveGameResult(GDsMsg* msg, void*) {
    Print(static_cast<DeleteSaveGameResultMsg*>(msg)->result == 0 ? "OK!\n" : "FAIL!\n");
}

void LobbyClientApp::OnSaveGameResult(GDsMsg* msg, void*) {
    Print(static_cast<SaveGameResultMsg*>(msg)->result == 0 ? "OK!\n" : "FAIL!\n");
}

void LobbyClientApp::OnLoadSaveGameResult(GDsMsg* msg, void*) {
    Print("Save game loaded:\n");
    // Only the name is shown; the loaded tuple is not stored in the app.
    Print(SaveGameNameText(static_cast<LoadSaveGameResultMsg*>(msg)->tuple).CStr());
}

// ---------------------------------------------------------------- console

bool LobbyClientApp::ExecuteCommand(const char* text) {
    // Null text counts as empty and gives false. The command word matches in any letter case,
    // while arguments keep theirs. False does not always mean unknown: /SAVEGAME, /DELETESAVE and
    // /LOADSAVEGAME send their message and return it too.
    GUtTokenizer tok(text ? text : "", "\":");
    std::deque<GUtString> tokens;
    GUtString t;
    while (tok.NextToken(t)) tokens.push_back(t);
    if (tokens.empty()) return false;
    const GUtString cmd = tokens.front().UpperCopy();
    tokens.pop_front();
    auto arg = [&tokens](size_t i) { return i < tokens.size() ? tokens[i] : GUtString(); };
    auto is = [&cmd](const char* name) { return cmd.EqualsText(name); };

    if (is("/MSGLIST")) {
        Print("[Availible Commands:]\n");
        // The factory comes from multi_, so without one only the heading appears.
        if (GUtSerializableFactory* f = multi_.GetFactory()) {
            std::list<GUtString> lines;
            f->ListMessages(lines);
            for (const auto& l : lines) Print(l.CStr());
        }
        return true;
    }
    if (is("/SETNAME")) {
        account_ = arg(0);
        GUtString line("[Setting Name: ");
        line.Append(account_);
        line.AppendText("]");
        Print(line.CStr());
        return true;
    }
    if (is("/SETPASSWD")) {
        SetPassword(arg(0));
        Print("[Setting Password: ]");
        return true;
    }
    if (is("/TOSERVER")) {
        const int index = arg(0).ToInt();
        // Until the meta server has answered, the list is empty and every index is refused.
        if (index >= 0 && static_cast<size_t>(index) < serverList_.size()) {
            multi_.ReconnectToStubType(GDS_STUB_SERVER, &serverList_[static_cast<size_t>(index)].address);
        } else {
            Print("[Incorrect choice]");
        }
        return true;
    }
    if (is("/CREATEGAME") || is("/UPDATEGAMEINFO")) {
        const bool create = is("/CREATEGAME");
        std::unique_ptr<GameEntryMsgBase> m;
        if (create) {
            m = std::make_unique<CreateGameMsg>();
        } else {
            m = std::make_unique<UpdateGameInfoMsg>();
            // An update names its game by the number from the login result. A creation leaves
            // serverId at 0, because CreateGame takes the key from the client's id.
            m->entry.serverId = lobbyUserNumber_;
        }
        FillEntryFromArgs(m->entry, tokens);
        SendToServer(*m);
        Print("[request sent]");
        return true;
    }
    if (is("/DELETEGAME")) {
        DeleteGameMsg m;
        SendToServer(m);
        Print("[request sent]");
        return true;
    }
    if (is("/REQUESTGAMELIST")) {
        RequestGameList();
        Print("[request sent]");
        return true;
    }
    if (is("/TOMETA")) {
        ConnectToMeta();
        Print("[request sent]");
        return true;
    }
    if (is("/REPORTONLINE")) {
        std::deque<int32_t> players;
        for (const auto& a : tokens) players.push_back(a.ToInt());
        // This only queues; FlushReport sends it during Run. With no arguments an empty report
        // goes out.
        ReportOnline(players);
        Print("[request sent]");
        return true;
    }
    if (is("/SAVEGAMES")) {
        RequestSaveGames();
        Print("[request sent]");
        return true;
    }
    if (is("/SAVEGAME")) {
        auto tuple = std::make_unique<SaveGameTuple>();
        tuple->key = arg(0).ToInt();
        tuple->SetString(savegame::kName, arg(1));
        // Each attribute gets its own index as its value, so attribute 403 holds 403. SetInt
        // stores nothing where the index is not an integer attribute.
        for (int i = savegame::kAttr0; i <= 403; ++i) tuple->SetInt(i, i);
        SendSaveGame(*tuple);
        return false;
    }
    if (is("/DELETESAVE")) {
        SendDeleteSaveGame(arg(0).ToInt());
        return false;
    }
    if (is("/LOADSAVEGAME")) {
        SendLoadSaveGame(arg(0).ToInt());
        return false;
    }
    return false;
}
