// A scripted client that speaks the real protocol to a LocalGameServer over
// loopback UDP: it connects, joins, enters, acknowledges its scene states and
// keeps every message it receives. Pumped by the test's own thread.
#pragma once

#include <platform/sys.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "link/event_batches.h"
#include "link/game_messages.h"
#include "link/session_client.h"
#include "server/local_game_server.h"
#include "tests/server/snapshot_reader.h"

namespace botrig {

// Bots hold what a client's player holds at first: the bare-handed weapon
// (number 1), whose definitions and hit-frame rows the sample has.
constexpr uint32_t kBotWeapon = 1;

using namespace gamelink;

struct Received {
    int code = -1;
    std::vector<uint8_t> bytes;

    // A reader positioned after the code.
    std::unique_ptr<BitPacket> Reader() const {
        auto p = BitPacket::FromBytes(bytes.data(), bytes.size());
        uint32_t c = 0;
        p->ReadBits(&c, kMsgCodeBits);
        return p;
    }
    GameMessage Fixed() const {
        GameMessage m;
        auto r = Reader();
        ReadGameMessageBody(*r, MsgDirection::kServerToClient, code, &m);
        return m;
    }
};

class BotClient : public SessionClient, public GameEventSink {
  public:
    explicit BotClient(uint32_t bindAddress = NetAddress::kLoopback) { SetLocalBindAddress(bindAddress); }

    std::vector<Received> received;
    std::vector<std::pair<uint16_t, GameEvent>> events;
    int linkState = -1;
    int disconnected = -1;
    GameEventReceiver eventReceiver{this};
    RequestQueue requests;
    GroundItemReceiver ground;
    IdListReceiver removedIds;
    // The snapshots read whole, oldest first (the last 64).
    std::vector<Snapshot> snapshots;
    // Ground items as they appeared and vanished, in order.
    std::vector<GroundItemRecord> itemsSeen;
    std::vector<uint32_t> itemsGone;
    int badSnapshots = 0;

    bool ConnectTo(uint16_t port, uint32_t gameNumber, const char* password = "") {
        char name[16];
        std::snprintf(name, sizeof name, "%04u", gameNumber % 10000);
        return Connect(NetAddress(NetAddress::kLoopback, port), name, password) != 0;
    }

    bool Send(BitPacket& p) {
        if (!p.Finish()) return false;
        return SendUserData(p.Data(), p.SendSize(), p.SendOptions());
    }
    bool SendFixed(const GameMessage& m) {
        BitPacket p(kClientPacketBytes);
        return WriteGameMessage(p, MsgDirection::kClientToServer, m) && Send(p);
    }
    bool SendJoin(const JoinSettings& join) {
        BitPacket p(kClientPacketBytes);
        return WriteJoinGame(p, join) && Send(p);
    }
    bool SendEnter(int scene, const char* name, Vec3f pos = {10, 20, 0},
                   const ActorStats* profile = nullptr) {
        PlayerEnterRecord e;
        e.scene = static_cast<uint32_t>(scene);
        e.pos = pos;
        e.weapon = kBotWeapon;
        e.fieldOfView = 60;
        e.farPlane = 3000;
        e.profile = profile ? std::make_shared<ActorStats>(*profile) : std::make_shared<ActorStats>();
        e.profile->SetName(name);
        if (!profile) e.profile->SetFilename("m011");
        BitPacket p(kClientPacketBytes);
        return WritePlayerEnter(p, e) && Send(p);
    }
    bool SendUpdate(int scene, uint32_t action = 1) {
        PlayerUpdateHead h;
        h.scene = static_cast<uint32_t>(scene);
        h.action = static_cast<ActorAction>(action);
        h.weapon = kBotWeapon;
        return SendUpdate(h);
    }
    // A full update: the head, the camera (looking along +x from behind the
    // player, 3000 deep) and the acknowledgements of the tail channels.
    bool SendUpdate(const PlayerUpdateHead& h, Vec3f cameraFront = {1, 0, 0}) {
        BitPacket p(kClientPacketBytes);
        if (!WritePlayerUpdateHead(p, h) || !requests.Write(p) || !eventReceiver.WriteAck(p) ||
            !WriteCamera(p, CameraRecord{h.pos, cameraFront})) {
            return false;
        }
        removedIds.WriteAck(p);
        ground.WriteAck(p);
        if (!snapshots.empty()) {
            const Snapshot& s = snapshots.back();
            if (s.hasDamage) p.WriteBits(kUpdateTagDamageAck, 4) && p.WriteBits(s.damageSeq, 2);
            if (s.hasReward) p.WriteBits(kUpdateTagRewardAck, 4) && p.WriteBits(s.rewardSeq, 2);
        }
        return Send(p);
    }
    bool SendSync() {
        BitPacket p(kClientPacketBytes);
        return BeginMessage(p, MsgDirection::kClientToServer, kMsgSyncRequests) && requests.Write(p) &&
               eventReceiver.WriteAck(p) && Send(p);
    }

    int Count(int code) const {
        int n = 0;
        for (const Received& r : received) n += r.code == code;
        return n;
    }
    const Received* Last(int code) const {
        for (auto it = received.rbegin(); it != received.rend(); ++it) {
            if (it->code == code) return &*it;
        }
        return nullptr;
    }

    void OnGameEvent(uint16_t id, const GameEvent& e) override { events.emplace_back(id, e); }

  protected:
    void OnReceive(const uint8_t* data, size_t length) override {
        auto p = BitPacket::FromBytes(data, length);
        int code = -1;
        if (!p || !ReadMessageCode(*p, &code)) return;
        received.push_back(Received{code, std::vector<uint8_t>(data, data + length)});
        uint32_t bit = 0;
        if (code == kMsgSceneState) {
            BitPacket ack(kClientPacketBytes);
            if (BeginMessage(ack, MsgDirection::kClientToServer, kMsgSceneStateAck)) Send(ack);
        } else if (code == kMsgGameEvents) {
            if (p->ReadBits(&bit, 1) && bit) eventReceiver.Read(*p);
        } else if (code == kMsgWorldSnapshot) {
            Snapshot s;
            if (!ReadSnapshot(*p, s, eventReceiver, &requests, &ground, &removedIds)) {
                ++badSnapshots;
                return;
            }
            for (const GroundItemRecord& g : ground.NewAppearances()) itemsSeen.push_back(g);
            for (uint32_t id : ground.NewRemovals()) itemsGone.push_back(id);
            if (snapshots.size() >= 64) snapshots.erase(snapshots.begin());
            snapshots.push_back(std::move(s));
        } else if (code == kMsgSyncReply) {
            if (!p->ReadBits(&bit, 1)) return;
            if (bit) {
                if (!eventReceiver.Read(*p)) return;
            } else if (code == kMsgWorldSnapshot) {
                eventReceiver.ClearReceived();
            }
            if (p->ReadBits(&bit, 1) && bit) requests.ReadAck(*p);
        }
    }
    void OnLinkState(int reason) override { linkState = reason; }
    void OnDisconnected(int reason) override { disconnected = reason; }
};

// Pumps the bots until `done` or the time limit (real time: the server ticks
// on its own thread). The limit is generous, as a loaded machine may leave
// either thread waiting for seconds; a wait that ends early costs nothing.
inline bool PumpUntil(const std::vector<BotClient*>& bots, const std::function<bool()>& done,
                      uint32_t limitMs = 60000) {
    const uint32_t start = plat::Milliseconds();
    while (plat::Milliseconds() - start < limitMs) {
        for (BotClient* b : bots) b->Update();
        if (done()) return true;
        plat::SleepMs(2);
    }
    for (BotClient* b : bots) b->Update();
    return done();
}

// A message of unsigned fields, as a client writes it.
inline GameMessage Msg(uint8_t code, std::initializer_list<uint32_t> us) {
    GameMessage m{code, {}};
    for (uint32_t u : us) {
        FieldValue v;
        v.u = u;
        m.values.push_back(v);
    }
    return m;
}

// A message whose text comes before its unsigned fields.
inline GameMessage Text(uint8_t code, const char* text, std::initializer_list<uint32_t> us = {}) {
    GameMessage m = Msg(code, us);
    FieldValue t;
    t.text = text;
    m.values.insert(m.values.begin(), t);
    return m;
}

inline JoinSettings HostSettings(int maxPlayers = 4, const char* password = nullptr, int level = 3) {
    JoinSettings j;
    j.present = true;
    j.gameNumber = 105;
    j.level = static_cast<uint32_t>(level);
    j.gameName = "Rig";
    j.hasPassword = password != nullptr;
    if (password) j.password = password;
    j.maxPlayers = static_cast<uint32_t>(maxPlayers);
    j.timeOption = 2;
    j.option1 = 1;
    j.option2 = 1;
    return j;
}

}  // namespace botrig
