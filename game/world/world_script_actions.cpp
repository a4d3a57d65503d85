/*
 * Carries out what scripts ask of the world and answers the conditions they test. A handler copies
 * the script's text into a string, checks for a stage where it needs one, and calls WorldActions
 * to make the change. For shared changes either the handler or the action sends a message over the
 * link, in most cases before the local change. The Apply methods are the local half alone and send
 * nothing. The link may be null: local changes then mostly still happen, and values the server
 * holds read 0. The actions share the session's race state and local_, which keeps the held prop,
 * the status flags and the player record.
 */
#include "game/world/world_script_actions.h"

#include <platform/sys.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "characters/actor.h"
#include "characters/actor_services.h"
#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "engine/core/engine_handle.h"
#include "game/script/game_mode.h"
#include "game/script/script_executor.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/media_player.h"
#include "game/world/world_engine.h"
#include "game/world/world_link.h"
#include "gamedata/game_database.h"
#include "gamedata/versus_rules.h"
#include "link/game_messages.h"
#include "scene/character_model.h"
#include "scene/scene_facade.h"

namespace {

// How far above a marker an actor is put before it drops to the ground.
constexpr float kMarkerLift = 50.0f;
// What the set messages can carry: a 5-bit item type, a 13-bit item id.
constexpr int kMaxItemType = 31, kMaxItemId = 8191;
// Script globals are numbered 0 to 63. GetScriptGlobal and SetScriptGlobal both check against this
// before anything goes over the link.
constexpr int kGlobalCount = 64;
// Longest place name a timed item request carries. RequestTimedItem cuts a longer one to this
// length and still sends it.
constexpr size_t kPlaceNameMax = 31;

// Logs script input that was turned down. The limiter is static, so refusals of different kinds
// share one. The detail can be raw script text, which is why it is escaped before it reaches the
// log.
void Refuse(const char* what, const std::string& detail) {
    static plat::LogLimiter limiter;
    limiter.Printf("Warning: script %s \"%s\" refused\n", what, plat::EscapeLogText(detail).c_str());
}

// A string_view need not end in a null character, and the calls below take C strings.
// Str(x).c_str() lives only until the end of the full expression: pass it straight to a call, or
// keep the string in a variable when it is needed twice.
std::string Str(std::string_view s) {
    return std::string(s);
}

// Reads a decimal number that fills `s` whole.
bool ReadInt(const std::string& s, int* out) {
    // strtol reads nothing from an empty string and leaves end at the terminator, so without this
    // test "" would pass as 0.
    if (s.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The number must reach the terminator: "12" is read, "12a" is refused.
    if (end == nullptr || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int>(v);
    // The output is written only on success, so a failed read leaves the caller's value as it was.
    return true;
}

// Teams are compared by equality alone, so two records with the same team word match whatever that
// word is.
bool SameTeam(const ActorStats& a, const ActorStats& b) {
    return a.Word(versus::kTeamWord) == b.Word(versus::kTeamWord);
}

// The local player's record and the used party records the scope looks at.
int ScopeRecords(GameWorld& w, int scope, const ActorStats* out[4]) {
    // The local record goes in first. Callers rely on this: when the count is not 0, out[0] is the
    // local player's.
    int n = 0;
    if (w.LocalStats() == nullptr) return 0;
    out[n++] = w.LocalStats();
    // The local scope needs no stage. The wider scopes shrink to the local record when there is
    // none.
    if (scope == kScopeLocal || !w.CurrentStage()) return n;
    for (const auto& rec : w.CurrentStage()->Cast().PartyRecords()) {
        // An owner id of -1 marks a party slot nobody uses. Its values must not count in a
        // condition.
        if (!rec || rec->Word(stats_id::kOwnerId) == -1) continue;
        // Only the two team scopes filter by team. The other wide scopes take a used record from
        // any team.
        if ((scope == kScopeTeamAny || scope == kScopeTeam) && !SameTeam(*rec, *w.LocalStats())) continue;
        out[n++] = rec.get();
    }
    return n;
}

// Scopes 1 and 3 ask whether any record passes, 2 and 4 whether all do.
template <class Test>
int32_t AnyOrAll(GameWorld& w, int scope, Test test) {
    // The test's result is compared with the mode, so one loop serves both questions. For "any",
    // results 0, 1 stop at the second record and give 1. For "all", results 1, 0 stop at the
    // second record and give 0.
    const ActorStats* recs[4];
    const int n = ScopeRecords(w, scope, recs);
    const bool any = scope == kScopeAny || scope == kScopeTeamAny;
    for (int i = 0; i < n; ++i) {
        if (test(*recs[i]) == any) return any ? 1 : 0;
    }
    // The loop ended with no deciding record: "any" found no pass, "all" found no failure. With no
    // records at all, "all" gives 0 and not a hollow yes.
    return any ? 0 : (n > 0 ? 1 : 0);
}

// Front and up may be left out when only the position matters. Node 0 means there is no node, and
// any pose result other than 1 counts as failure, so callers must not use the outputs after false.
bool NodePosition(uint32_t node, float out[3], float front[3] = nullptr, float up[3] = nullptr) {
    return node != 0 && SceneNodeHandle(node).GetWorldPose(out, front, up) == 1;
}

// Null without a stage. The actor actions accept a null actor, so handlers can pass this result
// straight on.
Actor* LocalPlayer(GameWorld& w) {
    return w.CurrentStage() ? w.CurrentStage()->Player() : nullptr;
}

// Where a face/walk/run goes: the marker's position or the given one.
bool TargetPoint(GameWorld& w, const float* position, const char* marker, float out[3]) {
    // A marker name wins over a position. If the marker is missing or has no pose the whole
    // request fails; there is no fallback to the position.
    if (marker != nullptr) {
        const WorldActions::MarkerRef m = w.Actions().FindMarker(marker);
        return m && NodePosition(m.node, out);
    }
    if (position == nullptr) return false;
    std::copy(position, position + 3, out);
    return true;
}

// "first_rest": cut at the first underscore.
bool CutPair(const char* text, std::string* first, std::string* rest) {
    if (text == nullptr) return false;
    const char* cut = std::strchr(text, '_');
    // Both halves must hold text, so "door", "_door" and "door_" are refused. "hall_big_door"
    // gives "hall" and "big_door": the first name can hold no underscore, the second can. The
    // outputs are untouched on failure.
    if (cut == nullptr || cut == text || cut[1] == '\0') return false;
    first->assign(text, static_cast<size_t>(cut - text));
    rest->assign(cut + 1);
    return true;
}

// Region names match without regard to case, and slots may be empty. The pointer belongs to the
// stage's region slot, so use it at once and do not keep it.
Region* FindRegion(GameWorld& w, const std::string& name) {
    if (!w.CurrentStage()) return nullptr;
    for (int i = 0; i < w.CurrentStage()->Regions().Count() && i < Stage::kMaxRegions; ++i) {
        Region* r = w.CurrentStage()->Regions().Slots()[i].get();
        if (r != nullptr && strcasecmp(r->name, name.c_str()) == 0) return r;
    }
    return nullptr;
}

// A sound number counts as known only when the database has a name for it that is not empty. With
// no database none is known.
bool KnownSound(GameWorld& w, int n) {
    const GameDatabase* db = w.Database();
    const char* name = db != nullptr ? db->SoundName(n) : nullptr;
    return name != nullptr && name[0] != '\0';
}

void PoseCharacter(SceneObject& o, int pose, int looping, int sound, GameWorld& w) {
    // Objects without flag bit 0 are left wholly alone: no pose, no change of the playing state
    // and no sound.
    if ((o.flags & 1u) == 0) return;
    // A model that can't be looked up skips only the pose. The object is still marked as playing
    // and its sound still starts.
    if (CharacterModel* m = LookupCharacterModel(o.character)) m->SetPose(pose, 0, 1);
    o.looping = looping;
    o.playing = 1;
    // Sound numbers below 1 mean silence; ApplyTrap passes 0 for a trap that names no sound.
    if (sound >= 1 && w.Sounds() != nullptr) w.Sounds()->Play(sound, 1);
}

}  // namespace

// ================================================================ world operations

Stage* WorldActions::CurrentStage() const {
    return world_.CurrentStage();
}

WorldLink* WorldActions::Link() const {
    return world_.Link();
}

// Finds a trigger or marker by name, ignoring case. The result points into the stage's own object,
// so a write through block or enable changes the stage, and the result must not outlive it. When
// nothing matches, the empty result tests false.
WorldActions::MarkerRef WorldActions::FindMarker(const char* name) const {
    MarkerRef ref;
    if (!CurrentStage() || name == nullptr) return ref;
    auto fromTrigger = [&](StageTrigger* t) {
        ref.node = t->node;
        ref.block = &t->blocks;
        ref.enable = &t->enabled;
    };
    // The order of the three searches settles duplicate names: the cast's triggers come first,
    // then the regions' triggers, then the plain markers. The first match hides any later one.
    for (auto& t : CurrentStage()->Cast().TriggerObjects()) {
        if (t && strcasecmp(t->name.c_str(), name) == 0) {
            fromTrigger(t.get());
            return ref;
        }
    }
    for (auto& region : CurrentStage()->Regions().Slots()) {
        if (!region) continue;
        for (auto& t : region->triggerObjects) {
            if (t && strcasecmp(t->name.c_str(), name) == 0) {
                fromTrigger(t.get());
                return ref;
            }
        }
    }
    // Plain markers are tried last. Their block and enable words fill the same fields as a
    // trigger's, so callers need not know which kind they got.
    if (StageMarker* m = CurrentStage()->Marks().FindMarker(name)) {
        ref.node = m->node;
        ref.block = &m->block;
        ref.enable = &m->enable;
    }
    return ref;
}

// Returns 0 for a marker that does not exist as well as for one whose block word is 0, so a caller
// can't tell the two apart.
int WorldActions::GetMarkerBlock(const char* name) const {
    const MarkerRef m = FindMarker(name);
    return m ? *m.block : 0;
}

void WorldActions::SetMarkerEnable(const char* name, int value) {
    if (const MarkerRef m = FindMarker(name)) *m.enable = value;
}

int WorldActions::IsPlayerInMarker(const char* name) const {
    const MarkerRef m = FindMarker(name);
    // Asked of the collision parts each time: a ladder, a block, a chest or a
    // switched-off volume is touched as much as a volume that fires.
    return m && CurrentStage() ? CurrentStage()->IsPlayerTouching(m.node, *m.block) : 0;
}

Actor* WorldActions::FindNpc(const char* name) const {
    if (!CurrentStage() || name == nullptr) return nullptr;
    // The stage's slots hold the current region's props; the search reaches
    // as far as the largest region's count.
    int count = CurrentStage()->Cast().PropCount();
    for (const auto& region : CurrentStage()->Regions().Slots()) {
        if (region) count = std::max(count, region->propCount);
    }
    // The region counts can't push the loop past the prop slots. Within the range a slot may still
    // be empty, hence the null test below.
    count = std::min(count, Stage::kMaxProps);
    for (int i = 0; i < count; ++i) {
        Actor* a = CurrentStage()->Cast().Props()[i].get();
        if (a != nullptr && strcasecmp(a->Identity().Name().c_str(), name) == 0) return a;
    }
    return nullptr;
}

// The null test matters: an empty slot also yields null, so a null actor would otherwise match the
// first empty slot. The result is the number that heldProp is compared with.
int WorldActions::PropSlotOf(const Actor* actor) const {
    if (!CurrentStage() || actor == nullptr) return -1;
    for (int i = 0; i < Stage::kMaxProps; ++i) {
        if (CurrentStage()->Cast().Props()[i].get() == actor) return i;
    }
    return -1;
}

// 0 stands for no current region. The number goes out with several messages that concern things in
// the region.
int WorldActions::CurrentRegionNumber() const {
    if (!CurrentStage() || CurrentStage()->Regions().Current() == nullptr) return 0;
    return CurrentStage()->Regions().Current()->regionNumber;
}

void WorldActions::PlaceActor(Actor* actor, const float* position, const float* front, const float* up,
                              const char* marker) {
    // Without a scene node there is nothing to move, so the call ends here. No result is returned:
    // a caller can't learn whether the actor was placed.
    if (actor == nullptr || actor->Node() == 0) return;
    SceneNodeHandle node(actor->Node());
    // A marker that is found and has a node wins over the position. If it is not found, a given
    // position is used instead; with neither, nothing moves.
    const MarkerRef m = marker != nullptr ? FindMarker(marker) : MarkerRef{};
    if (m && m.node != 0) {
        float p[3] = {}, f[3] = {}, u[3] = {};
        if (!NodePosition(m.node, p, f, u)) return;
        // The lift follows the marker's own up axis. With up (0, 0, 1) a marker at height 100 puts
        // the actor at 150; a tilted marker shifts it sideways too.
        for (int i = 0; i < 3; ++i) p[i] += kMarkerLift * u[i];
        // The world is Z-up: the actor stands upright whatever the marker's tilt.
        f[2] = 0.0f;
        float upright[3] = {0.0f, 0.0f, 1.0f};
        // A marker that faces straight up or down has no direction left once its height part is
        // cleared. The Y axis is used then, because a zero vector gives no facing.
        if (f[0] == 0.0f && f[1] == 0.0f) f[1] = 1.0f;
        node.SetWorldPose(p, f, upright);
    } else if (position != nullptr) {
        // Without a direction the actor keeps the one it has.
        float here[3], f[3] = {0, 1, 0}, u[3] = {0, 0, 1};
        node.GetWorldPose(here, f, u);
        if (front != nullptr) std::copy(front, front + 3, f);
        if (up != nullptr) std::copy(up, up + 3, u);
        node.SetWorldPose(position, f, u);
    } else {
        return;
    }
    // Both ways of placing end here, so a plain position is settled on the ground too, though only
    // the marker's was lifted first.
    if (CurrentStage()) CurrentStage()->PlaceOnGround(actor->Node());
}

// Turns the actor without moving it. Null actors and unknown markers are ignored, so handlers can
// pass on their lookups unchecked.
void WorldActions::ActorFaceTo(Actor* actor, const float* position, const char* marker) {
    float target[3];
    if (actor == nullptr || !TargetPoint(world_, position, marker, target)) return;
    actor->TurnToFace(target);
}

namespace {
// The shared body of walking and running. The actor is first turned towards the target at once,
// then told to move.
void GoTo(GameWorld& w, Actor* actor, const float* position, const char* marker, bool run) {
    float target[3], at[3];
    if (actor == nullptr || !TargetPoint(w, position, marker, target)) return;
    if (NodePosition(actor->Node(), at)) {
        // Only the level part of the direction is used, so the actor does not lean on slopes. From
        // (0, 0, 0) to (30, 40, 10) the front is (30, 40, 0).
        float front[3] = {target[0] - at[0], target[1] - at[1], 0.0f};
        // With the target straight above, below or on the actor there is no level direction, so it
        // keeps the facing it has.
        if (front[0] != 0.0f || front[1] != 0.0f) {
            float up[3] = {0, 0, 1};
            SceneNodeHandle(actor->Node()).SetWorldPose(nullptr, front, up);
        }
    }
    if (run)
        actor->RunTo(target);
    else
        actor->WalkTo(target);
}
}  // namespace

void WorldActions::ActorWalkTo(Actor* actor, const float* position, const char* marker) {
    GoTo(world_, actor, position, marker, false);
}

void WorldActions::ActorRunTo(Actor* actor, const float* position, const char* marker) {
    GoTo(world_, actor, position, marker, true);
}

void WorldActions::ActorPlayAct(Actor* actor, int act) {
    if (actor == nullptr) return;
    actor->PlayEmoteClip(act);
}

// Lets go of the prop the player holds; -1 means none. The message needs the slot number, so it
// goes out before the number is cleared.
void WorldActions::ReleaseHeldProp() {
    if (local_.heldProp < 0) return;
    if (Link() != nullptr) Link()->SendReleaseObject(local_.heldProp);
    local_.heldProp = -1;
}

void WorldActions::SetPlayerPosition(const float* position, const float* front, const float* up,
                                     const char* marker) {
    if (!CurrentStage()) return;
    PlaceActor(CurrentStage()->Player(), position, front, up, marker);
    // The camera snaps after the actor is placed, so that it takes its place from the new
    // position. The snap and the release of the prop happen even if the marker was not found.
    if (CurrentStage()->Camera()) CurrentStage()->Camera()->SnapBehind();
    ReleaseHeldProp();
}

void WorldActions::TeleportAllPlayers(const float* position, const char* marker) {
    if (!CurrentStage()) return;
    // Places only the actors in the remote players' slots. The local player's own actor is not
    // placed by this call.
    for (auto& r : CurrentStage()->Cast().RemotePlayers()) {
        if (r) PlaceActor(r.get(), position, nullptr, nullptr, marker);
    }
}

void WorldActions::TeleportTeamPlayers(const float* position, const char* marker) {
    if (!CurrentStage() || world_.LocalStats() == nullptr) return;
    for (auto& r : CurrentStage()->Cast().RemotePlayers()) {
        // An actor without stats has no team to compare and is skipped. The team is the local
        // player's, so the call does nothing without local stats.
        if (r && r->Stats() != nullptr && SameTeam(*r->Stats(), *world_.LocalStats()))
            PlaceActor(r.get(), position, nullptr, nullptr, marker);
    }
}

void WorldActions::ShowNpc(const char* name, int show) {
    Actor* npc = FindNpc(name);
    if (npc == nullptr) return;
    if (show) {
        npc->Show();
        return;
    }
    // A prop the player is holding is let go before it is hidden, so the player does not go on
    // holding something that can't be seen.
    if (local_.heldProp >= 0 && PropSlotOf(npc) == local_.heldProp) ReleaseHeldProp();
    npc->Hide();
}

void WorldActions::ShowNpcWeapon(const char* name, int show) {
    Actor* npc = FindNpc(name);
    if (npc == nullptr) return;
    // An actor has up to two weapon nodes, and 0 means that there is none in that place.
    for (uint32_t weapon : {npc->Equipment().WeaponNode(0), npc->Equipment().WeaponNode(1)}) {
        if (weapon != 0) SceneNodeHandle(weapon).SetVisible(show);
    }
}

void WorldActions::PlaceNpcAtMarker(const char* text) {
    std::string npcName, marker;
    // The text is "npc_marker", cut at the first underscore: "guard_gate_left" puts "guard" at
    // "gate_left". An NPC whose name holds an underscore can't be reached this way.
    if (!CutPair(text, &npcName, &marker)) return;
    Actor* npc = FindNpc(npcName.c_str());
    if (npc == nullptr) return;
    PlaceActor(npc, nullptr, nullptr, nullptr, marker.c_str());
    // The reset follows the placing, and runs even when the marker was not found, since PlaceActor
    // reports nothing.
    npc->Motion().ResetSmoothing();
}

// Stores the block word and applies it to the local player at once. It sends nothing; SetBlock
// sends the message and then calls this.
void WorldActions::ApplyBlock(const char* name, int block) {
    const MarkerRef m = FindMarker(name);
    if (!m) return;
    *m.block = block;
    Actor* player = LocalPlayer(world_);
    // Only the value 1 blocks. Any other value is stored as given but releases the player: with 2
    // the word reads 2 and the block is let go.
    if (block == 1) {
        if (player != nullptr && m.node != 0) player->BlockAgainst(m.node, 0, 0);
        plat::DebugPrintf("\nBLOCK:%s", plat::EscapeLogText(name).c_str());
    } else {
        if (player != nullptr && m.node != 0) player->ReleaseBlock(m.node);
        plat::DebugPrintf("\nRELEASE:%s", plat::EscapeLogText(name).c_str());
    }
}

void WorldActions::ApplyObjectState(const char* text, int state) {
    std::string regionName, objectName;
    // The text is "region_object". The state is checked here, before any lookup, so the switch
    // below sees only 0 to 4.
    if (state < 0 || state > 4 || !CutPair(text, &regionName, &objectName)) return;
    Region* region = FindRegion(world_, regionName);
    SceneObject* o = region != nullptr ? region->scene.FindObject(objectName.c_str()) : nullptr;
    if (o == nullptr) return;
    SceneNodeHandle node(o->node);
    switch (state) {
        // States 0 and 1 are the ones that set the fade word, to 2 and 1; the others leave it as
        // it was. State 0 also leaves the visibility alone.
        case 0:
            node.SetVertexMode(1);
            node.SetShowBounds(0);
            o->fade = 2;
            break;
        case 1:
            node.SetVisible(1);
            node.SetVertexMode(1);
            node.SetShowBounds(0);
            o->fade = 1;
            break;
        case 2:
            node.SetVisible(1);
            node.SetVertexMode(3);
            node.SetShowBounds(0);
            break;
        case 3:
            node.SetVisible(1);
            node.SetVertexMode(2);
            node.SetShowBounds(0);
            node.SetVisible(1);
            node.SetVertexMode(1);
            node.SetShowBounds(1);
            break;
        case 4:
            node.SetVisible(1);
            node.SetVertexMode(1);
            node.SetShowBounds(1);
            break;
        default:
            break;
    }
}

void WorldActions::ApplyObjectPose(const char* text, int looping) {
    // region_object_pose_sound: the object's own name may hold underscores.
    std::string regionName, rest;
    if (!CutPair(text, &regionName, &rest)) return;
    // The two numbers are taken from the right. "hall_big_door_2_15" first gives region "hall" and
    // rest "big_door_2_15"; then the last underscore cuts off sound 15, the one before it pose 2,
    // and "big_door" is left as the object.
    const size_t soundCut = rest.rfind('_');
    // The cut must not be 0: soundCut - 1 below is unsigned and would wrap round.
    if (soundCut == std::string::npos || soundCut == 0) return;
    const size_t poseCut = rest.rfind('_', soundCut - 1);
    // A cut at 0 would leave an empty object name.
    if (poseCut == std::string::npos || poseCut == 0) return;
    int pose = 0, sound = 0;
    // Both numbers must be read in full before anything is looked up, so a malformed text changes
    // nothing.
    if (!ReadInt(rest.substr(poseCut + 1, soundCut - poseCut - 1), &pose) ||
        !ReadInt(rest.substr(soundCut + 1), &sound))
        return;
    Region* region = FindRegion(world_, regionName);
    SceneObject* o = region != nullptr ? region->scene.FindObject(rest.substr(0, poseCut).c_str()) : nullptr;
    if (o != nullptr) PoseCharacter(*o, pose, looping, sound, world_);
}

void WorldActions::ApplyTrap(const char* text) {
    if (text == nullptr || !CurrentStage() || CurrentStage()->CurrentScene() == nullptr) return;
    std::string name(text);
    int sound = 0;
    // An underscore or a space may part the object from its sound: "spikes_12" is object "spikes"
    // with sound 12. The first one found cuts, so the object's name can hold neither.
    const size_t cut = name.find_first_of("_ ");
    if (cut != std::string::npos) {
        // A sound that can't be read only silences the trap; it still springs. The number must be
        // read before the resize below, which throws that part away.
        if (!ReadInt(name.substr(cut + 1), &sound)) sound = 0;
        name.resize(cut);
    }
    // The text names no region, so the object is looked for in the current scene alone.
    SceneObject* o = CurrentStage()->CurrentScene()->FindObject(name.c_str());
    if (o != nullptr) PoseCharacter(*o, 1, 0, sound, world_);
}

void WorldActions::ChangeAttribute(int id, int op, int value, int scope) {
    if (!CurrentStage() || world_.LocalStats() == nullptr) return;
    // The checks come before the message, so a refused change is neither sent nor made here. The
    // ops 0 to 2 are set, add and subtract.
    if (!ActorStats::IsPlainAttrId(id) || op < 0 || op > 2) {
        Refuse("attribute", std::to_string(id));
        return;
    }
    // The scope travels only in the message. The change below is made to the local record whatever
    // the scope is.
    if (Link() != nullptr) Link()->SendSetAttr(scope, id, op, value);
    world_.LocalStats()->ChangeAttr(id, op, value);
}

void WorldActions::ChangeItem(const char* text, int op, int value, int scope) {
    if (!CurrentStage() || world_.LocalStats() == nullptr || text == nullptr) return;
    std::string typeText, idText;
    int type = 0, id = 0;
    // The text is "type_id", so "3_120" is type 3, item 120. Types run from 1 to 31 and ids from 0
    // to 8191, the limits of the message's bit fields; a larger value would not fit there.
    if (!CutPair(text, &typeText, &idText) || !ReadInt(typeText, &type) || !ReadInt(idText, &id) ||
        type < 1 || type > kMaxItemType || id < 0 || id > kMaxItemId || op < 0 || op > 2) {
        Refuse("item", text);
        return;
    }
    if (Link() != nullptr) Link()->SendSetItem(scope, type, id, op, value);
    world_.LocalStats()->ChangeItemCountQuiet(type, id, op, value);
}

void WorldActions::ChangeMoney(int op, int value, int scope) {
    if (!CurrentStage() || world_.LocalStats() == nullptr) return;
    // A wrong op is dropped without a log entry, unlike in ChangeAttribute and ChangeItem.
    if (op < 0 || op > 2) return;
    if (Link() != nullptr) Link()->SendSetMoney(scope, op, value);
    world_.LocalStats()->ChangeMoney(op, value);
}

void WorldActions::EquipItem(int type, int id, int count, int slot) {
    if (world_.LocalStats() == nullptr) return;
    // Type 0 is accepted here, while ChangeItem starts at 1. The slot is checked first because it
    // picks the place in the equipment.
    if (slot < 0 || slot >= ActorStats::kEquipmentSlots || type < 0 || type > kMaxItemType || id < 0 ||
        id > kMaxItemId) {
        Refuse("equipment",
               std::to_string(type) + "_" + std::to_string(id) + " slot " + std::to_string(slot));
        return;
    }
    world_.LocalStats()->EquipItem(type, id, count, slot);
    // The local record gets the count as given, but the message carries 0 for a negative one. Here
    // the local change comes before the message.
    if (Link() != nullptr) Link()->SendSetEquip(0, slot, type, id, count < 0 ? 0 : count);
}

void WorldActions::ChangeRaceVar(int op, int n, int value) {
    if (!world_.CurrentGameMode()) return;
    if (n < 0 || n >= GameWorld::kRaceVarCount) {
        Refuse("race variable", std::to_string(n));
        return;
    }
    // The sum is made in 64 bits, because adding two large 32-bit values would overflow, which is
    // undefined for signed integers.
    int64_t v = world_.Session().RaceVar(n);
    if (op == kScriptSet)
        v = value;
    else if (op == kScriptAdd)
        v += value;
    else if (op == kScriptSubtract)
        v -= value;
    world_.Session().SetRaceVar(n, static_cast<int32_t>(v));
    // Race variable 8 holds the player's points. They are copied to the stats and sent after a
    // change to any variable, so both stay in step without asking which one changed.
    const int points = world_.Session().RaceVar(8);
    if (world_.LocalStats() != nullptr) world_.LocalStats()->SetPoints(points);
    if (Link() != nullptr) Link()->SendSetRaceVar(points);
}

int WorldActions::RaceVar(int n) const {
    if (!world_.CurrentGameMode() || n < 0 || n >= GameWorld::kRaceVarCount) return 0;
    return world_.Session().RaceVar(n);
}

void WorldActions::StartRace() {
    GameMode* mode = world_.CurrentGameMode();
    // Without a link the race global reads 0: the race may start, alone.
    WorldLink* link = Link();
    // Two marks guard against a second start: the local running flag and global 0 on the server,
    // which another player may have set.
    if (world_.Session().RaceRunning() || (link != nullptr && link->QueryGlobal(0) != 0)) return;
    world_.Session().SetRaceTime(-3.0f);  // a three-second count-in
    if (link != nullptr) link->SendStartRace(-3.0f);
    if (mode) mode->StartCountIn(-3.0f);
    // The local flag makes a repeated call return early. Global 0, set just below, tells the same
    // to the other players, and EndRace expects to find 1 there.
    world_.Session().SetRaceRunning(true);
    if (link != nullptr) link->SendSetGlobal(0, 1);
    if (mode) mode->PlaceFlags();
}

void WorldActions::EndRace(int value) {
    GameMode* mode = world_.CurrentGameMode();
    // Without a link the race global reads 0: no race runs to be ended.
    WorldLink* link = Link();
    if (!world_.Session().RaceRunning() || link == nullptr || link->QueryGlobal(0) != 1) return;
    if (link != nullptr) link->SendEndRace(value);
    if (link != nullptr) link->SendSetGlobal(0, 0);
    // The flag is cleared before the phase changes. Should the game-set entry call EndRace again,
    // that call stops at the running check and sends no second message.
    world_.Session().SetRaceRunning(false);
    // The server passes the end only to the other players, so the one who
    // ends the race enters the game-set phase here, as a start counts in
    // here. The game mode's own game-set entry calls this too: not again.
    if (mode && mode->Phase() != GameMode::kGameSet) mode->EnterPhase(GameMode::kGameSet);
}

void WorldActions::ApplyStartRace(float time) {
    GameMode* mode = world_.CurrentGameMode();
    // Starts the race here without sending anything. A start that arrives while a race is running
    // is ignored, so the count-in does not begin again.
    if (world_.Session().RaceRunning()) return;
    world_.Session().SetRaceTime(time);
    world_.Session().SetRaceRunning(true);
    if (mode) mode->StartCountIn(time);
}

void WorldActions::ApplyEndRace() {
    GameMode* mode = world_.CurrentGameMode();
    // The receiving side of a race's end: nothing is sent and the server's global is not asked. A
    // second end finds the flag cleared and does nothing.
    if (!world_.Session().RaceRunning()) return;
    world_.Session().SetRaceTime(0.0f);
    world_.Session().SetRaceRunning(false);
    if (mode) mode->EnterPhase(GameMode::kGameSet);
}

void WorldActions::OpenShop(int shopNumber) {
    // Mouse look goes off and the cursor is shown even if there is no player record, in which case
    // no shop opens.
    world_.Interface().SetMouseLook(false);
    world_engine::SetImageVisible(world_.ViewState().cursorImage, 1);
    // Scripts count shops from 1 and the record from 0, so shop 1 opens number 0.
    if (local_.playerRecord) local_.playerRecord->OpenShop(shopNumber - 1);
}

void WorldActions::CancelShop() {
    if (local_.playerRecord) local_.playerRecord->FinishShop();
}

// Without a link no server holds the groups: each reads 0.
int WorldActions::QueryItemGroup(int group) {
    return Link() != nullptr ? Link()->QueryItemGroup(group) : 0;
}

// There are five status flags, numbered 0 to 4. Other numbers are ignored without a log entry.
void WorldActions::StartStatusEffect(int index) {
    if (index >= 0 && index < 5) local_.statusFlags[index] = 1;
}

void WorldActions::EndStatusEffect(int index) {
    if (index >= 0 && index < 5) local_.statusFlags[index] = 0;
}

void WorldActions::OnAttributeChanged(int attributeId, int change) {
    // Only a change of health is shown: a red number over the player.
    if (attributeId != stats_id::kHealth) return;
    if (Actor* player = CurrentStage() ? CurrentStage()->Player() : nullptr)
        player->Services().ShowFloatingNumber(*player, kNumberHit, change);
}

void WorldActions::ResetNpcsAndEquipmentSet() {
    if (Stage* stage = CurrentStage()) stage->ReapplyHiddenProps();
    if (world_.LocalStats()) world_.LocalStats()->SelectEquipmentSet(0);
}

// ================================================================ plain functions

void RequestTimedItem(WorldLink* link, const char* text) {
    if (text == nullptr) return;
    // delay _ word _ type _ id _ place (the place keeps its underscores)
    std::string parts[4];
    // After the loop p stands at the place. "30_box_3_120_gate_left" gives delay 30, type 3, id
    // 120 and place "gate_left"; the word "box" is only stepped over.
    const char* p = text;
    for (auto& part : parts) {
        const char* cut = std::strchr(p, '_');
        if (cut == nullptr) {
            Refuse("timed item", text);
            return;
        }
        part.assign(p, static_cast<size_t>(cut - p));
        p = cut + 1;
    }
    int delay = 0, type = 0, id = 0;
    // The place is the rest of the text, so the loop can't tell that it is empty; it is tested
    // here with the numbers.
    if (!ReadInt(parts[0], &delay) || !ReadInt(parts[2], &type) || !ReadInt(parts[3], &id) || *p == '\0') {
        Refuse("timed item", text);
        return;
    }
    std::string place(p);
    if (place.size() > kPlaceNameMax) place.resize(kPlaceNameMax);
    // Money travels as an amount where other items carry their id: a box of
    // 60 coins must not arrive as a single coin.
    if (link != nullptr)
        link->SendTimeItem(delay, type, id, place.c_str(),
                           type == static_cast<int>(gamelink::kMoneyItemType) ? id : 1);
}

// An unknown number reads 0 without a log entry, while SetScriptGlobal logs it. Nothing is kept
// locally, so without a link a value that was set is dropped and reads back as 0.
int GetScriptGlobal(WorldLink* link, int n) {
    if (n < 0 || n >= kGlobalCount) return 0;
    return link != nullptr ? link->QueryGlobal(n) : 0;
}

void SetScriptGlobal(WorldLink* link, int n, int value) {
    if (n < 0 || n >= kGlobalCount) {
        Refuse("global", std::to_string(n));
        return;
    }
    if (link != nullptr) link->SendSetGlobal(n, value);
}

// ================================================================ conditions

int32_t WorldScriptHandlers::Attribute(int32_t scope, int32_t id, int32_t value) {
    // -1 means there is no stage or no local record to ask. A refused id answers 0 instead.
    if (!world_.CurrentStage() || world_.LocalStats() == nullptr) return -1;
    if (!ActorStats::IsPlainAttrId(id)) {
        Refuse("attribute", std::to_string(id));
        return 0;
    }
    if (scope == kScopeLocal) return world_.LocalStats()->GetAttr(id);
    const ActorStats* recs[4];
    const int n = ScopeRecords(world_, scope, recs);
    // recs[0] exists here because the local stats were checked above and ScopeRecords puts them
    // first.
    int32_t out = recs[0]->GetAttr(id);
    for (int i = 1; i < n; ++i) {
        const int32_t v = recs[i]->GetAttr(id);
        // The value picks which end of the group counts: below 1 the lowest, otherwise the
        // highest. For records of 40, 75 and 10, value 0 gives 10 and value 1 gives 75.
        out = value < 1 ? std::min(out, v) : std::max(out, v);
    }
    return out;
}

int32_t WorldScriptHandlers::ItemCount(int32_t scope, int32_t type, int32_t id) {
    if (!world_.CurrentStage() || world_.LocalStats() == nullptr) return -1;
    // The local scope answers with the real count. The wider scopes answer only 1 or 0, for
    // holding at least one.
    if (scope == kScopeLocal) return world_.LocalStats()->CountItem(type, id);
    return AnyOrAll(world_, scope, [&](const ActorStats& s) { return s.CountItem(type, id) > 0; });
}

int32_t WorldScriptHandlers::Flag(int32_t scope, int32_t a, int32_t b, int32_t c, int32_t value) {
    if (!world_.CurrentStage() || world_.LocalStats() == nullptr) return -1;
    // The local scope returns the entry itself for the script to compare. The value is used only
    // by the wider scopes, which answer 1 or 0.
    if (scope == kScopeLocal) return world_.LocalStats()->GetTableEntry(a, b, c);
    return AnyOrAll(world_, scope, [&](const ActorStats& s) { return s.GetTableEntry(a, b, c) == value; });
}

int32_t WorldScriptHandlers::Equipped(int32_t scope, int32_t type, int32_t id) {
    if (!world_.CurrentStage() || world_.LocalStats() == nullptr) return -1;
    // The stats take the item as "type_id" text. It is built once and shared by the test for each
    // record.
    const std::string text = std::to_string(type) + "_" + std::to_string(id);
    if (scope == kScopeLocal) return world_.LocalStats()->IsItemEquipped(text.c_str());
    return AnyOrAll(world_, scope, [&](const ActorStats& s) { return s.IsItemEquipped(text.c_str()) != 0; });
}

int32_t WorldScriptHandlers::Money(int32_t scope) {
    if (!world_.CurrentStage() || world_.LocalStats() == nullptr) return -1;
    const ActorStats* recs[4];
    const int n = ScopeRecords(world_, scope, recs);
    // Money is added over the scope's records in 64 bits and then held to the 32-bit range: two
    // purses of 2000000000 give 2147483647 and not a negative number.
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += recs[i]->GetMoney();
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int32_t WorldScriptHandlers::QueryMonster(std::string_view group) {
    if (!world_.CurrentStage()) return 0;
    // Without a link no server knows the group: no answer, as when the link is lost.
    WorldLink* link = world_.Link();
    const int32_t v = link != nullptr ? link->QueryMonster(Str(group).c_str()) : -1;
    // The order of this test matters. Without a link v is -1, so the first half is true and the
    // null link is never used. A script sees 0 for no answer, the same as for a real 0.
    if (v < 0 || link->WaitFailed()) {
        plat::DebugPrintf("Warning: script MONSTER_%s: no answer from the server (link lost?)\n",
                          Str(group).c_str());
        return 0;
    }
    return v;
}

int32_t WorldScriptHandlers::NpcState(std::string_view npc) {
    const Actor* a = world_.Actions().FindNpc(Str(npc).c_str());
    return a != nullptr ? a->PlayerSide().MoveMode() : 0;
}

int32_t WorldScriptHandlers::TimerSeconds(int32_t n) {
    const GameTimer* t = world_.Timers().Timer(n);
    // Part seconds are dropped, so 2.9 reads as 2. A timer that does not exist reads 0.
    return t != nullptr ? static_cast<int32_t>(t->Elapsed()) : 0;
}

int32_t WorldScriptHandlers::RaceVar(int32_t n) {
    return world_.Actions().RaceVar(n);
}

int32_t WorldScriptHandlers::BlockWord(std::string_view marker) {
    const WorldActions::MarkerRef m = world_.Actions().FindMarker(Str(marker).c_str());
    return m ? *m.block : 0;
}

int32_t WorldScriptHandlers::ScriptGlobal(int32_t n) {
    if (!world_.CurrentStage()) return 0;
    return GetScriptGlobal(world_.Link(), n);
}

int32_t WorldScriptHandlers::TouchesMarker(std::string_view marker) {
    return world_.Actions().IsPlayerInMarker(Str(marker).c_str());
}

int32_t WorldScriptHandlers::QueryItemGroup(std::string_view group) {
    if (!world_.CurrentStage()) return 0;
    // Without a link no server knows the group: no answer, as when the link is lost.
    WorldLink* link = world_.Link();
    const int32_t v = link != nullptr ? link->QueryItemGroupByName(Str(group).c_str()) : -1;
    // As in QueryMonster, v < 0 must be tested first, because it covers the null link.
    if (v < 0 || link->WaitFailed()) {
        plat::DebugPrintf("Warning: script ITEMGROUP_%s: no answer from the server (link lost?)\n",
                          Str(group).c_str());
        return 0;
    }
    return v;
}

int32_t WorldScriptHandlers::SceneId() {
    return world_.Actions().CurrentRegionNumber();
}

int32_t WorldScriptHandlers::EnableWord(std::string_view marker) {
    const WorldActions::MarkerRef m = world_.Actions().FindMarker(Str(marker).c_str());
    return m ? *m.enable : 0;
}

// ================================================================ assignments

void WorldScriptHandlers::ChangeAttribute(int32_t scope, int32_t id, int32_t op, int32_t value) {
    // The handlers take the scope first and the actions take it last. These are all integers, so
    // the compiler would not notice a mix-up.
    world_.Actions().ChangeAttribute(id, op, value, scope);
}

void WorldScriptHandlers::ChangeItem(int32_t scope, int32_t type, int32_t id, int32_t op, int32_t value) {
    // The action reads its item from "type_id" text, so the numbers are joined again here. Bad
    // ones are refused there: type -1 makes "-1_5", which reads as -1 and falls below 1.
    const std::string text = std::to_string(type) + "_" + std::to_string(id);
    world_.Actions().ChangeItem(text.c_str(), op, value, scope);
}

void WorldScriptHandlers::SetFlag(int32_t scope, int32_t a, int32_t b, int32_t c, int32_t value) {
    if (!world_.CurrentStage() || world_.LocalStats() == nullptr) return;
    // The table's indexes run 0 to 2, 0 to 5 and 0 to 4. They are checked before the message, so a
    // bad index is neither sent nor stored.
    if (a < 0 || a > 2 || b < 0 || b > 5 || c < 0 || c > 4) return;
    if (WorldLink* link = world_.Link()) link->SendSetFlag(scope, a, b, c, value);
    world_.LocalStats()->SetTableEntry(a, b, c, value);
}

void WorldScriptHandlers::ChangeMoney(int32_t scope, int32_t op, int32_t value) {
    world_.Actions().ChangeMoney(op, value, scope);
}

void WorldScriptHandlers::SetMonster(std::string_view group, int32_t value) {
    if (!world_.CurrentStage()) return;
    // Only the server is told. No count is kept here, so without a link the command has no effect.
    if (WorldLink* link = world_.Link()) link->SendSetMonster(Str(group).c_str(), value);
}

void WorldScriptHandlers::SetNpcState(std::string_view npc, int32_t value) {
    if (Actor* a = world_.Actions().FindNpc(Str(npc).c_str())) a->PlayerSide().EnterScriptedState(value);
}

void WorldScriptHandlers::ChangeNpcHp(std::string_view npc, int32_t op, int32_t value) {
    // The op is handed on as a plain number, so renumbering the script's ops must stop the build
    // and not change what happens to health.
    static_assert(kScriptSet == 0 && kScriptAdd == 1 && kScriptSubtract == 2, "the combat part's ops");
    if (Actor* a = world_.Actions().FindNpc(Str(npc).c_str())) a->Combat().ChangeHealth(op, value);
}

void WorldScriptHandlers::ChangeRaceVar(int32_t op, int32_t n, int32_t value) {
    world_.Actions().ChangeRaceVar(op, n, value);
}

void WorldScriptHandlers::SetBlock(std::string_view marker, int32_t value) {
    if (!world_.CurrentStage()) return;
    const std::string name = Str(marker);
    // The region number goes with the name because the marker belongs to the region the sender is
    // in.
    if (WorldLink* link = world_.Link())
        link->SendSetBlock(name.c_str(), value, world_.Actions().CurrentRegionNumber());
    world_.Actions().ApplyBlock(name.c_str(), value);
}

// The leading :: picks the free function. Inside the class this method's own name hides it.
void WorldScriptHandlers::SetScriptGlobal(int32_t n, int32_t value) {
    if (!world_.CurrentStage()) return;
    ::SetScriptGlobal(world_.Link(), n, value);
}

void WorldScriptHandlers::SetItemGroup(std::string_view group, int32_t value) {
    if (!world_.CurrentStage()) return;
    if (WorldLink* link = world_.Link()) link->SendSetItemGroupByName(Str(group).c_str(), value);
}

void WorldScriptHandlers::SetEnable(std::string_view marker, int32_t value) {
    const WorldActions::MarkerRef m = world_.Actions().FindMarker(Str(marker).c_str());
    // Only the local word changes. Unlike SetBlock, no message is sent.
    if (m) *m.enable = value;
}

// ================================================================ actions

void WorldScriptHandlers::ChangeRegion(std::string_view region) {
    if (!world_.CurrentStage()) return;
    world_.ChangeRegion(Str(region).c_str());
}

void WorldScriptHandlers::SetPlayerPosition(std::string_view marker) {
    world_.Actions().SetPlayerPosition(nullptr, nullptr, nullptr, Str(marker).c_str());
}

void WorldScriptHandlers::TeleportAllPlayers(std::string_view marker) {
    const std::string name = Str(marker);
    const WorldActions::MarkerRef m = world_.Actions().FindMarker(name.c_str());
    float at[3] = {};
    // The marker must have a position, since it is sent along with the name. If it has none,
    // nothing is sent and nobody is moved.
    if (!m || !NodePosition(m.node, at)) return;
    if (WorldLink* link = world_.Link()) link->SendTeleportAll(name.c_str(), at);
    world_.Actions().TeleportAllPlayers(nullptr, name.c_str());
}

void WorldScriptHandlers::TeleportTeamPlayers(std::string_view marker) {
    // Sent like TELEALLPLAYER: moved only here, the next snapshot would undo it.
    const std::string name = Str(marker);
    const WorldActions::MarkerRef m = world_.Actions().FindMarker(name.c_str());
    float at[3] = {};
    // The local stats are needed because their team word goes with the message and picks who is
    // moved here.
    if (!m || !NodePosition(m.node, at) || world_.LocalStats() == nullptr) return;
    if (WorldLink* link = world_.Link())
        link->SendTeleportTeam(name.c_str(), at, world_.LocalStats()->Word(versus::kTeamWord));
    world_.Actions().TeleportTeamPlayers(nullptr, name.c_str());
}

void WorldScriptHandlers::PlayerGoTo(ScriptMove how, std::string_view marker) {
    // The player may be null here; the three actions ignore a null actor.
    Actor* player = LocalPlayer(world_);
    const std::string name = Str(marker);
    if (how == ScriptMove::kFace)
        world_.Actions().ActorFaceTo(player, nullptr, name.c_str());
    else if (how == ScriptMove::kWalk)
        world_.Actions().ActorWalkTo(player, nullptr, name.c_str());
    else
        world_.Actions().ActorRunTo(player, nullptr, name.c_str());
}

void WorldScriptHandlers::PlayerAct(int32_t act) {
    world_.Actions().ActorPlayAct(LocalPlayer(world_), act);
}

void WorldScriptHandlers::ShowNpcWeapon(std::string_view npc, int32_t show) {
    if (!world_.CurrentStage()) return;
    const std::string name = Str(npc);
    if (WorldLink* link = world_.Link())
        link->SendShowNpcWeapon(name.c_str(), show, world_.Actions().CurrentRegionNumber());
    world_.Actions().ShowNpcWeapon(name.c_str(), show);
}

void WorldScriptHandlers::ShowNpc(std::string_view npc, int32_t show) {
    if (!world_.CurrentStage()) return;
    const std::string name = Str(npc);
    if (WorldLink* link = world_.Link())
        link->SendShowNpc(name.c_str(), show, world_.Actions().CurrentRegionNumber());
    world_.Actions().ShowNpc(name.c_str(), show);
}

void WorldScriptHandlers::SetNpcPosition(std::string_view text) {
    if (!world_.CurrentStage()) return;
    const std::string t = Str(text);
    // The whole "npc_marker" text is sent uncut, before it is known whether the two names exist
    // here.
    if (WorldLink* link = world_.Link()) link->SendSetNpcPosition(t.c_str());
    world_.Actions().PlaceNpcAtMarker(t.c_str());
}

void WorldScriptHandlers::NpcGoTo(ScriptMove how, std::string_view npc, std::string_view marker) {
    // An NPC is moved only on this machine; no message goes out, unlike for SetNpcPosition.
    Actor* a = world_.Actions().FindNpc(Str(npc).c_str());
    const std::string name = Str(marker);
    if (a == nullptr) return;
    if (how == ScriptMove::kFace)
        world_.Actions().ActorFaceTo(a, nullptr, name.c_str());
    else if (how == ScriptMove::kWalk)
        world_.Actions().ActorWalkTo(a, nullptr, name.c_str());
    else
        world_.Actions().ActorRunTo(a, nullptr, name.c_str());
}

void WorldScriptHandlers::NpcAct(std::string_view npc, int32_t act) {
    world_.Actions().ActorPlayAct(world_.Actions().FindNpc(Str(npc).c_str()), act);
}

void WorldScriptHandlers::PlayMusic(int32_t sound, int32_t loop) {
    if (!world_.CurrentStage()) return;
    if (!KnownSound(world_, sound)) {
        Refuse("music", std::to_string(sound));
        return;
    }
    // The loop flag becomes a play mode: 0 gives 2, anything else gives 1. PlaySound maps it the
    // same way.
    if (world_.Media() != nullptr) world_.Media()->PlayTableMusic(sound, loop == 0 ? 2 : 1);
}

void WorldScriptHandlers::StopMusic() {
    if (!world_.CurrentStage()) return;
    if (world_.Media() != nullptr) world_.Media()->StopMusic();
}

void WorldScriptHandlers::PlaySound(int32_t sound, int32_t loop) {
    if (!world_.CurrentStage()) return;
    if (!KnownSound(world_, sound)) {
        Refuse("sound", std::to_string(sound));
        return;
    }
    if (world_.Sounds() != nullptr) world_.Sounds()->Play(sound, loop == 0 ? 2 : 1);
}

void WorldScriptHandlers::StopSound(int32_t sound) {
    if (!world_.CurrentStage()) return;
    // Unknown sounds are passed over quietly here and in PauseSound. PlaySound is the one that
    // logs them.
    if (KnownSound(world_, sound) && world_.Sounds() != nullptr) world_.Sounds()->StopSound(sound);
}

void WorldScriptHandlers::PauseSound(int32_t sound) {
    if (!world_.CurrentStage()) return;
    if (KnownSound(world_, sound) && world_.Sounds() != nullptr) world_.Sounds()->PauseSound(sound);
}

void WorldScriptHandlers::StartTimer(int32_t n, int32_t seconds, std::string_view label, int32_t value,
                                     int32_t localOnly) {
    if (!world_.CurrentStage()) return;
    world_.Timers().Start(n, static_cast<float>(seconds), Str(label).c_str(), value, localOnly);
}

void WorldScriptHandlers::StopTimer(int32_t n) {
    if (!world_.CurrentStage()) return;
    world_.Timers().Stop(n);
}

void WorldScriptHandlers::SpringTrap(std::string_view text) {
    if (!world_.CurrentStage()) return;
    const std::string t = Str(text);
    // ApplyTrap searches the current scene, so the current region's number goes with the message.
    if (WorldLink* link = world_.Link()) link->SendTrap(t.c_str(), world_.Actions().CurrentRegionNumber());
    world_.Actions().ApplyTrap(t.c_str());
}

void WorldScriptHandlers::SetObjectState(std::string_view text, int32_t show) {
    if (!world_.CurrentStage()) return;
    const std::string t = Str(text);
    // Here the text starts with a region's name, so the number is taken from the text. The object
    // need not be in the region the player is in.
    if (WorldLink* link = world_.Link())
        link->SendShowObject(t.c_str(), show, Region::RegionNumberOf(t.c_str()));
    world_.Actions().ApplyObjectState(t.c_str(), show);
}

void WorldScriptHandlers::PoseObject(std::string_view text, int32_t looping) {
    if (!world_.CurrentStage()) return;
    const std::string t = Str(text);
    if (WorldLink* link = world_.Link())
        link->SendObjectPose(t.c_str(), looping, Region::RegionNumberOf(t.c_str()));
    world_.Actions().ApplyObjectPose(t.c_str(), looping);
}

void WorldScriptHandlers::RunAuto(int32_t n) {
    if (!world_.CurrentStage()) return;
    if (WorldLink* link = world_.Link()) link->SendSetAuto(n);
    world_.RunAuto(n);
}

// Needs a stage, though the item itself is only asked for over the link. As in SetScriptGlobal, ::
// reaches the free function behind this method's name.
void WorldScriptHandlers::RequestTimedItem(std::string_view text) {
    if (!world_.CurrentStage()) return;
    ::RequestTimedItem(world_.Link(), Str(text).c_str());
}

void WorldScriptHandlers::SnapCameraBehind() {
    if (world_.CurrentStage() && world_.CurrentStage()->Camera())
        world_.CurrentStage()->Camera()->SnapBehind();
}

void WorldScriptHandlers::StartRace() {
    if (!world_.CurrentStage()) return;
    world_.Actions().StartRace();
}

void WorldScriptHandlers::EndRace() {
    if (!world_.CurrentStage()) return;
    // The script's command carries no value, so 0 is sent as the end value.
    world_.Actions().EndRace(0);
}

void WorldScriptHandlers::SpawnMarkerEffect(std::string_view marker, int32_t code) {
    world_.SpawnMarkerEffect(Str(marker).c_str(), code);
}

void WorldScriptHandlers::OpenShop(int32_t n) {
    if (!world_.CurrentStage()) return;
    world_.Actions().OpenShop(n);
}

void WorldScriptHandlers::ShowFloatingNumber(int32_t value) {
    // Only shows the number over the player; health is not changed here.
    if (Actor* player = LocalPlayer(world_))
        player->Services().ShowFloatingNumber(*player, kNumberHit, value);
}

void WorldScriptHandlers::StartTalkDelay(int32_t seconds) {
    if (!world_.CurrentStage()) return;
    world_.Timers().StartTalkDelay(static_cast<float>(seconds));
}

void WorldScriptHandlers::ShowNotice(int32_t stringIndex) {
    if (!world_.CurrentStage()) return;
    const GameDatabase* db = world_.Database();
    // The text is looked up before it is shown, so a wrong index ends in the log and not on the
    // screen.
    if (db == nullptr || db->GetString(stringIndex) == nullptr) {
        Refuse("string", std::to_string(stringIndex));
        return;
    }
    world_.Notice().ShowString(stringIndex);
}
