/*
 * Answers the characters' queries and requests by passing them on to what the world holds at that
 * moment: program-wide managers, the stage, the talk focus or the front end. Managers are looked
 * up on each call and not stored, so when one is missing a query gives a neutral value and a
 * request is dropped. A definition is acquired, read for clips, hit marks and body size, then
 * released. Delayed hits and projectiles are given actor pointers, which ForgetCharacter makes
 * them drop. SyncViewHandles gives the drawing lists their current handles.
 */
#include "game/world/world_actor_services.h"

#include <algorithm>

#include "characters/actor.h"
#include "characters/char_def_store.h"
#include "characters/floating_numbers.h"
#include "effects/actor_effect_view.h"
#include "effects/delayed_hits.h"
#include "effects/effect_manager.h"
#include "effects/effect_player.h"
#include "effects/magic_effects.h"
#include "effects/marker_effects.h"
#include "effects/projectiles.h"
#include "game/stage/scene.h"
#include "game/stage/shadows.h"
#include "game/stage/stage.h"
#include "game/stage/stage_effects.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "game/world/world_effects.h"
#include "scene/geometry/game_geometry.h"
#include "screens/front_end.h"
#include "screens/item_icons.h"
#include "talk/dialogue_host.h"
#include "talk/talk_session.h"

namespace {

// The attack clip whose hit marks say how its victims are blown away: the
// last of the three.
constexpr int kBlowClip = 24;

// Copies a clip's first hit marks into out2, which needs room for two rows, and returns how many
// it wrote. With three marks it writes two and returns 2; rows past the returned count are left as
// they were.
int MarksToRows(const CharDefinition* def, int clip, ActorHitRow* out2) {
    if (def == nullptr || out2 == nullptr) return 0;
    // A copy taken under the store's lock: the server thread may rewrite
    // the marks of a shared definition.
    const HitMarkList marks = def->HitMarks(clip);
    int n = 0;
    for (int i = 0; i < marks.count && i < 2; ++i)
        out2[n++] = ActorHitRow{marks.marks[i].value, marks.marks[i].frame};
    return n;
}

}  // namespace

ComboTimer* WorldActorServices::Combo() {
    return world_.Programs().Combo();
}

const GameDatabase* WorldActorServices::Database() {
    return world_.Database();
}

// The world itself is the pack source, so the pointer is never null and is good as long as the
// world.
PackEntrySource* WorldActorServices::Packs() {
    return &world_;
}

float WorldActorServices::AccelerationStep() {
    return world_.Tuning().SpeedUp();
}

const char* WorldActorServices::TextureFolder() {
    return world_.Limits().Folder(0);
}

// Without a definition store the result is null. The clip, hit row and radius queries below accept
// a null definition and answer 0.
CharDefinition* WorldActorServices::AcquireDefinition(int number, const char* name, const char* code,
                                                      const HitFrameRecord* row) {
    return world_.Programs().CharDefs() ? world_.Programs().CharDefs()->Acquire(number, name, code, row)
                                        : nullptr;
}

CharDefinition* WorldActorServices::AcquireNpcDefinition(int number, const char* name, const KongFuRecord* k1,
                                                         const KongFuRecord* k2, const KongFuRecord* k3) {
    return world_.Programs().CharDefs() ? world_.Programs().CharDefs()->AcquireFor(number, name, k1, k2, k3)
                                        : nullptr;
}

void WorldActorServices::ReleaseDefinition(CharDefinition* def) {
    if (CharDefStore* store = world_.Programs().CharDefs()) store->Release(def);
}

int WorldActorServices::ClipStart(const CharDefinition* def, int clip) {
    return def != nullptr ? def->Clip(clip).start : 0;
}

int WorldActorServices::ClipFrames(const CharDefinition* def, int clip) {
    return def != nullptr ? def->Clip(clip).frameCount : 0;
}

int WorldActorServices::HitRows(const CharDefinition* def, int clip, ActorHitRow* out2) {
    return MarksToRows(def, clip, out2);
}

int WorldActorServices::BlownAwayRows(const CharDefinition* def, ActorHitRow* out2) {
    return MarksToRows(def, kBlowClip, out2);
}

// The larger of the first two body extents: 3 and 5 give 5.
float WorldActorServices::BodyRadius(const CharDefinition* def) {
    return def != nullptr ? std::max(def->bodyShape[0], def->bodyShape[1]) : 0.0f;
}

std::string WorldActorServices::WeaponSkin(const char* model, int type0, int type1) {
    return FindWeaponSkinCode(world_.Database(), model, type0, type1);
}

void WorldActorServices::ShowFloatingNumber(Actor& a, int kind, int value) {
    const Vec3& c = a.Sector().CentrePoint();
    const float at[3] = {c.x, c.y, c.z};
    // Spawn takes the value before the kind, the reverse of this method's own order; both are
    // passed as plain numbers, so a mix-up may well compile.
    if (FloatingNumbers* numbers = world_.Programs().Numbers()) numbers->Spawn(at, value, kind);
}

void WorldActorServices::AddHitEffect(Actor& a, int clip, float delay) {
    // Being blown away shows the knock-away flash.
    // The manager plays the spark and the flash once the hit frame comes.
    world_.Effects();
    // Whether the flash shows is settled by the victim's action now, at the time of the call, and
    // not when the delay has run out.
    if (CharacterEffectList* list = world_.Programs().CharacterEffects())
        list->Add(clip, delay, a.Motion().Action() == kActBlownAway ? 1 : 0, &a, 0);
}

void WorldActorServices::SpawnProjectile(Actor& owner, const char* model, const char* effect,
                                         const float* start3, const float* aim3, Actor* target,
                                         int targetPart, float delay) {
    ProjectileList* projectiles = world_.Programs().Projectiles();
    if (!projectiles || start3 == nullptr || aim3 == nullptr) return;
    // Start and aim are points; the projectile wants a unit direction. From (0, 0, 0) to (3, 0, 4)
    // the difference has length 5, so the direction is (0.6, 0, 0.8).
    Vec3 d{aim3[0] - start3[0], aim3[1] - start3[1], aim3[2] - start3[2]};
    Normalize(&d);
    const float direction[3] = {d.x, d.y, d.z};
    // A negative part becomes part 0, and without a target the part is 0 whatever was asked.
    projectiles->Spawn(owner.Equipment().WeaponType(0), model, effect, start3, direction,
                       TargetEntry{target, target != nullptr ? std::max(targetPart, 0) : 0}, delay, &owner);
}

void WorldActorServices::FillTargets(Actor& a) {
    if (world_.CurrentStage() && world_.CurrentStage()->Effects())
        world_.CurrentStage()->Effects()->FillTargets(a);
}

// Makes the lists drop their pointers to an actor, so it has to run before the actor is destroyed.
// The effect view is not touched here; RemoveCharacter releases that.
void WorldActorServices::ForgetCharacter(Actor& a) {
    const ProgramManagers& programs = world_.Programs();
    if (programs.Markers()) programs.Markers()->ForgetCharacter(&a);
    if (ProjectileList* projectiles = programs.Projectiles()) {
        // An actor can be in a projectile both as its target and as the one who fired it, so both
        // are cleared.
        projectiles->RemoveByTarget(&a);
        projectiles->RemoveByOwner(&a);
    }
    if (programs.CharacterEffects()) programs.CharacterEffects()->RemoveForCharacter(&a);
    if (world_.CurrentStage() && world_.CurrentStage()->Effects())
        world_.CurrentStage()->Effects()->ForgetCharacter(&a);
}

// The handles are gathered once and the same set goes to the characters and to each list that
// exists. A closed world skips the gathering and still passes the set on, which replaces handles
// from when it was open.
void SyncViewHandles(GameWorld& world) {
    ViewHandles h;
    if (world.IsOpen()) {
        h.engineRoot = world.ViewState().rootHandle;
        h.renderView = world.ViewState().mainView;
        h.layer2D = world.ViewState().mainLayer;
        // Between stages or scenes the two scene handles are 0, while the root, view and layer
        // handles stay set.
        const Scene* scene = world.CurrentStage() ? world.CurrentStage()->CurrentScene() : nullptr;
        h.sceneGraph = scene != nullptr ? scene->graphHandle : 0;
        h.sceneCamera = scene != nullptr ? scene->cameraHandle : 0;
    }
    world.Actors().SetViews(h);
    const ProgramManagers& programs = world.Programs();
    if (programs.Markers()) programs.Markers()->SetViews(h);
    if (programs.Projectiles()) programs.Projectiles()->SetViews(h);
    if (programs.CharacterEffects()) programs.CharacterEffects()->SetViews(h);
    if (programs.Numbers()) programs.Numbers()->SetViews(h);
    // The effect world is synced for an open world alone, and after the lists have their handles.
    if (!world.IsOpen()) return;
    SyncEffectWorld(world);
}

void WorldActorServices::StartTalk(Actor& a) {
    // The talker turns to the player it talks with.
    if (world_.CurrentStage() && world_.CurrentStage()->Player() && world_.CurrentStage()->Player() != &a) {
        float at[3];
        // Only the position is asked for. When the pose cannot be read the talker keeps its facing
        // and the talk still starts.
        if (SceneNodeHandle(world_.CurrentStage()->Player()->Node()).GetWorldPose(at, nullptr, nullptr) != 0)
            a.Motion().FaceTo(at);
    }
    TalkSession* talk = world_.Focus().Talk();
    // Without a session or host the talker has already turned, but no talk runs and the world's
    // state stays as it is.
    if (talk == nullptr || !talk->host) return;
    // The automatic check runs before the character's own talk, and the world enters its talk
    // state last, once the talk has been started.
    talk->RunAutoCheck();
    talk->host->RunTalk(a.Identity().Name().c_str());
    world_.SetState(kStateTalk);
}

// A missing session or host counts as ended, so a character waiting for its talk to finish is not
// held forever.
int WorldActorServices::TalkEnded() {
    const TalkSession* talk = world_.Focus().Talk();
    return talk == nullptr || !talk->host || talk->host->state == kTalkFinished ? 1 : 0;
}

// Only the partner is let go; the session stays in the focus for the next talk.
void WorldActorServices::EndTalk() {
    world_.Focus().LetGoOfPartner();
}

void WorldActorServices::EquipItem(int type, int id, int count, int slot) {
    world_.Actions().EquipItem(type, id, count, slot);
}

void WorldActorServices::QueueItemUse(int type, int id) {
    world_.QueueItemUse(type, id);
}

void WorldActorServices::MoveWeaponToFirstSlot() {
    FrontEnd* front = world_.Front();
    // The icon move works on the local player's stats, so it needs them as well as the front end's
    // icons.
    if (front == nullptr || !front->icons || world_.LocalStats() == nullptr) return;
    front->icons->MoveOffhandIcon(*world_.LocalStats());
}

void WorldActorServices::OnLocalPlayerDefeated() {
    world_.OnLocalPlayerDefeated();
}

int WorldActorServices::PlaceOnGround(uint32_t node) {
    return world_.CurrentStage() ? world_.CurrentStage()->PlaceOnGround(node) : 0;
}

void WorldActorServices::ClearWalkTo() {
    if (!world_.CurrentStage()) return;
    world_.CurrentStage()->Control().ForgetDirection();
}

void WorldActorServices::FinishItemWarp() {
    world_.FinishItemWarp();
}

// Nothing is remembered when the stage or its shadows are missing: a node offered then casts no
// shadow until it is added again.
void WorldActorServices::AddShadowCaster(uint32_t node) {
    if (world_.CurrentStage() && world_.CurrentStage()->Shadows() != nullptr)
        world_.CurrentStage()->Shadows()->Add(node);
}

void WorldActorServices::RemoveShadowCaster(uint32_t node) {
    if (world_.CurrentStage() && world_.CurrentStage()->Shadows() != nullptr)
        world_.CurrentStage()->Shadows()->Remove(node);
}
