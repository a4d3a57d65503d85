// The small world operations other parts of the game call: stage objects,
// the unlock word, the race, markers and marker effects, shops and item
// groups, status flags, notices, defeat and revival and the player's seat.
#include <cctype>
#include <cmath>
#include <cstring>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "effects/effect_manager.h"
#include "game/script/game_mode.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "game/world/world_engine.h"
#include "game/world/world_hooks.h"
#include "game/world/world_link.h"
#include "game/world/world_panels.h"
#include "gamedata/actor_action.h"
#include "gamedata/game_database.h"
#include "talk/talk_session.h"
#include "ui/hud/hud_panels.h"
#include "ui/hud/notice_box.h"

namespace {

// Appearance entries 5 of groups 1 and 2 open with this word; a content
// unlock typed in the menu, not a secret.
constexpr char kUnlockWord[] = "MOONLANTERNS";

// Index of the word in the local stats where TakeSeat stores the seat number.
constexpr int kSeatWord = 109;
// Item record column that Revive reads: exactly 1 there means the player loses the item on
// revival. The versus path in OnLocalPlayerDefeated doesn't consult it.
constexpr int kDropOnDefeatColumn = 10;

// Returns false for a null actor or when the node yields no pose. Callers must test the result
// before using `out`, since a zeroed position would otherwise pass for a real place.
bool ActorPosition(const Actor* actor, float out[3]) {
    if (actor == nullptr) return false;
    return SceneNodeHandle(actor->Node()).GetWorldPose(out, nullptr, nullptr) == 1;
}

}  // namespace

// ---------------------------------------------------------------- stage objects

// ---------------------------------------------------------------- unlock word

int GameWorld::CheckUnlockWord() {
    // Compares just the first word typed: leading spaces are skipped and the word ends at the next
    // space or the terminator, so "  moonlanterns now" still matches. Returns 1 on a match and 0
    // otherwise.
    const char* p = interface_.TypedLine();
    while (*p == ' ') ++p;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ') ++n;
    // The array size counts the terminator, so 13 - 1 = 12 letters are required. Checking the
    // length first rejects prefixes and keeps the loop below inside the constant.
    if (n != sizeof kUnlockWord - 1) return 0;
    for (size_t i = 0; i < n; ++i) {
        // Only the typed letter is upper-cased, so the constant must stay in capitals. The cast is
        // needed because toupper is undefined for negative char values, which bytes above 127 can
        // be.
        if (std::toupper(static_cast<unsigned char>(p[i])) != kUnlockWord[i]) return 0;
    }
    local_.appearance[1][5] = 1;
    local_.appearance[2][5] = 1;
    return 1;
}

// ---------------------------------------------------------------- race

void GameWorld::ShowRaceResult() {
    if (gameMode_) gameMode_->EnterPhase(GameMode::kGameSet);
}

// ---------------------------------------------------------------- markers

// Markers are found the one way the scripts find them (WorldActions).
void GameWorld::SpawnMarkerEffect(const char* name, int code) {
    // Indexed by `code`: code 3 plays effect 33, while 0, 1 and 4 share effect 31. The range check
    // below must change along with the table's length.
    static constexpr int kEffects[6] = {31, 31, 32, 33, 31, 32};
    if (code < 0 || code > 5) return;
    const WorldActions::MarkerRef m = actions_.FindMarker(name);
    if (!m) return;
    float position[3] = {};
    SceneNodeHandle(m.node).GetWorldPose(position, nullptr, nullptr);
    if (EffectManager* effects = Effects()) effects->PlayEffectAt(code, kEffects[code], position, 0);
}

// ---------------------------------------------------------------- shops, groups, flags

void GameWorld::QueueItemUse(int type, int id) {
    // Goes to the server alone; with no link the use is dropped and nothing changes locally.
    if (link_ != nullptr) link_->PushItemUse(type, id);
}

void GameWorld::RefreshMissionNotes() {
    panels_->RefreshMissionNotes();
}

// ---------------------------------------------------------------- defeat and revival

void GameWorld::OnLocalPlayerDefeated() {
    // Two outcomes. Outside versus, or without a game mode, the world shows a notice, enters the
    // down state and leaves stats and items alone. In versus the player gives up flags, and gold
    // in a gold match, is refilled and respawns within this same call.
    Actor* actor = stage_ ? stage_->Player() : nullptr;
    // This return also guarantees that `gameMode_` is set for the uses further down.
    if (!session_.Versus() || !gameMode_) {
        notice_.ShowString(131);
        state_ = kStateDown;
        return;
    }
    WorldLink* link = link_;
    float position[3] = {};
    // Taken before the actor is revived and respawned, so the drops land where the player fell.
    const bool placed = ActorPosition(actor, position);
    if (ActorStats* s = local_.localStats) {
        // Empties the item in the local stats and on the server together, so the two copies agree.
        auto clearItem = [&](int type, int id) {
            s->ChangeItemCountQuiet(type, id, 0, 0);
            if (link != nullptr) link->SendSetItem(0, type, id, 0, 0);
        };
        if (s->CountItem(versus::kNeutralFlagItem, 2) > 0) {
            if (placed && link != nullptr) link->SendDropItem(versus::kNeutralFlagItem, 2, position, 1);
            clearItem(versus::kNeutralFlagItem, 2);
        }
        // Unlike the neutral flag, which drops where the player fell, a team flag is put down at
        // the marker named for its colour.
        static const struct {
            int type;
            const char* marker;
        } kTeamFlags[] = {{versus::kRedFlagItem, "red"}, {versus::kBlueFlagItem, "blue"}};
        for (const auto& flag : kTeamFlags) {
            if (s->CountItem(flag.type, 2) <= 0) continue;
            if (const WorldActions::MarkerRef m = actions_.FindMarker(flag.marker)) {
                float at[3] = {};
                SceneNodeHandle(m.node).GetWorldPose(at, nullptr, nullptr);
                if (link != nullptr) link->SendDropItem(flag.type, 2, at, 1);
            }
            clearItem(flag.type, 2);
        }
        if (gameMode_->Rules().number == versus::kGoldMatch) {
            // The amount has to be read for the drop before the lines below set the money to 0.
            if (placed && s->GetMoney() > 0 && link != nullptr)
                link->SendDropItem(PlayerRecord::kMoneyType, PlayerRecord::kMoneyId, position, s->GetMoney());
            s->ChangeAttr(stats_id::kMoney, kRecordSet, 0);
            if (link != nullptr) link->SendSetAttr(0, stats_id::kMoney, kRecordSet, 0);
        }
        // Each row pairs a current value with its maximum; the loop reads the second and writes it
        // to the first.
        const int maxima[3][2] = {{stats_id::kHealth, stats_id::kMaxHealth},
                                  {stats_id::kMana, stats_id::kMaxMana},
                                  {stats_id::kEnergy, stats_id::kMaxEnergy}};
        for (const auto& m : maxima) {
            const int value = s->GetAttr(m[1]);
            s->ChangeAttr(m[0], 0, value);
            if (link != nullptr) link->SendSetAttr(0, m[0], 0, value);
        }
    }
    if (actor != nullptr) {
        actor->Revive();
        // Back in the game: the entry plays again, so it must not count as made.
        actor->Motion().AwaitEntry();
    }
    gameMode_->Respawn();
    if (actor != nullptr) actor->MakeEntrance();
}

// Moves the player to the stage's start region, whereas Revive re-enters the current one. The
// loading frame goes up before the sync and the region change.
void GameWorld::FinishItemWarp() {
    ShowLoadingFrame();
    if (link_ != nullptr) link_->SyncWithServer();
    if (stage_) stage_->EnterRegion(stage_->Regions().Start());
    WarmUpRegion();
}

// Brings the player back in the current region at a price: items marked in their record are
// dropped and health returns at 80 percent, though mana and energy are full.
void GameWorld::Revive() {
    notice_.Update(100.0f);
    Actor* actor = stage_ ? stage_->Player() : nullptr;
    WorldLink* link = link_;
    if (actor != nullptr) {
        actor->Revive();
    }
    float position[3] = {};
    const bool placed = ActorPosition(actor, position);
    if (ActorStats* s = local_.localStats) {
        auto dropIfMarked = [&](const ItemSlot& slot) {
            // Empty slots have no positive type and are skipped before the database lookup.
            if (slot.type <= 0) return;
            const ItemRecord item = GetItemRecord(database_.get(), slot.type, slot.id);
            if (!item || item.Num(kDropOnDefeatColumn) != 1) return;
            if (placed && link != nullptr) link->SendDropItem(slot.type, slot.id, position, 1);
            // Takes one piece, matching the single piece dropped. The change names type and id,
            // not a slot, so the same marked item in two slots is handled twice.
            s->ChangeItemCountQuiet(slot.type, slot.id, 2, 1);
            if (link != nullptr) link->SendSetItem(0, slot.type, slot.id, 2, 1);
        };
        // Copies first: dropping changes the slots being walked.
        ItemSlot
            slots[ActorStats::kInventorySlots + ActorStats::kEquipmentSets * ActorStats::kEquipmentSlots];
        int n = 0;
        for (int i = 0; i < ActorStats::kInventorySlots; ++i) slots[n++] = s->Inventory(i);
        for (int set = 0; set < ActorStats::kEquipmentSets; ++set) {
            for (int i = 0; i < ActorStats::kEquipmentSlots; ++i) slots[n++] = s->Equipment(set, i);
        }
        for (int i = 0; i < n; ++i) dropIfMarked(slots[i]);
    }
    ShowLoadingFrame();
    if (link != nullptr) link->SyncWithServer();
    if (stage_) stage_->Regions().CountEntry();  // the current region entered again: the player stays in it
    if (ActorStats* s = local_.localStats) {
        // Rounded toward zero: a maximum of 101 gives 80.8, stored as 80. The maxima are read
        // after the drops above, so they reflect what the player still has.
        const int health = static_cast<int>(std::trunc(s->GetAttr(stats_id::kMaxHealth) * 0.8));
        const int values[3][2] = {{stats_id::kHealth, health},
                                  {stats_id::kMana, s->GetAttr(stats_id::kMaxMana)},
                                  {stats_id::kEnergy, s->GetAttr(stats_id::kMaxEnergy)}};
        for (const auto& v : values) {
            s->ChangeAttr(v[0], 0, v[1]);
            if (link != nullptr) link->SendSetAttr(0, v[0], 0, v[1]);
        }
    }
    if (stage_ && stage_->Camera()) stage_->Camera()->SnapBehind();
}

void GameWorld::StandUp() {
    notice_.Update(100.0f);
    if (Actor* actor = stage_ ? stage_->Player() : nullptr) actor->RiseRevived();
}

// Stores the seat when there are local stats and marks the panel in either case. Marks count from
// 1, so seat 0 shows mark 1.
void GameWorld::TakeSeat(int seat) {
    if (local_.localStats) local_.localStats->Set(kSeatWord, seat);
    panels_->ShowPanelMark(0, seat + 1);
    // Only seat 0 queues the label, and only while the focus holds a talk that has a host.
    if (seat == 0 && focus_.Talk() && focus_.Talk()->host != nullptr) focus_.Talk()->QueueLabel("INIT");
}

// Leaves the level within this call, whereas WorldSession::RequestReturnToMenu just sets a flag
// for the next frame.
void GameWorld::LeaveToMenuNow() {
    ShowLoadingFrame();
    LeaveLevel();
}
