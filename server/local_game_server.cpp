/*
 * Runs the multiplayer game on a server thread: each Tick lets the link deliver messages, handles
 * clients that left, then advances the world and sends snapshots. OnMessage passes a packet to
 * Dispatch, which routes it to the joining, update, record, trade, relay or scene handlers; these
 * check the request, change the shared state and tell the other players. A client normally joins,
 * enters, acknowledges the scene states and only then gets snapshots. Players, scenes, trades and
 * the single send buffer belong to the server thread, while the roster and the stop flag are
 * shared with other threads.
 */
#include "server/local_game_server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

#include "gamedata/actor_action.h"
#include "gamedata/game_database.h"
#include "link/game_info.h"
#include "link/hello_secret.h"
#include "link/message_records.h"
#include "link/player_profile.h"
#include "link/session_client.h"
#include "server/attr_guard.h"
#include "server/placed_npc.h"
#include "server/server_npc.h"

namespace gameserver {

using gamelink::BitPacket;
using gamelink::GameMessage;
using gamelink::MsgDirection;
using gamelink::NetAddress;

namespace {

constexpr MsgDirection kFromClient = MsgDirection::kClientToServer;
constexpr MsgDirection kToClient = MsgDirection::kServerToClient;
// Scene-state records per packet of a transfer.
constexpr size_t kStatesPerPacket = 20;

// Maps the host's menu choice to seconds. -1 stands for no limit, and Tick and UpdateWorld compare
// with exactly that value; an unlisted choice keeps the previous limit.
float TimeLimitSeconds(int choice, float previous) {
    switch (choice) {
        case 1:
            return 180.0f;
        case 2:
            return 300.0f;
        case 3:
            return 600.0f;
        case 4:
            return 1200.0f;
        case 5:
            return -1.0f;
        default:
            return previous;
    }
}

// The character number: the decimal number the model file name forms from
// its second character on ("m011" gives 11).
uint32_t CharacterNumber(const ActorStats& stats) {
    // Reading stops at the first character that is not a digit, so a name of one character gives
    // 0. Ten bits are kept in the end: 1030 would come out as 6.
    const std::string_view f = stats.Filename();
    uint32_t n = 0;
    for (size_t i = 1; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
        n = n * 10 + static_cast<uint32_t>(f[i] - '0');
    return n & 0x3FFu;
}

Vec3 ToVec(const gamelink::Vec3f& v) {
    return {v.x, v.y, v.z};
}

void FacingFromCode(uint32_t code, float& x, float& y) {
    // 255 steps make the full turn, so codes 0 and 255 face the same way, and 64 is about 90
    // degrees. Bits above the low eight are ignored.
    const float angle = static_cast<float>(code & 0xFFu) * 6.2831853f / 255.0f;
    x = std::cos(angle);
    y = std::sin(angle);
}

void SetFacing(ServerPlayer& p, uint32_t code) {
    p.facingCode = code;
    float x = 1, y = 0;
    FacingFromCode(code, x, y);
    p.facing = {x, y, 0};
}

// A player is moved by its client's reports and never steers: the point the
// characters aim and keep apart from is where it was last reported.
void SetPosition(ServerPlayer& p, const gamelink::Vec3f& pos) {
    p.position = p.predicted = ToVec(pos);
    p.previousPos = pos;
}

void SetCamera(ServerPlayer& p, const gamelink::CameraRecord& c) {
    p.frustum.position = ToVec(c.pos);
    // The view direction is flattened to the ground plane and scaled to length one. A camera
    // looking straight up or down leaves a zero vector, which would divide by zero, so it falls
    // back to the x axis.
    Vec3 d{c.front.x, c.front.y, 0};
    const float len = Length(d);
    p.frustum.direction = len > 0 ? d * (1.0f / len) : Vec3{1, 0, 0};
    p.frustum.Update();
}

// Puts the smaller id first so that both sides of a trade find the same key: (7, 3) and (3, 7) are
// both stored as (3, 7). Trade requests are kept in sender order instead and must not pass through
// here.
std::pair<int, int> Pair(int a, int b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// The record a fixed message holds. The reader fitted the message to the
// catalogue already, so a message that does not fit its record is this
// server's own fault: logged, and the message dropped.
template <class R>
std::optional<R> Read(const GameMessage& m) {
    std::optional<R> r = gamelink::ReadRecord<R>(m);
    if (!r) {
        static plat::LogLimiter limiter;
        limiter.Printf("server: message %d does not fit its record; dropped\n", m.code);
    }
    return r;
}

// Hands the record `m` holds to `apply`; false when it has none, else what
// `apply` answers (true for an `apply` that answers nothing).
template <class R, class Apply>
bool With(const GameMessage& m, Apply&& apply) {
    const std::optional<R> r = Read<R>(m);
    if (!r) return false;
    // This has to be settled at compile time: a void result cannot be returned from a function
    // that answers bool, so the other branch would not compile for such an `apply`.
    if constexpr (std::is_void_v<std::invoke_result_t<Apply, const R&>>) {
        apply(*r);
        return true;
    } else {
        return apply(*r);
    }
}

// A record change as the other players receive it: the change with the
// sender's id after the scope.
GameMessage RelayOf(const RecordChange& c, int clientId) {
    using namespace gamelink;
    // Scope and op arrive as plain numbers and are cast to their wire types here. The op goes into
    // the attribute, item and money relays; the flag and equipment relays have no place for it.
    const auto scope = static_cast<RecordScope>(c.scope);
    const auto sender = static_cast<uint32_t>(clientId);
    const auto op = static_cast<RecordOp>(c.op);
    switch (c.kind) {
        case RecordChange::kAttr:
            return ToMessage(MsgAttrChanged{scope, sender, c.attr, op, c.value});
        case RecordChange::kFlag:
            return ToMessage(MsgFlagChanged{scope, sender, c.a, c.b, c.c, c.value});
        case RecordChange::kItem:
            return ToMessage(MsgItemChanged{scope, sender, c.type, c.id, op, c.value});
        case RecordChange::kEquip:
            return ToMessage(MsgEquipChanged{scope, sender, c.slot, c.type, c.id, c.value});
        case RecordChange::kMoney:
            return ToMessage(MsgMoneyChanged{scope, sender, op, c.value});
    }
    return {};
}

// The fields of any of the ten trade messages: each names the partner first.
struct TradeFields {
    int partner = 0;
    gamelink::ItemRef item{};  // an offer
    bool accepted = false;     // an answer to an offer
};

// Reads one trade message into the common form. The requires tests look at compile time whether
// the record has an item or an answer; a message without them leaves the default, so OnTrade
// should use those fields only for the codes that carry them.
template <class R>
std::optional<TradeFields> TradeFieldsOf(const GameMessage& m) {
    const std::optional<R> r = Read<R>(m);
    if (!r) return std::nullopt;
    TradeFields t;
    t.partner = static_cast<int>(r->partner);
    if constexpr (requires { r->item; }) t.item = r->item;
    if constexpr (requires { r->accepted; }) t.accepted = r->accepted;
    return t;
}

// Picks the record type that belongs to the message code. The answer is empty both for a code
// outside trading and for a message that does not fit its record, and OnTrade drops either. A new
// trade message needs a case here as well as in OnTrade and Dispatch.
std::optional<TradeFields> ReadTrade(const GameMessage& m) {
    using namespace gamelink;
    switch (m.code) {
        case kMsgTradeRequest:
            return TradeFieldsOf<MsgTradeRequest>(m);
        case kMsgTradeAccept:
            return TradeFieldsOf<MsgTradeAccept>(m);
        case kMsgTradeDecline:
            return TradeFieldsOf<MsgTradeDecline>(m);
        case kMsgTradeReady:
            return TradeFieldsOf<MsgTradeReady>(m);
        case kMsgTradeCancel:
            return TradeFieldsOf<MsgTradeCancel>(m);
        case kMsgTradeClose:
            return TradeFieldsOf<MsgTradeClose>(m);
        case kMsgTradeAddItem:
            return TradeFieldsOf<MsgTradeAddItem>(m);
        case kMsgTradeRemoveItem:
            return TradeFieldsOf<MsgTradeRemoveItem>(m);
        case kMsgTradeAddItemResult:
            return TradeFieldsOf<MsgTradeAddItemResult>(m);
        case kMsgTradeRemoveItemResult:
            return TradeFieldsOf<MsgTradeRemoveItemResult>(m);
        default:
            return std::nullopt;
    }
}

}  // namespace

// Shortens an item's delay by the sender's round trip, since that time has passed by the time
// others see it. A delay of 3 s with a 200 ms round trip leaves 2.8 s. A negative round trip
// counts as zero, and the result does not fall below zero.
float TimedItemDelay(uint32_t delaySeconds, int roundTripMs) {
    const float d = static_cast<float>(delaySeconds) - static_cast<float>(std::max(roundTripMs, 0)) / 1000.0f;
    return d > 0 ? d : 0.0f;
}

LocalGameServer::LocalGameServer(uint32_t gameNumber, GameDatabase* database)
    : database_(database), admissionNumber_(gameNumber), send_(gamelink::kServerPacketBytes) {
    // Five snapshots a second give an interval of 200 ms; fifteen updates give 66 ms, as the
    // fraction is cut off.
    SetSnapshotRate(5);
    SetUpdateRate(15);
    content_.db = database_;
    // The world receives the address of content_, and SetContent later fills that same object in
    // place.
    world_.SetContent(&content_);
    world_.SetHosts(this, this);
}

// The thread is stopped before anything is torn down, because it uses the world and the players in
// each tick.
LocalGameServer::~LocalGameServer() {
    Stop();
    // Scenes reach into players: they go first.
    world_.Clear();
    // byClient_ holds plain pointers into the objects that players_ owns, so it is emptied before
    // they are freed.
    std::fill(byClient_.begin(), byClient_.end(), nullptr);
    players_.clear();
    Close();
}

void LocalGameServer::SetContent(PackEntrySource* packs, std::vector<uint8_t> navMeshes) {
    content_.packs = packs;
    content_.navMeshes = std::move(navMeshes);
}

void LocalGameServer::MonsterGroupCleared(const std::string& name) {
    if (gamelink::WriteGameMessage(send_, kToClient,
                                   gamelink::ToMessage(gamelink::MsgMonsterGroupCleared{name})))
        SendToAll();
}

bool LocalGameServer::Open(bool lan, uint16_t lanPort) {
    lan_ = lan;
    return TestGameServer::Open(lan ? lanPort : kOnlinePort);
}

void LocalGameServer::SetSnapshotRate(float perSecond) {
    // A rate of zero or less would give no usable interval and keeps the old one. The timer below
    // restarts in either case.
    if (perSecond > 0) snapshotIntervalMs_ = static_cast<uint32_t>(1000.0f / perSecond);
    lastSnapshotMs_ = plat::Milliseconds();
}

void LocalGameServer::SetUpdateRate(float perSecond) {
    if (perSecond > 0) updateIntervalMs_ = static_cast<uint32_t>(1000.0f / perSecond);
    lastUpdateMs_ = plat::Milliseconds();
}

// ---------------------------------------------------------------- thread

bool LocalGameServer::Start() {
    // The exchange makes a second Start harmless: it finds the flag already set and starts no
    // other thread.
    if (runFlag_.exchange(true)) return true;
    // Marked as shared before the thread exists, so the server cannot touch the database while it
    // still counts as used by one side.
    if (database_) database_->SetSharedWithServer(true);
    thread_ = std::make_unique<plat::Thread>();
    // Set before the thread starts, because ThreadMain clears it when it ends. Set afterwards, it
    // could overwrite the mark of a thread that had already finished.
    threadRunning_.store(true);
    if (!thread_->Start([this] { ThreadMain(); })) {
        // A failed start undoes each step above, so that Start can be called again.
        threadRunning_.store(false);
        runFlag_.store(false);
        thread_.reset();
        if (database_) database_->SetSharedWithServer(false);
        return false;
    }
    return true;
}

void LocalGameServer::ThreadMain() {
    while (runFlag_.load()) {
        // Taken before the tick, so that the waiting time in WaitForClients includes the work the
        // tick has done. While the game runs, the pause is kTickMs on top of that work.
        const uint32_t tickStart = plat::Milliseconds();
        Tick();
        if (running_)
            PauseUnlessStopping(kTickMs);
        else
            WaitForClients(tickStart);
    }
    threadRunning_.store(false);
}

void LocalGameServer::PauseUnlessStopping(uint32_t milliseconds) {
    // With its port open the server reads while it waits: datagrams that
    // cannot open are dropped as they come, so a flood between two ticks
    // cannot push the players' packets out of the socket's buffer.
    if (IsRunning()) {
        ReadWhileWaiting(milliseconds, [this] { return !runFlag_.load(); });
        return;
    }
    // The condition is tested under the same lock that Stop takes to clear the flag. A stop just
    // before the wait is therefore seen, and a wake-up without a reason goes back to waiting.
    std::unique_lock<std::mutex> lock(stopMutex_);
    stopSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !runFlag_.load(); });
}

void LocalGameServer::WaitForClients(uint32_t tickStart) {
    // Until the game starts the tick waits 150 ms in all; a client's hello,
    // join or entry ends the wait, so the host's handshake does not take a
    // whole wait per message (the game itself keeps its 50 ms loop).
    // Each decision reads the clock once: the time left is worked out from
    // the same reading that was compared, so it never wraps below zero.
    const uint32_t budget = kTickMs + kWaitingExtraMs;
    // Time left until a mark counted from the start of the tick: with 40 ms spent and a mark of
    // 150, 110 remain. The unsigned difference stays right when the millisecond clock wraps round.
    auto left = [tickStart](uint32_t until) {
        const uint32_t spent = plat::Milliseconds() - tickStart;
        return spent < until ? until - spent : 0u;
    };
    // An arrival ends the later wait at once, so this first pause sets the least time between two
    // ticks. Without it a steady stream of packets would make the loop spin.
    if (const uint32_t gap = left(kWaitingMinMs)) PauseUnlessStopping(gap);
    if (!runFlag_.load()) return;
    const uint32_t rest = left(budget);
    // What the pause already read waits for the tick: it ends the wait too.
    if (rest == 0 || HasArrivals() || GetSocket().CanRead(rest)) return;
    // No socket to wait on, or a failed poll: the rest of the wait as a pause.
    if (const uint32_t after = left(budget)) PauseUnlessStopping(after);
}

void LocalGameServer::Stop() {
    {
        // Under the lock, so a thread about to pause sees the flag or the wake.
        std::lock_guard<std::mutex> lock(stopMutex_);
        runFlag_.store(false);
    }
    stopSignal_.notify_all();
    // Stop may be called without a running thread, and the destructor calls it again after an
    // earlier Stop. With no thread there is nothing to join, and the rest can be repeated.
    if (thread_) {
        // The server must never be deleted under its thread: wait as long as
        // it takes, saying so when it is slow.
        if (!thread_->Join(kStopWaitMs)) {
            plat::DebugPrintf("LocalGameServer: the server thread did not end within %u ms, still waiting\n",
                              kStopWaitMs);
            while (!thread_->Join(kStopWaitMs)) {
            }
        }
        thread_.reset();
    }
    if (database_) database_->SetSharedWithServer(false);
}

// One round of the server. The order matters: messages first, then departures, then the world, so
// that a snapshot is built from the newest reports and holds no player who has left.
void LocalGameServer::Tick() {
    Update();
    // These are the departures that OnClientLeft put aside while a handler was running. No handler
    // is active here, so the player objects can be freed.
    for (int id : pendingLeaves_) HandleLeave(id);
    pendingLeaves_.clear();
    // Waiting for the game to start: the thread's loop waits for clients.
    if (!running_) return;
    const uint32_t now = plat::Milliseconds();
    // The clocks start with the first tick of the running game. Otherwise the time spent waiting
    // for players would count as played and come in as one large step.
    if (!clockStarted_) {
        clockStarted_ = true;
        lastClockMs_ = now;
        lastUpdateMs_ = now;
        lastSnapshotMs_ = now;
    }
    // The frame clock counts thirtieths of a second: 100 ms add 3 frames. UpdateWorld stamps the
    // snapshots with it.
    frameClock_ += static_cast<float>(now - lastClockMs_) * 30.0f / 1000.0f;
    lastClockMs_ = now;
    float steps = 0;
    // A step is one update interval. If 99 ms have passed and the interval is 66 ms, that makes
    // 1.5 steps. After a long stall at most 6 are taken, and the rest of the time is dropped
    // rather than caught up in one leap.
    if (now - lastUpdateMs_ >= updateIntervalMs_) {
        steps =
            std::min(6.0f, static_cast<float>(now - lastUpdateMs_) / static_cast<float>(updateIntervalMs_));
        lastUpdateMs_ = now;
    }
    // A step is worth a fifteenth of a second, so 1.5 steps take off 0.1 s. The count is held at 0
    // because a value of -1 would read as a game without a time limit.
    if (countdown_ != -1.0f) {
        countdown_ -= steps * 0.06666667f;
        if (countdown_ < 0) countdown_ = 0;
    }
    // The world counts in thirtieths of a second, two to a step: 1.5 steps advance it by 3 frames.
    if (steps > 0) world_.Update(2 * steps);
    if (now - lastSnapshotMs_ >= snapshotIntervalMs_) {
        lastSnapshotMs_ = now;
        UpdateWorld();
    }
}

// ---------------------------------------------------------------- link

int LocalGameServer::OnConnectRequest(const NetAddress& sender, const NetAddress& headerAddress,
                                      const char* name) {
    const std::string n = name ? name : "";
    // The presented name starts with four digits, the game number modulo 10000, and the rest is
    // the password proof. Game 1234567 expects "4567", and game 42 expects "0042". A shorter name
    // is refused as a wrong version before substr is reached.
    bool digits = n.size() >= 4;
    for (size_t i = 0; i < 4 && digits; ++i) digits = n[i] >= '0' && n[i] <= '9';
    if (!digits || static_cast<uint32_t>(std::atoi(n.substr(0, 4).c_str())) != admissionNumber_ % 10000) {
        Kick(sender, gamelink::kReasonWrongVersion);
        return -1;
    }
    // While the host has not set the game, hasPassword says nothing about the password to come;
    // such clients are checked later from the text kept in earlyGuests_.
    if (desc_.hasPassword &&
        !CheckConnectSecret(sender, headerAddress, std::string_view(n).substr(4), desc_.password)) {
        Kick(sender, gamelink::kReasonWrongPassword);
        return -1;
    }
    if (clientCount_ > 0 && IsFull()) {
        Kick(sender, gamelink::kReasonServerFull);
        return -1;
    }
    const int id = AddClient(sender, headerAddress);
    if (id < 0) return -1;
    // A guest may arrive before the host's join has set the game: it is
    // admitted on the game number, and its password is checked once there is
    // one (CheckEarlyGuests).
    if (!desc_.settingsTaken) earlyGuests_[id] = n.substr(4);
    // What is returned is the number of clients, not the new id. HandleLeave takes the client off
    // the count again.
    return ++clientCount_;
}

// Sends a client away. The record is only marked as dead and stays in place, so a caller may go on
// using its lookup, and a second call for the same client sends nothing.
void LocalGameServer::DropClient(int clientId, uint32_t reason) {
    gamelink::ServerClientRecord* rec = FindClient(clientId);
    if (!rec || rec->dead) return;
    gamelink::LinkPacket leave;
    leave.type = gamelink::kPacketLeave;
    // The client is told the reason that was passed in, while its record below gets
    // kReasonClientLeft, the reason the link then works with.
    leave.AppendU32(reason);
    SendSealed(leave, rec->address, rec->channel);
    // Removed, and reported through OnClientLeft, at the link's next check.
    rec->dead = true;
    rec->reason = gamelink::kReasonClientLeft;
}

void LocalGameServer::CheckEarlyGuests(int hostClientId) {
    std::map<int, std::string> early;
    // The swap empties the shared list before the loop, so each early guest is checked once, and
    // the loop runs over a copy that HandleLeave cannot change. Without a password the waiting
    // texts are simply discarded.
    early.swap(earlyGuests_);
    if (!desc_.hasPassword) return;
    for (const auto& [id, presented] : early) {
        const gamelink::ServerClientRecord* rec = FindClient(id);
        // The host set the password and need not prove it. An id whose client has gone or is
        // already marked as dead is passed over.
        if (id == hostClientId || !rec || rec->dead) continue;
        if (!gamelink::CheckHelloSecret(rec->challengeKey, presented, desc_.password)) {
            plat::DebugPrintf("LocalGameServer: client %d came before the password and lacks it\n", id);
            DropClient(id, gamelink::kReasonWrongPassword);
        }
    }
}

void LocalGameServer::OnInfoQuery(const NetAddress& sender, uint32_t stamp, const char* queryText) {
    const std::string q = queryText ? queryText : "";
    // A server opened on the local network answers only the local query, and an online one only
    // the online query. The reply is the text PublishGameInfo prepared last, so no player data is
    // gathered here.
    if ((q == gamelink::kLanQuery && lan_) || (q == gamelink::kOnlineQuery && !lan_)) {
        SendInfoReply(sender, stamp, gameInfo_.c_str());
    }
}

void LocalGameServer::OnClientLeft(int clientId, int) {
    // Handlers hold pointers and references to players, and HandleLeave frees the player. During a
    // handler the id is therefore only noted, and Tick finishes the departure.
    if (inHandler_) {
        pendingLeaves_.push_back(clientId);
        return;
    }
    HandleLeave(clientId);
}

// Takes a client out of each place that knows its id: the counts, seats, trades, items on the
// ground, motion record, world and player list. A new table keyed by client id needs its clean-up
// here too, as ids are given out again.
void LocalGameServer::HandleLeave(int clientId) {
    if (clientCount_ > 0) --clientCount_;
    earlyGuests_.erase(clientId);
    guests_.Forget(clientId);
    for (Seat& s : seats_) {
        if (s.clientId == clientId) s = Seat{};
    }
    // A request is stored as asker and partner, so both ends are compared: the leaver may have
    // asked or been asked.
    std::erase_if(tradeRequests_,
                  [clientId](const auto& p) { return p.first == clientId || p.second == clientId; });
    std::erase_if(trades_, [clientId](const auto& p) { return p.first == clientId || p.second == clientId; });
    // Done while the players are still in the list; the leaver is passed over by its id inside.
    RemoveOwnedGroundItems(clientId);
    motion_.Forget(clientId);
    auto it = std::find_if(players_.begin(), players_.end(),
                           [clientId](const auto& p) { return p->Id() == clientId; });
    // The client may have left before it entered, and then there is no player to remove.
    if (it != players_.end()) {
        // The world lets go of the player before it is freed, since scenes keep pointers to
        // players.
        world_.RemovePlayer(**it, true);
        // An opponent is a plain pointer as well and would dangle after the erase below.
        for (auto& q : players_) {
            if (q->opponent == it->get()) q->opponent = nullptr;
        }
        players_.erase(it);
        // A client that entered twice keeps its other player.
        ServerPlayer* other = nullptr;
        for (auto& q : players_) {
            if (q->Id() == clientId) {
                other = q.get();
                break;
            }
        }
        // Points the lookup at the remaining player, or at nothing. Until this line it still holds
        // the address of the freed one.
        if (clientId > 0 && clientId <= kMaxClients) byClient_[static_cast<size_t>(clientId)] = other;
    }
    // Events about the leaver must not land on a later client given its id.
    for (auto& p : players_) p->events.ForgetPlayer(static_cast<uint16_t>(clientId));
    // Sent even when the client had no player.
    if (Begin(gamelink::kMsgEntityLeave)) {
        send_.WriteBits(static_cast<uint32_t>(clientId), 16);
        SendToAll();
    }
    PublishGameInfo();
}

// Every message looks its sender up: a scan of the players per message grew
// with the square of a crowd over a tick.
ServerPlayer* LocalGameServer::FindPlayer(int clientId) {
    // Ids start at 1 and index the table directly, so the range is checked first; 0, negative and
    // too large ids all find nobody.
    if (clientId < 1 || clientId > kMaxClients) return nullptr;
    return byClient_[static_cast<size_t>(clientId)];
}

bool LocalGameServer::InTrade(int a, int b) const {
    return trades_.count(Pair(a, b)) != 0;
}

// ---------------------------------------------------------------- sending

bool LocalGameServer::Begin(int code) {
    // Starts a message in the one shared buffer send_. It must be filled and sent before the next
    // Begin, which would overwrite it.
    return gamelink::BeginMessage(send_, kToClient, code);
}

void LocalGameServer::SendToClient(int clientId) {
    // When the packet cannot be finished, nothing goes out and the caller is not told.
    if (!send_.Finish()) return;
    SendTo(clientId, send_.Data(), send_.SendSize(), send_.SendOptions());
}

void LocalGameServer::SendToOthers(int exceptClientId) {
    if (!send_.Finish()) return;
    // Goes through the players who have entered, so a client that is linked but still joining gets
    // nothing. SendToAll leaves the choice to the link's Broadcast instead. The finished buffer is
    // not changed, so the same bytes serve each receiver.
    for (auto& p : players_) {
        if (p->Id() != exceptClientId) SendTo(p->Id(), send_.Data(), send_.SendSize(), send_.SendOptions());
    }
}

void LocalGameServer::SendToAll() {
    if (!send_.Finish()) return;
    Broadcast(send_.Data(), send_.SendSize(), send_.SendOptions());
}

void LocalGameServer::SendMessage(int clientId, const GameMessage& m) {
    if (gamelink::WriteGameMessage(send_, kToClient, m)) SendToClient(clientId);
}

void LocalGameServer::SendToOthers(int exceptClientId, const GameMessage& m) {
    if (gamelink::WriteGameMessage(send_, kToClient, m)) SendToOthers(exceptClientId);
}

std::vector<RosterEntry> LocalGameServer::PublishedRoster(uint32_t* version) const {
    // Called from other threads as well, hence the copy under the lock. The version is read under
    // the same lock and so belongs to the roster returned with it.
    std::lock_guard lock(rosterMutex_);
    if (version != nullptr) *version = rosterVersion_;
    return roster_;
}

void LocalGameServer::PublishRoster() {
    // The list is built before the lock is taken, so a reader waits only for the move and not for
    // the walk over the players. The version rises each time, even if the roster is the same as
    // before.
    std::vector<RosterEntry> roster;
    for (const auto& p : players_) roster.push_back(RosterEntry{p->Id(), p->lobbyId});
    std::lock_guard lock(rosterMutex_);
    roster_ = std::move(roster);
    ++rosterVersion_;
}

void LocalGameServer::PublishGameInfo() {
    // The roster is wanted in a game for one player too; the description for the server list is
    // made only for several.
    PublishRoster();
    if (!multiPlayer_) return;
    gamelink::GameInfoDescription d;
    d.gameNumber = desc_.gameNumber;
    d.levelNumber = static_cast<uint32_t>(std::max(desc_.level, 0));
    d.gameName = desc_.gameName;
    d.password = desc_.hasPassword;
    d.firstOption = desc_.firstGame != 0;
    d.flagB = desc_.optionFlag != 0;
    d.flagD = desc_.secondOptionFlag != 0;
    d.maxPlayers = static_cast<uint32_t>(desc_.maxPlayers);
    d.timeLimit = static_cast<uint32_t>(desc_.timeOption);
    d.optionA = desc_.option1;
    d.optionC = desc_.option2;
    std::vector<gamelink::GameInfoPlayer> list;
    for (auto& p : players_) {
        list.push_back(gamelink::GameInfoPlayer{
            std::string(p->stats.Name()), static_cast<uint32_t>(p->stats.GetAttr(stats_id::kLevel)),
            static_cast<uint32_t>(p->stats.GetAttr(stats_id::kKind)),
            static_cast<uint32_t>(p->stats.GetAttr(stats_id::kFilenameFlag))});
    }
    // With nobody entered the record writer gets no list at all instead of an empty one.
    gameInfo_ = gamelink::WriteGameInfoRecord(static_cast<int>(players_.size()),
                                              players_.empty() ? nullptr : &list, d, lan_);
}

// ---------------------------------------------------------------- dispatch

void LocalGameServer::OnMessage(int clientId, const uint8_t* data, size_t length) {
    received_.AttachReceived(data, length);
    int code = -1;
    // A packet that is damaged or carries no code is ignored, and so is a code that clients may
    // not send. Both tests come before the handler flag is set, so their early returns cannot
    // leave it on.
    if (received_.IsBad() || !gamelink::ReadMessageCode(received_, &code)) return;
    if (!gamelink::FindMessageShape(kFromClient, code)) return;
    // While this is set OnClientLeft only queues departures, so a player pointer held by a handler
    // stays valid to its end. Dispatch has to come back here on each path for the flag to be
    // cleared.
    inHandler_ = true;
    Dispatch(clientId, code, received_);
    inHandler_ = false;
}

void LocalGameServer::Dispatch(int clientId, int code, BitPacket& packet) {
    using namespace gamelink;
    // These four messages vary in length and are read by their own handlers straight from the
    // packet, before the general reader below would consume it.
    switch (code) {
        case kMsgJoinGame:
            OnJoinGame(clientId, packet);
            return;
        case kMsgPlayerEnter:
            OnPlayerEnter(clientId, packet);
            return;
        case kMsgPlayerUpdate:
            OnPlayerUpdate(clientId, packet);
            return;
        case kMsgSyncRequests:
            OnSyncRequests(clientId, packet);
            return;
        default:
            break;
    }
    // Every other message is a fixed list of fields: a message that does not
    // read whole is dropped before any handler sees it.
    GameMessage m;
    if (!ReadGameMessageBody(packet, kFromClient, code, &m)) return;
    switch (code) {
        case kMsgClientReady:
            OnClientReady(clientId);
            return;
        case kMsgSceneStateAck:
            OnSceneStateAck(clientId);
            return;
        case kMsgSetAttr:
        case kMsgSetFlag:
        case kMsgSetItem:
        case kMsgSetEquip:
        case kMsgSetMoney:
        case kMsgChangeEquipSet:
            OnRecordChange(clientId, m);
            return;
        case kMsgTimeItem:
            OnTimeItem(clientId, m);
            return;
        case kMsgPickUpItem:
            OnPickUpItem(clientId, m);
            return;
        case kMsgDropItem:
            OnDropItem(clientId, m);
            return;
        case kMsgPlayerTableQuery:
            OnPlayerTableQuery(clientId);
            return;
        case kMsgTradeRequest:
        case kMsgTradeAccept:
        case kMsgTradeDecline:
        case kMsgTradeReady:
        case kMsgTradeCancel:
        case kMsgTradeAddItem:
        case kMsgTradeRemoveItem:
        case kMsgTradeAddItemResult:
        case kMsgTradeRemoveItemResult:
        case kMsgTradeClose:
            OnTrade(clientId, m);
            return;
        case kMsgSetRaceVar:
        case kMsgStartRace:
        case kMsgEndRace:
        case kMsgSetTimer:
        case kMsgStopTimer:
        case kMsgChat:
        case kMsgModeChoice:
            OnRelay(clientId, m);
            return;
        default:
            OnSceneMessage(clientId, m);
            return;
    }
}

// ---------------------------------------------------------------- joining

void LocalGameServer::OnJoinGame(int clientId, BitPacket& packet) {
    gamelink::JoinSettings join;
    if (!gamelink::ReadJoinGame(packet, &join)) return;
    // The game is set once, by the host's own join, before anyone entered.
    const gamelink::ServerClientRecord* rec = FindClient(clientId);
    // The host is recognised by its network address, not by its client id, since a guest may have
    // connected first.
    const bool fromHost = rec && rec->address.address == hostAddress_;
    // Each condition guards against a second setting of the game: settings from a guest, from a
    // repeated join or after the first player has entered are passed over. The client still gets a
    // seat and a start message below.
    if (join.present && fromHost && !desc_.settingsTaken && players_.empty()) {
        desc_.settingsTaken = true;
        desc_.gameNumber = join.gameNumber;
        desc_.level = static_cast<int>(join.level);
        desc_.gameName = join.gameName;
        desc_.hasPassword = join.hasPassword;
        desc_.password = join.hasPassword ? join.password : std::string();
        desc_.firstGame = join.firstGame;
        desc_.maxPlayers = static_cast<int>(join.maxPlayers);
        desc_.timeOption = static_cast<int>(join.timeOption);
        desc_.option1 = join.option1;
        desc_.optionFlag = join.optionFlag;
        desc_.option2 = join.option2;
        desc_.secondOptionFlag = join.secondOptionFlag;
        multiPlayer_ = desc_.maxPlayers > 1;
        // An unlisted time option keeps the present countdown.
        countdown_ = TimeLimitSeconds(desc_.timeOption, countdown_);
        if (multiPlayer_) PublishGameInfo();
        // The world moves to the chosen level before the start message is written, because the
        // globals in it are read from the world. States recorded for the former level are thrown
        // away.
        world_.SwitchScene(desc_.level);
        sceneStates_.Clear();
        hostClientId_ = clientId;
        // Must follow the password settings above: the guests that came early are measured against
        // them.
        CheckEarlyGuests(clientId);
    }
    // A client that joins again keeps the seat it has: one client holding two
    // of the four seats would leave a later player without one.
    int seat = -1;
    // Looks for a seat the client has already; the second loop takes a free one only if none was
    // found.
    for (int i = 0; i < 4; ++i) {
        if (seats_[i].used && seats_[i].clientId == clientId) seat = i;
    }
    for (int i = 0; i < 4 && seat < 0; ++i) {
        if (!seats_[i].used) {
            seats_[i] = Seat{clientId, 1};
            seat = i;
        }
    }
    gamelink::GameStartRecord start;
    // Seats run from 0 to 3. A client that found none is told 3, the same number as the last seat,
    // and keeps no entry in seats_.
    start.seat = seat < 0 ? 3u : static_cast<uint32_t>(seat);
    start.level = static_cast<uint32_t>(std::max(desc_.level, 0));
    // Only the settings a guest needs are copied: whether there is a password is sent, the
    // password itself is not.
    gamelink::JoinSettings current;
    current.hasPassword = desc_.hasPassword;
    current.firstGame = desc_.firstGame;
    current.maxPlayers = static_cast<uint32_t>(desc_.maxPlayers);
    current.timeOption = static_cast<uint32_t>(desc_.timeOption);
    current.option1 = desc_.option1;
    current.optionFlag = desc_.optionFlag;
    current.option2 = desc_.option2;
    current.secondOptionFlag = desc_.secondOptionFlag;
    start.settings = gamelink::SettingsWords(current);
    // The time still left, not the limit that was chosen, so a latecomer's clock agrees with the
    // game.
    start.timeLimit = countdown_;
    // Each global is cut to one byte on the wire, and the list stops at kMaxWire entries.
    for (size_t i = 0; i < world_.Globals().Size() && i < GlobalVarList::kMaxWire; ++i) {
        start.globals.push_back(static_cast<uint8_t>(world_.Globals().Get(i)));
    }
    if (gamelink::WriteGameStart(send_, start)) SendToClient(clientId);
}

void LocalGameServer::OnPlayerEnter(int clientId, BitPacket& packet) {
    // One player per client: a repeated entry is ignored.
    if (FindPlayer(clientId)) return;
    gamelink::PlayerEnterRecord e;
    // The reader refuses an entry whose action the table does not name.
    if (!gamelink::ReadPlayerEnter(packet, &e)) return;
    // The player is built in full before it goes into players_. Until then the loops over that
    // list do not meet it, which keeps the newcomer out of its own list of those present.
    auto player = std::make_unique<ServerPlayer>(static_cast<uint16_t>(clientId),
                                                 static_cast<gamelink::RequestHandler*>(this),
                                                 static_cast<PlayerHost*>(this));
    ServerPlayer& p = *player;
    p.lobbyId = e.lobbyId;
    SetPosition(p, e.pos);
    SetFacing(p, e.facing);
    p.action = e.action;
    // The action has gone on while the message travelled: the round trip is added in thirtieths of
    // a second, so 100 ms add 3 frames.
    p.moveElapsed =
        static_cast<float>(e.frame) + static_cast<float>(GetClientPing(clientId)) * 30.0f / 1000.0f;
    p.weaponNumber = static_cast<int>(e.weapon);
    p.camera = gamelink::CameraRecord{e.cameraPos, e.cameraFront};
    p.frustum.fov = static_cast<float>(e.fieldOfView);
    p.frustum.depth = e.farPlane;
    p.frustum.SetView();
    SetCamera(p, p.camera);
    p.stats = *e.profile;
    // Runs on the player's own copy of the profile, ahead of the character number and the records
    // sent below, so both are made from what it leaves in the stats.
    guests_.AdmitProfile(clientId, p.stats);
    p.character = CharacterNumber(p.stats);
    p.Setup();
    for (int i = 0; i < 4; ++i) {
        if (seats_[i].used && seats_[i].clientId == clientId) p.seat = i;
    }
    // Placed may pull the position to the scene's edge. It comes before the entity records are
    // written, so that the others receive the corrected place.
    motion_.Placed(p, world_.PlacePlayer(static_cast<int>(e.scene), p), plat::Milliseconds());

    auto entity = [](const ServerPlayer& q) {
        gamelink::EntityRecord r;
        r.id = q.Id();
        r.seat = q.seat < 0 ? 3u : static_cast<uint32_t>(q.seat);
        r.character = q.character;
        // Eight bits hold the scene, so a player in no scene, -1, is sent as 255.
        r.scene = static_cast<uint32_t>(q.sceneNumber) & 0xFFu;
        r.pos = gamelink::Vec3f{q.position.x, q.position.y, q.position.z};
        r.facing = q.facingCode;
        // The record gets a copy of the stats, independent of later changes to the player.
        r.profile = std::make_shared<ActorStats>(q.stats);
        return r;
    };
    auto writeEnter = [&](const ServerPlayer& q) {
        gamelink::EntityRecord r = entity(q);
        return Begin(gamelink::kMsgEntityEnter) && gamelink::WriteEntityRecord(send_, r, 0xFFFF);
    };
    // Everyone present learns of the newcomer.
    if (writeEnter(p)) SendToOthers(clientId);
    // The newcomer learns of everyone present: the first in the list, the
    // rest one message each.
    if (Begin(gamelink::kMsgEntityList)) {
        bool ok = true;
        // With nobody present the list message still goes out, just without an entry.
        if (!players_.empty()) {
            const ServerPlayer& first = *players_.front();
            gamelink::EntityRecord r = entity(first);
            ok = gamelink::WriteEntityRecord(send_, r, 0xFFFF);
        }
        if (ok) SendToClient(clientId);
    }
    for (size_t i = 1; i < players_.size(); ++i) {
        if (writeEnter(*players_[i])) SendToClient(clientId);
    }
    // The first player of a client stays the one found.
    if (clientId > 0 && clientId <= kMaxClients && !byClient_[static_cast<size_t>(clientId)])
        byClient_[static_cast<size_t>(clientId)] = player.get();
    // Only the ownership moves into the list; the object stays where it is, so `p` and the pointer
    // stored above remain good.
    players_.push_back(std::move(player));
    PublishGameInfo();
    SendSceneStates(clientId, p.sceneNumber);
    // OnSceneStateAck sets this once the client has taken in the states just sent.
    p.statesAcked = false;
}

void LocalGameServer::OnClientReady(int clientId) {
    ServerPlayer* p = FindPlayer(clientId);
    if (!p) return;
    p->ready = true;
    // The host's ready starts the game. The host's client is the first to
    // connect, unless a guest came before its join: then it is the client
    // whose join set the game.
    if (clientId == (hostClientId_ > 0 ? hostClientId_ : 1)) running_ = true;
}

void LocalGameServer::OnSceneStateAck(int clientId) {
    ServerPlayer* p = FindPlayer(clientId);
    if (!p) return;
    // From here on UpdateWorld sends this player full snapshots; before, it gets its queued events
    // only.
    p->inWorld = 1;
    p->statesAcked = true;
}

void LocalGameServer::SendSceneStates(int clientId, int scene) {
    // The scene's placed characters and push-pull objects first.
    if (!Begin(gamelink::kMsgSceneState)) return;
    if (ServerScene* s = world_.FindScene(scene)) s->WriteSceneObjects(send_);
    // Forty-five records go out as 20, 20 and 5. The first two packets are turned into
    // continuations and the last keeps the closing code, so the client can tell when the transfer
    // is complete. With no records the first packet, holding the scene's objects, is also the
    // last.
    const size_t n = sceneStates_.Count(scene);
    size_t offset = 0;
    while (offset < n) {
        const size_t k = std::min(n - offset, kStatesPerPacket);
        send_.WriteBits(gamelink::kSceneBlockStates, 2);
        // If a group cannot be written, the packet begun is not sent and the transfer ends without
        // its closing message.
        if (!sceneStates_.WriteRecords(scene, send_, offset, k)) return;
        offset += k;
        if (offset < n) {
            // This packet becomes a continuation: its code is rewritten in place.
            const uint32_t length = send_.Cursor();
            // Only the code at the front is written again; it has a fixed width, so what follows
            // it stays in place. The cursor must then return to the end, or the packet would be
            // sent with the length of its code alone.
            send_.SetCursor(0);
            send_.WriteBits(gamelink::kMsgSceneStateMore, gamelink::kMsgCodeBits);
            send_.SetCursor(length);
            // An empty write at the end puts the packet's bit length back there.
            send_.WriteBits(0, 0);
            SendToClient(clientId);
            if (!Begin(gamelink::kMsgSceneState)) return;
        }
    }
    SendToClient(clientId);
}

void LocalGameServer::OnPlayerUpdate(int clientId, BitPacket& packet) {
    ServerPlayer* p = FindPlayer(clientId);
    if (!p) return;
    // Read whole before anything changes: an update cut short changes nothing.
    const std::optional<gamelink::PlayerUpdateRecord> update = gamelink::DecodePlayerUpdate(packet);
    if (!update) return;
    ApplyPlayerUpdate(clientId, *p, *update);
}

void LocalGameServer::ApplyPlayerUpdate(int clientId, ServerPlayer& player,
                                        const gamelink::PlayerUpdateRecord& u) {
    ServerPlayer* p = &player;
    const gamelink::PlayerUpdateHead& h = u.head;
    // The decoder has refused an update whose action the table does not name.
    const ActorAction action = h.action;
    // Set before the checks below, so an update that is later dropped still counts as a sign of
    // life.
    p->timeSinceUpdate = 0;
    // A report from another scene is not measured against the last place, as the two lie in
    // different spaces. Placed then holds it to the bounds of the new scene.
    const bool sceneChange = static_cast<int>(h.scene) != p->sceneNumber;
    if (sceneChange && !LevelHasScene(world_.Definitions(), static_cast<int>(h.scene))) {
        static plat::LogLimiter limiter;
        limiter.Printf("server: client %d named scene %u, which the level lacks; update dropped\n", clientId,
                       h.scene);
        return;
    }
    // A position the client could not have reached is not taken; the rest
    // of the update is.
    if (sceneChange ||
        motion_.AcceptMove(*p, world_.FindScene(p->sceneNumber), h.pos, plat::Milliseconds())) {
        SetPosition(*p, h.pos);
    }
    // Facing and frame are taken even if the position was refused.
    SetFacing(*p, h.facing);
    p->moveElapsed = static_cast<float>(h.frame);
    // The player leaves the old scene, is placed in the new one and is sent its states. Nothing
    // after this runs for the update: weapon, action, requests, acknowledgements and camera are
    // passed over, and lastSerial keeps its old value.
    if (sceneChange) {
        world_.RemovePlayer(*p);
        motion_.Placed(*p, world_.PlacePlayer(static_cast<int>(h.scene), *p), plat::Milliseconds());
        SendSceneStates(clientId, p->sceneNumber);
        return;
    }
    // The definition depends on the weapon and is applied again only on a change, not with each
    // update.
    if (static_cast<int>(h.weapon) != p->weaponNumber) {
        p->weaponNumber = static_cast<int>(h.weapon);
        p->ApplyDefinition();
    }
    p->stance = h.stance;
    // Queued hit reactions come first: until they are shown the player does
    // nothing else.
    if (!p->pending.empty()) return;
    ServerScene* scene = world_.FindScene(p->sceneNumber);
    // The serial tells a new action from the same one reported again. It is stored near the end,
    // so an update that returned early leaves its serial new for the next one.
    const bool newSerial = h.serial != p->lastSerial;
    p->action = action;
    switch (action) {
        case kActJump:
        case kActFall:
            p->jump[0] = h.verticalSpeed;
            p->jump[1] = h.jumpHeight;
            break;
        case kActHoldMoveA:
        case kActHoldMoveB:
        case kActHoldObject:
            // Starts from no object and takes one only if the index exists and nobody else holds
            // it.
            p->heldObject = -1;
            if (scene && h.heldIndex < scene->PushPulls().size()) {
                PushPullDef* d = scene->PushPulls()[h.heldIndex];
                if (d->holder >= 0 && d->holder != p->id) {
                    // Another player holds it: it stays theirs.
                } else if (h.holdFlag) {
                    p->heldObject = static_cast<int>(h.heldIndex);
                    // The holder is noted before the place is judged: a refused place leaves the
                    // block where it lies but still in this player's hands. AcceptCarry compares
                    // with the player's position and last step, both set by this same update
                    // above.
                    d->holder = p->id;
                    if (motion_.AcceptCarry(*p, scene, d->position, h.heldPos))
                        d->position = ToVec(h.heldPos);
                } else {
                    p->heldObject = static_cast<int>(h.heldIndex);
                    d->holder = p->id;
                }
            }
            break;
        case kActEmote:
            p->emote = static_cast<int>(h.clip);
            break;
        case kActLaunchEffects:
            p->SetPendingEffect(static_cast<int>(h.effect));
            break;
        case kActAttack1:
            // One attack is reported in several updates with the same serial and must cost its
            // price once.
            if (newSerial) p->PayWeaponCost();
            break;
        case kActTargetAttack1:
        case kActTargetAttack2:
        case kActTargetAttack3: {
            bool started = false;
            // `started` is true only for a new attack whose cost was paid. A repeated report, or
            // one that cannot pay, therefore looks at no target below. The contacts of the attack
            // before are cleared so they do not count for this one.
            if (newSerial) {
                started = p->PayWeaponCost();
                p->contactIds.clear();
            }
            bool hit = false;
            // MayHit is asked first, with the sender's delay in frames, and CanHit only for
            // targets that pass. CanHit stands to the left of the `||`, so it runs for each of
            // those even after one has been hit.
            for (uint16_t t : h.targets) {
                if (started && scene &&
                    guests_.MayHit(clientId, *p, *scene, t, PlayersMayFight(), PingFrames(clientId)))
                    hit = scene->CanHit(*p, t) || hit;
            }
            // Nothing in reach: the plain attack of the same stage.
            if (newSerial && !hit) p->action = AttackAction(action - kActTargetAttack1);
            // The flag guards the radius: it is widened once per run of target attacks and put
            // back below when another action is reported.
            if (hit && !p->untargetable) {
                p->untargetable = true;
                p->radius = p->baseRadius * 2;
            }
            break;
        }
        default:
            // A hit reaction names who caused it; that one id replaces the contacts held so far.
            if (IsReactionToAttacker(action)) p->contactIds.assign(1, static_cast<int>(h.attacker));
            break;
    }
    // Tests the action the client reported, not p->action, which may have been changed to the
    // plain attack above.
    if (!IsTargetAttack(action)) {
        if (p->untargetable) {
            p->untargetable = false;
            p->radius = p->baseRadius;
        }
    }
    // Any action other than holding lets go of the block. The index is checked again and the
    // holder cleared only if it is still this player, so another's hold is not undone.
    if (!IsHoldAction(action) && p->heldObject >= 0) {
        if (scene && static_cast<size_t>(p->heldObject) < scene->PushPulls().size()) {
            PushPullDef* d = scene->PushPulls()[static_cast<size_t>(p->heldObject)];
            if (d->holder == p->id) d->holder = -1;
        }
        p->heldObject = -1;
    }
    // Applying the requests can lead into OnRequest, whose barrier case takes the player out of
    // its scene. That is why `scene` is not used again until it has been looked up anew.
    if (u.requests) {
        p->requests.Apply(*u.requests);
    } else {
        p->requests.ClearReceived();
    }
    if (u.eventAck) p->events.ApplyEventAck(*u.eventAck);
    // A request may have moved the player to another scene and freed the one
    // it left: look the scene up again.
    scene = world_.FindScene(p->sceneNumber);
    const gamelink::CameraRecord& cam = u.camera;
    p->camera = cam;
    p->itemUse.ClearReceived();
    // Comes after the position was taken, as a led character is measured against where its leader
    // stands now. `scene` may be null here, and the case that needs it checks for that.
    for (const gamelink::UpdateTagged& t : u.tagged) ApplyUpdateTagged(*p, scene, t);
    // The update is now complete; the same serial counts as a repeat from here on.
    p->lastSerial = h.serial;
    p->viewCone.Place(p->position, p->facing);
    p->lastPosition = p->position;
    SetCamera(*p, cam);
}

void LocalGameServer::ApplyUpdateTagged(ServerPlayer& player, ServerScene* scene,
                                        const gamelink::UpdateTagged& t) {
    ServerPlayer* p = &player;
    switch (t.tag) {
        case gamelink::kUpdateTagIdListAck:
            p->idList.ApplyAck(t.value);
            break;
        case gamelink::kUpdateTagGroundItemAck:
            p->groundItems.ApplyAck(t.groundItems);
            break;
        case gamelink::kUpdateTagHeldObject: {
            const gamelink::HeldObjectReport& r = t.held;
            // Only the character this player claimed follows its reports (the
            // decoder has refused one that names no action).
            const ActorAction shown = r.action;
            // The slot is checked against the list before it is used, and the player must hold the
            // claim that ClaimObject granted. Others are ignored without a log line.
            if (!scene || r.slot >= scene->PlacedBodies().size() ||
                world_.ObjectHolder(p->sceneNumber, static_cast<int>(r.slot)) != p->id) {
                break;
            }
            // Noted before the place is judged, so even a refused place shows that the claim's
            // owner is still reporting.
            world_.NoteObjectReport(p->sceneNumber, static_cast<int>(r.slot));
            if (!motion_.AcceptLed(*p, scene, r.pos)) break;
            PlacedNpc* c = scene->PlacedAt(r.slot);
            c->holder = p;
            c->position = ToVec(r.pos);
            float x = 1, y = 0;
            FacingFromCode(r.facing, x, y);
            c->facing = {x, y, 0};
            // The serial rises only when the action changes, so the same action in several reports
            // counts as one.
            if (shown != c->action) {
                c->action = shown;
                ++c->actionSerial;
            }
            if (shown == kActEmote) c->emote = static_cast<int>(r.clip);
            break;
        }
        case gamelink::kUpdateTagDamageAck:
            p->AckDamage(static_cast<int>(t.value));
            break;
        case gamelink::kUpdateTagRewardAck:
            p->AckReward(static_cast<int>(t.value));
            break;
        case gamelink::kUpdateTagItemRef:
            p->itemUse.Apply(t.itemRef);
            // The client repeats an item use until it is acknowledged; IsNew lets the first
            // arrival through, so the item is used once. Money has a type of its own and is not
            // something to use.
            if (p->itemUse.IsNew() && p->itemUse.Type() != gamelink::kMoneyItemType) {
                p->UseItem(static_cast<int>(p->itemUse.Type()), static_cast<int>(p->itemUse.Id()));
            }
            break;
        case gamelink::kUpdateTagItemRefAck:
            p->itemRefs.ApplyAck(t.value);
            break;
        default:
            break;  // the effect value is read and not used
    }
}

void LocalGameServer::OnSyncRequests(int clientId, BitPacket& packet) {
    ServerPlayer* p = FindPlayer(clientId);
    if (!p) return;
    // Read whole first: a batch cut short runs no request.
    uint32_t bit = 0, ackBit = 0, ack = 0;
    std::optional<gamelink::RequestBatch> batch;
    // The layout is a bit and perhaps a batch of requests, then a bit and perhaps an
    // acknowledgement of two bits. All of it is read before the first Apply.
    if (!packet.ReadBits(&bit, 1)) return;
    if (bit && !(batch = gamelink::DecodeRequestBatch(packet))) return;
    if (!packet.ReadBits(&ackBit, 1) || (ackBit && !packet.ReadBits(&ack, 2))) return;
    if (batch) p->requests.Apply(*batch);
    if (ackBit) p->events.ApplyEventAck(ack);
    // Written after the batch was applied, so an answer that OnRequest queued meanwhile can go out
    // with this reply, together with the acknowledgement of the requests.
    if (!Begin(gamelink::kMsgSyncReply)) return;
    if (p->events.WriteEventBatch(send_) && p->requests.WriteAck(send_)) SendToClient(clientId);
}

void LocalGameServer::OnRequest(uint16_t playerId, const gamelink::NetRequest& r) {
    ServerPlayer* p = FindPlayer(playerId);
    if (!p) return;
    gamelink::GameEvent e;
    switch (r.kind) {
        case gamelink::kRequestObject:
            // A slot the scene does not have gets no answer at all; an existing one is answered
            // with 1 for granted or 0 for taken.
            if (!world_.HasSceneObject(p->sceneNumber, static_cast<int>(r.index))) return;
            e = {gamelink::kEventObjectReply,
                 world_.ClaimObject(p->sceneNumber, static_cast<int>(r.index), playerId) ? 1u : 0u,
                 0,
                 0,
                 {}};
            break;
        case gamelink::kRequestMonster:
            // The state is cut to two bits, and a global to eight below, as the scene queries do.
            e = {gamelink::kEventMonsterReply,
                 static_cast<uint32_t>(world_.MonsterState(r.name)) & 3u,
                 0,
                 0,
                 {}};
            break;
        case gamelink::kRequestGlobal:
            e = {gamelink::kEventGlobalReply,
                 static_cast<uint32_t>(world_.Globals().Get(r.index)) & 0xFFu,
                 0,
                 0,
                 {}};
            break;
        case gamelink::kRequestBarrier:
            // The player is out of the world until its next scene: inWorld at 0 stops the
            // snapshots, while UpdateWorld goes on sending events, among them the reply queued
            // here.
            world_.RemovePlayer(*p);
            p->statesAcked = false;
            p->inWorld = 0;
            e = {gamelink::kEventBarrierReply, 0, 0, 0, {}};
            break;
        default:
            return;
    }
    // Queued, not sent: the reply leaves with the next batch of events.
    p->events.Push(playerId, std::move(e));
}

void LocalGameServer::SendGameEvents(ServerPlayer& player) {
    if (!Begin(gamelink::kMsgGameEvents)) return;
    if (player.events.WriteEventBatch(send_)) SendToClient(player.Id());
}

void LocalGameServer::UpdateWorld() {
    for (auto& pp : players_) {
        ServerPlayer& p = *pp;
        // A player who has not acknowledged the scene states gets events alone, since a snapshot
        // would speak of things its client has not loaded.
        if (p.inWorld != 1) {
            SendGameEvents(p);
            continue;
        }
        ServerScene* scene = world_.FindScene(p.sceneNumber);
        if (!scene) continue;
        gamelink::WorldSnapshot& s = snapshot_;
        // The stamp wraps after 512 frames, about 17 seconds: frame 515 is sent as 3.
        s.stamp = static_cast<uint32_t>(frameClock_) % 512u;
        // Runs before the time and the scores are added, as those are appended to the snapshot it
        // has built. One snapshot_ object serves each player in turn.
        scene->BuildSnapshot(s, p, snapshotCount_);
        if (IsVersusLevel(desc_.level)) {
            // One count over every versus snapshot the server sends: the
            // countdown rides on every eighth of them, whoever gets it.
            if (versusCounter_ == 0 && countdown_ != -1.0f) {
                gamelink::SnapshotTagged& t = s.tagged.emplace_back();
                t.tag = gamelink::kSnapTagGameTime;
                t.gameTime = countdown_;
            }
            s.hasScores = true;
            for (auto& q : players_) {
                // A score travels in ten bits, so 1023 is the highest that arrives unchanged; 1025
                // would read as 1.
                gamelink::SnapshotScore& sc = s.scores.emplace_back();
                sc.id = q->Id();
                sc.a = static_cast<uint32_t>(q->scores[0]) & 0x3FFu;
                sc.b = static_cast<uint32_t>(q->scores[1]) & 0x3FFu;
                sc.c = static_cast<uint32_t>(q->scores[2]) & 0x3FFu;
            }
            versusCounter_ = (versusCounter_ + 1) % 8;
        }
        if (gamelink::EncodeWorldSnapshot(s, send_)) SendToClient(p.Id());
    }
    // Raised once per round and not per player, so snapshots of one round are all built with the
    // same count.
    ++snapshotCount_;
}

// ---------------------------------------------------------------- records

void LocalGameServer::OnRecordChange(int clientId, const GameMessage& m) {
    using namespace gamelink;
    ServerPlayer* sender = FindPlayer(clientId);
    if (m.code == kMsgChangeEquipSet) {
        const std::optional<MsgChangeEquipSet> r = Read<MsgChangeEquipSet>(m);
        // There are three equipment sets, 0 to 2. A sender who has not entered has none to change.
        if (!r || !sender || r->set > 2) return;
        sender->SelectEquipmentSet(r->set);
        SendToOthers(clientId, ToMessage(MsgEquipSetChanged{static_cast<uint32_t>(clientId), r->set}));
        return;
    }
    const std::optional<RecordChange> change = ClientRecordChange(m);
    if (!change) return;
    const RecordChange& c = *change;
    // Range checks: what reaches a record is inside it.
    switch (c.kind) {
        case RecordChange::kFlag:
            // The three numbers index the record's table, so each is held to its own range: 0 to
            // 2, 0 to 5 and 0 to 4.
            if (c.a > 2 || c.b > 5 || c.c > 4) return;
            break;
        case RecordChange::kEquip:
            if (c.slot >= ActorStats::kEquipmentSlots) return;
            break;
        case RecordChange::kMoney:
            if (c.op > 2) return;
            break;
        default:
            break;
    }
    // The general check of the change comes before the attribute guard and before any record is
    // touched. `sender` may be null for a client that has not entered.
    if (!guests_.MayChange(clientId, sender, c)) return;
    // A talk or script on any client may change every player's record (scope
    // 2) or its team's (4); the attribute guard below decides per record.
    const int scope = c.scope;
    // An attribute change must be one the sender may make to every record
    // it reaches; otherwise nothing is applied and nothing relayed.
    if (c.kind == RecordChange::kAttr) {
        // Asks the attribute guard about one record and logs a refusal with its reason. It changes
        // nothing, so it can be run over all the records concerned before the first is written.
        auto allowed = [&](const ServerPlayer& p) {
            const char* why = nullptr;
            if (CheckSetAttr(p.stats, &p == sender, c.attr, c.op, c.value, &why) != AttrVerdict::kRefused) {
                return true;
            }
            static plat::LogLimiter limiter;
            limiter.Printf("server: client %d may not change attribute %d of player %d (%s); refused\n",
                           clientId, c.attr, p.Id(), why != nullptr ? why : "");
            return false;
        };
        // Scope 0 touches the sender's record alone.
        if (scope == 0 && sender && !allowed(*sender)) return;
        if (scope == 2 || scope == 4) {
            // Players with the same mode choice form a team. One refusal among the records reached
            // ends the whole change, so it cannot be applied to half a team.
            const int team = sender ? sender->stats.Word(stats_id::kModeChoice) : -1;
            for (auto& p : players_) {
                if (scope == 4 && p->stats.Word(stats_id::kModeChoice) != team) continue;
                if (!allowed(*p)) return;
            }
        }
    }
    auto apply = [&](ServerPlayer& p) {
        ActorStats& s = p.stats;
        // Asked per record: a refusal passes over this player only, and the others in the scope
        // are still served.
        if (!guests_.MayApply(clientId, p.Id(), s, &p == sender, c)) return;
        // Kept so that the real difference can be noted for the sender's own record, whatever
        // amount the message named.
        const int32_t moneyBefore = s.GetMoney();
        switch (c.kind) {
            case RecordChange::kAttr:
                // ApplySetAttr reports whether the attribute was changed, and only then does the
                // player react to it.
                if (ApplySetAttr(s, &p == sender, c.attr, c.op, c.value, nullptr)) p.OnAttrChanged(c.attr);
                break;
            case RecordChange::kFlag:
                s.SetTableEntry(c.a, c.b, c.c, c.value);
                break;
            case RecordChange::kItem:
                s.ChangeItemCountQuiet(c.type, c.id, c.op, c.value);
                break;
            case RecordChange::kEquip:
                p.EquipItem(c.slot, c.type, c.id, c.value);
                break;
            case RecordChange::kMoney:
                s.ChangeMoney(c.op, c.value);
                break;
        }
        if (&p == sender) guests_.NoteOwnMoney(clientId, moneyBefore, s.GetMoney());
    };
    // Scope 0 is the sender, 2 is everybody who has entered, and 4 is the sender's team. Without a
    // player the sender has no team, so scope 4 changes nothing.
    if (scope == 0) {
        if (sender) apply(*sender);
    } else if (scope == 2) {
        for (auto& p : players_) apply(*p);
    } else if (scope == 4 && sender) {
        const int team = sender->stats.Word(stats_id::kModeChoice);
        for (auto& p : players_) {
            if (p->stats.Word(stats_id::kModeChoice) == team) apply(*p);
        }
    }
    // Relayed with its scope and the sender's id, so the receiving clients can tell whose record
    // is meant. The sender is left out, as the change began there.
    SendToOthers(clientId, RelayOf(c, clientId));
}

void LocalGameServer::OnTimeItem(int clientId, const GameMessage& m) {
    ServerPlayer* p = FindPlayer(clientId);
    ServerScene* scene = p ? world_.FindScene(p->sceneNumber) : nullptr;
    if (!scene) return;
    const std::optional<gamelink::MsgTimeItem> r = Read<gamelink::MsgTimeItem>(m);
    if (!r) return;
    const gamelink::ItemRef ref = r->item;
    // Asked before the delay is stored or anything is placed in the scene.
    if (!guests_.MayPlaceTimedItem(clientId, static_cast<int>(ref.type), static_cast<int32_t>(ref.id)))
        return;
    // GetClientPing gives milliseconds, which TimedItemDelay turns into seconds and takes off the
    // delay.
    p->pendingTimedDelay = TimedItemDelay(static_cast<uint32_t>(r->delay), GetClientPing(clientId));
    if (!scene->PlaceTimedItem(p->pendingTimedDelay, static_cast<int>(ref.type), static_cast<int>(ref.id),
                               r->place)) {
        static plat::LogLimiter limiter;
        // The place name is text from a client, so it is escaped before it goes into the log.
        limiter.Printf("server: timed item %u/%u has no place named \"%s\"\n", ref.type, ref.id,
                       plat::EscapeLogText(r->place).c_str());
    }
}

void LocalGameServer::OnPickUpItem(int clientId, const GameMessage& m) {
    ServerPlayer* p = FindPlayer(clientId);
    ServerScene* scene = p ? world_.FindScene(p->sceneNumber) : nullptr;
    GroundItemPool* pool = scene ? scene->Pool() : nullptr;
    GroundItem item;
    const std::optional<gamelink::MsgPickUpItem> r = Read<gamelink::MsgPickUpItem>(m);
    // An item still waiting to show cannot be picked up.
    if (!pool || !r) return;
    const uint32_t groundId = static_cast<uint32_t>(r->groundId);
    for (const auto& i : pool->Items()) {
        // Clients know an item by the low twelve bits of its id: 0x1005 and 0x005 mean the same
        // here. Each match is checked, and one that is hidden or may not be taken ends the
        // pick-up.
        if ((static_cast<uint32_t>(i->id) & 0xFFFu) != (groundId & 0xFFFu)) continue;
        if (!i->visible || !guests_.MayPickUp(clientId, *p, *i, PingFrames(clientId))) return;
    }
    // This takes the item out of the pool; nothing is given before it succeeds. If two players
    // reach for the same item, the message handled first gets it.
    if (!pool->TakeForPicker(clientId, groundId, &item)) return;
    using namespace gamelink;
    const auto picker = static_cast<uint32_t>(clientId);
    // For money `value` is the amount, and for anything else it is the item's number, of which one
    // is given.
    if (item.type == static_cast<int32_t>(kMoneyItemType)) {
        p->stats.ChangeMoney(1, item.value);
    } else {
        p->stats.GiveItems(item.type, item.value, 1, false);
        // The others learn of the new item, while a gain in money is not relayed from here.
        SendToOthers(clientId, ToMessage(MsgItemChanged{RecordScope::kSender, picker, item.type, item.value,
                                                        kRecordAdd, 1}));
    }
    // Goes to the picker too, whose client waits to hear that the item is its own.
    if (WriteGameMessage(send_, kToClient, ToMessage(MsgItemPickedUp{picker, item.id & 0xFFF}))) SendToAll();
    scene->ForgetGroundItem(item.id, p);
}

void LocalGameServer::OnDropItem(int clientId, const GameMessage& m) {
    ServerPlayer* p = FindPlayer(clientId);
    ServerScene* scene = p ? world_.FindScene(p->sceneNumber) : nullptr;
    if (!scene) return;
    const std::optional<gamelink::MsgDropItem> r = Read<gamelink::MsgDropItem>(m);
    if (!r) return;
    const gamelink::ItemRef ref = r->item;
    // The drop is checked against the player's stats on the server, not against what the client
    // says it owns.
    if (!guests_.MayDrop(clientId, p->stats, static_cast<int>(ref.type), static_cast<int32_t>(ref.id)))
        return;
    // On a versus level a dropped item is anybody's.
    scene->PutItemOnGround(static_cast<int>(ref.type), static_cast<int>(ref.id), ToVec(r->pos), p,
                           IsVersusLevel(desc_.level));
}

void LocalGameServer::RemoveOwnedGroundItems(int clientId) {
    for (const auto& pool : world_.Pools()) {
        // The pool fills in the ids it removed, and each remaining player of that pool's scene
        // gets a removal queued per id. Players elsewhere do not see these items, and the leaver
        // needs no news.
        std::vector<int32_t> ids;
        pool->RemoveOwnedBy(clientId, &ids);
        for (auto& q : players_) {
            if (q->Id() == clientId || q->sceneNumber != pool->SceneNumber()) continue;
            for (int32_t id : ids) q->groundItems.PushRemoval(static_cast<uint32_t>(id));
        }
    }
}

void LocalGameServer::OnPlayerTableQuery(int clientId) {
    std::vector<gamelink::PlayerTableEntry> entries;
    if (ServerPlayer* p = FindPlayer(clientId)) {
        for (int i = 0; i < ActorStats::kModifiers; ++i) {
            const TimedModifier m = p->stats.Modifier(i);
            // Modifiers of other kinds do not belong in the table.
            if (m.kind != 1) continue;
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const auto& e) { return e.key == static_cast<uint32_t>(m.attr); });
            // Several modifiers of one attribute share an entry: amounts of 3 and 4 make a bonus
            // of 7.
            if (it != entries.end()) {
                it->bonus += static_cast<uint32_t>(m.amount);
            } else if (entries.size() < 31) {
                // A new attribute is added while there are fewer than 31 entries; after that only
                // the bonuses of attributes already listed still grow. The value is read once,
                // when the entry is made.
                entries.push_back({static_cast<uint32_t>(m.attr),
                                   static_cast<uint32_t>(p->stats.GetAttr(300 + m.attr)),
                                   static_cast<uint32_t>(m.amount)});
            }
        }
    }
    // A client without a player gets an empty table rather than no answer.
    if (gamelink::WritePlayerTableReply(send_, entries)) SendToClient(clientId);
}

// ---------------------------------------------------------------- relays

bool LocalGameServer::AcceptRaceChange(int clientId, bool start) {
    // A race start resets every scene and every score, so only the game that
    // has a race takes it, only from a player of the race's scene, and only
    // as a change: a story chapter cannot be reset by a guest, and a flood of
    // starts cannot keep one game restarting.
    const char* why = nullptr;
    const ServerPlayer* p = FindPlayer(clientId);
    // The tests run from the level to the sender to the state of the race, and the first that
    // fails gives the reason in the log. The later ones read p->sceneNumber and rely on the null
    // test before them.
    if (!IsVersusLevel(desc_.level)) {
        why = "this level has no race";
    } else if (!p || !world_.FindScene(p->sceneNumber)) {
        why = "the sender is in no scene";
    } else if (start && raceFlag_) {
        why = "a race runs already";
    } else if (!start && !raceFlag_) {
        why = "no race runs";
    } else if (!start && p->sceneNumber != raceScene_) {
        why = "the sender is not in the race's scene";
    }
    if (why != nullptr) {
        static plat::LogLimiter limiter;
        limiter.Printf("server: race %s from client %d dropped: %s\n", start ? "start" : "end", clientId,
                       why);
        return false;
    }
    // Remembers where the race was started, because its end is taken only from a player in that
    // scene. raceFlag_ is left to OnRelay, which sets it after this has agreed.
    if (start) raceScene_ = p->sceneNumber;
    return true;
}

void LocalGameServer::OnRelay(int clientId, const GameMessage& m) {
    using namespace gamelink;
    const uint32_t now = plat::Milliseconds();
    // Chat has a bucket of its own, so a talkative player does not use up the room for script
    // notices, nor the other way round. A token is spent even if the message is then refused.
    if (!(m.code == kMsgChat ? motion_.MayChat(clientId, now) : motion_.MayRelay(clientId, now))) return;
    const auto id = static_cast<uint32_t>(clientId);
    switch (m.code) {
        case kMsgStartRace:
            With<MsgStartRace>(m, [&](const MsgStartRace& r) {
                // This return leaves only the lambda; OnRelay itself returns after the call.
                if (!AcceptRaceChange(clientId, true)) return;
                SendToOthers(clientId, ToMessage(MsgRaceStarted{r.startTime}));
                // Set together with the reset below, so that a second start is refused until the
                // race has ended.
                raceFlag_ = true;
                world_.ResetScenesForRace();
                // Clears both the scores that UpdateWorld sends and those in the stats, for all
                // players and not just those in the race's scene.
                for (auto& p : players_) {
                    std::fill(std::begin(p->scores), std::end(p->scores), 0);
                    p->stats.SetPoints(0);
                    p->stats.SetScoreA(0);
                    p->stats.SetScoreB(0);
                    p->stats.SetScoreC(0);
                }
            });
            return;
        case kMsgEndRace:
            With<MsgEndRace>(m, [&](const MsgEndRace& r) {
                // Checked while raceFlag_ is still set, since an end without a running race is
                // refused. The scores stay as they are until the next start.
                if (!AcceptRaceChange(clientId, false)) return;
                raceFlag_ = false;
                SendToOthers(clientId, ToMessage(MsgRaceEnded{r.result}));
            });
            return;
        case kMsgSetRaceVar:
            With<MsgSetRaceVar>(m, [&](const MsgSetRaceVar& r) {
                SendToOthers(clientId, ToMessage(MsgRaceVarChanged{id, r.value}));
            });
            return;
        case kMsgSetTimer:
            // Timers are passed on and not stored, so a player who enters later does not hear of
            // one already running.
            With<MsgSetTimer>(m, [&](const MsgSetTimer& r) {
                SendToOthers(clientId, ToMessage(MsgTimerSet{r.timer, r.seconds, r.label, r.flag}));
            });
            return;
        case kMsgStopTimer:
            With<MsgStopTimer>(m, [&](const MsgStopTimer& r) {
                SendToOthers(clientId, ToMessage(MsgTimerStopped{r.timer}));
            });
            return;
        case kMsgChat:
            With<MsgChat>(m, [&](const MsgChat& r) {
                SendToOthers(clientId, ToMessage(MsgChatRelay{id, r.text}));
            });
            return;
        case kMsgModeChoice:
            With<MsgModeChoice>(m, [&](const MsgModeChoice& r) {
                // The choice is kept twice: in the player and in the stats, where OnRecordChange
                // reads it to tell the teams apart. The notice is sent even if the client has not
                // entered.
                if (ServerPlayer* p = FindPlayer(clientId)) {
                    p->modeChoice = static_cast<uint32_t>(r.choice);
                    p->stats.Set(stats_id::kModeChoice, r.choice);
                }
                SendToOthers(clientId, ToMessage(MsgModeChoiceNotify{id, r.choice}));
            });
            return;
        default:
            return;
    }
}

void LocalGameServer::OnTrade(int clientId, const GameMessage& m) {
    using namespace gamelink;
    const std::optional<TradeFields> t = ReadTrade(m);
    if (!t) return;
    const int partner = t->partner;
    // A partner need only be linked, not entered. Trading with oneself is ruled out here, so each
    // pair holds two different ids.
    if (partner == clientId || !FindClient(partner)) return;
    const auto id = static_cast<uint32_t>(clientId);
    // An open trade is the same from both sides and uses the ordered pair; the requests below keep
    // their direction, asker first.
    const auto pair = Pair(clientId, partner);
    const bool open = trades_.count(pair) != 0;
    GameMessage out;
    switch (m.code) {
        case kMsgTradeRequest:
            // A pair already trading cannot ask again, and at most 64 requests wait at a time in
            // the whole game.
            if (open || tradeRequests_.size() >= 64) return;
            tradeRequests_.insert({clientId, partner});
            out = ToMessage(MsgTradeRequested{id});
            break;
        case kMsgTradeAccept:
            // Only an answer to the partner's own request opens a trade.
            if (!tradeRequests_.erase({partner, clientId})) return;
            trades_.insert(pair);
            out = ToMessage(MsgTradeAccepted{id});
            break;
        case kMsgTradeDecline:
            // The key is turned round, partner first: one may decline only what the other has
            // asked.
            if (!tradeRequests_.erase({partner, clientId})) return;
            out = ToMessage(MsgTradeDeclined{id});
            break;
        case kMsgTradeReady:
            if (!open) return;
            out = ToMessage(MsgTradeReadyNotify{id});
            break;
        case kMsgTradeCancel:
            // The requester may withdraw a request, either side may end a trade.
            if (!tradeRequests_.erase({clientId, partner}) && !trades_.erase(pair)) return;
            out = ToMessage(MsgTradeCancelled{id});
            break;
        case kMsgTradeClose:
            // The request is tried first, and the trade is ended only if there was none. With
            // neither, nothing is sent.
            if (!tradeRequests_.erase({clientId, partner}) && !trades_.erase(pair)) return;
            out = ToMessage(MsgTradeClosed{id});
            break;
        case kMsgTradeAddItem:
            if (!open) return;
            // The item is checked against the offerer's stats on the server; a client without a
            // player is passed on as null.
            if (!guests_.MayOffer(clientId, FindPlayer(clientId) ? &FindPlayer(clientId)->stats : nullptr,
                                  static_cast<int>(t->item.type), static_cast<int32_t>(t->item.id)))
                return;
            out = ToMessage(MsgTradeItemAdded{id, t->item});
            break;
        case kMsgTradeRemoveItem:
            if (!open) return;
            out = ToMessage(MsgTradeItemRemoved{id, t->item});
            break;
        case kMsgTradeAddItemResult:
            if (!open) return;
            // An answer carries no sender's id. The partner must be in an open trade with the
            // sender for it to be sent.
            out = ToMessage(MsgTradeAddItemReply{t->accepted ? 1 : 0});
            break;
        case kMsgTradeRemoveItemResult:
            if (!open) return;
            out = ToMessage(MsgTradeRemoveItemReply{t->accepted ? 1 : 0});
            break;
        default:
            return;
    }
    // Each accepted case ends here, and the partner alone is told. No item changes hands in this
    // method: it keeps track of requests and open trades and passes the messages on.
    SendMessage(partner, out);
}

// ---------------------------------------------------------------- scene

bool LocalGameServer::MoveNpcByName(int clientId, const std::string& text, bool hasPosition, Vec3 position) {
    // "NAME_PLACE": the character or placement, then the trigger it goes to
    // when no position is given. Definitions are stored in upper case.
    std::string work = text;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // letters outside ASCII may have.
    for (char& c : work) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t cut = work.find('_');
    // Without an underscore the whole text is the name. "guard_gate 2" gives GUARD here and GATE
    // as the place, since the place ends at the first space.
    const std::string who = work.substr(0, cut);
    // A script moves the characters of its own scene, within it.
    const ServerPlayer* p = FindPlayer(clientId);
    ServerScene* scene = p ? world_.FindScene(p->sceneNumber) : nullptr;
    PlacedNpc* c = scene ? scene->FindPlacedNpc(who) : nullptr;
    // A name the level does not place is only passed on, from a player in
    // a scene.
    const int own = p ? p->sceneNumber : -1;
    const int placed = PlacementRegion(world_.Definitions(), who);
    // A character found in the sender's scene, or a name the level does not place, counts as the
    // sender's own region. A name placed elsewhere keeps that region, and FromOwnScene then
    // refuses it.
    const int region = c || placed < 0 ? own : placed;
    if (!FromOwnScene(p, region, clientId, "a character's place")) return false;
    if (!hasPosition) {
        // With no place to go to nothing is moved, but true lets OnSceneMessage pass the message
        // on.
        if (cut == std::string::npos) return true;
        std::string place = work.substr(cut + 1);
        place = place.substr(0, place.find(' '));
        const TriggerDef* d = world_.Definitions().FindTrigger(place, nullptr);
        if (!d) return true;  // an unknown place leaves the character where it is
        position = d->position;
    }
    // Applies to a trigger's position as well as to one the client sent. A position that is not
    // finite is refused here too.
    if (!SceneBox::Of(scene).Contains(position)) {
        static plat::LogLimiter limiter;
        limiter.Printf("server: client %d moved a character outside its scene; refused\n", clientId);
        return false;
    }
    // A character present in the scene is moved itself. Otherwise the position goes into its
    // placement definition, if there is one, and a name with neither changes nothing here.
    if (c) {
        c->MoveTo(position);
    } else if (NpcPlacementDef* d = world_.Definitions().FindNpcPlacement(who)) {
        d->position = position;
    }
    return true;
}

bool LocalGameServer::SceneMessageAllowed(int clientId, const GameMessage& m) {
    using namespace gamelink;
    const ServerPlayer* p = FindPlayer(clientId);
    // -1 stands for a sender in no scene, which FromOwnScene refuses.
    const int own = p ? p->sceneNumber : -1;
    const LevelDefinitions& defs = world_.Definitions();
    // A name no trigger bears changes nothing, whoever sends it.
    auto trigger = [&](const std::string& name) {
        int region = -1;
        // `region` is filled in by the lookup, so the scene is that of the trigger itself and not
        // one the message claims.
        if (!defs.FindTrigger(name, &region)) return true;
        return FromOwnScene(p, region, clientId, "a trigger");
    };
    // A script names an object by its region and may change one of another
    // region of the level, as the name says.
    auto object = [&](const auto& r) {
        // A player in scene 1 may change "rg02_door" with scene 2 in the message, as name and
        // number agree and the level has that region. If they disagree, the message must name the
        // sender's own scene.
        if (r.scene != own && r.scene == ObjectNameRegion(r.name) && own >= 0 && LevelHasScene(defs, r.scene))
            return true;
        return FromOwnScene(p, r.scene, clientId, "an object");
    };
    switch (m.code) {
        // Queries change nothing and are answered to the sender alone. A release works on the
        // sender's own scene and passes the sender's id along.
        case kMsgQueryMonster:
        case kMsgQueryGlobal:
        case kMsgQueryItemGroup:
        case kMsgQueryObject:
        case kMsgReleaseObject:
        case kMsgSetNpcPosition:  // MoveNpcByName decides
            return true;
        // From here on With returns false for a message that does not fit its record, so that such
        // a message is refused.
        case kMsgSetMonster:
            return With<MsgSetMonster>(m, [&](const MsgSetMonster& r) { return trigger(r.group); });
        case kMsgSetBlock:
            return With<MsgSetBlock>(m, [&](const MsgSetBlock& r) { return trigger(r.name); });
        case kMsgSetItemGroup:
            return With<MsgSetItemGroup>(m, [&](const MsgSetItemGroup& r) { return trigger(r.group); });
        case kMsgShowNpc:
            return With<MsgShowNpc>(m, [&](const MsgShowNpc& r) {
                // Both the scene in the message and the region of the placement must be the
                // sender's. A name without a placement gives -1 and is judged by the scene alone.
                const int region = PlacementRegion(defs, r.name);
                return FromOwnScene(p, r.scene, clientId, "a character") &&
                       (region < 0 || FromOwnScene(p, region, clientId, "a character"));
            });
        case kMsgShowNpcWeapon:
            return With<MsgShowNpcWeapon>(m, [&](const MsgShowNpcWeapon& r) {
                return FromOwnScene(p, r.scene, clientId, "a character's weapon");
            });
        case kMsgShowObject:
            return With<MsgShowObject>(m, object);
        case kMsgObjectPose:
            return With<MsgObjectPose>(m, object);
        case kMsgTrap:
            return With<MsgTrap>(
                m, [&](const MsgTrap& r) { return FromOwnScene(p, r.scene, clientId, "a trap"); });
        case kMsgTeleportAll:
            return With<MsgTeleportAll>(m, [&](const MsgTeleportAll& r) {
                // The position is passed to the other clients as it is, so a value that is not a
                // number must be stopped here.
                if (!IsFinite(ToVec3(r.pos))) {
                    static plat::LogLimiter limiter;
                    limiter.Printf("server: client %d sent a teleport to no finite place; refused\n",
                                   clientId);
                    return false;
                }
                return FromOwnScene(p, own, clientId, "the players' places");
            });
        default:
            // The level's variables, automatic scenes and effects: from a
            // player who stands in a scene of the level.
            return FromOwnScene(p, own, clientId, "the level's state");
    }
}

void LocalGameServer::OnSceneMessage(int clientId, const GameMessage& m) {
    using namespace gamelink;
    if (!SceneMessageAllowed(clientId, m)) return;
    // Queries and releases reach no other player and cost no token; any other scene message does,
    // once it has been allowed.
    switch (m.code) {
        case kMsgQueryMonster:
        case kMsgQueryGlobal:
        case kMsgQueryItemGroup:
        case kMsgQueryObject:
        case kMsgReleaseObject:
            break;
        default:
            // Each change reaches every other player: one guest's flood
            // must not fill their streams.
            if (!motion_.MayRelay(clientId, plat::Milliseconds())) return;
    }
    // May be null for a client that has not entered; the cases that use it check first.
    ServerPlayer* p = FindPlayer(clientId);
    // The relayed forms drop the scene number that the client's message ends with.
    switch (m.code) {
        case kMsgQueryMonster:
            With<MsgQueryMonster>(m, [&](const MsgQueryMonster& r) {
                SendMessage(clientId, ToMessage(MsgMonsterState{world_.MonsterState(r.group) & 3}));
            });
            return;
        case kMsgSetMonster:
            With<MsgSetMonster>(m, [&](const MsgSetMonster& r) {
                // Only a change is news: a refused one (a cleared group, the
                // same state again, a name no block has) sends nothing.
                if (!world_.SetMonsterState(r.group, r.state)) return;
                // SendToAll includes the sender, whose client learns from this that the server
                // took the change. The same holds for the globals below, while the notices sent
                // with SendToOthers leave the sender out.
                if (WriteGameMessage(send_, kToClient, ToMessage(MsgMonsterChanged{r.group, r.state})))
                    SendToAll();
            });
            return;
        case kMsgQueryGlobal:
            With<MsgQueryGlobal>(m, [&](const MsgQueryGlobal& r) {
                const auto value =
                    static_cast<uint32_t>(world_.Globals().Get(static_cast<uint32_t>(r.index)));
                SendMessage(clientId, ToMessage(MsgGlobalValue{static_cast<int>(value & 0xFFu)}));
            });
            return;
        case kMsgSetGlobal:
            With<MsgSetGlobal>(m, [&](const MsgSetGlobal& r) {
                // An index past the level's list changes nothing and is not relayed.
                if (!world_.Globals().Set(static_cast<uint32_t>(r.index), r.value)) return;
                if (WriteGameMessage(send_, kToClient, ToMessage(MsgGlobalChanged{r.index, r.value})))
                    SendToAll();
            });
            return;
        case kMsgQueryObject:
            With<MsgQueryObject>(m, [&](const MsgQueryObject& r) {
                // Only a character that exists can be claimed or refused.
                if (!p || !world_.HasSceneObject(p->sceneNumber, r.slot)) return;
                // ClaimObject decides between players who want the same character, and the sender
                // alone hears the result. ApplyUpdateTagged later accepts reports for the slot
                // only from the holder.
                const bool granted =
                    world_.ClaimObject(p->sceneNumber, r.slot, static_cast<uint16_t>(clientId));
                SendMessage(clientId, ToMessage(MsgObjectState{granted ? 1 : 0}));
            });
            return;
        case kMsgReleaseObject:
            With<MsgReleaseObject>(m, [&](const MsgReleaseObject& r) {
                if (p) world_.ReleaseObject(p->sceneNumber, r.slot, static_cast<uint16_t>(clientId));
            });
            return;
        case kMsgShowNpc:
            With<MsgShowNpc>(m, [&](const MsgShowNpc& r) {
                // The definition keeps the new state, and `changed` marks that it no longer stands
                // as the level set it. The notice goes out even when no placement bears the name.
                if (NpcPlacementDef* d = world_.Definitions().FindNpcPlacement(r.name)) {
                    d->shown = r.value ? 1 : 0;
                    d->changed = 1;
                }
                SendToOthers(clientId, ToMessage(MsgNpcShown{r.name, r.value != 0}));
            });
            return;
        case kMsgShowNpcWeapon:
            With<MsgShowNpcWeapon>(m, [&](const MsgShowNpcWeapon& r) {
                // Kept per scene as well as relayed: SendSceneStates passes the record to players
                // who enter the scene later. Objects, poses, traps and blocks are handled in the
                // same way.
                sceneStates_.Set(r.scene, kStateNpcWeapon, r.name, r.value);
                SendToOthers(clientId, ToMessage(MsgNpcWeaponShown{r.name, r.value != 0}));
            });
            return;
        case kMsgShowObject:
            With<MsgShowObject>(m, [&](const MsgShowObject& r) {
                sceneStates_.Set(r.scene, kStateObjectShown, r.name, r.value);
                SendToOthers(clientId, ToMessage(MsgObjectShown{r.name, r.value}));
            });
            return;
        case kMsgObjectPose:
            With<MsgObjectPose>(m, [&](const MsgObjectPose& r) {
                sceneStates_.Set(r.scene, kStateObjectPose, r.name, r.value);
                SendToOthers(clientId, ToMessage(MsgObjectPosed{r.name, r.value}));
            });
            return;
        case kMsgTrap:
            With<MsgTrap>(m, [&](const MsgTrap& r) {
                // A trap has no value of its own in the message, so 1 is recorded to say that it
                // went off.
                sceneStates_.Set(r.scene, kStateTrap, r.trap, 1);
                SendToOthers(clientId, ToMessage(MsgTrapNotify{r.trap}));
            });
            return;
        case kMsgSetBlock:
            With<MsgSetBlock>(m, [&](const MsgSetBlock& r) {
                // Recorded under the scene of the trigger that bears the name
                // (the message's own scene number is not trusted); a name no
                // trigger has is neither recorded nor passed on.
                int region = -1;
                if (!world_.Definitions().FindTrigger(r.name, &region)) return;
                sceneStates_.Set(region, kStateBlock, r.name, r.value);
                SendToOthers(clientId, ToMessage(MsgBlockChanged{r.name, r.value != 0}));
            });
            return;
        case kMsgTeleportAll:
            With<MsgTeleportAll>(m, [&](const MsgTeleportAll& r) {
                // The server moves nobody itself. The clients place their players and report it,
                // and the new positions pass through AcceptMove like any others.
                SendToOthers(clientId, ToMessage(MsgTeleportAllNotify{r.marker, r.pos}));
            });
            return;
        case kMsgSetAuto:
            // Relayed and not recorded, so players who enter later are not told of it.
            With<MsgSetAuto>(
                m, [&](const MsgSetAuto& r) { SendToOthers(clientId, ToMessage(MsgAutoChanged{r.value})); });
            return;
        case kMsgSetNpcPosition:
            With<MsgSetNpcPosition>(m, [&](const MsgSetNpcPosition& r) {
                // Without a position the character goes to the place its text names.
                if (!MoveNpcByName(clientId, r.text, r.pos.has_value(), ToVec(r.pos.value_or(Vec3f{}))))
                    return;
                // Sent only after MoveNpcByName agreed. The position is passed on as it came,
                // empty if the text named the place.
                SendToOthers(clientId, ToMessage(MsgNpcPositionChanged{r.text, r.pos}));
            });
            return;
        case kMsgSetItemGroup:
            // The world takes the state and no notice is sent from here; a client can ask for it
            // with the query below.
            With<MsgSetItemGroup>(
                m, [&](const MsgSetItemGroup& r) { world_.SetItemGroupState(r.group, r.state); });
            return;
        case kMsgQueryItemGroup:
            With<MsgQueryItemGroup>(m, [&](const MsgQueryItemGroup& r) {
                SendMessage(clientId, ToMessage(MsgItemGroupState{world_.ItemGroupState(r.group) & 1}));
            });
            return;
        case kMsgTriggerEffect:
            // An effect is a passing event: it is shown to those present and leaves no record.
            With<MsgTriggerEffect>(m, [&](const MsgTriggerEffect& r) {
                SendToOthers(clientId, ToMessage(MsgTriggerEffectNotify{r.marker, r.effect}));
            });
            return;
        default:
            return;
    }
}

}  // namespace gameserver
