// STAND-IN for the game protocol client; see net_game_client.h.
#include "link/net_game_client.h"

#include <platform/sys.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "link/bit_packet.h"
#include "link/game_messages.h"
#include "link/net_config.h"
#include "link/net_game_world.h"

using namespace gamelink;

NetGameClient::NetGameClient(NetGameWorld* world, uint32_t /*root*/) : world_(world) {
    SetUpdateRate(15.0f);
}

NetGameClient::~NetGameClient() {
    // Runs here rather than in the base destructor, because a virtual call made from there would
    // no longer reach this class's overrides.
    Disconnect();
}

// Rebuilds join_ from scratch, so no choice of an earlier game survives. Nothing is sent here:
// OnConnected writes join_ once the link stands, so the settings must be in place by then. A
// choice code outside its range leaves the field at its default.
void NetGameClient::SetGameOptions(uint32_t gameNumber, const GameCreateOptions* options, int level) {
    gameNumber_ = gameNumber;
    join_ = JoinSettings{};
    join_.present = true;
    join_.gameNumber = gameNumber;
    // A negative level would turn into a huge unsigned number, so it counts as 0.
    join_.level = static_cast<uint32_t>(level < 0 ? 0 : level);
    if (options == nullptr) {
        join_.maxPlayers = 1;
        return;
    }
    // strnlen keeps the read inside the array even when the name fills it without a terminator.
    join_.gameName = std::string(options->name, strnlen(options->name, sizeof options->name));
    const int32_t* c = options->choice;
    if (c[0] == 61005) {
        join_.hasPassword = true;
        join_.password = std::string(options->password, strnlen(options->password, sizeof options->password));
    }
    if (c[1] == 61009) join_.firstGame = 1;
    // Codes 61011 to 61013 mean 2 to 4 players: 61012 gives 61012 - 61011 + 2 = 3.
    if (c[2] >= 61011 && c[2] <= 61013) join_.maxPlayers = static_cast<uint32_t>(c[2] - 61011 + 2);
    // Five codes in a row become 1 to 5, so 61016 gives 3; option1 and option2 below work the same
    // way.
    if (c[3] >= 61014 && c[3] <= 61018) join_.timeOption = static_cast<uint32_t>(c[3] - 61014 + 1);
    if (c[4] >= 61019 && c[4] <= 61023) join_.option1 = static_cast<uint32_t>(c[4] - 61019 + 1);
    if (c[5] == 61024) join_.optionFlag = 1;
    if (c[5] == 61025) join_.optionFlag = 0;
    if (c[6] >= 61026 && c[6] <= 61030) join_.option2 = static_cast<uint32_t>(c[6] - 61026 + 1);
    // Unlike the choices above, an unknown code here counts as 1.
    join_.secondOptionFlag = c[7] == 61032 ? 0 : 1;
}

// The link name is the last four decimal digits of the game number, zero-padded: 12 gives "0012"
// and 123456 gives "3456". The state is cleared before Connect, so whatever the callbacks set
// afterwards belongs to the new link.
bool NetGameClient::ConnectNamed(const NetAddress& to, const char* password) {
    char name[80];
    std::snprintf(name, sizeof name, "%04u", gameNumber_ % 10000);
    gameStarted_ = false;
    linkState_ = 0;
    return Connect(to, name, password != nullptr ? password : "") != 0;
}

int NetGameClient::ConnectLocal(const char* password, int lan) {
    const uint16_t port = static_cast<uint16_t>(lan == 1 ? GetGameServerPort() : 1500);
    return ConnectNamed(NetAddress(NetAddress::kLoopback, port), password) ? 1 : 0;
}

int NetGameClient::SearchLanGames() {
    BroadcastQuery(static_cast<uint16_t>(GetGameServerPort()), kLanQuery);
    // Blocks the caller for about 250 ms when nobody answers and stops at the first answer, so
    // slower hosts can be absent from the count. The base Update leaves lastTime_ alone, so the
    // next Update of this class also counts the wait, about 7.5 units.
    for (int i = 0; i < 50 && GetFoundGameCount() == 0; ++i) {
        SessionClient::Update();
        plat::SleepMs(5);
    }
    return GetFoundGameCount();
}

int NetGameClient::JoinFoundGame(int index, const char* password) {
    NetAddress address;
    if (!GetFoundGame(index, &address, nullptr, nullptr)) return 0;
    // A joiner drops the host settings left by SetGameOptions and sends default ones; gameNumber_
    // stays and still names the link.
    join_ = JoinSettings{};
    return ConnectNamed(address, password) ? 1 : 0;
}

// The outputs can be written even when the result is false, so the caller must check the result
// before using them.
bool NetGameClient::GetFoundGameInfo(int index, std::string* addressText, int* playerCount,
                                     std::vector<GameInfoPlayer>* players) {
    NetAddress address;
    std::string record;
    if (!GetFoundGame(index, &address, nullptr, &record)) return false;
    if (addressText != nullptr) {
        char text[32];
        // The first octet sits in the highest byte: 0x7F000001 prints as 127.0.0.1.
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", address.address >> 24, (address.address >> 16) & 0xFF,
                      (address.address >> 8) & 0xFF, address.address & 0xFF);
        *addressText = text;
    }
    int count = 0;
    const bool ok = ReadGameInfoRecord(record.c_str(), nullptr, &count, nullptr, nullptr, players);
    if (playerCount != nullptr) *playerCount = count;
    return ok;
}

// False also covers an unknown index and an unreadable record.
bool NetGameClient::FoundGameHasPassword(int index) {
    std::string record;
    GameChoices choices;
    return GetFoundGame(index, nullptr, nullptr, &record) &&
           ReadGameInfoRecord(record.c_str(), nullptr, nullptr, nullptr, &choices, nullptr) &&
           choices.codes[0] == kChoicePassword;
}

int NetGameClient::GetFoundGameValue(int index) {
    std::string record;
    uint32_t level = 0;
    // The 0 returned on failure looks the same as a real level 0.
    if (!GetFoundGame(index, nullptr, nullptr, &record) ||
        !ReadGameInfoRecord(record.c_str(), nullptr, nullptr, &level, nullptr, nullptr)) {
        return 0;
    }
    return static_cast<int>(level);
}

void NetGameClient::ClearServerList() {
    servers_.clear();
}

void NetGameClient::AddServerAddress(const NetAddress& address) {
    servers_.push_back(address);
}

void NetGameClient::QueryServers() {
    SessionClient::QueryServers(&servers_, kOnlineQuery);
}

float NetGameClient::Update() {
    const double now = plat::Milliseconds() / 1000.0;
    float frames = 0.0f;
    // The first call and a clock that jumped back both give 0; 50 ms give 1.5.
    if (lastTime_ >= 0.0 && now > lastTime_) frames = static_cast<float>((now - lastTime_) * 30.0);
    lastTime_ = now;
    SessionClient::Update();
    return frames;
}

void NetGameClient::SetUpdateRate(float perSecond) {
    // A rate of zero or less is ignored, which also keeps the division valid.
    if (perSecond > 0.0f) updatePeriod_ = 1.0f / perSecond;
}

void NetGameClient::OnConnected(int clientId) {
    if (world_ != nullptr) world_->ownPlayerId = clientId;
    BitPacket p(kClientPacketBytes);
    if (WriteJoinGame(p, join_) && p.Finish()) SendUserData(p.Data(), p.SendSize(), p.SendOptions());
}

void NetGameClient::OnLinkState(int reason) {
    linkState_ = reason;
}

void NetGameClient::OnReceive(const uint8_t* data, size_t length) {
    auto p = BitPacket::FromBytes(data, length);
    uint32_t code = 0;
    // Only code 0, the game start, is acted on; other messages and unreadable ones are dropped.
    // ReadGameStart goes on right after the code bits.
    if (!p || !p->ReadBits(&code, kMsgCodeBits) || code != 0) return;
    GameStartRecord start;
    if (!ReadGameStart(*p, &start)) return;
    gameStarted_ = true;
    if (world_ != nullptr) {
        world_->EnterLevel(static_cast<int>(start.level));
        world_->SetPlayerSeat(static_cast<int>(start.seat));
    }
}
