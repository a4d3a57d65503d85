// The handlers of the server's relays and notices: record changes, world
// changes, trade, scene states and player events.
#include <cctype>
#include <cstring>
#include <optional>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/pending_hit_queue.h"
#include "characters/player_record.h"
#include "game/net/net_game_client.h"
#include "game/net/net_game_world.h"
#include "gamedata/actor_action.h"
#include "server/guest_checks.h"

namespace gamelink {

namespace {

int I(uint32_t v) {
    return static_cast<int>(v);
}

// Attributes of the level-gated attribute event by its 4-bit index.
constexpr int kSetAttrCount = 11;
constexpr int kSetAttrIds[kSetAttrCount] = {362, 363, 364, 317, 318, 319, 342, 344, 346, 348, 350};
// Items of this kind bring a defeated character back.
constexpr int kReviveItemKind = 9;
// A monster group's state once the server says all its monsters are gone.
constexpr int32_t kGroupCleared = 2;

}  // namespace

bool NetGameClient::OnFixed(int code, const GameMessage& m) {
    switch (code) {
        case kMsgAttrChanged:
        case kMsgFlagChanged:
        case kMsgItemChanged:
        case kMsgEquipChanged:
        case kMsgMoneyChanged:
            return OnRecordChange(code, m);
        case kMsgMonsterState:
            SetMonsterStateReply(I(m.U(0)));
            return true;
        case kMsgGlobalValue:
            SetGlobalValueReply(I(m.U(0)));
            return true;
        case kMsgObjectState:
            SetObjectStateReply(I(m.U(0)));
            return true;
        case kMsgItemGroupState:
            itemGroupReply_ = {true, I(m.U(0))};
            return true;
        case kMsgTradeAddItemReply:
            tradeAddReply_ = {true, I(m.U(0))};
            return true;
        case kMsgTradeRemoveItemReply:
            tradeRemoveReply_ = {true, I(m.U(0))};
            return true;
        case kMsgChatRelay:
            OnChatRelay(m.U(0), m.Text(1).c_str());
            return true;
        case kMsgMonsterGroupCleared:
            OnMonsterGroupCleared(m.Text(0));
            return true;
        case kMsgMonsterChanged:
            monsterGroups_.SetState(m.Text(0), I(m.U(1)));
            return true;
        case kMsgGlobalChanged:
            globals_.Set(m.U(0), I(m.U(1)));
            if (world_) world_->RefreshMissionNotes();
            return true;
        case kMsgTradeItemAdded:
            OnTradeOffer(m.U(0), m.Item(1), true);
            return true;
        case kMsgTradeItemRemoved:
            OnTradeOffer(m.U(0), m.Item(1), false);
            return true;
        default:
            break;
    }
    if (!world_) return true;
    NetGameWorld& w = *world_;
    switch (code) {
        case kMsgRaceVarChanged:
            if (ActorStats* s = w.FindPlayerStats(m.U(0))) s->SetPoints(I(m.U(1)));
            break;
        case kMsgItemPickedUp: {
            const int picker = static_cast<int32_t>(m.U(0)) == replica_.ownId ? -1 : I(m.U(0));
            w.PickUpDroppedItem(picker, I(m.U(1)));
            break;
        }
        case kMsgNpcShown:
            w.SetNpcVisible(m.Text(0).c_str(), I(m.U(1)));
            break;
        case kMsgNpcWeaponShown:
            w.SetNpcWeaponVisible(m.Text(0).c_str(), I(m.U(1)));
            break;
        case kMsgObjectShown:
            w.ApplyObjectState(m.Text(0).c_str(), I(m.U(1)));
            break;
        case kMsgObjectPosed:
            w.ApplyObjectPose(m.Text(0).c_str(), I(m.U(1)));
            break;
        case kMsgTrapNotify:
            w.ApplyTrap(m.Text(0).c_str());
            break;
        case kMsgTeleportAllNotify: {
            const Vec3f p = m.Pos(1);
            const float xyz[3] = {p.x, p.y, p.z};
            w.TeleportAllPlayers(xyz, m.Text(0).c_str());
            break;
        }
        case kMsgAutoChanged:
            w.RunAuto(I(m.U(0)));
            break;
        case kMsgBlockChanged:
            w.SetBlock(m.Text(0).c_str(), I(m.U(1)));
            break;
        case kMsgNpcPositionChanged: {
            // Upper case, leaving both bytes of a double-byte character alone.
            std::string text = m.Text(0);
            for (size_t i = 0; i < text.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(text[i]);
                if (c >= 0x80) {
                    ++i;
                    continue;
                }
                text[i] = static_cast<char>(std::toupper(c));
            }
            const Vec3f p = m.Pos(1);
            const float xyz[3] = {p.x, p.y, p.z};
            w.SetNpcPosition(text.c_str(), m.U(1) ? xyz : nullptr);
            break;
        }
        case kMsgEquipSetChanged: {
            ActorStats* s = w.FindPlayerStats(m.U(0));
            if (s && replica_.IsPlayerSeen(m.U(0))) s->SelectEquipmentSet(I(m.U(1)));
            break;
        }
        case kMsgRaceStarted:
            w.ApplyStartRace(m.F(0));
            break;
        case kMsgRaceEnded:
            w.ApplyEndRace(I(m.U(0)));
            break;
        case kMsgTimerSet:
            w.ApplyStartTimer(I(m.U(0)), static_cast<float>(m.U(1)), m.Text(2).c_str(), I(m.U(3)));
            break;
        case kMsgTimerStopped:
            w.ApplyStopTimer(I(m.U(0)));
            break;
        case kMsgTriggerEffectNotify:
            w.SpawnMarkerEffect(m.Text(0).c_str(), I(m.U(1)));
            break;
        case kMsgModeChoiceNotify:
            if (ActorStats* s = w.FindPlayerStats(m.U(0))) s->Set(stats_id::kModeChoice, I(m.U(1)));
            break;
        case kMsgTradeRequested:
            if (PlayerRecord* r = w.TradeRecord()) r->OnTradeRequest(I(m.U(0)));
            break;
        case kMsgTradeAccepted:
            if (PlayerRecord* r = w.TradeRecord()) r->OnTradeAccepted();
            break;
        case kMsgTradeDeclined:
            if (PlayerRecord* r = w.TradeRecord()) r->OnTradeDeclined();
            break;
        case kMsgTradeReadyNotify:
            if (PlayerRecord* r = w.TradeRecord()) r->OnPartnerAgreed();
            break;
        case kMsgTradeCancelled:
            if (PlayerRecord* r = w.TradeRecord()) r->OnTradeCancelled();
            break;
        case kMsgTradeClosed:
            if (PlayerRecord* r = w.TradeRecord()) r->OnRequestWithdrawn();
            break;
        default:
            break;
    }
    return true;
}

bool NetGameClient::OnRecordChange(int code, const GameMessage& m) {
    if (!world_) return true;
    const uint32_t scope = m.U(0);
    const uint32_t senderId = m.U(1);
    const bool senderIsLocal = static_cast<int32_t>(senderId) == replica_.ownId;
    ActorStats* local = world_->LocalStats();
    ActorStats* sender = senderIsLocal ? local : world_->FindPlayerStats(senderId);
    // Another player's change reaches our copies only within what a level's
    // script gives every player; the server holds its copies to the same.
    const std::optional<gameserver::RecordChange> change = gameserver::RelayedRecordChange(m);
    auto apply = [&](ActorStats* s) {
        if (!s || !change) return;
        if (s != sender && !gameserver::SharedChangeAllowed(*s, *change, nullptr)) return;
        switch (code) {
            case kMsgAttrChanged:
                s->ChangeAttr(I(m.U(2)), I(m.U(3)), I(m.U(4)));
                break;
            case kMsgFlagChanged:
                s->SetTableEntry(I(m.U(2)), I(m.U(3)), I(m.U(4)), I(m.U(5)));
                break;
            case kMsgItemChanged:
                s->ChangeItemCount(I(m.U(2)), I(m.U(3)), I(m.U(4)), I(m.U(5)));
                break;
            case kMsgEquipChanged:
                s->EquipItem(I(m.U(3)), I(m.U(4)), I(m.U(5)), I(m.U(2)));
                break;
            case kMsgMoneyChanged:
                s->ChangeMoney(I(m.U(2)), I(m.U(3)));
                break;
            default:
                break;
        }
    };
    auto party = [&](auto&& each) {
        for (int slot = 0; slot < 3; ++slot) {
            ActorStats* s = world_->PartyStats(slot);
            if (s && s->Word(stats_id::kOwnerId) != -1) each(s);
        }
    };
    if (scope == 0) {
        if (!senderIsLocal && sender) {
            apply(sender);
            if (code == kMsgEquipChanged && m.U(2) <= 1) {
                // Equipping rebuilds the weapon models, which shows them.
                Actor* a = world_->FindPartyMember(senderId);
                if (a && !a->Presentation().Visible()) a->SetVisible(0);
            }
        }
    } else if (scope == 2) {
        if (!senderIsLocal) apply(local);
        party(apply);
    } else if (scope == 4 && sender) {
        const int side = sender->Word(stats_id::kModeChoice);
        if (!senderIsLocal && local && local->Word(stats_id::kModeChoice) == side) apply(local);
        party([&](ActorStats* s) {
            if (s->Word(stats_id::kModeChoice) == side) apply(s);
        });
    }
    return true;
}

void NetGameClient::OnChatRelay(uint32_t sender, const char* text) {
    if (world_) world_->ShowChat(sender, text);
}

void NetGameClient::OnMonsterGroupCleared(const std::string& name) {
    monsterGroups_.SetState(name, kGroupCleared);
    std::string label;
    if (!world_ || !world_->FindMonsterGroupLabel(name.c_str(), &label)) return;
    if (!label.empty() && label[0] == '0') {
        world_->RunAutoCheck();
    } else {
        world_->QueueTalkLabel(label.c_str());
    }
}

void NetGameClient::OnTradeOffer(uint32_t partner, ItemRef item, bool added) {
    int type = static_cast<int>(item.type), id = static_cast<int>(item.id), count = 1;
    if (item.type == kMoneyItemType) {
        id = 2;
        count = static_cast<int>(item.id);
    }
    int accepted = 0;
    if (PlayerRecord* r = world_ ? world_->TradeRecord() : nullptr) {
        accepted = added ? r->OnItemOffered(type, id, count) : r->OnItemWithdrawn(type, id, count);
    }
    GameMessage reply{static_cast<uint8_t>(added ? kMsgTradeAddItemResult : kMsgTradeRemoveItemResult), {}};
    reply.values.resize(2);
    reply.values[0].u = partner;
    reply.values[1].u = accepted ? 1 : 0;
    SendFixed(reply);
}

// ---- scene states

bool NetGameClient::ApplySceneStates(BitPacket& p) {
    // Read whole first: a record cut short applies none of the block.
    const auto records = DecodeSceneStates(p);
    if (!records) return false;
    ApplySceneStates(*records);
    return true;
}

void NetGameClient::ApplySceneStates(const std::vector<SceneStateRecord>& records) {
    if (!world_) return;
    for (const SceneStateRecord& r : records) {
        const char* n = r.name.c_str();
        const int f = static_cast<int>(r.flag);
        switch (r.kind) {
            case 0:
                world_->SetNpcVisible(n, f);
                break;
            case 1:
                world_->SetNpcWeaponVisible(n, f);
                break;
            case 2:
                world_->ApplyObjectState(n, f);
                break;
            case 3:
                world_->ApplyObjectPose(n, f);
                break;
            case 4:
                world_->ApplyTrap(n);
                break;
            case 5:
                world_->SetBlock(n, f);
                break;
            default:
                break;
        }
    }
}

bool NetGameClient::OnSceneState(BitPacket& p, bool final) {
    const std::optional<SceneStateMessage> m = DecodeSceneStateMessage(p);
    if (!m) return false;
    if (world_) {
        // Slots the stage does not have, or empty ones, are skipped by the world.
        for (const SceneObjectState& o : m->objects) {
            const float pos[3] = {o.pos.x, o.pos.y, o.pos.z};
            world_->PlaceSceneObject(static_cast<int>(o.slot), 0x4000u + o.slot, static_cast<int>(o.shown),
                                     static_cast<int>(o.keep), o.shown ? pos : nullptr);
        }
        for (size_t i = 0; i < m->movables.size(); ++i) {
            const float pos[3] = {m->movables[i].x, m->movables[i].y, m->movables[i].z};
            if (!world_->PlaceMovable(static_cast<int>(i), pos)) break;
        }
    }
    if (m->hasStates) ApplySceneStates(m->states);
    if (final) {
        if (world_) {
            world_->SetActive(1);
            world_->ResetRemoteSmoothing();
        }
        replica_.Reset(GetSceneNumber());
        if (Begin(kMsgSceneStateAck)) Send();
    }
    return true;
}

// ---- player events

void NetGameClient::OnGameEvent(uint16_t playerId, const GameEvent& e) {
    switch (e.kind) {
        case kEventObjectReply:
            SetObjectStateReply(I(e.a));
            break;
        case kEventMonsterReply:
            SetMonsterStateReply(I(e.a));
            break;
        case kEventGlobalReply:
            SetGlobalValueReply(I(e.a));
            break;
        case kEventBarrierReply:
            barrierReply_ = true;
            break;
        case kEventReward:
            OnRewardEvent(playerId, I(e.a), I(e.b));
            break;
        case kEventDamage:
            OnDamageEvent(playerId, I(e.a), I(e.b));
            break;
        case kEventTally:
            OnTallyEvent(playerId, I(e.a), I(e.b));
            break;
        case kEventItemEffect:
            OnItemEffectEvent(playerId, I(e.a), I(e.b), e.ids);
            break;
        case kEventSetAttr:
            OnSetAttrEvent(I(e.a), I(e.b), I(e.c));
            break;
        default:
            break;
    }
}

Actor* NetGameClient::ResolveActor(uint32_t id) {
    if (!world_) return nullptr;
    if (id & 0x8000) return world_->FindNpc(id);
    if (static_cast<int32_t>(id) == replica_.ownId) return world_->LocalActor();
    return world_->FindPartyMember(id);
}

void NetGameClient::OnRewardEvent(uint32_t playerId, int experience, int money) {
    if (!world_) return;
    const bool own = static_cast<int32_t>(playerId) == replica_.ownId;
    ActorStats* s = own ? world_->LocalStats() : world_->FindPlayerStats(playerId);
    if (!s) return;
    Actor* a = own ? world_->LocalActor() : world_->FindPartyMember(playerId);
    const int levels = s->AddExperience(experience);
    s->ChangeMoney(kRecordAdd, money);
    if (own || replica_.IsPlayerSeen(playerId)) world_->ShowFloatingNumber(a, experience, kNumberExperience);
    // A follow-up names no attacker and no sequence: every one of them would
    // look like a repeat of the first, so none is checked.
    if (levels > 0 && a) a->Hits().AddUnique(PendingHit::Make(kHitLevelUp, 30.0f, 0, 0), false);
}

void NetGameClient::OnDamageEvent(uint32_t playerId, int amount, int delay) {
    if (!world_) return;
    const bool own = static_cast<int32_t>(playerId) == replica_.ownId;
    ActorStats* s = own ? world_->LocalStats() : world_->FindPlayerStats(playerId);
    if (!s) return;
    Actor* a = own ? world_->LocalActor() : world_->FindPartyMember(playerId);
    s->ChangeAttr(stats_id::kHealth, kRecordSubtract, amount);
    if (a && a->Presentation().Visible())
        a->Hits().AddUnique(PendingHit::Make(kHitDamageNumber, static_cast<float>(delay), amount, 0), false);
}

void NetGameClient::OnTallyEvent(uint32_t playerId, int first, int second) {
    if (!world_) return;
    ActorStats* s = static_cast<int32_t>(playerId) == replica_.ownId ? world_->LocalStats()
                                                                     : world_->FindPlayerStats(playerId);
    if (!s) return;
    if (first) s->CountEvent(first);
    if (second) s->CountEvent(second);
}

void NetGameClient::OnItemEffectEvent(uint32_t, int type, int id, const std::vector<uint16_t>& ids) {
    if (!world_) return;
    for (uint16_t entity : ids) {
        Actor* a = ResolveActor(entity);
        if (!a || !a->Presentation().Visible()) continue;
        a->PlayItemEffect(type, id, 1);
        if (world_->ItemKind(type, id) == kReviveItemKind) a->SetAction(kActRevive, 0);
    }
}

void NetGameClient::OnSetAttrEvent(int level, int index, int value) {
    ActorStats* s = world_ ? world_->LocalStats() : nullptr;
    if (!s || index < 0 || index >= kSetAttrCount || s->Word(stats_id::kLevel) != level) return;
    s->ChangeAttr(kSetAttrIds[index], kRecordSet, value);
}

}  // namespace gamelink
