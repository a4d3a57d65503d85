// What the server believes of a guest. The sealed link proves who sent a
// message, not that an honest client could have sent it: a player who joined
// properly can still claim a profile, a hit, a record change or an item no
// game could give it. These checks hold each such claim against the rules
// (the level table, the item table, the weapon's reach) and against the
// server's own copy of the sender's record. A refused claim changes nothing
// and leaves one limited log line naming the client; the client stays.
//
// Server thread only, except the plain functions marked for the client: the
// client applies a change that another player's script made to its own
// record only within the same limits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "gamedata/game_database.h"
#include "link/game_messages.h"

class ActorStats;

namespace gameserver {

class ServerPlayer;
class ServerScene;
struct GroundItem;

// The rules' figures. The Parts set no purse limit beyond the 20-bit money
// field; the server keeps a purse below a million.
constexpr int32_t kMoneyCap = 999999;
// What one change made for every player (a shared quest reward) may give
// each of them: items of one kind and money.
constexpr int32_t kSharedItemStep = 5;
constexpr int32_t kSharedMoneyStep = 10000;
// Money a scripted timed item may put down at once.
constexpr int32_t kTimedMoneyMax = 10000;
// A level's tallies (weapon practice) grow by one a game at most.
constexpr int32_t kTallyAllowance = 1000;
// The client marks a ground item for pick-up within 80 units; the server
// allows for the players' latency on top.
constexpr float kPickUpReach = 80.0f;
// Without a locked target a projectile flies toward a point 1000 units
// ahead; no projectile lands further.
constexpr float kProjectileReach = 1000.0f;
// Slack for latency on every reach: a fixed part, and what two players
// running at each other cover in the sender's round trip (units a frame).
constexpr float kReachSlack = 60.0f;
constexpr float kReachSlackPerFrame = 6.0f;

// One record change as its message carries it.
struct RecordChange {
    enum Kind { kAttr, kFlag, kItem, kEquip, kMoney } kind = kAttr;
    int scope = 0;
    int attr = 0;             // kAttr: attribute id
    int op = 0;               // kAttr, kItem, kMoney: 0 set, 1 add, 2 subtract
    int32_t value = 0;        // attribute value, flag value, item count, money amount
    int type = 0, id = 0;     // kItem, kEquip
    int slot = 0;             // kEquip
    int a = 0, b = 0, c = 0;  // kFlag
};

// A client's change message (codes 6..10) and a server's relay of one
// (codes 7..11, the sender's id after the scope); none for other codes.
std::optional<RecordChange> ClientRecordChange(const gamelink::GameMessage& m);
std::optional<RecordChange> RelayedRecordChange(const gamelink::GameMessage& m);

// Whether a change that another player made (scope 2 or 4) may reach
// `record`: only what a level's script gives every player. Used by the
// server for each record it reaches and by the client for its own copies.
// `why` names a refusal.
bool SharedChangeAllowed(const ActorStats& record, const RecordChange& change, const char** why);

// The entry profile held against the rules: level 1..50, the level-table
// words as the kind's row at that level gives them with the saved
// equipment's bonuses, health, mana and energy within their maxima,
// experience short of the next level, money within the cap, items the table
// knows. Returns the number of words changed. `db` may be null (no table:
// only the bounds that need none).
int ClampEntryProfile(ActorStats& stats, const GameDatabase* db);

class GuestChecks {
  public:
    explicit GuestChecks(const GameDatabase* db) : db_(db) {}

    void Forget(int clientId) { guests_.erase(clientId); }

    // A profile at entry; changes it to what the rules allow.
    void AdmitProfile(int clientId, ActorStats& stats);

    // An attack of `attacker` (its current action 26..28) on `targetId`:
    // within reach of its weapon or projectile, and on a player only where
    // players may fight. `latencyFrames` is the sender's round trip.
    bool MayHit(int clientId, const ServerPlayer& attacker, const ServerScene& scene, int targetId,
                bool playersMayFight, float latencyFrames);

    // A record change as a whole (its scope and kind, the sender's rate of
    // shared changes, and for its own record what it holds).
    bool MayChange(int clientId, const ServerPlayer* sender, const RecordChange& change);
    // The change on the record of player `playerId` (`own`: the sender's).
    bool MayApply(int clientId, int playerId, const ActorStats& record, bool own, const RecordChange& change);
    // The sender's money before and after its own change: what it took out
    // of its purse may be dropped as money next.
    void NoteOwnMoney(int clientId, int32_t before, int32_t after);

    // A drop of (type, value): an item the sender holds, or money it took
    // out of its purse or still has (then taken from the server's copy).
    bool MayDrop(int clientId, ActorStats& stats, int type, int32_t value);
    // A pick-up within reach of the picker.
    bool MayPickUp(int clientId, const ServerPlayer& picker, const GroundItem& item, float latencyFrames);
    // A trade offer of what the sender holds.
    bool MayOffer(int clientId, const ActorStats* stats, int type, int32_t value);
    // A scripted timed item: a known item or a bounded sum, at a bounded rate.
    bool MayPlaceTimedItem(int clientId, int type, int32_t value);

  private:
    // A per-client allowance that refills with time.
    struct Bucket {
        float tokens = -1;  // < 0: full on first use
        uint32_t lastMs = 0;
        bool Take(float burst, float perSecond, uint32_t nowMs);
    };
    struct Guest {
        int32_t moneySetAside = 0;
        Bucket shared, ownItems, timed;
    };

    const GameDatabase* db_ = nullptr;
    std::map<int, Guest> guests_;
};

}  // namespace gameserver
