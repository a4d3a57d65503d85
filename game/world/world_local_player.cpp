// The local player's creation, the face and body meshes of a character, the
// dropped items kept in step with the server, dropping and picking up, and
// leaving a level for the menu.
#include <platform/sys.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/save_game.h"
#include "game/script/game_mode.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/held_item.h"
#include "game/world/media_player.h"
#include "game/world/world_drops.h"
#include "game/world/world_hooks.h"
#include "game/world/world_link.h"
#include "scene/character_model.h"
#include "scene/scene_facade.h"
#include "screens/front_end.h"
#include "screens/item_icons.h"
#include "ui/ime_text_input.h"

namespace {

// The player appears this far above the start dummy and drops onto the ground.
constexpr float kSpawnHeight = 200.0f;
// Drops leave the player's hands this far above its feet.
constexpr float kDropHeight = 100.0f;
constexpr int kMoneyType = 26, kMoneyId = 2, kMoneyAttribute = 327;
constexpr int kNoRoomNotice = 202, kPickUpSound = 100;
constexpr int kOpSet = 0, kOpAdd = 1;

bool PlayerPosition(const Stage* stage, float* out) {
    if (stage == nullptr || !stage->Player()) return false;
    return SceneNodeHandle(stage->Player()->Node()).GetWorldPose(out, nullptr, nullptr) != 0;
}

}  // namespace

// ------------------------------------------------------------ record events

void WorldStatsEvents::ShowNotice(const char* text) {
    if (text != nullptr) world_.Notice().Show(text);
}

void WorldStatsEvents::DropItemAtPlayer(int type, int id) {
    world_.Drops().DropAtPlayer(type, id);
}

// ------------------------------------------------------------ local player

void GameWorld::CreateLocalPlayer(const char* modelFile, const char* modelName) {
    if (!stage_ || stage_->CurrentScene() == nullptr) {
        plat::DebugPrintf("Warning: GameWorld::CreateLocalPlayer(): no region is loaded; no local player\n");
        return;
    }
    const float* start = stage_->CurrentScene()->startPosition;
    const float spawn[3] = {start[0], start[1], start[2] + kSpawnHeight};
    // The character file is what the actor loads (its model, clips and
    // parts); the name is set below. Given as the folder, the file would
    // leave the player a bare carrier without clips, whose every attack and
    // reaction ends the frame it starts.
    Actor* actor = stage_->SpawnActor("", modelFile, 0, spawn);
    if (actor == nullptr) {
        plat::DebugPrintf("Error: GameWorld::CreateLocalPlayer(): cannot create \"%s\"\n",
                          plat::EscapeLogText(modelFile != nullptr ? modelFile : "").c_str());
        return;
    }
    actor->CreateBalloon(5);
    actor->Identity().TakePlayerName(modelName != nullptr ? modelName : "");

    const int head = frontEnd_ ? frontEnd_->faceIndex : 0;
    const int body = frontEnd_ ? frontEnd_->bodyIndex : 0;
    auto stats = std::make_unique<ActorStats>();
    stats->SetRules(database_.get());
    stats->Init(modelFile);
    stats->SetIdentity(modelName, modelFile, head, body);
    if (frontEnd_) stats->SetName(frontEnd_->playerName);

    // The saved game: the one fetched from the lobby online, else the
    // profile's file. The lobby's record comes in through the saved-game
    // reader, field by field with its checks, so nothing but the saved
    // fields (no owner, no pointer) is taken from the wire. A save that
    // cannot be read leaves the fresh record.
    if (session_.Mode() == WorldSession::kOnline) {
        std::vector<uint8_t> bytes;
        // Without a link no lobby sent a record: the fresh one stays.
        WorldLink* link = link_;
        if (link != nullptr && !link->FetchSavedRecord(&bytes)) {
            ActorStats fetched;
            fetched.SetRules(database_.get());
            if (link->LoadSaveGameFromSlot(&fetched)) {
                bytes.resize(kSaveFileSize);
                EncodeSaveRecord(fetched, bytes.data());
            }
        }
        if (!bytes.empty() && !DecodeSaveRecord(bytes.data(), bytes.size(), stats.get()))
            plat::DebugPrintf(
                "Error: GameWorld::CreateLocalPlayer(): the online record (%zu bytes) is refused\n",
                bytes.size());
    } else if (frontEnd_ && frontEnd_->profileName[0] != '\0') {
        ReadSaveFile(stats.get(), frontEnd_->profileName, limits_.Folder(8));
    }

    stats->SetIdentity(nullptr, nullptr, head, body);
    // The server assigns the player's id.
    stats->Set(stats_id::kOwnerId, -1);
    actor->Identity().AwaitLinkId();
    stats->FindLevelRow();
    stats->ClearTimedModifiers();
    stats->Set(stats_id::kEquipSet, 0);

    actor->ApplyRecordMovement(*stats);

    // From here on the record's changes reach the head-up display, the
    // inventory's icons and the game link, and its weapons show on the
    // character.
    actor->BindStats(stats.get());
    stats->SetClientSide(statsEvents_.get());
    // A loaded record's items show in the bag and the equipment slots. The
    // icon builder walks the three sets by making each the active one; the
    // player starts on the first set as the record was just set to.
    if (frontEnd_ && frontEnd_->icons) {
        frontEnd_->icons->CreateAllIcons(*stats);
        stats->Set(stats_id::kEquipSet, 0);
    }
    local_.localStats = stats.get();
    ownedStats_ = std::move(stats);
}

// ------------------------------------------------------------ changes

void GameWorld::ChangeLocalAttribute(int id, int op, int value) {
    if (local_.localStats == nullptr) return;
    if (local_.localStats->ChangeAttr(id, op, value) && link_ != nullptr)
        link_->SendSetAttr(0, id, op, value);
}

HeldItemSource& GameWorld::HeldItems() {
    return local_.heldItems != nullptr ? *local_.heldItems : frontEndHeldItems_;
}

void GameWorld::DropMoney(int amount) {
    float p[3] = {0, 0, 0};
    PlayerPosition(stage_.get(), p);
    p[2] += kDropHeight;
    if (link_ != nullptr) link_->SendDropItem(kMoneyType, kMoneyId, p, amount);
}

// ------------------------------------------------------------ dropped items

int WorldDrops::Add(int type, int id, const float* position, int dropId, int amount) {
    Stage* stage = world_.CurrentStage();
    if (!stage) return 0;
    // Any client's drop reaches us: a type without a prototype model is not placed.
    if (!DroppedItem::ValidType(type)) {
        plat::DebugPrintf("Warning: WorldDrops::Add(): drop %d of item type %d refused\n", dropId, type);
        return 0;
    }
    if (!stage->Cast().HasRoomForDrop()) return 0;
    auto item = std::make_unique<DroppedItem>();
    if (!item->Place(stage, type, id, position, amount)) return 0;
    item->dropId = dropId;
    item->amount = amount;
    return stage->Cast().AddDroppedItem(std::move(item)) ? 1 : 0;
}

void WorldDrops::Remove(int dropId) {
    Stage* stage = world_.CurrentStage();
    if (!stage) return;
    const uint32_t graph = stage->CurrentScene() != nullptr ? stage->CurrentScene()->graphHandle : 0;
    for (int i = 0; i < Stage::kMaxItems; ++i) {
        const DroppedItem* slot = stage->Cast().DroppedItems()[i].get();
        if (slot == nullptr || slot->dropId != dropId) continue;
        std::unique_ptr<DroppedItem> gone = stage->TakeDroppedItem(i);
        gone->Release(graph);
        return;
    }
}

void WorldDrops::RequestPickUp(DroppedItem* item) {
    const GameMode* mode = world_.CurrentGameMode();
    WorldLink* link = world_.Link();
    if (item == nullptr || world_.HeldItems().HeldIcon() != 0) return;
    if (mode && mode->Running() && mode->Phase() == GameMode::kGoalScored) return;
    if (item->itemType != kMoneyType && !world_.HeldItems().HasRoomForItem(item->itemType, item->itemId)) {
        world_.Notice().ShowString(kNoRoomNotice);
        return;
    }
    if (link != nullptr) link->SendPickUpItem(item->dropId);
}

void WorldDrops::PickUp(int playerId, int dropId) {
    Stage* stage = world_.CurrentStage();
    if (!stage) return;
    const bool local =
        stage->Player() && stage->Player()->Identity().NetId() == playerId && world_.LocalStats() != nullptr;
    bool known = local;
    for (const auto& rec : stage->Cast().PartyRecords()) {
        if (!local && rec && rec->Word(stats_id::kOwnerId) == playerId) known = true;
    }
    DroppedItem* item = nullptr;
    for (auto& slot : stage->Cast().DroppedItems()) {
        if (slot && slot->dropId == dropId) item = slot.get();
    }
    if (known && item != nullptr) {
        item->Hide();
        if (local) {
            if (item->itemType == kMoneyType)
                world_.ChangeLocalAttribute(kMoneyAttribute, kOpAdd, item->amount);
            else
                world_.LocalStats()->ChangeItemCountQuiet(item->itemType, item->itemId, kOpAdd, 1);
            if (SoundPlayer* sounds = world_.Sounds()) sounds->Play(kPickUpSound, 1);
        }
    }
    Remove(dropId);
}

void WorldDrops::DropAtPlayer(int type, int id) {
    Stage* stage = world_.CurrentStage();
    if (!stage || !stage->Player()) return;
    float p[3] = {0, 0, 0};
    SceneNodeHandle(stage->Player()->Node()).GetWorldPose(p, nullptr, nullptr);
    p[2] += kDropHeight;
    Send(type, id, p);
}

void WorldDrops::DropHeld() {
    const GameMode* mode = world_.CurrentGameMode();
    WorldLink* link = world_.Link();
    HeldItemSource& held = world_.HeldItems();
    const int money = held.HeldMoney();
    int type = 0, id = 0;
    if (!held.PollHeldItem(&type, &id)) return;
    float p[3] = {0, 0, 0};
    PlayerPosition(world_.CurrentStage(), p);
    p[2] += kDropHeight;
    if (mode && mode->Running() && world_.Session().Versus()) {
        // A flag leaves the player that drops it.
        if (type >= 23 && type <= 25) ChangeLocalItem(type, 2, kOpSet, 0);
    }
    if (type == kMoneyType) {
        // The drag took the money out of the record already; the server
        // hears the record's value, and the drop carries what was taken.
        if (world_.LocalStats() != nullptr)
            if (link != nullptr)
                link->SendSetAttr(0, kMoneyAttribute, kOpSet, world_.LocalStats()->Word(kMoneyAttribute));
        if (link != nullptr) link->SendDropItem(kMoneyType, kMoneyId, p, money);
        return;
    }
    if (link != nullptr) link->SendDropItem(type, id, p, 1);
}

void WorldDrops::Send(int type, int id, const float* position) {
    WorldLink* link = world_.Link();
    if (link != nullptr) link->SendDropItem(type, id, position, 1);
}

void WorldDrops::ChangeLocalItem(int type, int id, int op, int count) {
    if (world_.LocalStats() == nullptr) return;
    world_.LocalStats()->ChangeItemCountQuiet(type, id, op, count);
    if (WorldLink* link = world_.Link()) link->SendSetItem(0, type, id, op, count);
}

// ------------------------------------------------------------ leaving

void GameWorld::ReturnHeldItem() {
    HeldItemSource& held = HeldItems();
    if (held.HeldIcon() == 0) return;
    // The money of a drag has left the record; an item goes back into it.
    const int money = held.HeldMoney();
    if (money > 0) ChangeLocalAttribute(kMoneyAttribute, kOpAdd, money);
    held.DropHeldIcon();
}

void GameWorld::ReturnToMenu() {
    ReturnHeldItem();
    if (gameMode_ && session_.Versus()) {
        session_.SetVersus(false);
        session_.SetRaceRunning(false);
        gameMode_->End();
    }
    if (stage_ && stage_->Control().Carrying()) stage_->StopCarrying();
    if (local_.localStats != nullptr) {
        local_.localStats->ClearEquipment(true);
        local_.localStats->ClearInventory(true);
    }
    // An open chat line would stay on the menu, and a looping sound a
    // script started would go on playing there.
    if (input_ && (interface_.ChatTyping() || input_->imeActive)) input_->CloseLine(nullptr, -1);
    interface_.StopChatTyping();
    if (soundPlayer_) soundPlayer_->Reset();
    ShowLoadingFrame();
    LeaveLevel();
    if (frontEnd_) frontEnd_->OpenMenu(view_.rootHandle, "..\\Data\\Database\\menu.rsd");
}
