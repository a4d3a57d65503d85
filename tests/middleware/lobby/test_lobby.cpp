/*
 * Start binds two TCP listeners and a UDP echo socket on the calling thread, then a worker thread
 * runs Loop. Each pass of Loop pumps the sockets, accepts connections, answers echo datagrams,
 * handles decoded messages and then resends the game list if it changed. State has no lock, so
 * Stop joins the worker before it touches the sockets. What the test thread reads while the worker
 * runs goes through mutex_ or an atomic counter.
 */
#include "test_lobby.h"

#include <platform/sys.h>

#include <list>

#include "middleware/ds/gds_transport.h"
#include "middleware/lobby/lobby_msgs.h"
#include "middleware/net/gnw_tcp_socket.h"

namespace {
// One accepted connection of either server.
struct Conn {
    // Erasing a Conn does not free its socket. The socket is given up with SetDeleteMe and deleted
    // by a later pump.
    GNwTCPSocket* socket = nullptr;
    bool meta = false;
    // Set by the first list request and never cleared; the resend at the end of a pass goes only
    // to these connections.
    bool wantsList = false;
    // Empty until a login succeeds, which is how a save request from a stranger is recognised.
    std::string account;
    int32_t accountNumber = 0;
    GSyListClient client;
};

// Sends on channel 1, so replies on one connection keep their order. False means that the message
// could not be encoded or the socket refused it.
bool SendOn(GNwTCPSocket* s, GDsMsg& msg) {
    auto packet = GDsEncodeMsg(msg);
    return packet && s->Send(std::move(packet), 1, 1) >= 0;
}
}  // namespace

struct TestLobby::State {
    GNwTCPSocket* meta = nullptr;
    GNwTCPSocket* lobby = nullptr;
    plat::NetSocket echo;
    GUtSerializableFactory factory;
    GDsApp owner;
    // Holds a pointer to owner, so it must stay declared after it: members are destroyed in
    // reverse order.
    std::unique_ptr<CGameListUpdaterSys> games;
    // The records are held by pointer because each lobby client's send callback keeps the address
    // of its Conn.
    std::list<std::unique_ptr<Conn>> conns;
    // Keyed by account name and then save id, not by connection, so saves survive a reconnect.
    std::map<std::string, std::map<int32_t, std::unique_ptr<SaveGameTuple>>> saves;
    int32_t nextSaveId = 100;
    // The first login gets user id 500 and account number 7500.
    int32_t nextUser = 500;
    // Raised when the game list changes. Loop compares it with sentVersion, so several changes in
    // one pass cost one resend.
    int32_t listVersion = 0;
    int32_t sentVersion = 0;
};

TestLobby::TestLobby(Options options) : options_(std::move(options)), state_(std::make_unique<State>()) {}

TestLobby::~TestLobby() {
    Stop();
}

// Returns false at the first step that fails, before the worker exists.
bool TestLobby::Start() {
    State& st = *state_;
    BuildLobbyFactory(st.factory);
    st.games = std::make_unique<CGameListUpdaterSys>(&st.owner);
    st.meta = new GNwTCPSocket(true, false);
    st.lobby = new GNwTCPSocket(true, false);
    // Port 0 lets the system pick a free port, so test runs do not collide. The chosen ports are
    // read back below.
    if (!st.meta->Bind("127.0.0.1", 0) || st.meta->Listen() != 0) return false;
    if (!st.lobby->Bind("127.0.0.1", 0) || st.lobby->Listen() != 0) return false;
    metaPort_ = st.meta->Socket().LocalAddress().port;
    lobbyPort_ = st.lobby->Socket().LocalAddress().port;
    // 0x7F000001 is 127.0.0.1. The socket must not block, because Loop reads it until nothing is
    // left and would otherwise hang there.
    if (!st.echo.Create(plat::NetSocket::kUdp) || !st.echo.Bind(plat::NetAddress(0x7F000001, 0)) ||
        !st.echo.SetNonBlocking(true)) {
        return false;
    }
    plat::NetAddress local;
    st.echo.GetLocalAddress(&local);
    echoPort_ = local.port;
    // Comes last: the worker reads the ports and State without a lock, so they must be complete
    // before it starts.
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void TestLobby::Stop() {
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    State& st = *state_;
    // Marked last: once marked, any thread's pump may delete a socket.
    for (auto& c : st.conns) {
        c->socket->Disconnect();
        c->socket->SetDeleteMe();
    }
    st.meta->Disconnect();
    st.lobby->Disconnect();
    st.meta->SetDeleteMe();
    st.lobby->SetDeleteMe();
    st.echo.Close();
    // Sockets marked for deletion go with the next pass of the pump.
    GNwTCPSocket::Pump(0, 0);
}

std::set<int32_t> TestLobby::ReportedPlayers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reported_;
}

std::string TestLobby::LastPasswordSeen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastPassword_;
}

// Counts accepted save messages: overwriting a save adds one, and deleting a save takes none away.
size_t TestLobby::StoredSaves() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return storedSaves_;
}

void TestLobby::Loop() {
    State& st = *state_;
    while (!stop_) {
        GNwTCPSocket::Pump(1, 1);
        st.games->OnTimer(1);
        while (GNwTCPSocket* s = st.meta->Accept()) {
            auto c = std::make_unique<Conn>();
            c->socket = s;
            c->meta = true;
            GDsMServiceList list;
            // Every entry leads to the same lobby port under its own id. With serverEntries at 3
            // the client sees ids 1, 2 and 3.
            for (int i = 0; i < options_.serverEntries; ++i) {
                list.servers.push_back({i + 1, GDsAddress("127.0.0.1", lobbyPort_), "test lobby"});
            }
            SendOn(s, list);
            st.conns.push_back(std::move(c));
        }
        while (GNwTCPSocket* s = st.lobby->Accept()) {
            auto c = std::make_unique<Conn>();
            c->socket = s;
            // Moving the unique_ptr into the list leaves the Conn where it is, so this pointer
            // holds until the record is erased.
            Conn* raw = c.get();
            c->client.send = [raw](GDsMsg& m) { return SendOn(raw->socket, m); };
            st.conns.push_back(std::move(c));
        }
        // The hosting check: echo the token and learn where the game server is.
        uint8_t token[16];
        plat::NetAddress from;
        int got;
        while ((got = st.echo.ReceiveFrom(token, sizeof token, &from)) > 0) {
            // With echo switched off the datagrams are still drained but get no answer, which lets
            // a test play a host that cannot be reached.
            if (!options_.echo || got != 4) continue;
            st.echo.SendTo(token, 4, from);
            // The token is the account number, low byte first: 4C 1D 00 00 gives 0x1D4C, or 7500.
            // The top byte is widened to unsigned because shifting it as an int could overflow.
            const int32_t number = static_cast<int32_t>(token[0] | token[1] << 8 | token[2] << 16 |
                                                        static_cast<uint32_t>(token[3]) << 24);
            for (auto& c : st.conns) {
                if (c->meta || c->accountNumber != number) continue;
                // The sender's address as seen here is kept for the client and, if its game is
                // already listed, copied into the entry too.
                c->client.usePeerAddress = true;
                c->client.peerAddress = GDsAddress(from.ToText().c_str(), from.port);
                if (GameListEntry* e = st.games->Find(c->client.id)) {
                    e->address = c->client.peerAddress;
                    st.games->Touch(*e);
                    ++st.listVersion;
                }
            }
        }
        for (auto it = st.conns.begin(); it != st.conns.end();) {
            Conn& c = **it;
            if (c.socket->ConnectionState() != GNW_TCP_CONNECTED) {
                // A player who drops out takes the hosted game along. Id 0 means that the
                // connection never logged in.
                if (!c.meta && c.client.id != 0 && st.games->RemoveGame(c.client.id)) ++st.listVersion;
                // Marked last: the client's pump on the main thread may
                // delete it as soon as it is marked.
                c.socket->Disconnect();
                c.socket->SetDeleteMe();
                it = st.conns.erase(it);
                continue;
            }
            while (auto packet = c.socket->GetPacket(0)) {
                GDsMsg* msg = GDsDecodeMsg(st.factory, std::move(packet));
                if (!msg || c.meta) continue;
                // Cases leave with break, not continue, so that the Release below the switch is
                // reached.
                switch (msg->GetId()) {
                    case LoginMsg::kId: {
                        auto* m = static_cast<LoginMsg*>(msg);
                        const std::string account = m->account.CStr();
                        {
                            std::lock_guard<std::mutex> lock(mutex_);
                            // Stored before the check, so a test can also see the password of a
                            // refused login. The inner scope ends the lock before the reply is
                            // sent.
                            lastPassword_ = m->password.CStr();
                        }
                        LoginResultMsg r;
                        auto acc = options_.accounts.find(account);
                        // An unknown account and a wrong password get the same answer.
                        if (acc == options_.accounts.end() || acc->second != m->password.CStr()) {
                            r.result = 1;
                        } else {
                            c.account = account;
                            // Must precede the increment on the next line, or the number would no
                            // longer be the user id plus 7000.
                            c.accountNumber = 7000 + st.nextUser;
                            c.client.id = st.nextUser++;
                            c.client.name = account.c_str();
                            r.accountNumber = c.accountNumber;
                            r.lobbyUser = c.client.id;
                            r.echo = GDsAddress("127.0.0.1", echoPort_);
                            for (int i = 0; i < 16; ++i) r.slots.push_back(i);
                            r.saveSlotCount = options_.saveSlotCount;
                            ++logins_;
                        }
                        SendOn(c.socket, r);
                        break;
                    }
                    case RequestGameListMsg::kId:
                        c.wantsList = true;
                        st.games->RequestList(c.client);
                        break;
                    case 10002:
                        if (st.games->CreateGame(c.client, static_cast<CreateGameMsg*>(msg)->entry) == 0)
                            ++st.listVersion;
                        break;
                    case 10006:
                        st.games->UpdateGameInfo(c.client, static_cast<UpdateGameInfoMsg*>(msg)->entry);
                        // Raised whatever the update did, so followers get the list again even if
                        // nothing changed.
                        ++st.listVersion;
                        break;
                    case DeleteGameMsg::kId:
                        if (st.games->RemoveGame(c.client.id)) ++st.listVersion;
                        break;
                    case ReportOnlineMsg::kId: {
                        auto* m = static_cast<ReportOnlineMsg*>(msg);
                        {
                            std::lock_guard<std::mutex> lock(mutex_);
                            // Replaces the previous set, so only the latest report from any client
                            // is kept.
                            reported_ = m->players;
                        }
                        // Counted after the set is stored: a test that waits for the count then
                        // reads this report or a newer one.
                        ++reports_;
                        if (GameListEntry* e = st.games->Find(c.client.id)) {
                            e->members = m->players;
                            st.games->Touch(*e);
                            ++st.listVersion;
                        }
                        break;
                    }
                    case SaveGameMsg::kId: {
                        auto* m = static_cast<SaveGameMsg*>(msg);
                        SaveGameResultMsg r;
                        if (c.account.empty()) {
                            r.result = 1;
                        } else {
                            auto& mine = st.saves[c.account];
                            int32_t id = m->tuple.key;
                            // Only an id this account already holds is overwritten. A first save
                            // with key 0 gets 100, key 100 then replaces it, and an unknown key 7
                            // gets 101.
                            if (id == 0 || !mine.count(id)) id = st.nextSaveId++;
                            auto copy = std::make_unique<SaveGameTuple>(m->tuple);
                            copy->key = id;
                            mine[id] = std::move(copy);
                            r.id = id;
                            std::lock_guard<std::mutex> lock(mutex_);
                            ++storedSaves_;
                        }
                        SendOn(c.socket, r);
                        break;
                    }
                    case RequestSaveGamesMsg::kId: {
                        auto r = std::make_unique<SaveGameListMsg>();
                        // Entries come in ascending id order. An account without saves gets an
                        // empty list.
                        for (auto& [id, t] : st.saves[c.account])
                            r->entries.push_back(SaveListEntry::FromTuple(*t, id));
                        SendOn(c.socket, *r);
                        break;
                    }
                    case DeleteSaveGameMsg::kId: {
                        // Erasing an unknown id does nothing, and the reply is the same.
                        st.saves[c.account].erase(static_cast<DeleteSaveGameMsg*>(msg)->id);
                        DeleteSaveGameResultMsg r;
                        SendOn(c.socket, r);
                        break;
                    }
                    case LoadSaveGameMsg::kId: {
                        auto r = std::make_unique<LoadSaveGameResultMsg>();
                        auto& mine = st.saves[c.account];
                        auto found = mine.find(static_cast<LoadSaveGameMsg*>(msg)->id);
                        if (found == mine.end()) {
                            r->result = 1;
                        } else {
                            r->tuple = *found->second;
                        }
                        SendOn(c.socket, *r);
                        break;
                    }
                    default:
                        break;
                }
                msg->Release();
            }
            ++it;
        }
        // Changes reach every client that follows the list.
        if (st.listVersion != st.sentVersion) {
            st.sentVersion = st.listVersion;
            for (auto& c : st.conns) {
                if (c->wantsList) st.games->RequestList(c->client);
            }
        }
        // Keeps the loop from spinning and is short enough that Stop soon gets its join.
        plat::SleepMs(1);
    }
}
