// The game messages of both directions: their 6-bit codes, field widths and
// order, described once in two tables that the writer, the reader and the
// tests all use. Client and server share this file.
//
// Messages whose fields are a fixed list are carried as a `GameMessage` (the
// code and one value per field). The few whose body has its own structure
// (join, game start, player enter, the periodic update, entity lists, scene
// states, the player table) have their own record codecs below; the table
// marks them "custom".
//
// Every reader refuses a read past the message's last valid bit and the
// packet turns bad; a bad message is dropped whole by its caller.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/actor_action.h"
#include "link/bit_packet.h"

class ActorStats;

namespace gamelink {

enum class MsgDirection : uint8_t { kClientToServer = 0, kServerToClient = 1 };

// Client-to-server codes.
enum ClientMsg : uint8_t {
    kMsgJoinGame = 1,
    kMsgPlayerEnter = 2,
    kMsgPlayerUpdate = 3,
    kMsgClientReady = 4,
    kMsgSetAttr = 6,
    kMsgSetFlag = 7,
    kMsgSetItem = 8,
    kMsgSetEquip = 9,
    kMsgSetMoney = 10,
    kMsgQueryMonster = 11,
    kMsgSetMonster = 12,
    kMsgQueryGlobal = 13,
    kMsgSetGlobal = 14,
    kMsgPickUpItem = 16,
    kMsgDropItem = 17,
    kMsgSetRaceVar = 18,
    kMsgTimeItem = 19,
    kMsgQueryObject = 20,
    kMsgReleaseObject = 21,
    kMsgShowNpc = 22,
    kMsgShowNpcWeapon = 23,
    kMsgShowObject = 24,
    kMsgObjectPose = 25,
    kMsgTrap = 26,
    kMsgTeleportAll = 27,
    kMsgSetAuto = 28,
    kMsgSetBlock = 29,
    kMsgSetNpcPosition = 30,
    kMsgChangeEquipSet = 31,
    kMsgStartRace = 32,
    kMsgEndRace = 33,
    kMsgSyncRequests = 34,
    kMsgSceneStateAck = 35,
    kMsgSetTimer = 36,
    kMsgStopTimer = 37,
    kMsgSetItemGroup = 38,
    kMsgQueryItemGroup = 39,
    kMsgChat = 40,
    kMsgTradeRequest = 41,
    kMsgTradeAccept = 42,
    kMsgTradeDecline = 43,
    kMsgTradeReady = 44,
    kMsgTradeCancel = 45,
    kMsgTradeAddItem = 46,
    kMsgTradeRemoveItem = 47,
    kMsgTradeAddItemResult = 48,
    kMsgTradeRemoveItemResult = 49,
    kMsgTriggerEffect = 50,
    kMsgTradeClose = 51,
    kMsgModeChoice = 52,
    kMsgPlayerTableQuery = 53,
};

// Server-to-client codes.
enum ServerMsg : uint8_t {
    kMsgGameStart = 0,
    kMsgEntityLeave = 3,
    kMsgEntityEnter = 4,
    kMsgEntityList = 5,
    kMsgWorldSnapshot = 6,
    kMsgAttrChanged = 7,
    kMsgFlagChanged = 8,
    kMsgItemChanged = 9,
    kMsgEquipChanged = 10,
    kMsgMoneyChanged = 11,
    kMsgMonsterState = 12,
    kMsgGlobalValue = 13,
    kMsgItemPickedUp = 15,
    kMsgRaceVarChanged = 17,
    kMsgObjectState = 19,
    kMsgMonsterGroupCleared = 20,
    kMsgNpcShown = 21,
    kMsgNpcWeaponShown = 22,
    kMsgObjectShown = 23,
    kMsgObjectPosed = 24,
    kMsgTrapNotify = 25,
    kMsgTeleportAllNotify = 26,
    kMsgAutoChanged = 27,
    kMsgBlockChanged = 28,
    kMsgNpcPositionChanged = 29,
    kMsgSceneStateMore = 30,
    kMsgSceneState = 31,
    kMsgEquipSetChanged = 32,
    kMsgRaceStarted = 33,
    kMsgRaceEnded = 34,
    kMsgSyncReply = 35,
    kMsgGlobalChanged = 36,
    kMsgMonsterChanged = 37,
    kMsgTimerSet = 38,
    kMsgTimerStopped = 39,
    kMsgItemGroupState = 41,
    kMsgChatRelay = 42,
    kMsgGameEvents = 43,
    kMsgTradeRequested = 44,
    kMsgTradeAccepted = 45,
    kMsgTradeDeclined = 46,
    kMsgTradeReadyNotify = 47,
    kMsgTradeCancelled = 48,
    kMsgTradeItemAdded = 49,
    kMsgTradeItemRemoved = 50,
    kMsgTradeAddItemReply = 51,
    kMsgTradeRemoveItemReply = 52,
    kMsgTradeClosed = 53,
    kMsgTriggerEffectNotify = 54,
    kMsgModeChoiceNotify = 55,
    kMsgPlayerTableReply = 56,
};

constexpr int kMsgCodeBits = 6;
constexpr uint32_t kMoneyItemType = 26;
// Send packet sizes of the two ends.
constexpr size_t kClientPacketBytes = 2048;
constexpr size_t kServerPacketBytes = 4096;

enum class FieldKind : uint8_t {
    kUnsigned,  // uN
    kSigned,    // sN, sign-extended on reading
    kFloat,     // f32
    kText,      // str(N)
    kPos,       // three f32
    kDir8,      // the 8-bit quantised direction, kept as its raw step
    kItem,      // u5 type, then u20 amount (money) or u13 id
    kOptPos,    // u1, then pos when it is 1
    kProfile,   // the player profile record
};

struct FieldShape {
    FieldKind kind = FieldKind::kUnsigned;
    uint8_t bits = 0;  // width of uN/sN, length width of str(N)
};

struct MessageShape {
    uint8_t code = 0;
    const char* name = nullptr;
    bool reliable = true;
    // The body has its own record codec below; `fields` is empty.
    bool custom = false;
    uint8_t fieldCount = 0;
    std::array<FieldShape, 8> fields{};
};

// The table entry of a code, or null for a code that direction never sends.
const MessageShape* FindMessageShape(MsgDirection direction, int code);
// Every code of a direction in ascending order.
const std::vector<const MessageShape*>& MessageShapes(MsgDirection direction);

struct ItemRef {
    uint32_t type = 0;
    uint32_t id = 0;  // the amount when the type is money
    bool operator==(const ItemRef&) const = default;
};

// The game names money item (kMoneyItemType, kMoneyItemId) and counts it; on
// the wire its amount takes the id's place.
constexpr uint32_t kMoneyItemId = 2;
struct ItemStack {
    int type = 0, id = 0, count = 0;
};
inline ItemStack StackOf(const ItemRef& item) {
    if (item.type == kMoneyItemType)
        return {static_cast<int>(kMoneyItemType), static_cast<int>(kMoneyItemId), static_cast<int>(item.id)};
    return {static_cast<int>(item.type), static_cast<int>(item.id), 1};
}
inline ItemRef RefOf(int type, int id, int amount) {
    const uint32_t t = static_cast<uint32_t>(type);
    return {t, static_cast<uint32_t>(t == kMoneyItemType ? amount : id)};
}

struct Vec3f {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3f&) const = default;
};

struct FieldValue {
    uint32_t u = 0;  // uN, dir8, the u1 of an optional position
    int32_t s = 0;
    float f = 0;
    std::string text;
    Vec3f pos;
    ItemRef item;
    std::shared_ptr<ActorStats> profile;
};

// One message of a fixed field list.
struct GameMessage {
    uint8_t code = 0;
    std::vector<FieldValue> values;

    uint32_t U(size_t i) const { return i < values.size() ? values[i].u : 0; }
    int32_t S(size_t i) const { return i < values.size() ? values[i].s : 0; }
    float F(size_t i) const { return i < values.size() ? values[i].f : 0.0f; }
    const std::string& Text(size_t i) const;
    Vec3f Pos(size_t i) const { return i < values.size() ? values[i].pos : Vec3f{}; }
    ItemRef Item(size_t i) const { return i < values.size() ? values[i].item : ItemRef{}; }
};

// Field-level helpers used by the custom records too.
bool WriteItem(BitPacket& packet, const ItemRef& item);
bool ReadItem(BitPacket& packet, ItemRef* item);
bool WritePos(BitPacket& packet, const Vec3f& pos);
bool ReadPos(BitPacket& packet, Vec3f* pos);
// A 6-bit action field. Six bits carry more numbers than there are actions:
// a number no action has does not read.
bool ReadAction(BitPacket& packet, uint32_t* action);
bool ReadAction(BitPacket& packet, ActorAction* action);
bool ReadText(BitPacket& packet, std::string* text, int lengthBits);
// Bits left unread in a received message.
int32_t RemainingBits(const BitPacket& packet);

// Starts a message: resets the packet, sets its reliability from the table
// and writes the code.
bool BeginMessage(BitPacket& packet, MsgDirection direction, int code);
// Writes a fixed-field message (code included); false for a custom code, a
// value list that does not match the table, or a refused write.
bool WriteGameMessage(BitPacket& packet, MsgDirection direction, const GameMessage& message);
// Reads the fields of a fixed-field message after its code was read. False
// (drop the message) for a custom or unknown code, a short read, or bits left
// over at the end: a message longer than its fields is not ours.
bool ReadGameMessageBody(BitPacket& packet, MsgDirection direction, int code, GameMessage* message);
// Reads the code, then the body; the custom records are read by their own
// codecs after ReadMessageCode.
bool ReadMessageCode(BitPacket& packet, int* code);

// ---- Custom records ----

// MsgJoinGame (client code 1).
struct JoinSettings {
    bool present = false;  // the host's join carries the settings
    uint32_t gameNumber = 0;
    uint32_t level = 0;    // u7
    std::string gameName;  // str(5)
    bool hasPassword = false;
    std::string password;           // str(5)
    uint32_t firstGame = 0;         // u1
    uint32_t maxPlayers = 4;        // u3
    uint32_t timeOption = 1;        // u3
    uint32_t option1 = 1;           // u3
    uint32_t optionFlag = 0;        // u1
    uint32_t option2 = 1;           // u3
    uint32_t secondOptionFlag = 0;  // u1
};
bool WriteJoinGame(BitPacket& packet, const JoinSettings& join);
bool ReadJoinGame(BitPacket& packet, JoinSettings* join);

// MsgGameStart (server code 0).
struct GameStartRecord {
    uint32_t seat = 0;   // u2
    uint32_t level = 0;  // u7
    // The eight settings words as the client keeps them: u2 u2 u3 u3 u3 u2 u3 u2.
    std::array<uint32_t, 8> settings{};
    float timeLimit = 0;
    std::vector<uint8_t> globals;  // at most 63
};
bool WriteGameStart(BitPacket& packet, const GameStartRecord& start);
bool ReadGameStart(BitPacket& packet, GameStartRecord* start);
// The eight settings words of a join's settings.
std::array<uint32_t, 8> SettingsWords(const JoinSettings& join);

// MsgPlayerEnter (client code 2).
struct PlayerEnterRecord {
    uint32_t lobbyId = 0xFFFFFFFFu;
    uint32_t scene = 0;  // u8
    Vec3f pos;
    uint32_t facing = 0;            // dir8
    ActorAction action = kActIdle;  // u6; the reader takes only those the table names
    uint32_t frame = 0;             // u8
    uint32_t weapon = 0;            // u4
    Vec3f cameraPos;
    Vec3f cameraFront;
    uint32_t fieldOfView = 0;  // u7
    float farPlane = 0;
    std::shared_ptr<ActorStats> profile;
};
bool WritePlayerEnter(BitPacket& packet, const PlayerEnterRecord& enter);
bool ReadPlayerEnter(BitPacket& packet, PlayerEnterRecord* enter);

// The action serial the client reports after a scene change, until the new
// scene's states arrive.
constexpr uint32_t kSerialAfterSceneChange = 255;

// The fixed part and action part of MsgPlayerUpdate (client code 3), items 1
// to 5; the batches, the camera and the tagged records follow.
struct PlayerUpdateHead {
    uint32_t scene = 0;  // u8
    Vec3f pos;
    uint32_t facing = 0;            // dir8
    uint32_t frame = 0;             // u8
    ActorAction action = kActIdle;  // u6; the reader takes only those the table names
    uint32_t serial = 0;            // u8
    uint32_t weapon = 0;            // u4
    uint32_t stance = 0;            // u2
    // Action part.
    float verticalSpeed = 0, jumpHeight = 0;  // actions 3, 6
    uint32_t heldIndex = 255;                 // 11..13
    uint32_t holdFlag = 0;
    Vec3f heldPos;
    uint32_t clip = 0;              // 19
    uint32_t effect = 0;            // 20
    uint32_t stance2 = 0;           // 23, 48, 26..28
    std::vector<uint16_t> targets;  // 26..28: one to four
    uint32_t attacker = 0;          // 29..35, 44
};
bool WritePlayerUpdateHead(BitPacket& packet, const PlayerUpdateHead& head);
// Reads items 1 to 4 (through the stance) only.
bool ReadPlayerUpdateFixed(BitPacket& packet, PlayerUpdateHead* head);
// Reads the action part that follows the stance.
bool ReadPlayerUpdateAction(BitPacket& packet, PlayerUpdateHead* head);

struct CameraRecord {
    Vec3f pos;
    Vec3f front;
};
bool WriteCamera(BitPacket& packet, const CameraRecord& camera);
bool ReadCamera(BitPacket& packet, CameraRecord* camera);

// Tags of the records at the end of the update.
enum UpdateTag : uint8_t {
    kUpdateTagIdListAck = 0,
    kUpdateTagGroundItemAck = 1,
    kUpdateTagHeldObject = 2,
    kUpdateTagDamageAck = 5,
    kUpdateTagRewardAck = 6,
    kUpdateTagEffectValue = 8,
    kUpdateTagItemRef = 9,
    kUpdateTagItemRefAck = 10,
};

// One record of MsgEntityList / MsgEntityEnter in the player form.
struct EntityRecord {
    uint16_t id = 0;
    uint32_t seat = 0;       // u2 (players other than the receiver)
    uint32_t character = 0;  // u10
    uint32_t scene = 0;      // u8
    Vec3f pos;
    uint32_t facing = 0;
    std::shared_ptr<ActorStats> profile;
};
constexpr uint16_t kEntitySceneStates = 0xFFFF;
// Writes one entity-list record in the form its id and `receiverId` call for.
bool WriteEntityRecord(BitPacket& packet, const EntityRecord& entity, uint16_t receiverId);
// Reads one entity-list record after its id was read into entity->id.
bool ReadEntityRecord(BitPacket& packet, EntityRecord* entity, uint16_t receiverId);

// What a scene-state record changes, by name.
enum SceneStateKind : int {
    kStateNpcShown = 0,
    kStateNpcWeapon = 1,
    kStateObjectShown = 2,
    kStateObjectPose = 3,
    kStateTrap = 4,
    kStateBlock = 5,
};

// One scene-state record (kind 2 block of MsgSceneState and entity lists).
struct SceneStateRecord {
    uint32_t kind = 0;  // u3, a SceneStateKind
    std::string name;   // str(5)
    uint32_t flag = 0;  // u1
    bool operator==(const SceneStateRecord&) const = default;
};
bool WriteSceneStateRecord(BitPacket& packet, const SceneStateRecord& record);
bool ReadSceneStateRecord(BitPacket& packet, SceneStateRecord* record);
// Scene-state records until the end of the message.
std::optional<std::vector<SceneStateRecord>> DecodeSceneStates(BitPacket& packet);

// MsgEntityEnter (server code 4): one player in the player form, whatever
// its id. Decoded after the code; the profile goes into a record of its own.
std::optional<EntityRecord> DecodeEntityEnter(BitPacket& packet);
bool EncodeEntityEnter(const EntityRecord& entity, BitPacket& packet);

// MsgEntityList (server code 5): records until the end of the message; the
// form of each follows its id and the receiver's own id. Scene states
// (0xFFFF) run to the end.
struct EntityListItem {
    bool sceneStates = false;
    std::vector<SceneStateRecord> states;
    EntityRecord entity;
};
std::optional<std::vector<EntityListItem>> DecodeEntityList(BitPacket& packet, uint16_t receiverId);
bool EncodeEntityList(const std::vector<EntityListItem>& items, BitPacket& packet, uint16_t receiverId);

// Block kinds of MsgSceneState / MsgSceneStateMore.
enum SceneBlock : uint8_t {
    kSceneBlockObjects = 0,
    kSceneBlockNone = 1,
    kSceneBlockStates = 2,
    kSceneBlockMovables = 3,
};

// MsgSceneState / MsgSceneStateMore (server codes 31, 30) after the code:
// blocks until the end of the message. A states block runs to the end.
struct SceneObjectState {
    uint32_t slot = 0;   // its place in its block
    uint32_t shown = 0;  // u1
    uint32_t keep = 0;   // u1 keep-shown
    Vec3f pos;           // only when shown
    bool operator==(const SceneObjectState&) const = default;
};
struct SceneStateMessage {
    std::vector<SceneObjectState> objects;  // every objects block in order
    std::vector<Vec3f> movables;            // every movables block in order
    bool hasStates = false;
    std::vector<SceneStateRecord> states;
};
std::optional<SceneStateMessage> DecodeSceneStateMessage(BitPacket& packet);

// MsgPlayerTableReply (server code 56).
struct PlayerTableEntry {
    uint32_t key = 0;    // u8: attribute id - 300
    uint32_t value = 0;  // u20
    uint32_t bonus = 0;  // u9
    bool operator==(const PlayerTableEntry&) const = default;
};
bool WritePlayerTableReply(BitPacket& packet, const std::vector<PlayerTableEntry>& entries);
bool ReadPlayerTableReply(BitPacket& packet, std::vector<PlayerTableEntry>* entries);

// The header of MsgWorldSnapshot (server code 6); the body is the snapshot
// format's own.
bool WriteSnapshotHeader(BitPacket& packet, uint32_t stamp, uint32_t scene);
bool ReadSnapshotHeader(BitPacket& packet, uint32_t* stamp, uint32_t* scene);

}  // namespace gamelink
