// The handlers of the server's relays and notices: record changes, world
// changes, trade, scene states and player events.
#include <cctype>
#include <cstring>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/pending_hit_queue.h"
#include "characters/player_record.h"
#include "game/net/net_game_client.h"
#include "game/net/net_game_world.h"
#include "gamedata/actor_action.h"
#include "link/message_records.h"
#include "server/guest_checks.h"

namespace gamelink {

namespace {

// Event words arrive unsigned; the cast brings back the sign, so 0xFFFFFFFF becomes -1.
int I(uint32_t v) {
    return static_cast<int>(v);
}

// Attributes of the level-gated attribute event by its 4-bit index.
constexpr int kSetAttrCount = 11;
// The position in this table is the index sent in the event, so index 3 selects attribute 317.
// Reordering entries changes which attribute an event writes. Four bits can also carry 11 to 15,
// which have no entry here; OnSetAttrEvent rejects those before the lookup.
constexpr int kSetAttrIds[kSetAttrCount] = {362, 363, 364, 317, 318, 319, 342, 344, 346, 348, 350};
// Items of this kind bring a defeated character back.
constexpr int kReviveItemKind = 9;
// A monster group's state once the server says all its monsters are gone.
constexpr int32_t kGroupCleared = 2;
// The equipment slots of the two hands (0, 1): equipping one rebuilds the
// weapon models.
constexpr int kLastWeaponSlot = 1;

}  // namespace

namespace {

// Reads the record a fixed message holds and hands it on; false (dropped)
// when the message is not that record, which the catalogue rules out.
template <class R, class Apply>
bool With(const GameMessage& m, Apply&& apply) {
    // The record is a local copy that lives until apply returns, so handlers may pass its strings
    // on as c_str() for the length of the call. The true result says only that the record was
    // read, not that the handler found anything to change.
    const std::optional<R> r = ReadRecord<R>(m);
    if (!r) return false;
    apply(*r);
    return true;
}

// Upper case, leaving both bytes of a double-byte character alone.
std::string UpperCase(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A byte of 0x80 or more is taken as the first half of a pair: this step skips it and the
        // loop's own increment skips the second half. For the bytes 0x82 0x61 0x62 only the last
        // one is raised, to 0x42; without the skip 0x61 would be changed too and the pair would
        // become another character.
        if (c >= 0x80) {
            ++i;
            continue;
        }
        text[i] = static_cast<char>(std::toupper(c));
    }
    return text;
}

}  // namespace

// Sorts a decoded message by what it needs. Record changes go to OnRecordChange with a lambda that
// makes the change on whichever stats are chosen there. Replies set a flag and a value that a
// blocking query is waiting on. Cases handled here run even without a world, because replies,
// monster group states and global values are kept in the client itself. False comes back only when
// a record could not be read; an unknown code still yields true.
bool NetGameClient::OnFixed(int code, const GameMessage& m) {
    switch (code) {
        case kMsgAttrChanged:
            return With<MsgAttrChanged>(m, [&](const MsgAttrChanged& r) {
                OnRecordChange(r.scope, r.sender, m,
                               [&](ActorStats& s) { s.ChangeAttr(r.attr, r.op, r.value); });
            });
        case kMsgFlagChanged:
            return With<MsgFlagChanged>(m, [&](const MsgFlagChanged& r) {
                OnRecordChange(r.scope, r.sender, m,
                               [&](ActorStats& s) { s.SetTableEntry(r.a, r.b, r.c, r.value); });
            });
        case kMsgItemChanged:
            return With<MsgItemChanged>(m, [&](const MsgItemChanged& r) {
                OnRecordChange(r.scope, r.sender, m,
                               [&](ActorStats& s) { s.ChangeItemCount(r.type, r.id, r.op, r.count); });
            });
        case kMsgEquipChanged:
            return With<MsgEquipChanged>(m, [&](const MsgEquipChanged& r) {
                // The last argument tells OnRecordChange that weapon models are affected: slot 1
                // gives true, slot 2 or a negative slot gives false.
                OnRecordChange(
                    r.scope, r.sender, m, [&](ActorStats& s) { s.EquipItem(r.type, r.id, r.count, r.slot); },
                    r.slot >= 0 && r.slot <= kLastWeaponSlot);
            });
        case kMsgMoneyChanged:
            return With<MsgMoneyChanged>(m, [&](const MsgMoneyChanged& r) {
                OnRecordChange(r.scope, r.sender, m, [&](ActorStats& s) { s.ChangeMoney(r.op, r.amount); });
            });
        case kMsgMonsterState:
            return With<MsgMonsterState>(m, [&](const MsgMonsterState& r) { SetMonsterStateReply(r.state); });
        case kMsgGlobalValue:
            return With<MsgGlobalValue>(m, [&](const MsgGlobalValue& r) { SetGlobalValueReply(r.value); });
        case kMsgObjectState:
            return With<MsgObjectState>(m, [&](const MsgObjectState& r) { SetObjectStateReply(r.granted); });
        case kMsgItemGroupState:
            // Sets the received flag together with the state, which ends the wait in
            // QueryItemGroup.
            return With<MsgItemGroupState>(m, [&](const MsgItemGroupState& r) {
                itemGroupReply_ = {true, r.state};
            });
        case kMsgTradeAddItemReply:
            // Ends the wait in SendTradeAddItem; the accepted value becomes that call's result.
            return With<MsgTradeAddItemReply>(m, [&](const MsgTradeAddItemReply& r) {
                tradeAddReply_ = {true, r.accepted};
            });
        // The same for SendTradeRemoveItem, which waits on a reply of its own, so an answer to an
        // add cannot end a remove.
        case kMsgTradeRemoveItemReply:
            return With<MsgTradeRemoveItemReply>(m, [&](const MsgTradeRemoveItemReply& r) {
                tradeRemoveReply_ = {true, r.accepted};
            });
        case kMsgChatRelay:
            return With<MsgChatRelay>(m,
                                      [&](const MsgChatRelay& r) { OnChatRelay(r.sender, r.text.c_str()); });
        case kMsgMonsterGroupCleared:
            return With<MsgMonsterGroupCleared>(
                m, [&](const MsgMonsterGroupCleared& r) { OnMonsterGroupCleared(r.group); });
        // Only the stored state changes here. The follow-up with the group's label belongs to the
        // cleared notice and is not run, whatever state this message carries.
        case kMsgMonsterChanged:
            return With<MsgMonsterChanged>(
                m, [&](const MsgMonsterChanged& r) { monsterGroups_.SetState(r.group, r.state); });
        case kMsgGlobalChanged:
            // The client's own copy is updated first and without needing a world, since
            // QueryGlobal answers from it. The notes are refreshed afterwards, when the new value
            // is already in place.
            return With<MsgGlobalChanged>(m, [&](const MsgGlobalChanged& r) {
                globals_.Set(static_cast<size_t>(r.index), r.value);
                if (world_) world_->RefreshMissionNotes();
            });
        // Adding and removing share OnTradeOffer; the last argument selects which of the two is
        // done and which answer is sent back.
        case kMsgTradeItemAdded:
            return With<MsgTradeItemAdded>(
                m, [&](const MsgTradeItemAdded& r) { OnTradeOffer(r.partner, r.item, true); });
        case kMsgTradeItemRemoved:
            return With<MsgTradeItemRemoved>(
                m, [&](const MsgTradeItemRemoved& r) { OnTradeOffer(r.partner, r.item, false); });
        default:
            break;
    }
    // The rest change the world; without one they are read and dropped.
    return world_ ? OnWorldNotice(code, m, *world_) : true;
}

// Handles the notices that act on the world, which OnFixed has checked to exist. Players, trade
// records and the like may still be absent, and a notice about one that cannot be found is dropped
// while the result stays true. A code with no case here is accepted in the same way.
bool NetGameClient::OnWorldNotice(int code, const GameMessage& m, NetGameWorld& w) {
    switch (code) {
        case kMsgRaceVarChanged:
            return With<MsgRaceVarChanged>(m, [&](const MsgRaceVarChanged& r) {
                if (ActorStats* s = w.FindPlayerStats(r.player)) s->SetPoints(r.value);
            });
        case kMsgItemPickedUp:
            return With<MsgItemPickedUp>(m, [&](const MsgItemPickedUp& r) {
                // The world is given -1 for the local player instead of the network id. With an
                // own id of 5, picker 5 becomes -1 and picker 7 stays 7.
                const int picker =
                    static_cast<int32_t>(r.picker) == replica_.ownId ? -1 : static_cast<int>(r.picker);
                w.PickUpDroppedItem(picker, r.groundId);
            });
        case kMsgNpcShown:
            return With<MsgNpcShown>(m,
                                     [&](const MsgNpcShown& r) { w.SetNpcVisible(r.npc.c_str(), r.shown); });
        case kMsgNpcWeaponShown:
            return With<MsgNpcWeaponShown>(
                m, [&](const MsgNpcWeaponShown& r) { w.SetNpcWeaponVisible(r.npc.c_str(), r.shown); });
        case kMsgObjectShown:
            return With<MsgObjectShown>(
                m, [&](const MsgObjectShown& r) { w.ApplyObjectState(r.object.c_str(), r.state); });
        case kMsgObjectPosed:
            return With<MsgObjectPosed>(
                m, [&](const MsgObjectPosed& r) { w.ApplyObjectPose(r.object.c_str(), r.pose); });
        case kMsgTrapNotify:
            return With<MsgTrapNotify>(m, [&](const MsgTrapNotify& r) { w.ApplyTrap(r.trap.c_str()); });
        case kMsgTeleportAllNotify:
            return With<MsgTeleportAllNotify>(m, [&](const MsgTeleportAllNotify& r) {
                const float xyz[3] = {r.pos.x, r.pos.y, r.pos.z};
                w.TeleportAllPlayers(xyz, r.marker.c_str());
            });
        case kMsgAutoChanged:
            return With<MsgAutoChanged>(m, [&](const MsgAutoChanged& r) { w.RunAuto(r.value); });
        case kMsgBlockChanged:
            return With<MsgBlockChanged>(
                m, [&](const MsgBlockChanged& r) { w.SetBlock(r.marker.c_str(), r.blocked); });
        case kMsgNpcPositionChanged:
            return With<MsgNpcPositionChanged>(m, [&](const MsgNpcPositionChanged& r) {
                // The zero default only keeps the array initialised. Whether a position was sent
                // is told by the pointer below, so a missing position reaches the world as null
                // and not as the point 0, 0, 0.
                const Vec3f p = r.pos.value_or(Vec3f{});
                const float xyz[3] = {p.x, p.y, p.z};
                w.SetNpcPosition(UpperCase(r.text).c_str(), r.pos ? xyz : nullptr);
            });
        case kMsgEquipSetChanged:
            return With<MsgEquipSetChanged>(m, [&](const MsgEquipSetChanged& r) {
                ActorStats* s = w.FindPlayerStats(r.player);
                // Having stats is not enough here: the player must also pass PlayerSeen, otherwise
                // the set is left as it is.
                if (s && PlayerSeen(r.player)) s->SelectEquipmentSet(r.set);
            });
        case kMsgRaceStarted:
            return With<MsgRaceStarted>(m, [&](const MsgRaceStarted& r) { w.ApplyStartRace(r.startTime); });
        case kMsgRaceEnded:
            return With<MsgRaceEnded>(m, [&](const MsgRaceEnded& r) { w.ApplyEndRace(r.result); });
        case kMsgTimerSet:
            return With<MsgTimerSet>(m, [&](const MsgTimerSet& r) {
                w.ApplyStartTimer(r.timer, static_cast<float>(r.seconds), r.label.c_str(), r.flag);
            });
        case kMsgTimerStopped:
            return With<MsgTimerStopped>(m, [&](const MsgTimerStopped& r) { w.ApplyStopTimer(r.timer); });
        case kMsgTriggerEffectNotify:
            return With<MsgTriggerEffectNotify>(
                m, [&](const MsgTriggerEffectNotify& r) { w.SpawnMarkerEffect(r.marker.c_str(), r.effect); });
        case kMsgModeChoiceNotify:
            return With<MsgModeChoiceNotify>(m, [&](const MsgModeChoiceNotify& r) {
                // This word is the side that OnRecordChange compares for kSide changes, so it
                // decides who shares in later ones.
                if (ActorStats* s = w.FindPlayerStats(r.player)) s->Set(stats_id::kModeChoice, r.choice);
            });
        case kMsgTradeRequested:
            return With<MsgTradeRequested>(m, [&](const MsgTradeRequested& r) {
                // TradeRecord may be null, and then the request goes unanswered from here. The
                // same test guards the other trade notices below.
                if (PlayerRecord* t = w.TradeRecord()) t->OnTradeRequest(static_cast<int>(r.partner));
            });
        // This notice and the three after it act on the current trade record alone; nothing is
        // read from the message, so no partner id is compared.
        case kMsgTradeAccepted:
            if (PlayerRecord* t = w.TradeRecord()) t->OnTradeAccepted();
            break;
        case kMsgTradeDeclined:
            if (PlayerRecord* t = w.TradeRecord()) t->OnTradeDeclined();
            break;
        case kMsgTradeReadyNotify:
            if (PlayerRecord* t = w.TradeRecord()) t->OnPartnerAgreed();
            break;
        case kMsgTradeCancelled:
            if (PlayerRecord* t = w.TradeRecord()) t->OnTradeCancelled();
            break;
        case kMsgTradeClosed:
            // The id it carries is not read.
            if (PlayerRecord* t = w.TradeRecord()) t->OnRequestWithdrawn();
            break;
        default:
            break;
    }
    return true;
}

// Applies one change to the records that the scope selects. The sender's stats are found first,
// because they are exempt from the check made on other records and because they supply the side
// for kSide. The change itself comes in as a callback, so one set of scope rules serves
// attributes, flags, items, equipment and money.
void NetGameClient::OnRecordChange(RecordScope scope, uint32_t senderId, const GameMessage& m,
                                   const RecordChangeFn& change, bool showsWeapons) {
    if (!world_) return;
    const bool senderIsLocal = static_cast<int32_t>(senderId) == replica_.ownId;
    ActorStats* local = world_->LocalStats();
    // May be null when the sender has no stats here. Then kSender and kSide do nothing, while
    // kEveryone still runs with each record subject to the check in apply.
    ActorStats* sender = senderIsLocal ? local : world_->FindPlayerStats(senderId);
    // Another player's change reaches this client's records only as far as a
    // level's script could make it.
    const std::optional<gameserver::RecordChange> shared = gameserver::RelayedRecordChange(m);
    // The gate in front of the change. Null stats are skipped, the sender's own record is changed
    // directly, and any other record needs both a message that RelayedRecordChange recognises and
    // the consent of SharedChangeAllowed for that record. A new scope should go through this
    // lambda too, or it would bypass the check.
    auto apply = [&](ActorStats* s) {
        if (!s) return;
        if (s != sender && !(shared && gameserver::SharedChangeAllowed(*s, *shared, nullptr))) return;
        change(*s);
    };
    // Visits the three party slots and passes over those without stats or with an owner id of -1.
    auto party = [&](auto&& each) {
        for (int slot = 0; slot < 3; ++slot) {
            ActorStats* s = world_->PartyStats(slot);
            if (s && s->Word(stats_id::kOwnerId) != -1) each(s);
        }
    };
    if (scope == RecordScope::kSender) {
        // A local sender is left out, so a change this client made to itself is not applied by its
        // own relay.
        if (!senderIsLocal && sender) {
            apply(sender);
            if (showsWeapons) {
                // Equipping rebuilds the weapon models, which shows them.
                Actor* a = world_->FindPartyMember(senderId);
                // The test comes after the equip, and only a member whose presentation is not
                // visible is hidden again. Without it, a weapon change would make the weapons of a
                // hidden player appear.
                if (a && !a->Presentation().Visible()) a->Hide();
            }
        }
    } else if (scope == RecordScope::kEveryone) {
        // For a local sender only the party slots are changed; the local stats are skipped so that
        // the relay does not repeat the change on them.
        if (!senderIsLocal) apply(local);
        party(apply);
    } else if (scope == RecordScope::kSide && sender) {
        // The sender's mode choice is the side. If the sender has 2, local stats with 1 are left
        // alone, and of two party slots holding 2 and 1 only the first is changed.
        const int side = sender->Word(stats_id::kModeChoice);
        if (!senderIsLocal && local && local->Word(stats_id::kModeChoice) == side) apply(local);
        party([&](ActorStats* s) {
            if (s->Word(stats_id::kModeChoice) == side) apply(s);
        });
    }
}

void NetGameClient::OnChatRelay(uint32_t sender, const char* text) {
    if (world_) world_->ShowChat(sender, text);
}

// Records the group as cleared before looking at the world, so a later QueryMonster for this name
// is answered from the stored state without asking the server.
void NetGameClient::OnMonsterGroupCleared(const std::string& name) {
    monsterGroups_.SetState(name, kGroupCleared);
    std::string label;
    if (!world_ || !world_->FindMonsterGroupLabel(name.c_str(), &label)) return;
    // The first character of the label picks the follow-up: "0" or "05" runs the auto check, while
    // "12" is queued as a talk label. An empty label also takes the second path; the length test
    // comes first so that its first character is not looked at.
    if (!label.empty() && label[0] == '0') {
        world_->RunAutoCheck();
    } else {
        world_->QueueTalkLabel(label.c_str());
    }
}

// Passes the partner's offer to the local trade record and reports the outcome to the server.
void NetGameClient::OnTradeOffer(uint32_t partner, ItemRef item, bool added) {
    const ItemStack offer = StackOf(item);
    // Stays 0 without a world or a trade record, so the partner still gets an answer, and it is a
    // refusal.
    int accepted = 0;
    if (PlayerRecord* r = world_ ? world_->TradeRecord() : nullptr) {
        accepted = added ? r->OnItemOffered(offer.type, offer.id, offer.count)
                         : r->OnItemWithdrawn(offer.type, offer.id, offer.count);
    }
    // The answer has to be of the same kind as the notice, since adding and removing have separate
    // result messages.
    if (added) {
        SendFixed(ToMessage(MsgTradeAddItemResult{.partner = partner, .accepted = accepted != 0}));
    } else {
        SendFixed(ToMessage(MsgTradeRemoveItemResult{.partner = partner, .accepted = accepted != 0}));
    }
}

// ---- scene states

bool NetGameClient::ApplySceneStates(BitPacket& p) {
    // Read whole first: a record cut short applies none of the block.
    const auto records = DecodeSceneStates(p);
    if (!records) return false;
    ApplySceneStates(*records);
    return true;
}

// Applies records in the order they came, so for two records on the same name the later one has
// the last word. Each kind leads to the same world call as the matching single notice in
// OnWorldNotice. Unknown kinds are passed over without stopping the rest.
void NetGameClient::ApplySceneStates(const std::vector<SceneStateRecord>& records) {
    if (!world_) return;
    for (const SceneStateRecord& r : records) {
        const char* n = r.name.c_str();
        const int f = static_cast<int>(r.flag);
        switch (r.kind) {
            case kStateNpcShown:
                world_->SetNpcVisible(n, f);
                break;
            case kStateNpcWeapon:
                world_->SetNpcWeaponVisible(n, f);
                break;
            case kStateObjectShown:
                world_->ApplyObjectState(n, f);
                break;
            case kStateObjectPose:
                world_->ApplyObjectPose(n, f);
                break;
            // A trap record is applied by name alone; its flag is not used.
            case kStateTrap:
                world_->ApplyTrap(n);
                break;
            case kStateBlock:
                world_->SetBlock(n, f);
                break;
            default:
                break;
        }
    }
}

// Decodes the whole message before touching the world, so a message that cannot be read changes
// nothing and returns false. Then come the objects, the movables and the named states, in that
// order. The final message also switches the scene on and acknowledges it.
bool NetGameClient::OnSceneState(BitPacket& p, bool final) {
    const std::optional<SceneStateMessage> m = DecodeSceneStateMessage(p);
    if (!m) return false;
    if (world_) {
        // Slots the stage does not have, or empty ones, are skipped by the world.
        for (const SceneObjectState& o : m->objects) {
            const float pos[3] = {o.pos.x, o.pos.y, o.pos.z};
            // An object that is not shown is passed with a null position, so the coordinates in
            // its record are not used.
            world_->PlaceSceneObject(static_cast<int>(o.slot), SceneObjectId(o.slot),
                                     static_cast<int>(o.shown), static_cast<int>(o.keep),
                                     o.shown ? pos : nullptr);
        }
        // Movables carry no slot number: their place in the list is their index. The first index
        // the world refuses ends the loop, and the rest of the list is not placed.
        for (size_t i = 0; i < m->movables.size(); ++i) {
            const float pos[3] = {m->movables[i].x, m->movables[i].y, m->movables[i].z};
            if (!world_->PlaceMovable(static_cast<int>(i), pos)) break;
        }
    }
    if (m->hasStates) ApplySceneStates(m->states);
    // Reached only after the states above are applied, so the world is not activated on a half-set
    // scene. SetActive(1) is the counterpart of the SetActive(0) that SendPlayerUpdate makes on a
    // scene change. The replica reset and the acknowledgement happen without a world as well.
    if (final) {
        if (world_) {
            world_->SetActive(1);
            world_->ResetRemoteSmoothing();
        }
        ResetReplica();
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
        // Carries no value; the flag alone ends the wait in SyncWithServer.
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

// Turns a network id into an actor, or null when there is none. NPC ids are tested first and the
// own id second, because the local actor comes from LocalActor and not from the party lookup.
Actor* NetGameClient::ResolveActor(uint32_t id) {
    if (!world_) return nullptr;
    if (IsNpcId(id)) return world_->FindNpc(id);
    if (static_cast<int32_t>(id) == replica_.ownId) return world_->LocalActor();
    return world_->FindPartyMember(id);
}

void NetGameClient::OnRewardEvent(uint32_t playerId, int experience, int money) {
    if (!world_) return;
    const bool own = static_cast<int32_t>(playerId) == replica_.ownId;
    ActorStats* s = own ? world_->LocalStats() : world_->FindPlayerStats(playerId);
    // Stats are required but the actor is not: a player with stats and no actor still receives the
    // experience and the money.
    if (!s) return;
    Actor* a = own ? world_->LocalActor() : world_->FindPartyMember(playerId);
    const int levels = s->AddExperience(experience);
    s->ChangeMoney(kRecordAdd, money);
    // Only the floating number depends on the player being seen; the stats have already changed by
    // this point.
    if (own || PlayerSeen(playerId)) world_->ShowFloatingNumber(a, experience, kNumberExperience);
    // A follow-up names no attacker and no sequence: every one of them would
    // look like a repeat of the first, so none is checked.
    if (levels > 0 && a) a->Hits().AddUnique(PendingHit::Make(kHitLevelUp, 30.0f, 0, 0), false);
}

// Takes the health off at once and leaves the number for later. Health drops even when the
// player's actor is missing or hidden, since only the queued number needs a visible actor. The
// final false turns off the repeat check, as for the level-up in OnRewardEvent.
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
    // Zero means that there is nothing to count: 4 and 0 count one event, 4 and 4 count the same
    // event twice.
    if (first) s->CountEvent(first);
    if (second) s->CountEvent(second);
}

// Plays the effect on the listed entities, which may be NPCs, the local player or party members.
// The id of the event's player is not used. An entity that cannot be resolved or is not visible is
// skipped, and the rest still get the effect.
void NetGameClient::OnItemEffectEvent(uint32_t, int type, int id, const std::vector<uint16_t>& ids) {
    if (!world_) return;
    for (uint16_t entity : ids) {
        Actor* a = ResolveActor(entity);
        if (!a || !a->Presentation().Visible()) continue;
        a->PlayItemEffect(type, id, 1);
        // A reviving item plays its effect like any other and then also raises the character.
        if (world_->ItemKind(type, id) == kReviveItemKind) a->RiseRevived();
    }
}

// Sets one attribute of the local player, and only while the player's level equals the one in the
// event. With level 10, index 3 and value 50, a level 10 player gets attribute 317 set to 50, and
// a level 11 player is unchanged.
void NetGameClient::OnSetAttrEvent(int level, int index, int value) {
    ActorStats* s = world_ ? world_->LocalStats() : nullptr;
    if (!s || index < 0 || index >= kSetAttrCount || s->Word(stats_id::kLevel) != level) return;
    s->ChangeAttr(kSetAttrIds[index], kRecordSet, value);
}

}  // namespace gamelink
