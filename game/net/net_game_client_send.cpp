// The protocol client's senders and blocking queries.
#include <platform/sys.h>

#include <algorithm>
#include <cstring>

#include "characters/actor_stats.h"
#include "game/net/net_game_client.h"
#include "game/net/net_game_world.h"
#include "gamedata/actor_action.h"
#include "link/player_profile.h"

namespace gamelink {

namespace {

// Name fields carry at most 31 bytes (str(5)), chat 63 (str(6)); longer user
// text is cut here rather than left to corrupt the message.
constexpr size_t kNameMax = 31;
constexpr size_t kChatMax = 63;

// Null gives an empty string. strnlen reads no further than max, so a 40-byte name is cut to its
// first 31 bytes. The limit counts bytes, not characters.
std::string Clamp(const char* text, size_t max) {
    if (!text) return {};
    return std::string(text, strnlen(text, max));
}

}  // namespace

// Starts a message in the one packet that all senders share. The reset discards whatever was in
// it, so a message has to be finished with Send before the next is begun. False means the code
// could not be written, and the caller must not go on to Send.
bool NetGameClient::Begin(int code, bool reliable) {
    sendPacket_.Reset();
    sendPacket_.SetReliable(reliable);
    return sendPacket_.WriteBits(static_cast<uint32_t>(code), kMsgCodeBits);
}

// Closes the packet and hands it to the session. If Finish fails, nothing is sent.
bool NetGameClient::Send() {
    if (!sendPacket_.Finish()) return false;
    return SendUserData(sendPacket_.Data(), sendPacket_.SendSize(), sendPacket_.SendOptions());
}

// Does the work of Begin and Send for a catalogue record, and reliably in each case. A record that
// cannot be written is not sent, and the result is false.
bool NetGameClient::SendFixed(const GameMessage& m) {
    sendPacket_.Reset();
    if (!WriteGameMessage(sendPacket_, MsgDirection::kClientToServer, m)) return false;
    sendPacket_.SetReliable(true);
    return Send();
}

namespace {

uint32_t Bits(int v) {
    return static_cast<uint32_t>(v);
}
// A null position becomes 0, 0, 0, which the receiver cannot tell from a real one.
// SendSetNpcPosition therefore tests for null itself.
Vec3f PosOf(const float* p) {
    return p ? Vec3f{p[0], p[1], p[2]} : Vec3f{};
}
RecordScope ScopeOf(int scope) {
    return static_cast<RecordScope>(scope);
}
RecordOp OpOf(int op) {
    return static_cast<RecordOp>(op);
}

}  // namespace

// The own id is stored before anything is sent, since the handlers compare incoming player ids
// with it to recognise the local player. It stays set even if the join cannot be written.
void NetGameClient::SendJoinGame(int clientId) {
    replica_.ownId = clientId;
    if (world_) world_->SetOwnPlayerId(clientId);
    sendPacket_.Reset();
    // The join carries the room secret made from the password, never the
    // password itself (SetGameOptions made it).
    if (!WriteJoinGame(sendPacket_, join_)) return;
    sendPacket_.SetReliable(true);
    Send();
}

void NetGameClient::SendPlayerEnter() {
    PlayerEnterRecord enter;
    // LocalPlayerEnter fills the record when it can. Otherwise the scene is filled in below, with
    // a negative scene number sent as 0, and the profile is copied from the local stats if there
    // are any.
    if (!world_ || !world_->LocalPlayerEnter(&enter)) {
        // Without a local actor the server still learns where the player is.
        enter.scene = static_cast<uint32_t>(std::max(GetSceneNumber(), 0));
        if (world_ && world_->LocalStats())
            enter.profile = std::make_shared<ActorStats>(*world_->LocalStats());
    }
    enter.lobbyId = static_cast<uint32_t>(lobbyIdentity_);
    // Whichever path was taken, the profile is not null from here on; with no stats at all a
    // default one is sent.
    if (!enter.profile) enter.profile = std::make_shared<ActorStats>();
    sendPacket_.Reset();
    if (!WritePlayerEnter(sendPacket_, enter)) return;
    sendPacket_.SetReliable(true);
    Send();
}

// Sends the regular state of the local player: head, pending requests, event acknowledgement and
// camera, followed by optional tagged parts. It does nothing until the world is joined and has a
// local state to report. It also notices a scene change, by comparing the current scene with the
// replica's.
void NetGameClient::SendPlayerUpdate() {
    if (!world_ || !world_->IsJoined()) return;
    PlayerUpdateHead head;
    CameraRecord camera;
    if (!world_->LocalPlayerState(&head, &camera)) return;
    const int scene = GetSceneNumber();
    if (scene != replica_.SceneNumber()) {
        // The world waits for the new scene's states; remote players and
        // status effects of the old scene go.
        head.serial = kSerialAfterSceneChange;
        // The serial is set in the world as well as in this packet's head, so that both go on from
        // the same number.
        world_->SetLocalActionSerial(kSerialAfterSceneChange);
        // The world stays inactive until the final scene message reaches OnSceneState, which
        // activates it again.
        world_->SetActive(0);
        BeginReplicaFrame();
        world_->ForEachPlayerReport([this](uint32_t id, ReportedStatus&) { world_->HideRemotePlayer(id); });
        for (int panel = 0; panel < 4; ++panel) world_->ShowHudStatusIcon(panel, -1);
        for (int i = 0; i < 5; ++i) world_->SetStatusFlag(i, 0);
        // Here -1 means that nothing is held. An object of the old scene is thus left out of this
        // very update, as the test further down fails.
        heldObject_ = -1;
    }
    head.scene = static_cast<uint32_t>(std::max(scene, 0));
    if (IsHoldAction(head.action)) head.holdFlag = localHoldFlag_;
    sendPacket_.Reset();
    // These four parts have no tags, so their order is fixed. If one cannot be written, the whole
    // update is given up.
    if (!WritePlayerUpdateHead(sendPacket_, head) || !requests_.Write(sendPacket_) ||
        !events_.WriteAck(sendPacket_) || !WriteCamera(sendPacket_, camera)) {
        return;
    }
    BitPacket& p = sendPacket_;
    // From here on the parts are optional, and a 4-bit tag in front tells which one follows. The
    // sequence is written only if its tag was, so a number without a tag cannot end up in the
    // packet. It takes 2 bits, which hold 0 to 3.
    if (replica_.damage.received)
        p.WriteBits(kUpdateTagDamageAck, 4) && p.WriteBits(Bits(replica_.damage.sequence), 2);
    if (replica_.reward.received)
        p.WriteBits(kUpdateTagRewardAck, 4) && p.WriteBits(Bits(replica_.reward.sequence), 2);
    replica_.itemRefOut.Write(p);
    replica_.itemRefIn.WriteAck(p);
    replica_.groundItems.WriteAck(p);
    replica_.removedIds.WriteAck(p);
    // Reports the pose of the object granted by QueryObject. If the world has no pose for it, the
    // part is left out, tag included.
    if (heldObject_ >= 0) {
        float pos[3] = {}, heading = 0;
        ActorAction action = kActIdle;
        int clip = 0;
        if (world_->SceneObjectPose(heldObject_, pos, &heading, &action, &clip)) {
            p.WriteBits(kUpdateTagHeldObject, 4);
            p.WriteBits(Bits(heldObject_) & 63, 6);
            p.WriteFloats(pos, 3);
            // The heading is sent as a number of steps, rounded to the nearest by adding 0.5. A
            // heading of 3.6 steps becomes 4; one of 255.7 steps becomes 256, which the mask turns
            // into 0, a full turn being the same direction.
            p.WriteBits(static_cast<uint32_t>(heading / kHeadingStep + 0.5f) & 255, 8);
            p.WriteBits(static_cast<uint32_t>(action) & 63, 6);
            // Only an emote is followed by a clip number, so the reader must look at the action to
            // know whether 7 more bits belong to this part.
            if (action == kActEmote) p.WriteBits(Bits(clip) & 127, 7);
        }
    }
    p.SetReliable(false);
    Send();
}

// Sends the pending requests and the event acknowledgement without any player state. WaitForReply
// uses it to keep both going while a query blocks.
void NetGameClient::SendSyncRequests() {
    if (!Begin(kMsgSyncRequests, false) || !requests_.Write(sendPacket_) || !events_.WriteAck(sendPacket_))
        return;
    Send();
}

// Only queues the item; it leaves with the next SendPlayerUpdate, which writes this queue.
void NetGameClient::PushItemUse(int type, int id) {
    replica_.itemRefOut.Push(static_cast<uint32_t>(type), static_cast<uint32_t>(id));
}

void NetGameClient::SendChat(const char* text) {
    SendFixed(ToMessage(MsgChat{.text = Clamp(text, kChatMax)}));
}

// Scope and operation come in as plain numbers and are cast, so callers must use the values of
// RecordScope and RecordOp.
void NetGameClient::SendSetAttr(int scope, int attrId, int op, int value) {
    SendFixed(ToMessage(MsgSetAttr{.scope = ScopeOf(scope), .attr = attrId, .op = OpOf(op), .value = value}));
}

void NetGameClient::SendSetFlag(int scope, int a, int b, int c, int value) {
    SendFixed(ToMessage(MsgSetFlag{.scope = ScopeOf(scope), .a = a, .b = b, .c = c, .value = value}));
}

void NetGameClient::SendSetItem(int scope, int type, int id, int op, int count) {
    SendFixed(ToMessage(
        MsgSetItem{.scope = ScopeOf(scope), .type = type, .id = id, .op = OpOf(op), .count = count}));
}

void NetGameClient::SendSetEquip(int scope, int slot, int type, int id, int count) {
    SendFixed(ToMessage(
        MsgSetEquip{.scope = ScopeOf(scope), .slot = slot, .type = type, .id = id, .count = count}));
}

void NetGameClient::SendSetMoney(int scope, int op, int amount) {
    SendFixed(ToMessage(MsgSetMoney{.scope = ScopeOf(scope), .op = OpOf(op), .amount = amount}));
}

void NetGameClient::SendSetMonster(const char* group, int state) {
    SendFixed(ToMessage(MsgSetMonster{.group = Clamp(group, kNameMax), .state = state}));
}

// The local copy changes at once, so QueryGlobal returns the new value without waiting for the
// server. A negative index has no place in the copy and is only sent.
void NetGameClient::SendSetGlobal(int index, int value) {
    if (index >= 0) globals_.Set(static_cast<size_t>(index), value);
    SendFixed(ToMessage(MsgSetGlobal{.index = index, .value = value}));
}

void NetGameClient::SendPickUpItem(int groundId) {
    SendFixed(ToMessage(MsgPickUpItem{.groundId = groundId}));
}

void NetGameClient::SendDropItem(int type, int id, const float* pos3, int amount) {
    SendFixed(ToMessage(MsgDropItem{.item = RefOf(type, id, amount), .pos = PosOf(pos3)}));
}

void NetGameClient::SendSetRaceVar(int value) {
    SendFixed(ToMessage(MsgSetRaceVar{.value = value}));
}

void NetGameClient::SendTimeItem(int delay, int type, int id, const char* place, int amount) {
    SendFixed(ToMessage(
        MsgTimeItem{.delay = delay, .item = RefOf(type, id, amount), .place = Clamp(place, kNameMax)}));
}

// The held object is forgotten whether or not the message could be sent, and later updates stop
// reporting its pose.
void NetGameClient::SendReleaseObject(int slot) {
    SendFixed(ToMessage(MsgReleaseObject{.slot = slot}));
    heldObject_ = -1;
}

// Like the other scene senders below, it only sends and leaves the local world as it is. The scene
// number travels along with the name.
void NetGameClient::SendShowNpc(const char* name, int shown, int scene) {
    SendFixed(ToMessage(MsgShowNpc{.name = Clamp(name, kNameMax), .value = shown, .scene = scene}));
}

void NetGameClient::SendShowNpcWeapon(const char* name, int shown, int scene) {
    SendFixed(ToMessage(MsgShowNpcWeapon{.name = Clamp(name, kNameMax), .value = shown, .scene = scene}));
}

void NetGameClient::SendShowObject(const char* name, int state, int scene) {
    SendFixed(ToMessage(MsgShowObject{.name = Clamp(name, kNameMax), .value = state, .scene = scene}));
}

void NetGameClient::SendObjectPose(const char* name, int pose, int scene) {
    SendFixed(ToMessage(MsgObjectPose{.name = Clamp(name, kNameMax), .value = pose, .scene = scene}));
}

void NetGameClient::SendTrap(const char* name, int scene) {
    SendFixed(ToMessage(MsgTrap{.trap = Clamp(name, kNameMax), .scene = scene}));
}

void NetGameClient::SendSetBlock(const char* name, int blocked, int scene) {
    SendFixed(ToMessage(MsgSetBlock{.name = Clamp(name, kNameMax), .value = blocked, .scene = scene}));
}

void NetGameClient::SendTeleportAll(const char* marker, const float* pos3) {
    SendFixed(ToMessage(MsgTeleportAll{.marker = Clamp(marker, kNameMax), .pos = PosOf(pos3)}));
}

void NetGameClient::SendSetAuto(int value) {
    SendFixed(ToMessage(MsgSetAuto{.value = value}));
}

void NetGameClient::SendSetNpcPosition(const char* text, const float* pos3OrNull) {
    MsgSetNpcPosition r{.text = Clamp(text, kNameMax)};
    // The position is optional in this message. Null leaves it unset, which keeps "no position"
    // distinct from the point 0, 0, 0.
    if (pos3OrNull) r.pos = PosOf(pos3OrNull);
    SendFixed(ToMessage(r));
}

void NetGameClient::SendChangeEquipSet(int set) {
    SendFixed(ToMessage(MsgChangeEquipSet{.set = set}));
}
void NetGameClient::SendStartRace(float startTime) {
    SendFixed(ToMessage(MsgStartRace{.startTime = startTime}));
}
void NetGameClient::SendEndRace(int result) {
    SendFixed(ToMessage(MsgEndRace{.result = result}));
}

void NetGameClient::SendSetTimer(int timer, int duration, const char* label, int flag) {
    SendFixed(ToMessage(
        MsgSetTimer{.timer = timer, .seconds = duration, .label = Clamp(label, kNameMax), .flag = flag}));
}

void NetGameClient::SendStopTimer(int timer) {
    SendFixed(ToMessage(MsgStopTimer{.timer = timer}));
}

void NetGameClient::SendSetItemGroup(const char* name, int state) {
    SendFixed(ToMessage(MsgSetItemGroup{.group = Clamp(name, kNameMax), .state = state}));
}

void NetGameClient::SendTradeRequest(int partner) {
    SendFixed(ToMessage(MsgTradeRequest{.partner = Bits(partner)}));
}
void NetGameClient::SendTradeAccept(int partner) {
    SendFixed(ToMessage(MsgTradeAccept{.partner = Bits(partner)}));
}
void NetGameClient::SendTradeDecline(int partner) {
    SendFixed(ToMessage(MsgTradeDecline{.partner = Bits(partner)}));
}
void NetGameClient::SendTradeReady(int partner) {
    SendFixed(ToMessage(MsgTradeReady{.partner = Bits(partner)}));
}
void NetGameClient::SendTradeCancel(int partner) {
    SendFixed(ToMessage(MsgTradeCancel{.partner = Bits(partner)}));
}
void NetGameClient::SendTradeClose(int partner) {
    SendFixed(ToMessage(MsgTradeClose{.partner = Bits(partner)}));
}
void NetGameClient::SendModeChoice(int choice) {
    SendFixed(ToMessage(MsgModeChoice{.choice = choice}));
}

void NetGameClient::SendTriggerEffect(const char* marker, int code) {
    SendFixed(ToMessage(MsgTriggerEffect{.marker = Clamp(marker, kNameMax), .effect = code}));
}

// ---- blocking queries

bool NetGameClient::WaitForReply(const bool& flag, bool showLostLinkBox) {
    // Blocks until the flag is set, the timeout passes or a return to the menu is pending. The
    // flag is a reference to a reply field of this client, which the message handlers set from
    // inside the loop. waiting_ must be cleared on each way out.
    waiting_ = true;
    IntervalTimer syncTimer(1.0f / 15.0f);
    syncTimer.enabled = 1;
    const uint32_t start = plat::Milliseconds();
    bool busyShown = false;
    while (!flag) {
        // The subtraction is unsigned, so it holds when the millisecond counter wraps: from
        // 0xFFFFFFF0 to 0x10 is 32 ms, or 0.032 seconds.
        const double waited = (plat::Milliseconds() - start) / 1000.0;
        if (waited >= replyTimeout_ || (world_ && world_->World().Session().ReturnToMenuPending())) break;
        // Sync messages are sent unreliably and one may be lost, so the pending requests are
        // repeated about 15 times a second.
        if (syncTimer.IsDue()) SendSyncRequests();
        if (waited > kBusyAfter && busy_) {
            busy_(waited);
            busyShown = true;
        }
        // Runs the session from inside the wait. Nothing else in this loop can bring in the reply,
        // so without it the flag would stay false until the timeout.
        SessionClient::Update();
        if (!flag) plat::SleepMs(1);
    }
    // Tells the callback that the wait is over with -1, and only if it was called before.
    if (busyShown) busy_(-1.0);
    const bool got = flag;
    // Three cases end quietly: the reply came, the menu is already on its way, or the caller did
    // not want the box. Otherwise the link counts as lost: the box is shown first and then the
    // return to the menu is requested.
    if (got || (world_ && world_->World().Session().ReturnToMenuPending()) || !showLostLinkBox) {
        waiting_ = false;
        return got;
    }
    if (lostLinkBox_) lostLinkBox_();
    if (world_) world_->World().Session().RequestReturnToMenu();
    waiting_ = false;
    return false;
}

int NetGameClient::QueryMonster(const char* group) {
    // The shortened name serves both as the key of the stored states and as the name in the
    // request, so the two agree for a long name as well.
    const std::string name = Clamp(group, kNameMax);
    int32_t state = 0;
    if (monsterGroups_.GetState(name, &state)) return state;
    // Cleared before the request is queued, so that an earlier reply cannot end this wait. The -1
    // is what the caller gets if no answer comes.
    monsterReply_ = {false, -1};
    NetRequest r;
    r.kind = kRequestMonster;
    r.name = name;
    requests_.Push(r);
    WaitForReply(monsterReply_.received, true);
    monsterGroups_.SetState(name, monsterReply_.value);
    return monsterReply_.value;
}

int NetGameClient::QueryGlobal(int index) const {
    return index < 0 ? 0 : globals_.Get(static_cast<size_t>(index));
}

// Asks the server for an object and blocks until it answers. Whatever was held before is dropped
// at the start, and the slot becomes the held object only if the reply is exactly 1. A refusal or
// a missing reply leaves nothing held.
bool NetGameClient::QueryObject(int slot) {
    objectReply_ = {false, 0};
    heldObject_ = -1;
    NetRequest r;
    r.kind = kRequestObject;
    r.index = static_cast<uint32_t>(slot) & 63;
    requests_.Push(r);
    WaitForReply(objectReply_.received, true);
    if (objectReply_.value == 1) {
        heldObject_ = slot;
        return true;
    }
    return false;
}

// Returns true once the server has answered the barrier request, and false if the wait ended
// without an answer.
bool NetGameClient::SyncWithServer() {
    barrierReply_ = false;
    NetRequest r;
    r.kind = kRequestBarrier;
    requests_.Push(r);
    return WaitForReply(barrierReply_, true);
}

int NetGameClient::QueryItemGroup(const char* name) {
    // Reset before sending, for the same reason as in QueryMonster. This query goes out as a
    // message of its own and not through the request list, so the repeated sync messages do not
    // carry it.
    itemGroupReply_ = {false, -1};
    SendFixed(ToMessage(MsgQueryItemGroup{.group = Clamp(name, kNameMax)}));
    WaitForReply(itemGroupReply_.received, true);
    return itemGroupReply_.value;
}

int NetGameClient::SendTradeAddItem(int partner, int type, int id, int amount) {
    SendFixed(ToMessage(MsgTradeAddItem{.partner = Bits(partner), .item = RefOf(type, id, amount)}));
    tradeAddReply_ = {false, 0};
    // Called without the lost-link box: a missing answer returns 0, the same as a refusal, and the
    // player is not sent back to the menu.
    WaitForReply(tradeAddReply_.received, false);
    return tradeAddReply_.value;
}

int NetGameClient::SendTradeRemoveItem(int partner, int type, int id, int amount) {
    SendFixed(ToMessage(MsgTradeRemoveItem{.partner = Bits(partner), .item = RefOf(type, id, amount)}));
    tradeRemoveReply_ = {false, 0};
    WaitForReply(tradeRemoveReply_.received, false);
    return tradeRemoveReply_.value;
}

// Reads two optional parts, each announced by one bit: events first, then the acknowledgement of
// requests. The bits 0 and 1 mean no events but an acknowledgement. Both bits are needed even when
// the parts are absent, and a packet that ends early gives false.
bool NetGameClient::OnSyncReply(BitPacket& p) {
    uint32_t bit = 0;
    if (!p.ReadBits(&bit, 1)) return false;
    if (bit && !events_.Read(p)) return false;
    if (!p.ReadBits(&bit, 1)) return false;
    return !bit || requests_.ReadAck(p);
}

void NetGameClient::SetObjectStateReply(int value) {
    // Only the low 8 bits are kept, so -1 is stored as 255, which QueryObject does not take as a
    // grant.
    objectReply_ = {true, value & 255};
}
void NetGameClient::SetMonsterStateReply(int value) {
    // Kept with its sign and at full width, unlike the object reply.
    monsterReply_ = {true, value};
}
void NetGameClient::SetGlobalValueReply(int value) {
    globalReply_ = {true, value};
}

}  // namespace gamelink
