// The protocol client's core: construction, joining, link states, the frame
// with its periodic update, the dispatcher, game start and the entity
// enter, list and leave handlers.
#include "game/net/net_game_client.h"

#include <platform/sys.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "game/net/net_game_world.h"
#include "gamedata/actor_action.h"
#include "link/game_create_options.h"
#include "link/hello_secret.h"
#include "link/net_config.h"
#include "link/player_profile.h"

namespace gamelink {

namespace {

constexpr uint16_t kOnlineGamePort = 1500;

}  // namespace

NetGameClient::NetGameClient(NetGameWorld* world, uint32_t rootHandle)
    : world_(world), rootHandle_(rootHandle) {
    SetUpdateRate(15.0f);
    SetLinkTimeout(kGameLinkTimeoutMs);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

NetGameClient::~NetGameClient() {
    Disconnect();
}

void NetGameClient::SetGameOptions(uint32_t gameNumber, const GameCreateOptions* options, int levelNumber) {
    join_.present = true;
    join_.gameNumber = gameNumber;
    gameNumber_ = gameNumber;
    join_.level = levelNumber < 0 ? 0u : static_cast<uint32_t>(levelNumber);
    if (!options) {
        join_.maxPlayers = 1;
        return;
    }
    join_.gameName.assign(options->name, strnlen(options->name, sizeof options->name));
    const int32_t* c = options->choice;
    if (c[0] == 61005) {
        join_.hasPassword = true;
        join_.password = RoomSecret(
            std::string_view(options->password, strnlen(options->password, sizeof options->password)));
    }
    if (c[1] == 61009) join_.firstGame = 1;
    if (c[2] >= 61011 && c[2] <= 61013) join_.maxPlayers = static_cast<uint32_t>(c[2] - 61011 + 2);
    if (c[3] >= 61014 && c[3] <= 61018) join_.timeOption = static_cast<uint32_t>(c[3] - 61014 + 1);
    if (c[4] >= 61019 && c[4] <= 61023) join_.option1 = static_cast<uint32_t>(c[4] - 61019 + 1);
    if (c[5] == 61024) join_.optionFlag = 1;
    if (c[5] == 61025) join_.optionFlag = 0;
    if (c[6] >= 61026 && c[6] <= 61030) join_.option2 = static_cast<uint32_t>(c[6] - 61026 + 1);
    join_.secondOptionFlag = c[7] == 61032 ? 0u : 1u;
}

// The open part of the connection name: four digits of the game number. The
// server compares the game number modulo 10000, so a number of five digits
// or more still gives four.
std::string NetGameClient::ConnectionName() const {
    char name[16];
    std::snprintf(name, sizeof name, "%04u", gameNumber_ % 10000u);
    return name;
}

// What stands for the room password on the wire: the host's join carries
// it as the game's password and every joiner's hello proves it with the
// keyed digest, so the text the user typed never leaves this machine, not
// even towards the host's own server. 31 hex digits fill the join's field.
std::string RoomSecret(std::string_view password) {
    if (password.empty()) return {};
    const std::string salted = "room password:" + std::string(password);
    uint8_t digest[32];
    Sha256(salted.data(), salted.size(), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; text.size() < 31; ++i) {
        text += kHex[(digest[i / 2] >> ((i % 2) ? 0 : 4)) & 15];
    }
    return text;
}

int NetGameClient::ConnectTo(const NetAddress& server, const char* password) {
    return Connect(server, ConnectionName().c_str(), RoomSecret(password ? password : "").c_str());
}

int NetGameClient::ConnectLocal(const char* password, int lan) {
    const uint16_t port = lan == 1 ? static_cast<uint16_t>(gameServerPort_) : kOnlineGamePort;
    return ConnectTo(NetAddress(NetAddress::kLoopback, port), password);
}

int NetGameClient::SearchLanGames() {
    BroadcastQuery(static_cast<uint16_t>(gameServerPort_), kLanQuery);
    for (int i = 0; i < 50 && GetFoundGameCount() == 0; ++i) {
        SessionClient::Update();
        plat::SleepMs(5);
    }
    return GetFoundGameCount();
}

int NetGameClient::JoinFoundGame(int index, const char* password) {
    NetAddress address;
    if (!GetFoundGame(index, &address, nullptr, nullptr)) return 0;
    // The connection is named after the game joined, which the host chose.
    uint32_t number = 0;
    if (GetFoundGameInfo(index, nullptr, &number, nullptr, nullptr, nullptr, nullptr)) gameNumber_ = number;
    return ConnectTo(address, password);
}

bool NetGameClient::GetFoundGameInfo(int index, std::string* address, uint32_t* gameNumber, int* playerCount,
                                     uint32_t* levelNumber, GameChoices* choices,
                                     std::vector<GameInfoPlayer>* players) const {
    NetAddress a;
    std::string record;
    if (!GetFoundGame(index, &a, nullptr, &record)) return false;
    if (address) *address = a.ToText();
    uint32_t g = 0, l = 0;
    int n = 0;
    GameChoices c;
    if (!ReadGameInfoRecord(record.c_str(), &g, &n, &l, &c, players)) return false;
    if (gameNumber) *gameNumber = g;
    if (playerCount) *playerCount = n;
    if (levelNumber) *levelNumber = l;
    if (choices) *choices = c;
    return true;
}

bool NetGameClient::FoundGameHasPassword(int index) const {
    GameChoices c;
    return GetFoundGameInfo(index, nullptr, nullptr, nullptr, nullptr, &c, nullptr) && c.codes[0] == 61005;
}

uint32_t NetGameClient::GetFoundGameValue(int index) const {
    uint32_t level = 0;
    return GetFoundGameInfo(index, nullptr, nullptr, nullptr, &level, nullptr, nullptr) ? level : 0;
}

void NetGameClient::QueryServers() {
    SessionClient::QueryServers(&Servers(), kOnlineQuery);
}

void NetGameClient::OnGameInfo() {
    if (!gameList_) return;
    // Rows follow their games by key: a game that left takes its row with
    // it, the others keep theirs.
    std::vector<int> keys;
    for (int i = 0; i < GetFoundGameCount(); ++i) keys.push_back(GetFoundGameKey(i));
    gameList_->KeepRows(keys);
    for (int i = 0; i < GetFoundGameCount(); ++i) {
        uint32_t roundTrip = 0, g = 0, l = 0;
        int n = 0;
        std::string record;
        GameChoices c;
        NetAddress a;
        if (!GetFoundGame(i, &a, &roundTrip, &record)) continue;
        if (!ReadGameInfoRecord(record.c_str(), &g, &n, &l, &c, nullptr)) continue;
        AddFoundGameRow(*gameList_, GetFoundGameKey(i), l, g, c, n, roundTrip);
    }
}

void NetGameClient::OnConnected(int clientId) {
    SendJoinGame(clientId);
}

void NetGameClient::OnLinkState(int code) {
    linkState_ = code;
}

void NetGameClient::OnDisconnected(int) {
    if (!world_) return;
    // A slide show with a level pending starts its own game when it ends.
    if (world_->World().State() == kStateSlideShow && world_->World().Session().LevelNumber() > 0 &&
        !gameStarted_)
        return;
    // The loading picture and the slide show lie in the layer drawn over the
    // box's: they go first, or the player would wait on a box nobody sees.
    world_->HideLoadingScreen();
    world_->StopSlideShow();
    if (lostLinkBox_) lostLinkBox_();
    world_->World().Session().RequestReturnToMenu();
    world_->SetActive(1);
    world_->SetJoined(0);
}

void NetGameClient::SetUpdateRate(float rate) {
    updateTimer_.interval = rate > 0 ? 1.0f / rate : 0.0f;
    updateTimer_.enabled = 1;
    updateTimer_.Restart(0);
}

void NetGameClient::MarkWorldJoined() {
    if (world_) world_->SetJoined(1);
}

int NetGameClient::GetSceneNumber() const {
    if (world_) {
        const int scene = world_->CurrentSceneNumber();
        if (scene >= 0) return scene;
    }
    const char* name = world_ ? world_->CurrentRegionName() : nullptr;
    if (!name || std::strlen(name) <= 10) return -1;
    int value = 0, digits = 0;
    for (const char* c = name + 10; *c && std::isxdigit(static_cast<unsigned char>(*c)) && digits < 2;
         ++c, ++digits) {
        value = value * 16 +
                (std::isdigit(static_cast<unsigned char>(*c)) ? *c - '0' : std::tolower(*c) - 'a' + 10);
    }
    return digits ? value : -1;
}

float NetGameClient::Update() {
    const double now = GetEngineTime();
    float frame = 0.0f;
    if (lastEngineTime_ >= 0.0 && now > lastEngineTime_)
        frame = static_cast<float>((now - lastEngineTime_) * 30.0);
    lastEngineTime_ = now;
    if (updateTimer_.IsDue()) {
        SendPlayerUpdate();
        if (world_) world_->ShowPing(GetPing());
    }
    SessionClient::Update();
    return frame;
}

// ---- the dispatcher

void NetGameClient::OnReceive(const uint8_t* data, size_t length) {
    if (!data || length == 0) {
        ++dropped_;
        return;
    }
    BitPacket p(1);
    p.AttachReceived(data, length);
    int code = -1;
    if (p.IsBad() || !ReadMessageCode(p, &code)) {
        ++dropped_;
        return;
    }
    if (code == kMsgWorldSnapshot) snapshotBytes_ += length;
    if (!Dispatch(p, code)) ++dropped_;
}

bool NetGameClient::Dispatch(BitPacket& p, int code) {
    switch (code) {
        case kMsgGameStart:
            return OnGameStart(p);
        case kMsgEntityLeave: {
            uint32_t id = 0;
            if (!p.ReadBits(&id, 16)) return false;
            if (world_) world_->RemoveRemotePlayer(id);
            return true;
        }
        case kMsgEntityEnter:
            return OnEntityEnter(p);
        case kMsgEntityList:
            return OnEntityList(p);
        case kMsgWorldSnapshot:
            return OnWorldSnapshot(p);
        case kMsgSceneStateMore:
            return OnSceneState(p, false);
        case kMsgSceneState:
            return OnSceneState(p, true);
        case kMsgSyncReply:
            return OnSyncReply(p);
        case kMsgGameEvents: {
            uint32_t bit = 0;
            if (!p.ReadBits(&bit, 1)) return false;
            return !bit || events_.Read(p);
        }
        case kMsgPlayerTableReply: {
            std::vector<PlayerTableEntry> entries;
            if (!ReadPlayerTableReply(p, &entries)) return false;
            playerTableReceived_ = true;
            return true;
        }
        default:
            break;
    }
    const MessageShape* shape = FindMessageShape(MsgDirection::kServerToClient, code);
    if (!shape || shape->custom) return true;  // codes the server never sends: ignored
    GameMessage m;
    // A fixed message is read whole before anything changes: a short or
    // overlong one is dropped untouched.
    if (!ReadGameMessageBody(p, MsgDirection::kServerToClient, code, &m)) return false;
    return OnFixed(code, m);
}

// ---- game start and the entities

bool NetGameClient::OnGameStart(BitPacket& p) {
    GameStartRecord start;
    if (!ReadGameStart(p, &start)) return false;
    gameStarted_ = true;
    if (world_) {
        world_->SetGameSettings(start.settings);
        world_->SetGameTime(GameTimeSeconds(start.timeLimit));
    }
    globals_.Clear();
    for (uint8_t v : start.globals) globals_.Add(v);
    if (!world_) return true;
    world_->EnterLevel(static_cast<int>(start.level));
    world_->TakeSeat(static_cast<int>(start.seat));
    ResetReplica();
    if (replica_.ownId == 1) {
        if (ActorStats* s = world_->LocalStats()) s->Set(stats_id::kFirstSeat, 1);
    }
    if (start.level > 10) {
        world_->StartVersusGame(static_cast<int>(start.level));
    }
    SendPlayerEnter();
    return true;
}

// A player entered (entity enter, or a player record of the entity list).
void NetGameClient::ApplyPlayerEntity(const EntityRecord& e) {
    if (!world_) return;
    const bool inScene = static_cast<int>(e.scene) == GetSceneNumber();
    const float xyz[3] = {e.pos.x, e.pos.y, e.pos.z};
    Actor* actor = world_->CreateRemotePlayer(e.id, static_cast<int>(e.seat), static_cast<int>(e.character),
                                              xyz, static_cast<float>(e.facing) * kHeadingStep, inScene);
    // One in the replica's scene counts as seen already: its arrival is no
    // coming into view.
    if (ReportedStatus* report = world_->PlayerReport(e.id))
        report->Start(static_cast<int>(e.scene) == replica_.SceneNumber());
    // Without a free party record the profile has nowhere to go.
    ActorStats* record = world_->FindPlayerStats(e.id);
    if (!record) return;
    if (e.profile) CopyPlayerProfile(*e.profile, record);
    if (actor) {
        actor->BindStats(record);
        if (PlayerSeen(e.id)) record->SelectEquipmentSet(record->Word(stats_id::kEquipSet));
        if (inScene)
            actor->Show();
        else
            actor->Hide();
        world_->SetupRemotePlayer(actor, static_cast<int>(e.seat));
    }
}

bool NetGameClient::OnEntityEnter(BitPacket& p) {
    const std::optional<EntityRecord> e = DecodeEntityEnter(p);
    if (!e) return false;
    ApplyPlayerEntity(*e);
    return true;
}

bool NetGameClient::OnEntityList(BitPacket& p) {
    const auto items = DecodeEntityList(p, static_cast<uint16_t>(replica_.ownId));
    if (!items) return false;
    for (const EntityListItem& item : *items) {
        const EntityRecord& e = item.entity;
        const bool own = static_cast<int32_t>(e.id) == replica_.ownId;
        if (item.sceneStates) {
            ApplySceneStates(item.states);
        } else if (IsNpcId(e.id) && !own) {
            if (world_) {
                const float pos[3] = {e.pos.x, e.pos.y, e.pos.z};
                world_->CreateRemoteCharacter(e.id, static_cast<int>(e.character), pos,
                                              static_cast<float>(e.facing) * kHeadingStep, kActIdle);
                if (ReportedStatus* made = world_->NpcReport(e.id)) made->Start(true);
            }
        } else if (!own && IsPlayerId(e.id)) {
            ApplyPlayerEntity(e);
        }
        // The own record and scene objects are read and dropped.
    }
    MarkWorldJoined();
    if (Begin(kMsgClientReady)) Send();
    if (world_) world_->ResetNpcsAndEquipmentSet();
    return true;
}

}  // namespace gamelink
