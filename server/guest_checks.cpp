/*
 * Holds what clients claim against the game's tables and the server's records. Change messages are
 * first turned into one common RecordChange; MayChange judges it as a whole, and MayApply judges
 * it against a single player's record. Entry profiles are corrected in place, while hits, drops,
 * pick-ups, offers and timed items get a yes or no. The per-client state is the money set aside
 * and three rate allowances, created on first use and kept until Forget, so a client id that is
 * used again without it inherits the old figures.
 */
#include "server/guest_checks.h"

#include <platform/sys.h>

#include <algorithm>
#include <cmath>

#include "characters/actor_stats.h"
#include "link/message_records.h"
#include "server/attr_guard.h"
#include "server/ground_items.h"
#include "server/server_npc.h"
#include "server/server_player.h"
#include "server/server_scene.h"

namespace gameserver {

namespace {

using gamelink::GameMessage;

// For this type the value beside it is a sum of money, not an item id.
constexpr int kMoneyType = 26;

// The change a client's message or a server's relay of it holds; the five
// kinds are told apart by the fields their records carry.
template <class R>
std::optional<RecordChange> ChangeFrom(const GameMessage& m) {
    const std::optional<R> r = gamelink::ReadRecord<R>(m);
    if (!r) return std::nullopt;
    RecordChange c;
    c.scope = static_cast<int>(r->scope);
    // The order of these tests matters: an equipment record carries a type as well as a slot, so
    // slot must be tested before type or it would be read as an item change. A record with none of
    // the tested fields is money.
    if constexpr (requires { r->attr; }) {
        c.kind = RecordChange::kAttr;
        c.attr = r->attr;
        c.op = static_cast<int>(r->op);
        c.value = r->value;
    } else if constexpr (requires { r->a; }) {
        c.kind = RecordChange::kFlag;
        c.a = r->a;
        c.b = r->b;
        c.c = r->c;
        c.value = r->value;
    } else if constexpr (requires { r->slot; }) {
        c.kind = RecordChange::kEquip;
        c.slot = r->slot;
        c.type = r->type;
        c.id = r->id;
        c.value = r->count;
    } else if constexpr (requires { r->type; }) {
        c.kind = RecordChange::kItem;
        c.type = r->type;
        c.id = r->id;
        c.op = static_cast<int>(r->op);
        c.value = r->count;
    } else {
        c.kind = RecordChange::kMoney;
        c.op = static_cast<int>(r->op);
        c.value = r->amount;
    }
    return c;
}

// Works in 64 bits so that a large claim cannot wrap: 999999 plus 2147483647 gives 2148483646,
// which the callers can still compare with their limits. An unknown operation returns the current
// value and so looks like no change.
int64_t Applied(int64_t current, int op, int64_t value) {
    switch (op) {
        case kRecordSet:
            return value;
        case kRecordAdd:
            return current + value;
        case kRecordSubtract:
            return current - value;
        default:
            return current;
    }
}

// An item the game knows: one of the item table, or a versus level's flag or
// ball (types 23, 24 and 25 with id 2), which the game modes hand out and
// the server places whether or not the table lists them.
bool KnownItem(const GameDatabase* db, int type, int id) {
    // Without a database there is nothing to compare with, so every item passes.
    return db == nullptr || (type >= 23 && type <= 25 && id == 2) || GetItemRecord(db, type, id);
}

// An item a script hands out and takes back: one no shop buys or sells.
bool QuestToken(const ItemRecord& item) {
    // A missing record is not a token, so an item the table lacks cannot be taken away as one.
    return item && item.Num(6) <= 0;
}

float Ground(gamelink::Vec3f a, Vec3 b) {
    // The distance is measured in x and y alone; a difference in z does not count against a reach.
    return std::hypot(a.x - b.x, a.y - b.y);
}

float Ground(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Clamps word `id` into [lo, hi]; true when it changed.
bool ClampWord(ActorStats& s, int id, int64_t lo, int64_t hi) {
    const int32_t v = s.Word(id);
    // The upper bound is raised to lo when it lies below it, because std::clamp needs an ordered
    // range. A maximum of -5 with lo 0 therefore gives 0.
    const int64_t c = std::clamp<int64_t>(v, lo, std::max(lo, hi));
    if (c == v) return false;
    s.Set(id, static_cast<int32_t>(c));
    return true;
}

// The Player_LV row of (kind, level), or -1.
int LevelRow(const GameDatabase& db, int kind, int level) {
    const DatabaseTable& t = db.PlayerLevels();
    const int rows = std::min(t.Rows(), GameDatabase::kPlayerLevelRows);
    for (int r = 0; r < rows; ++r) {
        if (t.Num(r, 3) == kind && t.Num(r, 8) == level) return r;
    }
    return -1;
}

// Words of the level table the client states itself: its kind and level
// (checked apart), the vitals it spends, its purse and its tallies.
bool ClientWord(int id) {
    using namespace stats_id;
    // Words named here are left out of the comparison with the level table in ClampEntryProfile,
    // which gives several of them bounds of their own. A word added here is no longer reset to the
    // table's figure.
    switch (id) {
        case kKind:
        case kFilenameFlag:
        case kLevel:
        case kExperience:
        case kHealth:
        case kMana:
        case kEnergy:
        case kMoney:
            return true;
        default:
            // These are the seven even ids from 328 to 340; the odd ids between them are still
            // compared with the table.
            return id >= 328 && id <= 340 && id % 2 == 0;
    }
}

// Empties the slots whose item the table does not know.
int DropUnknownItems(ActorStats& s, const GameDatabase& db) {
    int changed = 0;
    // The slot arrives as a copy, so the change reaches the record through put, which lets one
    // body serve both the inventory and the equipment sets. A type of 0 or less or an id of 0
    // counts as empty and is not reported as a change.
    auto fix = [&](ItemSlot slot, auto put) {
        if (slot.type <= 0 || slot.id == 0 || KnownItem(&db, slot.type, slot.id)) return;
        slot.type = 0;
        slot.id = 0;
        put(slot);
        ++changed;
    };
    for (int i = 0; i < ActorStats::kInventorySlots; ++i)
        fix(s.Inventory(i), [&](const ItemSlot& v) { s.SetInventory(i, v); });
    for (int set = 0; set < ActorStats::kEquipmentSets; ++set) {
        for (int i = 0; i < ActorStats::kEquipmentSlots; ++i)
            fix(s.Equipment(set, i), [&](const ItemSlot& v) { s.SetEquipment(set, i, v); });
    }
    return changed;
}

// What the level table gives (kind, level) with the saved equipment's active
// set worn, in a scratch record.
bool Expected(const ActorStats& s, const GameDatabase& db, ActorStats* out) {
    using namespace stats_id;
    int kind = s.Word(kKind), level = s.Word(kLevel);
    // Without a matching row there is nothing to expect, and out is left as it came.
    if (LevelRow(db, kind, level) < 0) return false;
    out->SetRules(&db);
    out->Init(nullptr);
    out->SetFilename(std::string(s.Filename()).c_str());
    out->ApplyLevel(kind, level);
    for (int set = 0; set < ActorStats::kEquipmentSets; ++set) {
        for (int i = 0; i < ActorStats::kEquipmentSlots; ++i) out->SetEquipment(set, i, s.Equipment(set, i));
    }
    // The saved set number comes from the profile, so it is bounded to the sets copied above
    // before it is used.
    const int active = std::clamp(s.Word(kEquipSet), 0, ActorStats::kEquipmentSets - 1);
    out->Set(kEquipSet, active);
    out->ApplyEquipmentSet(-1, active);
    return true;
}

}  // namespace

// By the header's figures the codes of client messages and of relayed ones overlap, so the caller
// must pick this function or RelayedRecordChange by the direction of the message; the code alone
// does not tell them apart.
std::optional<RecordChange> ClientRecordChange(const GameMessage& m) {
    using namespace gamelink;
    switch (m.code) {
        case kMsgSetAttr:
            return ChangeFrom<MsgSetAttr>(m);
        case kMsgSetFlag:
            return ChangeFrom<MsgSetFlag>(m);
        case kMsgSetItem:
            return ChangeFrom<MsgSetItem>(m);
        case kMsgSetEquip:
            return ChangeFrom<MsgSetEquip>(m);
        case kMsgSetMoney:
            return ChangeFrom<MsgSetMoney>(m);
        default:
            return std::nullopt;
    }
}

std::optional<RecordChange> RelayedRecordChange(const GameMessage& m) {
    using namespace gamelink;
    switch (m.code) {
        case kMsgAttrChanged:
            return ChangeFrom<MsgAttrChanged>(m);
        case kMsgFlagChanged:
            return ChangeFrom<MsgFlagChanged>(m);
        case kMsgItemChanged:
            return ChangeFrom<MsgItemChanged>(m);
        case kMsgEquipChanged:
            return ChangeFrom<MsgEquipChanged>(m);
        case kMsgMoneyChanged:
            return ChangeFrom<MsgMoneyChanged>(m);
        default:
            return std::nullopt;
    }
}

bool SharedChangeAllowed(const ActorStats& record, const RecordChange& ch, const char** why) {
    const char* reason = nullptr;
    switch (ch.kind) {
        case RecordChange::kAttr:
            // Any verdict other than a refusal lets the change pass, so a text the guard may have
            // written is cleared: below, a reason that is set means refused.
            if (CheckSetAttr(record, false, ch.attr, ch.op, ch.value, &reason) != AttrVerdict::kRefused)
                reason = nullptr;
            break;
        case RecordChange::kFlag:
            // A shared quest moves forward: nobody's progress is set back.
            if (ch.value < record.GetTableEntry(ch.a, ch.b, ch.c)) reason = "a quest flag set back";
            break;
        case RecordChange::kItem: {
            const ItemRecord item = GetItemRecord(record.Rules(), ch.type, ch.id);
            const int64_t held = record.CountItem(ch.type, ch.id);
            // The outcome is judged, not the operation, so a set or a negative add that lowers the
            // count is treated like a subtraction. With 3 held, ending at 8 is within the step of
            // 5 and ending at 9 is refused.
            const int64_t after = Applied(held, ch.op, ch.value);
            // Tested first because Applied returns the held count for an unknown operation, which
            // would pass every test after it.
            if (ch.op < 0 || ch.op > 2) {
                reason = "no such operation";
            } else if (after > held && !KnownItem(record.Rules(), ch.type, ch.id)) {
                reason = "no such item";
            } else if (after > held + kSharedItemStep) {
                reason = "more items than a reward gives";
            } else if (after < held && !QuestToken(item)) {
                reason = "takes away what the player owns";
            }
            break;
        }
        case RecordChange::kEquip:
            reason = "equipment is changed by its wearer only";
            break;
        case RecordChange::kMoney: {
            const int64_t held = record.GetMoney();
            const int64_t after = Applied(held, ch.op, ch.value);
            if (ch.op < 0 || ch.op > 2) {
                reason = "no such operation";
            } else if (after < held) {
                // Covers a set to a smaller sum as well as a subtraction; a shared change may
                // leave a purse equal or fuller.
                reason = "takes money the player owns";
            } else if (after - held > kSharedMoneyStep || after > kMoneyCap) {
                // Both limits apply: a purse of 995000 given 8000 stays within the step but would
                // end at 1003000, past the cap, and is refused.
                reason = "more money than a reward gives";
            }
            break;
        }
    }
    if (why != nullptr) *why = reason;
    return reason == nullptr;
}

int ClampEntryProfile(ActorStats& s, const GameDatabase* db) {
    using namespace stats_id;
    // The level is bounded before anything else because the row lookup and the expected figures
    // below depend on it.
    int changed = ClampWord(s, kLevel, 1, ActorStats::kMaxLevel) ? 1 : 0;
    if (db != nullptr && db->PlayerLevels().Rows() > 0) {
        // Unknown equipment goes before the expected record is built, so it cannot add to the
        // figures the profile is compared with.
        changed += DropUnknownItems(s, *db);
        // A kind or level the table lacks becomes the table's first row.
        if (LevelRow(*db, s.Word(kKind), s.Word(kLevel)) < 0) {
            // Kind and level are replaced together, since a row is found by the pair. The two
            // count as one correction in the result.
            s.Set(kKind, db->PlayerLevels().Num(0, 3));
            s.Set(kLevel, std::clamp(db->PlayerLevels().Num(0, 8), 1, ActorStats::kMaxLevel));
            ++changed;
        }
        ActorStats expected;
        // Can still fail, when the bounded level of the first row matches no row itself; then just
        // the limits below the block apply.
        if (Expected(s, *db, &expected)) {
            for (int id = 301; id <= 382; ++id) {
                if (ClientWord(id) || s.Word(id) == expected.Word(id)) continue;
                s.Set(id, expected.Word(id));
                ++changed;
            }
            // The tallies skipped in the loop above get a range instead of a fixed figure: where
            // the table gives 20, anything from 0 to 1020 stands.
            for (int id = 328; id <= 340; id += 2)
                changed += ClampWord(s, id, 0, int64_t{expected.Word(id)} + kTallyAllowance) ? 1 : 0;
            // Experience is not reduced by a level-up: short of the next
            // level's figure, or the first reward would climb every level.
            if (s.Word(kLevel) < ActorStats::kMaxLevel && expected.Word(kNextExperience) > 0)
                changed += ClampWord(s, kExperience, 0, int64_t{expected.Word(kNextExperience)} - 1) ? 1 : 0;
        }
    }
    changed += ClampWord(s, kExperience, 0, INT32_MAX) ? 1 : 0;
    // The vitals come after the table pass, so a maximum corrected there is the one that binds
    // here. In the other order, health could be held to an inflated maximum and stay above the
    // real one.
    changed += ClampWord(s, kHealth, 0, s.Word(kMaxHealth)) ? 1 : 0;
    changed += ClampWord(s, kMana, 0, s.Word(kMaxMana)) ? 1 : 0;
    changed += ClampWord(s, kEnergy, 0, s.Word(kMaxEnergy)) ? 1 : 0;
    changed += ClampWord(s, kMoney, 0, kMoneyCap) ? 1 : 0;
    return changed;
}

// ---------------------------------------------------------------- GuestChecks

bool GuestChecks::Bucket::Take(float burst, float perSecond, uint32_t nowMs) {
    // A negative count marks a bucket not used yet. Later calls cannot bring it back to that
    // state, because a token is taken only when at least one is there.
    if (tokens < 0) {
        tokens = burst;
        lastMs = nowMs;
    }
    // With a burst of 16 and 1 a second, sixteen calls at once pass and the next must wait 1000
    // ms. The unsigned difference stays right when the millisecond counter wraps, and a refused
    // call costs nothing, as the fraction earned so far is kept.
    tokens = std::min(burst, tokens + static_cast<float>(nowMs - lastMs) * perSecond / 1000.0f);
    lastMs = nowMs;
    if (tokens < 1.0f) return false;
    tokens -= 1.0f;
    return true;
}

void GuestChecks::AdmitProfile(int clientId, ActorStats& stats) {
    // Name and level are copied before the clamp so that the log shows what the client claimed.
    // The name is escaped because it is the client's own text.
    const std::string name = plat::EscapeLogText(std::string(stats.Name()));
    const int32_t level = stats.Word(stats_id::kLevel);
    const int changed = ClampEntryProfile(stats, db_);
    if (changed == 0) return;
    // Being static, the limiter belongs to this place in the code and is shared by all clients, as
    // are the others below.
    static plat::LogLimiter limiter;
    limiter.Printf(
        "server: client %d entered as \"%s\" at level %d with %d figures past the rules; held to them\n",
        clientId, name.c_str(), level, changed);
}

bool GuestChecks::MayHit(int clientId, const ServerPlayer& attacker, const ServerScene& scene, int targetId,
                         bool playersMayFight, float latencyFrames) {
    const ServerObject* target = nullptr;
    // Bit 0x8000 marks a monster's id; without it the id is looked up among the players.
    if (targetId & 0x8000) {
        target = scene.FindMonster(targetId);
    } else {
        target = scene.FindPlayer(targetId);
        // Striking oneself is exempt from the rule on fighting, but still goes through the
        // distance test.
        if (target && target != &attacker && !playersMayFight) {
            static plat::LogLimiter limiter;
            limiter.Printf("server: client %d struck player %d where players do not fight; refused\n",
                           clientId, targetId);
            return false;
        }
    }
    // Nobody of that id: the scene's own check finds nothing to hit.
    if (!target) return true;
    // Actions 26, 27 and 28 give 0, 1 and 2. The clamp keeps the index inside that range when the
    // current action is another one, so 30 reads entry 2.
    const int n = std::clamp(static_cast<int>(attacker.action) - 26, 0, 2);
    const float weaponReach = attacker.attackKind[n] != 0 ? kProjectileReach : attacker.viewCone.range;
    // A range of 50 with two radii of 10 and 5 frames of latency gives 50 + 20 + 60 + 30 = 160
    // units. Negative latency counts as none.
    const float reach = weaponReach + attacker.radius + target->radius + kReachSlack +
                        kReachSlackPerFrame * std::max(latencyFrames, 0.0f);
    const float distance = Ground(attacker.position, target->position);
    if (distance <= reach) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d struck %d from %.0f units, beyond its reach of %.0f; refused\n",
                   clientId, targetId, static_cast<double>(distance), static_cast<double>(reach));
    return false;
}

// Tests what can be told without the records the change will reach. The first failing test gives
// the reason, and the two rate tests stand last so that a change refused for its content uses up
// no allowance.
bool GuestChecks::MayChange(int clientId, const ServerPlayer* sender, const RecordChange& ch) {
    const char* why = nullptr;
    const bool shared = ch.scope == 2 || ch.scope == 4;
    const ItemRecord item = (ch.kind == RecordChange::kItem || ch.kind == RecordChange::kEquip)
                                ? GetItemRecord(db_, ch.type, ch.id)
                                : ItemRecord();
    if (ch.kind == RecordChange::kEquip && ch.scope != 0) {
        // A client equips its own character only.
        why = "equipment for others";
    } else if (shared && ch.kind == RecordChange::kMoney && (ch.op < 0 || ch.op > 1)) {
        // A set passes here even if it is low, because whether it takes money depends on each
        // purse; SharedChangeAllowed compares it with the record.
        why = "money taken from every player";
    } else if (shared && ch.kind == RecordChange::kItem && ch.op == kRecordSubtract && !QuestToken(item)) {
        // Just the plain subtraction is caught here. A set that lowers a count is left to
        // SharedChangeAllowed, which knows how many the player holds.
        why = "items taken from every player";
    } else if (ch.kind == RecordChange::kEquip && ch.value > 0 && !KnownItem(db_, ch.type, ch.id)) {
        why = "no such item";
    } else if (ch.kind == RecordChange::kEquip && ch.value > 0 && sender &&
               sender->stats.CountItem(ch.type, ch.id) == 0) {
        // One piece in the sender's record is enough, and a change with a value of 0 or less skips
        // this test. Without a sender's player the holding cannot be tested.
        why = "an item the sender does not hold";
    } else if (ch.kind == RecordChange::kItem &&
               (ch.op == kRecordAdd || (ch.op == kRecordSet && ch.value > 0)) &&
               !KnownItem(db_, ch.type, ch.id)) {
        why = "no such item";
    } else if (ch.kind == RecordChange::kItem && ch.value > ActorStats::kInventorySlots) {
        why = "more items than a bag holds";
    } else if (shared && ch.kind != RecordChange::kAttr &&
               !guests_[clientId].shared.Take(16.0f, 1.0f, plat::Milliseconds())) {
        // One token is spent for each message, not for each player reached. Attribute changes take
        // none.
        why = "changes for every player too fast";
    } else if (!shared && ch.kind == RecordChange::kItem && ch.op != kRecordSubtract && ch.value > 0 &&
               !guests_[clientId].ownItems.Take(64.0f, 1.0f, plat::Milliseconds())) {
        // The allowance counts changes, not pieces: adding ten at once costs one token.
        // Subtractions and values of 0 or less cost nothing.
        why = "items gained too fast";
    }
    if (why == nullptr) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d record change (kind %d, scope %d, item %d/%d, value %d) refused: %s\n",
                   clientId, static_cast<int>(ch.kind), ch.scope, ch.type, ch.id, ch.value, why);
    return false;
}

bool GuestChecks::MayApply(int clientId, int playerId, const ActorStats& record, bool own,
                           const RecordChange& ch) {
    const char* why = nullptr;
    if (!own) {
        // The result is not needed, because why stays null exactly when the change is allowed.
        SharedChangeAllowed(record, ch, &why);
    } else if (ch.kind == RecordChange::kMoney && Applied(record.GetMoney(), ch.op, ch.value) > kMoneyCap) {
        // The resulting purse counts, not the step: 990000 plus 9999 passes and 990000 plus 10000
        // does not. Other changes to the sender's own record are not limited here.
        why = "money past the cap";
    }
    if (why == nullptr) return true;
    // The attribute guard logs its own refusals.
    if (ch.kind == RecordChange::kAttr) return false;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d change (kind %d) not applied to player %d: %s\n", clientId,
                   static_cast<int>(ch.kind), playerId, why);
    return false;
}

void GuestChecks::NoteOwnMoney(int clientId, int32_t before, int32_t after) {
    if (after >= before) return;
    Guest& g = guests_[clientId];
    // Going from 500 to 300 sets 200 aside, which MayDrop may then spend. Several withdrawals add
    // up in 64 bits before the cap is applied.
    g.moneySetAside =
        static_cast<int32_t>(std::min<int64_t>(int64_t{g.moneySetAside} + before - after, kMoneyCap));
}

bool GuestChecks::MayDrop(int clientId, ActorStats& stats, int type, int32_t value) {
    const char* why = nullptr;
    if (type == kMoneyType) {
        Guest& g = guests_[clientId];
        // Money set aside is tried before the purse, and the two are never added together. With
        // 200 aside and 300 in the purse, a drop of 200 uses the first, 250 comes wholly from the
        // purse, and 400 is refused.
        if (value <= 0) {
            why = "no money";
        } else if (value <= g.moneySetAside) {
            // Taken out of the purse by the change just before the drop.
            g.moneySetAside -= value;
        } else if (value <= stats.GetMoney()) {
            // Dropped first and then written off by the client: the drop
            // takes it, so the later change finds it gone.
            stats.ChangeMoney(kRecordSubtract, value);
        } else {
            why = "more money than the sender has";
        }
    } else if (stats.CountItem(type, value) == 0) {
        // For an item this is a check alone; the record keeps it, unlike money, which is already
        // deducted above.
        why = "an item the sender does not hold";
    }
    if (why == nullptr) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d drop of %d/%d refused: %s\n", clientId, type, value, why);
    return false;
}

bool GuestChecks::MayPickUp(int clientId, const ServerPlayer& picker, const GroundItem& item,
                            float latencyFrames) {
    // At 10 frames of latency this is 80 + 60 + 60 = 200 units. No radius is added here, unlike
    // the reach in MayHit.
    const float reach = kPickUpReach + kReachSlack + kReachSlackPerFrame * std::max(latencyFrames, 0.0f);
    const float distance = Ground(item.position, picker.position);
    if (distance <= reach) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d reached for ground item %d from %.0f units; refused\n", clientId,
                   item.id, static_cast<double>(distance));
    return false;
}

bool GuestChecks::MayOffer(int clientId, const ActorStats* stats, int type, int32_t value) {
    // Reads the record without reserving anything, so the item or sum stays with the sender after
    // a yes.
    const char* why = nullptr;
    if (stats == nullptr) {
        why = "the sender has no player";
    } else if (type == kMoneyType ? value > stats->GetMoney() : stats->CountItem(type, value) == 0) {
        why = "the sender does not hold it";
    }
    if (why == nullptr) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d trade offer of %d/%d refused: %s\n", clientId, type, value, why);
    return false;
}

bool GuestChecks::MayPlaceTimedItem(int clientId, int type, int32_t value) {
    const char* why = nullptr;
    if (type == kMoneyType ? (value <= 0 || value > kTimedMoneyMax) : !KnownItem(db_, type, value)) {
        // Found before the allowance is touched, so an unknown item or a sum outside 1 to 10000
        // uses up no token.
        why = "no such item or sum";
    } else if (!guests_[clientId].timed.Take(8.0f, 0.5f, plat::Milliseconds())) {
        // Eight may be placed at once, then one every two seconds.
        why = "timed items too fast";
    }
    if (why == nullptr) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d timed item %d/%d refused: %s\n", clientId, type, value, why);
    return false;
}

}  // namespace gameserver
