/*
 * Builds a character's carrier node and model and ties together the parts that own its motion,
 * combat, equipment, presentation and identity. Create loads or copies a model, then
 * ApplyCharacterData turns the model name, weapon number and database rows into a definition,
 * attack records, reach and trails; each weapon change runs that step again. Hits are queued with
 * a delay, and ApplyDueHits plays at most one per call. Scene objects are held as handles, with 0
 * for none, and looked up on use. Actors point at each other as targets and hit sources, so one
 * that goes away has the other live ones forget it.
 */
#include "characters/actor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "characters/actor_model_file.h"
#include "characters/actor_model_set.h"
#include "characters/actor_stats.h"
#include "characters/combo_timer.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_handle.h"
#include "engine/core/motion_data.h"
#include "platform/sys.h"
#include "scene/character_model.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

namespace {

// Item and skill records name their weapon model and their two effect texts here.
constexpr int kItemModelCell = 4;
// EffectTexts picks between these two pairs by the record's column count, so the indices here and
// the limit of 115 there belong together.
constexpr int kItemEffectCells[2] = {116, 117};
constexpr int kKongFuEffectCells[2] = {113, 114};

// The two effect texts of an attack record: items and skills keep them in
// different cells; a skill row has more than 115 columns.
void EffectTexts(const DbRecord& r, const char** a, const char** b) {
    // A record with 1 to 115 columns is read as a skill row. Cell 114 is the last one such a row
    // can have, so reading item cells 116 and 117 from it would run past its end. An empty record,
    // with 0 columns, takes the item cells.
    const bool skill = r.Columns() > 0 && r.Columns() <= 115;
    *a = r.Text(skill ? kKongFuEffectCells[0] : kItemEffectCells[0]);
    *b = r.Text(skill ? kKongFuEffectCells[1] : kItemEffectCells[1]);
}

// Projectile attacks: both texts given, neither a trail style.
bool LaunchesProjectiles(const DbRecord& r) {
    // Only the pair "0" and "0" rules projectiles out. One "0" beside a real text still counts as
    // a projectile attack, while a leading '$' in either text makes it a trail style, which
    // BuildTrails handles.
    const char *a = nullptr, *b = nullptr;
    EffectTexts(r, &a, &b);
    const bool bothZero = std::strcmp(a, "0") == 0 && std::strcmp(b, "0") == 0;
    return !bothZero && a[0] != '$' && b[0] != '$';
}

// A handle that no longer resolves gives the origin, so callers get a usable vector but can't tell
// a missing node from one standing at 0, 0, 0.
Vec3 NodePosition(uint32_t n) {
    Vec3 p{0, 0, 0};
    if (SceneNode* s = LookupSceneNode(n)) s->GetWorldPose(&p, nullptr, nullptr);
    return p;
}
// The fallback is the unit vector along +y, never a zero vector, so callers may multiply it by a
// distance without checking the node first.
Vec3 NodeFront(uint32_t n) {
    Vec3 f{0, 1, 0};
    if (SceneNode* s = LookupSceneNode(n)) s->GetWorldPose(nullptr, &f, nullptr);
    return f;
}

}  // namespace

// The explicit string_view selects the other overload. Passing the pointer on as it is would call
// this function again without end.
bool IsValidModelName(const char* name) {
    return name != nullptr && IsValidModelName(std::string_view(name));
}

// ---------------------------------------------------------------- life cycle

Actor::Actor(ActorServices& services)
    : sector_(services.Views()), presentation_(services.Views()), services_(services) {
    // Joining the live list lets other characters' Release and destructor reach this one through
    // ForgetActor. The hooks set below capture this, so the object must stay at its address for as
    // long as they may be called.
    services_.live_.push_back(this);
    motion_.SetUseTransitionPose(0);
    statsOwner_.kind = [this] { return identity_.Kind(); };
    statsOwner_.wearSet = [this](ActorStats* s) { WearEquipmentSet(s); };
    statsOwner_.showWeapon = [this](int slot, int type, int id) { EquipModel(slot, type, id); };
    statsOwner_.clearWeapon = [this](int slot) { UnequipSlot(slot); };
    plateOwner_.characterNumber = [this] { return PlateCharacterNumber(); };
    plateOwner_.anchor = [this](Vec3* out) { return PlateAnchor(out); };
    BindControlledBody();
}

// Fills the hooks through which the scripted motions act on this character. They capture this and
// not the present handles, so a model or carrier replaced later is picked up at the next call,
// with no need to bind again.
void Actor::BindControlledBody() {
    ControlledBody b;
    b.node = [this] { return node_; };
    b.blocked = [this] { return IsBlocked() != 0; };
    b.raiseRoot = [this](float d) {
        if (CharacterModel* m = Model()) m->MoveUp(d, 0);
    };
    b.poseClip = [this](int clip, float frame) { PoseClip(clip, frame); };
    b.poseTransition = [this](int clipA, int clipB, float frame) { PoseTransition(clipA, clipB, frame); };
    b.blendInto = [this](int clip, int reached) { BlendInto(clip, reached); };
    b.currentClip = [this] { return CurrentClip(); };
    b.animateOnce = [this](float dt) { return AnimateOnce(dt); };
    b.animateLoop = [this](float dt) { return AnimateLoop(dt); };
    b.playRootMotion = [this](float dt) { return PlayRootMotion(dt); };
    b.detachRoot = [this] { DetachRoot(); };
    b.attachRoot = [this] { AttachRoot(); };
    b.resetLanding = [this] { ResetLanding(); };
    b.actionEffect = [this](int number, float frame, uint8_t keep) { PlayActionEffect(number, frame, keep); };
    b.magicEffect = [this](int stage, int part, uint8_t keep) { PlayMagicEffect(stage, part, keep); };
    b.startEffect = [this](int id, int loop) { StartEffect(id, loop); };
    b.launchMagic = [this](int clip, float frame) { LaunchMagic(clip, frame); };
    b.launchPartEffects = [this](int partKind) {
        Services().LaunchPartEffects(*this, partKind, combat_.PartEffectTargets());
    };
    motion_.BindBody(std::move(b));
}

// Release runs first, while the services and the live list still know this character. It can
// return early when there is no body left, before its own round of ForgetActor calls, so the loop
// at the end is needed to clear the remaining pointers.
Actor::~Actor() {
    Release();
    // The record outlives its character (a region change makes the character
    // anew): it must not reach back into this one.
    if (stats_ != nullptr && stats_->Owner() == &statsOwner_) stats_->SetOwner(nullptr);
    // Taking this actor out of the list before the loop keeps it from being asked to forget itself
    // while it is being destroyed.
    auto& live = services_.live_;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (Actor* a : live) a->ForgetActor(this);
}

CharacterModel* Actor::Model() const {
    return LookupCharacterModel(equipment_.ModelHandle());
}

// Clears what an earlier life of the same object left in combat, motion, presentation and the hit
// queue. The definition pointer is only dropped here, not released, so Release has to have handed
// it back before.
void Actor::ResetForCreate() {
    combat_.ResetForCreate();
    motion_.ResetForCreate();
    presentation_.ResetShown();
    equipment_.SetArmed(0);
    presentation_.SetStanceEffectOn(0, false);
    presentation_.SetStanceEffectOn(1, false);
    identity_.SetCharDef(nullptr);
    hits_.Clear();
}

int Actor::Create(uint32_t sceneHandle, const char* file, const char* actorName, int actorKind) {
    return Create(sceneHandle, file, actorName, actorKind, nullptr);
}

// Sets up the character in a fixed order: old body out, state reset, scene and names in, model
// loaded or copied, then kind and character data. ApplyCharacterData reads the kind, the names and
// the model, so it must come after all of them. The result is loaded_, which is 0 for an
// unreadable file even though a carrier may exist.
int Actor::Create(uint32_t sceneHandle, const char* file, const char* actorName, int actorKind,
                  Actor* sharing) {
    // This has to happen before scene_ is replaced below, because ReleaseModel destroys the old
    // nodes through the scene stored there.
    if (loaded_) Release();
    ResetForCreate();
    UseCharacterTextures();
    motion_.ResetSpeeds();
    sceneValue_ = scene_ = sceneHandle;
    if (actorName != nullptr) identity_.SetName(actorName);
    if (file != nullptr) identity_.SetFileName(file);
    if (actorKind == 2 && sharing != nullptr && sharing != this && sharing->Loaded() &&
        sharing->equipment_.CharacterHandle() != 0) {
        // A prop whose file another prop of the region loaded copies that
        // model instead of reading the file again.
        CloneModel(sharing);
        // CloneModel has overwritten the name with the prototype's, so the caller's name is put
        // back. Without a name from the caller the copy keeps the prototype's.
        if (actorName != nullptr) identity_.SetName(actorName);
    } else {
        loaded_ = LoadModelSet(file) ? 1 : 0;
    }
    // Standing pose from its first frame, so the model is in a defined clip before anything asks
    // for the current one.
    PoseClip(1, 0);
    identity_.SetKind(actorKind);
    if (identity_.Kind() == 0 || identity_.Kind() == 1) ApplyCharacterData();
    motion_.ForgetPoints();
    SetLocomotionClips();
    return loaded_;
}

// Success is judged by the carrier, not by loaded_: a character whose file couldn't be read is
// still returned, and nullptr means that not even a carrier node could be made. The last parameter
// is ignored.
std::unique_ptr<Actor> Actor::Create(ActorServices& services, uint32_t graph, const char* folder,
                                     const char* file, const char* actorName, int actorKind, int) {
    auto a = std::make_unique<Actor>(services);
    if (folder != nullptr) a->identity_.SetDir(folder);
    a->Create(graph, file, actorName, actorKind);
    if (a->node_ == 0) return nullptr;
    return a;
}

// Rewrites the blending of five clips in the model's motion data and keeps their range, loop,
// speed and ease. A clip that starts at frame 100 gets its transition at 101 with 10 blend frames.
// Loading a skin changes the motion data, so the equip and unequip paths call this again
// afterwards. Running it twice does no harm, since the transition is derived from the first frame
// each time.
void Actor::SetLocomotionClips() {
    const MotionDataHandle m(CharacterModelHandle(equipment_.ModelHandle()).GetMotionData());
    for (int clip : {1, 20, 2, 3, 21}) {
        int first = 0, last = 0, loopStart = 0, loopEnd = 0, ease = 0;
        float speed = 1.0f;
        if (!m.GetClip(clip, &first, &last, nullptr, &loopStart, &loopEnd, nullptr, nullptr, nullptr, &speed,
                       &ease))
            continue;
        // Transition one frame in, ten frames of blending.
        m.SetClip(clip, first, last, loopStart, loopEnd, 10, first + 1, speed, ease);
    }
}

// Destroys everything the character has in its scene and zeroes the handles. Stats, name and
// definition stay, which is why CloneModel can use it alone while Release adds the rest.
void Actor::ReleaseModel() {
    SceneGraph* g = LookupSceneGraph(scene_);
    ActorServices& s = Services();
    // Shadow casters are withdrawn while the handles are still valid, and even when the scene
    // itself can't be found any more.
    for (uint32_t n : {bodyNode_, headNode_, equipment_.WeaponNode(0), equipment_.WeaponNode(1)}) {
        if (n != 0) s.RemoveShadowCaster(n);
    }
    if (g != nullptr) {
        for (int i = 0; i < 2; ++i) {
            if (equipment_.WeaponNode(i) != 0) g->DestroyNode(equipment_.WeaponNode(i));
            equipment_.SetWeaponNode(i, 0);
        }
        for (int i = 0; i < 2; ++i) {
            // A character without collision parts has its carrier entered here as the collision
            // node. Skipping it avoids destroying the carrier now and again at the end, after the
            // model that hangs from it.
            if (collisionNodes_[i] != 0 && collisionNodes_[i] != node_) g->DestroyNode(collisionNodes_[i]);
            collisionNodes_[i] = 0;
        }
        if (equipment_.ModelHandle() != 0 && LookupCharacterModel(equipment_.ModelHandle()) != nullptr)
            g->DestroyCharacter(equipment_.ModelHandle());
        if (playerSide_.CameraTarget() != 0) g->DestroyNode(playerSide_.CameraTarget());
        if (node_ != 0) g->DestroyNode(node_);
    }
    equipment_.DropModel();
    // Zeroed even when the scene was already gone, so a later test of node_ doesn't take a dead
    // handle for a body.
    node_ = bodyNode_ = headNode_ = topBone_ = footBone_ = 0;
    playerSide_.ForgetCameraTarget();
    collisionCount_ = 0;
    motion_.SetRootDetached(false);
}

// Gives back the model, the definition and the trails, and makes other characters drop their
// pointers to this one. It may be called repeatedly: with no carrier, model, definition or trails
// left it only clears loaded_ after telling the services.
void Actor::Release() {
    Services().ForgetCharacter(*this);
    if (node_ == 0 && equipment_.ModelHandle() == 0 && identity_.CharDef() == nullptr &&
        presentation_.Trails() == nullptr) {
        loaded_ = 0;
        return;
    }
    ReleaseModel();
    // The definition goes after the model and before the pointer is cleared, so it is handed back
    // exactly once.
    if (identity_.CharDef() != nullptr) Services().ReleaseDefinition(identity_.CharDef());
    identity_.SetCharDef(nullptr);
    if (identity_.Kind() != 2) ReleaseTrails();
    loaded_ = 0;
    // Nobody may keep aiming at a character without a body.
    for (Actor* a : services_.LiveActors()) {
        if (a != this) a->ForgetActor(this);
    }
}

// Builds this character on the prototype's already loaded character instead of reading the file
// again. Name, kind and region are taken over, while a file name or folder set here before is
// kept. If the attachments can't be loaded, node_ stays 0 from ReleaseModel and loaded_ ends up 0.
void Actor::CloneModel(Actor* prototype) {
    if (prototype == nullptr) return;
    ReleaseModel();
    // Only now may the scene change, since ReleaseModel needed the old one to find the nodes it
    // destroys.
    scene_ = prototype->scene_;
    identity_.SetName(prototype->identity_.Name());
    // The prototype's file names the attachments: its base name, no folder.
    std::string base = prototype->identity_.FileName();
    // Both separators are accepted. For "props/box01.cha" the folder is cut to leave "box01.cha",
    // and dropping the four characters of the extension gives "box01".
    const size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base.erase(0, slash + 1);
    if (HasChaExtension(base)) base.resize(base.size() - 4);
    ActorModelParts parts;
    if (LoadActorAttachments(scene_, Services().Packs(), prototype->equipment_.CharacterHandle(),
                             base.c_str(), &parts)) {
        TakeParts(parts);
        if (CharacterModel* m = Model()) footBone_ = m->FindSegment("b_L_Foot");
    }
    PoseClip(1, 0);
    identity_.SetKind(prototype->identity_.Kind());
    region_ = prototype->region_;
    sceneValue_ = scene_;
    // Create has usually set the file name already, so the prototype's is taken only when there is
    // none.
    if (identity_.FileName().empty()) identity_.SetFileName(prototype->identity_.FileName());
    if (identity_.Dir().empty()) identity_.SetDir(prototype->identity_.Dir());
    loaded_ = node_ != 0 ? 1 : 0;
}

// Puts a ready made character under the existing carrier in place of the current model. Carrier,
// collision nodes and weapon nodes are left as they are; only the bones are looked up again,
// because they belong to the new skeleton.
void Actor::UseCharacter(uint32_t character) {
    CharacterModel* m = LookupCharacterModel(character);
    // A character from another scene is refused, since its root couldn't be hung under a carrier
    // of this one. An unknown handle is refused the same way, and the current model then stays.
    if (m == nullptr || m->Scene() != LookupSceneGraph(scene_)) return;
    // Being handed the model already in use must not destroy it, so the old one goes only when the
    // handles differ.
    if (equipment_.ModelHandle() != 0 && equipment_.ModelHandle() != character) {
        if (SceneGraph* g = LookupSceneGraph(scene_)) g->DestroyCharacter(equipment_.ModelHandle());
    }
    equipment_.TakeCharacter(character);
    topBone_ = m->FindSegment("b_Head");
    for (int i = 0; i < 2; ++i) {
        char bone[32];
        std::snprintf(bone, sizeof bone, "d_wpn_%02d_P", i);
        equipment_.SetWeaponBone(i, m->FindSegment(bone));
    }
    footBone_ = m->FindSegment("b_L_Foot");
    // The root sits at the carrier's origin, and the detached flag is cleared below to match.
    // Leaving the flag set would make DetachRoot return early and PlayRootMotion treat the root as
    // free.
    if (m->Root() != nullptr) {
        m->Root()->SetParent(node_);
        m->Root()->Translate(0, 0, 0, 0);
    }
    motion_.SetRootDetached(false);
    PoseClip(1, 0);
    SetLocomotionClips();
}

// Hands the motion smoother its view of the body. Showing and hiding go through SetVisible, so the
// shadow casters follow when the smoother hides the character.
void Actor::AttachSmoother() {
    SmoothedBody body;
    body.shown = [this] { return presentation_.Visible() != 0; };
    body.show = [this](bool on) { SetVisible(on ? 1 : 0); };
    body.model = [this] { return equipment_.ModelHandle(); };
    motion_.BindSmoother(std::move(body), node_, equipment_.ModelHandle());
}

// Moves the carrier at once, without walking or collision. The smoothing is reset afterwards so
// that it doesn't carry on from the place the character has just left.
void Actor::PlaceAt(const float* position3, const float* front3) {
    // The scene normalises the front in place: the caller's stays as given.
    float front[3];
    if (front3 != nullptr) std::copy(front3, front3 + 3, front);
    SceneNodeHandle(node_).SetWorldPose(position3, front3 != nullptr ? front : nullptr, nullptr);
    motion_.ResetSmoothing();
}

// Describes the character's attack sector and the nodes at which it can be reached. The sector is
// given the address of collisionParts_, so the description has to stay a member and couldn't be a
// local. The nodes are copied at this moment, so new collision nodes need another call.
void Actor::SetupSector(float range, float angle, float below, float above) {
    collisionParts_.count = std::clamp(collisionCount_, 0, CollisionNodes::kMaxNodes);
    for (int i = 0; i < CollisionNodes::kMaxNodes; ++i) {
        collisionParts_.nodes[i] = collisionNodes_[i];
        collisionParts_.targetFlags[i] = collisionFlags_[i];
    }
    // A character without collision parts is reached at its carrier.
    if (collisionParts_.count == 0 || collisionParts_.nodes[0] == 0) {
        collisionParts_.nodes[0] = node_;
        // The count is raised only from 0. A description with two parts whose first node is
        // missing keeps its second one.
        if (collisionParts_.count == 0) collisionParts_.count = 1;
    }
    sector_.Setup(&collisionParts_, range, angle, below, above);
    sector_.ShowStrips(false);
}

// Skips the first character of the name and reads the number after it, so "C012" gives 12. A name
// without digits there gives 0, and a name shorter than two characters falls back to the stored
// number.
int Actor::PlateCharacterNumber() const {
    if (identity_.Name().size() > 1) return std::atoi(identity_.Name().c_str() + 1);
    return identity_.CharNumber();
}

bool Actor::PlateAnchor(Vec3* out) const {
    const CharacterModel* m = Model();
    // The plate follows the model's root, not the carrier, because during a hit or an attack the
    // root is detached and the two can be apart. The carrier serves only when there is no model
    // root.
    const uint32_t root = m != nullptr && m->Root() != nullptr ? m->GetRootHandle() : node_;
    float p[3] = {};
    if (root == 0 || !SceneNodeHandle(root).GetWorldPose(p, nullptr, nullptr)) return false;
    if (out != nullptr) *out = Vec3{p[0], p[1], p[2] + sector_.BodyHeight()};
    return true;
}

// Asks the loaded motion data first, because the result is subtracted from a frame of that same
// data in BlendInto. The definition answers only when the model lacks the clip.
int Actor::ClipStart(int clip) const {
    const CharacterModel* m = Model();
    const MotionData* d = m != nullptr ? LookupMotionData(m->MotionDataHandle()) : nullptr;
    const MotionClip* c = d != nullptr ? d->Clip(clip) : nullptr;
    if (c != nullptr) return c->Start();
    return Services().ClipStart(identity_.CharDef(), clip);
}

// The opposite order to ClipStart: the definition's length wins, and the model's own clip is used
// only if that length is 0 or less. A clip known to neither counts as 0 frames long.
int Actor::DefinitionClipFrames(int clip) const {
    const int n = Services().ClipFrames(identity_.CharDef(), clip);
    if (n > 0) return n;
    const CharacterModel* m = Model();
    const MotionData* d = m != nullptr ? LookupMotionData(m->MotionDataHandle()) : nullptr;
    const MotionClip* c = d != nullptr ? d->Clip(clip) : nullptr;
    return c != nullptr ? c->Length() : 0;
}

float Actor::BodyRadius() const {
    return Services().BodyRadius(identity_.CharDef());
}

// The model name the player's definitions are keyed by: the stats' model
// file (checked, since a peer's profile supplies it), else the actor's name.
const char* Actor::ModelName() const {
    // The text is kept in one buffer per thread shared by all actors, so the pointer returned from
    // here is good only until the next ModelName call on that thread that has stats. Use or copy
    // it at once, as the callers do when they format a skin name.
    if (stats_ != nullptr) {
        static thread_local std::string fromStats;
        fromStats = std::string(stats_->Filename());
        if (IsValidModelName(fromStats.c_str())) return fromStats.c_str();
        // A peer's profile names it, and it is asked on every weapon change.
        static plat::LogLimiter limiter;
        if (!fromStats.empty())
            limiter.Printf("Warning: Actor: model name \"%s\" is not a letter and three digits\n",
                           plat::EscapeLogText(fromStats).c_str());
    }
    // The name and then the file name are tried by the same rule. The result may be null, and
    // callers then leave the definition or skin as it is.
    if (IsValidModelName(identity_.Name().c_str())) return identity_.Name().c_str();
    if (IsValidModelName(identity_.FileName().c_str())) return identity_.FileName().c_str();
    return nullptr;
}

// Derives everything that depends on who the character is and what it holds. Kinds 0 and 1 take it
// from the model name and the weapons, kind 3 from its NPC row, and any other kind only has its
// plate bound, with kind 2 left out at the end as well. It runs on creation and after each weapon
// change, so every value must be set anew here, including those that become empty.
void Actor::ApplyCharacterData() {
    ActorServices& s = Services();
    const GameDatabase* db = s.Database();
    presentation_.BindPlate(&plateOwner_, db);
    if (identity_.Kind() == 0 || identity_.Kind() == 1) {
        const char* modelName = ModelName();
        if (modelName != nullptr) {
            // Done once: a number already known isn't replaced, even if the model name has changed
            // since.
            if (identity_.CharNumber() < 0) identity_.SetCharNumber(std::atoi(modelName + 1));
            // The key of the hit frame row is the model name plus the weapon number in two digits.
            // "C012" with weapon number 5 gives "C012w05". Clamping to 0..99 keeps the number at
            // two digits.
            char code[16];
            std::snprintf(code, sizeof code, "%c%c%c%cw%02d", modelName[0], modelName[1], modelName[2],
                          modelName[3], std::clamp(equipment_.WeaponNumber(), 0, 99));
            const HitFrameRecord row = FindHitFrameRecord(db, code);
            // The new definition is acquired and installed before the old one is released, so
            // identity_ never holds a definition that was given back, even when both are the same.
            CharDefinition* old = identity_.CharDef();
            char base[5] = {modelName[0], modelName[1], modelName[2], modelName[3], 0};
            identity_.SetCharDef(
                s.AcquireDefinition(identity_.CharNumber(), base, code, row ? &row : nullptr));
            if (old != nullptr) s.ReleaseDefinition(old);
            if (identity_.Kind() == 0) {
                // Clips 22, 23 and 24 are the three attack stages. Their lengths depend on the
                // definition just installed, so the timing can't be laid out any earlier.
                if (ComboTimer* combo = s.Combo()) {
                    combo->LayOut(static_cast<float>(DefinitionClipFrames(22)),
                                  static_cast<float>(DefinitionClipFrames(23)),
                                  static_cast<float>(DefinitionClipFrames(24)), row);
                }
            }
        }
        // Records 0 and 1 follow the two hands. An empty second hand and the third stage get an
        // empty record, which clears what an earlier weapon or kind left there.
        combat_.SetAttackRecord(0, GetItemRecord(db, equipment_.WeaponType(0), equipment_.WeaponId(0)));
        combat_.SetAttackRecord(1, equipment_.WeaponType(1) > 0
                                       ? GetItemRecord(db, equipment_.WeaponType(1), equipment_.WeaponId(1))
                                       : DbRecord());
        combat_.SetAttackRecord(2, DbRecord());
        int value = 1;
        // Only the first hand decides between armed and bare-handed. With bare hands the sector is
        // fixed and the flag stays 1.
        if (equipment_.WeaponType(0) < 1) {
            SetupSector(25, 50, 10, 50);
        } else {
            float v[4] = {0, 0, 0, 0};
            // The last two cells are swapped on purpose of the call below: SetupSector takes the
            // reach below before the reach above, and these are read from cells 21 and 20.
            static constexpr int kCells[4] = {18, 19, 21, 20};
            // Each value is the larger of the two weapons', taken separately. Ranges of 30 and 25
            // with angles of 40 and 60 give a sector of range 30 and angle 60, which neither
            // weapon has alone. Values below 0 count as 0.
            for (int w = 0; w < 2; ++w) {
                if (!combat_.AttackRecord(w)) continue;
                for (int i = 0; i < 4; ++i)
                    v[i] = std::max(v[i], static_cast<float>(combat_.AttackRecord(w).Num(kCells[i])));
            }
            SetupSector(v[0], v[1], v[2], v[3]);
            const DbRecord& first = combat_.AttackRecord(0);
            const int use = first.Num(22);
            // Cell 22 selects one of four flag values, and the projectile branch gives the same
            // four plus 256: uses 1, 2, 3 and 4 become 0, 16, 1 and 17, or 256, 272, 257 and 273.
            // Weapon type 9 takes the projectile branch whatever its effect texts say.
            if (equipment_.WeaponType(0) == 9 || (first && LaunchesProjectiles(first))) {
                switch (use) {
                    case 1:
                        value = 256;
                        break;
                    case 2:
                        value = 272;
                        break;
                    case 3:
                        value = 257;
                        break;
                    case 4:
                        value = 273;
                        break;
                    // An unlisted use gets the value of use 3, and the sector computed from the
                    // weapons is replaced by a fixed one with a range of 200.
                    default:
                        value = 257;
                        SetupSector(200, 80, 10, 50);
                        break;
                }
            } else {
                switch (use) {
                    case 1:
                        value = 0;
                        break;
                    case 2:
                        value = 16;
                        break;
                    case 3:
                        value = 1;
                        break;
                    case 4:
                        value = 17;
                        break;
                    // As in the projectile branch, an unlisted use falls back to the value of use
                    // 3, here with the same short sector as bare hands.
                    default:
                        value = 1;
                        SetupSector(25, 50, 10, 50);
                        break;
                }
            }
        }
        for (int i = 0; i < 3; ++i) combat_.SetAttackFlag(i, static_cast<uint32_t>(value));
        // The tens of the character number select the class, so 23 belongs to class 2. Numbers
        // outside 10 to 49 skip the block below and keep the transition pose and combo settings
        // they had.
        const int cls = identity_.CharNumber() / 10;
        const int firstType = equipment_.WeaponType(0);
        const bool ranged = firstType == 10 || firstType == 11;
        if (cls >= 1 && cls <= 4) {
            motion_.SetUseTransitionPose(1);
            // Class 1 ends with chain 1, charge 1 and code 22, class 3 with 1, 0 and 22. Class 2
            // starts as class 3 and class 4 as class 1; holding a first weapon of type 10 or 11,
            // these two change to chain 0 and code 24 and lose the transition pose.
            int chain = 1, charge = 1, code = 22;
            if (cls == 2 || cls == 3) charge = 0;
            if ((cls == 2 || cls == 4) && ranged) {
                chain = 0;
                code = 24;
                motion_.SetUseTransitionPose(0);
            }
            if (identity_.Kind() == 0) {
                if (ComboTimer* combo = s.Combo())
                    combo->Configure(static_cast<uint8_t>(chain), static_cast<uint8_t>(charge), code);
            }
        }
        motion_.BindStance(ranged);
    } else if (identity_.Kind() == 3) {
        motion_.SetUseTransitionPose(0);
        // A monster's number is read from its name after the first character, so "M105" gives 105.
        // A number set before is kept.
        if (identity_.CharNumber() < 0 && identity_.Name().size() > 1)
            identity_.SetCharNumber(std::atoi(identity_.Name().c_str() + 1));
        const NpcRecord row = FindNpcRecord(db, identity_.CharNumber());
        const KongFuRecord* k[3] = {nullptr, nullptr, nullptr};
        // The rows live outside the loop because k keeps pointers to them until
        // AcquireNpcDefinition is called. A stage without a skill leaves its pointer null.
        KongFuRecord rows[3];
        for (int i = 0; i < 3; ++i) {
            // Each stage starts with an empty record and flag 1. An id of 0 or less, or one
            // without a row, leaves it at that, and a found skill then overwrites both.
            combat_.SetAttackRecord(i, DbRecord());
            combat_.SetAttackFlag(i, 1);
            const int id = row ? row.Num(46 + i) : 0;
            if (id <= 0) continue;
            rows[i] = FindKongFuRecord(db, id);
            if (!rows[i]) continue;
            combat_.SetAttackRecord(i, rows[i]);
            k[i] = &rows[i];
            combat_.SetAttackFlag(i, LaunchesProjectiles(rows[i]) ? 257 : 1);
        }
        CharDefinition* old = identity_.CharDef();
        // Five zeroed bytes with at most four copied keep the text terminated, which strncpy by
        // itself wouldn't do for a longer name.
        char base[5] = {};
        std::strncpy(
            base, identity_.FileName().empty() ? identity_.Name().c_str() : identity_.FileName().c_str(), 4);
        identity_.SetCharDef(s.AcquireNpcDefinition(identity_.CharNumber(), base, k[0], k[1], k[2]));
        if (old != nullptr) s.ReleaseDefinition(old);
        SetupSector(50, 30, 10, 50);
        combat_.SetHealth(100);
        SetVisible(0);
        motion_.AwaitEntry();
    }
    // Comes last because BuildTrails reads the attack records and weapon nodes set up by then. On
    // a weapon change this calls AddCharacter again for a character that is already added; the
    // matching RemoveCharacter is in ReleaseTrails.
    if (identity_.Kind() != 2) {
        BuildTrails();
        s.AddCharacter(*this);
        motion_.BindEffectLaunch();
    }
}

// ---------------------------------------------------------------- the model

void Actor::TakeParts(const ActorModelParts& parts) {
    // Takes over the handles of a freshly loaded set and overwrites the present ones without
    // destroying anything, so an old body must have been released before. The counts are clamped
    // to the two slots the arrays have.
    equipment_.TakeCharacter(parts.character);
    bodyNode_ = parts.bodyMesh;
    headNode_ = parts.headMesh;
    topBone_ = parts.topBone;
    topOffset_[0] = parts.topA;
    topOffset_[1] = parts.topB;
    topHeight_ = parts.topHeight;
    collisionCount_ = std::clamp(parts.collisionCount, 0, 2);
    equipment_.SetWeaponCount(std::clamp(parts.weaponCount, 0, 2));
    for (int i = 0; i < 2; ++i) {
        collisionNodes_[i] = parts.collision[i].node;
        collisionFlags_[i] = parts.collision[i].flag;
        equipment_.SetWeaponNode(i, parts.weapons[i].node);
        equipment_.SetWeaponBone(i, parts.weaponBones[i]);
        equipment_.SetWeaponPlacement(i, parts.weapons[i].offset, parts.weapons[i].rotation);
    }
    node_ = parts.node;
}

// Returns 0 without touching the members if the set can't be read. The scene must resolve, which
// LoadModelSet has checked before it calls this.
int32_t Actor::LoadCharacterFile(const char* file) {
    ActorModelParts parts;
    if (!LoadActorModelSet(scene_, Services().Packs(), file, &parts)) return 0;
    TakeParts(parts);
    if (CharacterModel* m = Model()) footBone_ = m->FindSegment("b_L_Foot");
    if (node_ == 0) node_ = LookupSceneGraph(scene_)->CreateGroupNode(0);
    if (node_ == 0) return 0;
    // Without collision parts the character is reached at its carrier.
    if (collisionCount_ == 0 || collisionNodes_[0] == 0) {
        // Sharing the carrier as collision node is what IsBlocked and the sector rely on, and
        // ReleaseModel watches for it so the node isn't destroyed twice.
        collisionNodes_[0] = node_;
        collisionCount_ = std::max(collisionCount_, 1);
    }
    return 1;
}

void Actor::UseCharacterTextures() {
    // Whatever was built last (a trail, a plate, a number) left the folder
    // pointing at its own textures.
    EngineRootHandle root;
    root.Set(services_.Views().engineRoot);
    root.SetTextureFolder(services_.TextureFolder());
}

// Returns 1 for a model read from its file, and also when the caller names no such file and only
// needs a carrier. 0 means no scene, no carrier, or an unreadable file; in the last case the code
// goes on and still builds the carrier.
int32_t Actor::LoadModelSet(const char* file) {
    UseCharacterTextures();
    SceneGraph* g = LookupSceneGraph(scene_);
    if (g == nullptr) return 0;
    int32_t result = 1;
    if (file != nullptr && HasChaExtension(file)) {
        if (LoadCharacterFile(file)) return 1;
        // An unreadable file leaves an inert character with a carrier, so
        // the level still places it; it counts as not loaded.
        result = 0;
    }
    // A model set up by the caller (or none) gets its carrier and a box body.
    CharacterModel* m = LookupCharacterModel(equipment_.CharacterHandle());
    equipment_.FindModel(m != nullptr);
    if (m != nullptr) {
        // A top bone found earlier is kept, while the weapon and foot bones are looked up anew.
        if (topBone_ == 0) topBone_ = m->FindSegment("b_Head");
        for (int i = 0; i < 2; ++i) {
            char bone[32];
            std::snprintf(bone, sizeof bone, "d_wpn_%02d_P", i);
            equipment_.SetWeaponBone(i, m->FindSegment(bone));
        }
        footBone_ = m->FindSegment("b_L_Foot");
    }
    node_ = g->CreateModel(nullptr, -1);
    if (node_ == 0) return 0;
    if (m != nullptr && m->Root() != nullptr) m->Root()->SetParent(node_);
    if (collisionCount_ == 0) {
        // A body box (16 x 16 x 40) on the carrier stands for the collision
        // part until the character's own parts are read.
        static const float kHalf = 8.0f, kHeight = 40.0f;
        float v[64];
        // The bits of i pick the corner: bit 0 the side in x, bit 1 the side in y, bit 2 bottom or
        // top. Corner 5 has bits 0 and 2 set, so it lies at x 8, y -8, z 40. Eight floats for each
        // of eight corners fill v exactly.
        for (int i = 0; i < 8; ++i) {
            const float p[8] = {
                i & 1 ? kHalf : -kHalf, i & 2 ? kHalf : -kHalf, i & 4 ? kHeight : 0.0f, 0, 0, 1, 0, 0};
            for (int k = 0; k < 8; ++k) v[i * 8 + k] = p[k];
        }
        static const int kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        MeshFace f[12];
        // Each quad is cut along its first and third corner: {0, 2, 3, 1} gives the triangles 0,
        // 2, 3 and 0, 3, 1. Both keep the quad's winding.
        for (int q = 0; q < 6; ++q) {
            f[q * 2] = MeshFace{-1, 0, {kQuads[q][0], kQuads[q][1], kQuads[q][2]}};
            f[q * 2 + 1] = MeshFace{-1, 0, {kQuads[q][0], kQuads[q][2], kQuads[q][3]}};
        }
        SceneNodeHandle(node_).AddMeshPart(v, 8, 1, f, 12, 1, kVertexPlain);
        collisionNodes_[0] = node_;
        collisionCount_ = 1;
    }
    return result;
}

// The frame is cut to a whole number, so a start at 4.8 shows frame 4.
void Actor::PoseClip(int clip, float frame) {
    CharacterModelHandle(equipment_.ModelHandle()).SetPose(clip, static_cast<int>(frame), 1);
}

void Actor::PoseTransition(int clipA, int clipB, float frame) {
    CharacterModelHandle(equipment_.ModelHandle())
        .SetTransitionPose(clipA, clipB, static_cast<int>(frame), 0.0f, 1, 1);
}

// A character without the clip (no model, or a model file short of clips)
// counts its once-played clips as ended, so no action waits for them forever.
float Actor::AnimateOnce(float dt) {
    const float r = CharacterModelHandle(equipment_.ModelHandle()).Animate(dt, 1, 1);
    return r == -1.0f ? -3.0f : r;
}

// The result is passed on unchanged, so a missing clip shows up as -1 here and not as the -3 that
// AnimateOnce makes of it.
float Actor::AnimateLoop(float dt) {
    return CharacterModelHandle(equipment_.ModelHandle()).Animate(dt, 2, 1);
}

int Actor::CurrentClip() const {
    return CharacterModelHandle(equipment_.ModelHandle()).GetClip();
}

// Goes over to another clip in one of two ways. If the running clip had reached its transition
// frame, the new one is queued to follow it; otherwise a transition pose is set from the running
// clip's present frame. A character without a model is left alone.
void Actor::BlendInto(int clip, int reached) {
    const CharacterModelHandle m(equipment_.ModelHandle());
    if (m.GetSegmentCount() < 0) return;
    if (reached) {
        m.SetNextClip(clip);
        return;
    }
    const int c = m.GetClip();
    // Model frames count through the whole motion data, while the transition wants a frame within
    // the clip. At frame 130 of a clip that starts at 100, t is 30.
    const float t = m.GetFrame() - static_cast<float>(ClipStart(c));
    if (c < 0) {
        PoseClip(clip, 0);
    } else if (t >= 0.0f) {
        // A frame before the clip's start gives a negative t, and then no blend is begun.
        PoseTransition(c, clip, t);
    }
}

// Frees the model's root from the carrier so that a clip can move the body through the scene.
// Calling it twice is harmless, because the flag ends the second call. The flag is set even
// without a model, which keeps calls to AttachRoot balanced.
void Actor::DetachRoot() {
    if (motion_.RootDetached()) return;
    CharacterModel* m = Model();
    SceneNode* root = m != nullptr ? m->Root() : nullptr;
    motion_.SetRootDetached(true);
    if (root == nullptr) return;
    Vec3 p, f, u;
    // The world pose is read before the parent is removed and written back after, as the root's
    // local pose means something else without the carrier. Otherwise the body would jump.
    root->GetWorldPose(&p, &f, &u);
    root->SetParent(0);
    float pos[3] = {p.x, p.y, p.z}, front[3] = {f.x, f.y, f.z}, up[3] = {u.x, u.y, u.z};
    root->SetWorldPose(pos, front, up);
}

// Hangs the root back on the carrier at zero offset. The body snaps to wherever the carrier
// stands, so the carrier must have followed the motion first, as PlayRootMotion makes it do.
void Actor::AttachRoot() {
    const SceneNodeHandle root(CharacterModelHandle(equipment_.ModelHandle()).GetRootNode());
    root.SetParent(node_);
    root.Translate(0, 0, 0, 0);
    motion_.SetRootDetached(false);
    motion_.ResetSmoothing();
}

// Takes back the height that raiseRoot gave the root. A detached root is left alone: it has no
// carrier above it, so a zero offset wouldn't mean the ground under this character.
void Actor::ResetLanding() {
    if (!motion_.RootDetached())
        SceneNodeHandle(CharacterModelHandle(equipment_.ModelHandle()).GetRootNode()).Translate(0, 0, 0, 0);
    motion_.Land();
}

// Lets the clip move the root and makes the carrier follow over the ground. The root's step is
// measured in world space and the carrier is pushed forward by the same distance with collision;
// if that fails, both return to where they were. The clip itself advances either way, and -3 tells
// that it has ended or can't play.
float Actor::PlayRootMotion(float dt) {
    CharacterModel* m = Model();
    if (m == nullptr || m->CurrentClip() < 0) return -3.0f;
    SceneNode* root = m->Root();
    SceneNode* carrier = LookupSceneNode(node_);
    Vec3 before{0, 0, 0};
    if (root != nullptr) root->GetWorldPose(&before, nullptr, nullptr);
    float r = m->Animate(dt, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0);
    if (r == -1.0f) r = -3.0f;
    if (root != nullptr && carrier != nullptr && motion_.RootDetached()) {
        Vec3 after{};
        root->GetWorldPose(&after, nullptr, nullptr);
        const Vec3 front = NodeFront(node_);
        const float dx = after.x - before.x, dy = after.y - before.y;
        // The distance is the full length of the horizontal step, with the sign telling forward
        // from back. A step of 3 and 4 moves the carrier 5 units along its front, or -5 if the
        // step points against it.
        float d = std::sqrt(dx * dx + dy * dy);
        if (dx * front.x + dy * front.y < 0) d = -d;
        bool hold = false;
        // The step is held back when the bodies would overlap the held target: radii of 8 and 10
        // make 18, so at a gap of 15 neither root nor carrier moves. The test uses the gap before
        // the step.
        if (combat_.HeldTarget() != nullptr) {
            const Vec3 a = NodePosition(node_), b = NodePosition(combat_.HeldTarget()->node_);
            const float gap = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
            hold = BodyRadius() + combat_.HeldTarget()->BodyRadius() > gap;
        }
        bool undo = hold;
        if (!undo && d != 0.0f) {
            const Vec3 p0 = NodePosition(node_);
            const int moved = carrier->MoveForward(d, 1, 0.0f, 0, 1);
            const Vec3 p1 = NodePosition(node_);
            // A nonzero result from the move, a height change of more than 20 units or a blocked
            // collision node all count as failure. The carrier has already moved by then, so its
            // old position is written back.
            if (moved != 0 || std::fabs(p1.z - p0.z) > 20.0f || IsBlocked()) {
                const float back[3] = {p0.x, p0.y, p0.z};
                carrier->SetWorldPose(back, nullptr, nullptr);
                undo = true;
            }
        }
        // The root must go back too, or it would drift away from the carrier and the body would
        // jump when AttachRoot joins them again. Only the position is restored.
        if (undo) {
            const float back[3] = {before.x, before.y, before.z};
            root->SetWorldPose(back, nullptr, nullptr);
        }
    }
    // Looks one step of dt ahead of the clip. The first -2 marks the transition as reached, and
    // any negative result after that marks it as passed. Testing the passed case first keeps a
    // repeated -2 from marking it as reached over and over.
    const float next = m->PredictFrame(dt, 1, nullptr);
    if (next < 0.0f && motion_.TransitionReached()) {
        motion_.PassTransition();
    } else if (next == -2.0f) {
        motion_.ReachTransition();
        if (identity_.Kind() == 1) motion_.SetMayMove(1);
    }
    return r;
}

// ---------------------------------------------------------------- look

void Actor::SetVisible(int on) {
    // Shows or hides the character and remembers it, and adds or removes its meshes as shadow
    // casters. The carrier is switched too but casts no shadow, so it is left out of that part.
    presentation_.SetShown(on);
    CharacterModelHandle(equipment_.ModelHandle()).SetVisible(on);
    ActorServices& s = Services();
    for (uint32_t n : {node_, bodyNode_, headNode_, equipment_.WeaponNode(0), equipment_.WeaponNode(1)}) {
        if (n == 0) continue;
        SceneNodeHandle(n).SetVisible(on);
        if (n == node_) continue;
        if (on)
            s.AddShadowCaster(n);
        else
            s.RemoveShadowCaster(n);
    }
}

// A second switch on top of SetVisible: the body is drawn only if both allow it, so turning
// drawing on can't reveal a hidden character. The shadow casters stay as they are.
void Actor::SetDrawn(int on) {
    presentation_.SetDrawn(on);
    const int show = on && presentation_.Visible() ? 1 : 0;
    CharacterModelHandle(equipment_.ModelHandle()).SetVisible(show);
    for (uint32_t n : {node_, equipment_.WeaponNode(0), equipment_.WeaponNode(1)}) {
        if (n != 0) SceneNodeHandle(n).SetVisible(show);
    }
}

void Actor::SetAlpha(float a) {
    CharacterModelHandle(equipment_.ModelHandle()).SetAlpha(a);
    for (uint32_t n : {node_, equipment_.WeaponNode(0), equipment_.WeaponNode(1)}) {
        if (n != 0) SceneNodeHandle(n).SetAlpha(a);
    }
}

// The plate shows the low eight bits, so a reported 300 appears as 44. Only a report of exactly 0
// changes the health kept in combat; other values are for display.
void Actor::ShowReportedHealth(int value) {
    presentation_.SetPlateValue(static_cast<float>(value & 255));
    if (value == 0) combat_.SetHealth(0);
}

// Height and take-off speed have to change together: from 40 upward the speed is 7.0, below that
// 6.2.
void Actor::SetJumpHeight(float h) {
    motion_.SetJumpHeight(h);
    motion_.SetJumpSpeed(h >= 40.0f ? 7.0f : 6.2f);
}

// The record keeps both speeds in tenths, so 65 means 6.5, while the jump height is taken as it
// is. A value of 0 or less counts as not given and leaves the present setting.
void Actor::ApplyRecordMovement(const ActorStats& record) {
    const int run = record.Word(stats_id::kRunSpeed), walk = record.Word(stats_id::kWalkSpeed),
              jump = record.Word(stats_id::kJumpHeight);
    if (run > 0) motion_.SetRunSpeed(static_cast<float>(run) * 0.1f);
    if (walk > 0) motion_.SetWalkSpeed(static_cast<float>(walk) * 0.1f);
    if (jump > 0) SetJumpHeight(static_cast<float>(jump));
}

// ---------------------------------------------------------------- weapons

void Actor::CountWeapons() {
    equipment_.CountHeldItems();
}

// The new motion replaces the clip settings made by SetLocomotionClips, so callers must see to it
// that those are applied again.
void Actor::LoadSkin(const char* skin) {
    CharacterModelHandle(equipment_.ModelHandle()).LoadMotion(skin, 0);
    equipment_.SwitchSkin(skin);
}

// Puts an item's model in a hand and switches skin, pose and character data to match. An unknown
// item changes nothing. The data step comes last, because it reads the weapon number, the held
// types and the attach points set before it.
void Actor::EquipModel(int slot, int itemType, int itemId) {
    ActorServices& s = Services();
    const ItemRecord item = GetItemRecord(s.Database(), itemType, itemId);
    if (!item) return;
    // Cell 7 can overrule the slot the caller asked for: 5 and 7 force the first, 8 the second.
    // Any other value keeps the caller's slot, which is then checked for range.
    switch (item.Num(7)) {
        case 5:
        case 7:
            slot = 0;
            break;
        case 8:
            slot = 1;
            break;
        default:
            break;
    }
    if (slot < 0 || slot > 1) return;
    SceneGraph* g = LookupSceneGraph(scene_);
    if (equipment_.WeaponNode(slot) != 0) {
        s.RemoveShadowCaster(equipment_.WeaponNode(slot));
        if (g != nullptr) g->DestroyNode(equipment_.WeaponNode(slot));
        equipment_.SetWeaponNode(slot, 0);
    }
    std::string meshName = item.Text(kItemModelCell);
    for (char& c : meshName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An item named "", "-" or "0" has no model but is still held and still counts for the skin
    // below.
    if (g != nullptr && !meshName.empty() && meshName != "-" && meshName != "0") {
        // Type 7 hangs from the second weapon bone even when it is held in slot 0.
        const uint32_t bone = equipment_.WeaponBone(itemType == 7 ? 1 : slot);
        const uint32_t w = g->CreateModel(nullptr, -1);
        if (w != 0) {
            SceneNodeHandle(w).LoadModel((meshName + ".lb3").c_str());
            s.AddShadowCaster(w);
            if (slot == 1) SceneNodeHandle(w).Rotate(1, 180.0f, 1);
            if (bone != 0) SceneNodeHandle(w).SetParent(bone);
            equipment_.SetWeaponNode(slot, w);
        }
    }
    equipment_.HoldItem(slot, itemType, itemId);
    CountWeapons();
    // The weapon pair picks the character's skin.
    auto pairType = [](int t) { return t < 0 || t > 11 ? 0 : t; };
    const int t0 = pairType(equipment_.WeaponType(0));
    int t1 = pairType(equipment_.WeaponType(1));
    // For types 4 to 9 and 11 the first weapon alone decides the skin, so the pair is made equal:
    // 5 with 2 is looked up as 5 with 5. A type outside 0 to 11 has become 0 by then.
    if ((t0 >= 4 && t0 <= 9) || t0 == 11) t1 = t0;
    const char* modelName = ModelName();
    const std::string skin = modelName != nullptr ? s.WeaponSkin(modelName, t0, t1) : std::string();
    // Characters 5 and 6 of the skin name carry the weapon number: "C012w05" gives 5. Without two
    // digits there the skin, pose and weapon number stay as they were, though the character data
    // is still worked out below.
    if (skin.size() >= 7 && std::isdigit(static_cast<unsigned char>(skin[5])) &&
        std::isdigit(static_cast<unsigned char>(skin[6]))) {
        equipment_.SetWeaponNumber((skin[5] - '0') * 10 + (skin[6] - '0'));
        LoadSkin((skin + ".lss").c_str());
        if (const GameDatabase* db = s.Database()) {
            const GameDatabase::AttachPoints& p = db->WeaponAttach(itemType);
            equipment_.SetWeaponPlacement(slot, p.first, p.second);
        }
        PoseClip(1, 0);
        StartAction(kActIdle, 0);
    }
    ApplyCharacterData();
    SetLocomotionClips();
}

// Empties one hand. Both weapon models are destroyed, not only this slot's, so a weapon left in
// the other hand has to be put on again.
void Actor::UnequipSlot(int slot) {
    if (slot < 0 || slot > 1) return;
    DestroyWeaponNodes();
    equipment_.ClearItemId(slot);
    CountWeapons();
    if (equipment_.WeaponCount() == 0) {
        BackToBareHands();
    } else if (identity_.Kind() == 0 && stats_ != nullptr && stats_->GetAttr(stats_id::kKind) == 1 &&
               equipment_.WeaponCount() == 1) {
        // One weapon left: the next frame puts it back on properly.
        const int other = 1 - slot;
        // Mode 1 is used when the first hand was emptied: ApplyPendingEquip then has the remaining
        // weapon moved to the first slot. With the second hand emptied, mode 0 equips the same
        // item anew. ClearItemId left the other slot's id in place, so it can be read here.
        equipment_.QueueEquip(equipment_.WeaponType(other), equipment_.WeaponId(other), slot == 0 ? 1 : 0);
    }
    SetLocomotionClips();
}

// The weapon models leave the scene and the shadow casters.
void Actor::DestroyWeaponNodes() {
    ActorServices& s = Services();
    SceneGraph* g = LookupSceneGraph(scene_);
    for (int i = 0; i < 2; ++i) {
        const uint32_t w = equipment_.WeaponNode(i);
        if (w == 0) continue;
        s.RemoveShadowCaster(w);
        if (g != nullptr) g->DestroyNode(w);
        equipment_.SetWeaponNode(i, 0);
    }
}

// With no weapon left: the bare-handed skin, the standing pose and the
// character data of the empty hands.
void Actor::BackToBareHands() {
    // The weapon number and the item types must be reset before ApplyCharacterData runs. It builds
    // the definition key from the number, here "w01", and takes the bare-handed branch only if the
    // first type is below 1.
    equipment_.SetWeaponNumber(1);
    if (const char* m = ModelName()) {
        char skin[32];
        std::snprintf(skin, sizeof skin, "%c%c%c%cw%02d.lss", m[0], m[1], m[2], m[3], 1);
        LoadSkin(skin);
    }
    PoseClip(1, 0);
    equipment_.ClearItemTypes();
    StartAction(kActIdle, 0);
    ApplyCharacterData();
}

// Ids are cleared before the count so that CountWeapons finds empty hands; BackToBareHands then
// clears the types.
void Actor::UnequipAll() {
    DestroyWeaponNodes();
    equipment_.ClearItemIds();
    CountWeapons();
    BackToBareHands();
    SetLocomotionClips();
}

// Makes this character the record's owner, so the record's changes reach this one through
// statsOwner_. Another character may bind the same record later, which is why the destructor
// checks the owner before clearing it.
void Actor::BindStats(ActorStats* record) {
    stats_ = record;
    if (record != nullptr) record->SetOwner(&statsOwner_);
}

// Strips both hands first, so a set with an empty slot leaves that hand empty and a null record
// leaves the character bare-handed. The set number is clamped into the valid range, and item types
// from 12 up aren't weapons for the hands.
void Actor::WearEquipmentSet(ActorStats* s) {
    UnequipAll();
    if (s == nullptr) return;
    const int set = std::clamp(s->GetAttr(stats_id::kEquipSet), 0, ActorStats::kEquipmentSets - 1);
    for (int slot = 0; slot < 2; ++slot) {
        const ItemSlot item = s->Equipment(set, slot);
        if (item.id != 0 && item.type < 12) EquipModel(slot, item.type, item.id);
    }
}

// Carries out the equip that UnequipSlot queued. The hands are emptied first so the item goes in
// as if new, and the request is cleared last because its type and id are read for the call.
void Actor::ApplyPendingEquip() {
    if (!equipment_.PendingEquip()) return;
    equipment_.ClearItemTypes();
    equipment_.ClearItemIds();
    equipment_.SetWeaponCount(0);
    if (equipment_.PendingEquipMode() == 1)
        Services().MoveWeaponToFirstSlot();
    else
        Services().EquipItem(equipment_.PendingEquipType(), equipment_.PendingEquipId(), 1, 0);
    equipment_.ClearPendingEquip();
}

// ---------------------------------------------------------------- collision

int Actor::IsBlocked() {
    // Tries a vertical move of zero length with collision on, so nothing moves and only the answer
    // counts: -2 means something is in the way. One blocked node is enough.
    for (int i = 0; i < collisionCount_ && i < 2; ++i) {
        if (SceneNodeHandle(collisionNodes_[i]).MoveUp(0.0f, 1) == -2) return 1;
    }
    return 0;
}

// The pair is set on every collision node of this character, and ReleaseBlock removes it from the
// same nodes. If the nodes are replaced in between, the removal no longer reaches the old ones.
void Actor::BlockAgainst(uint32_t other, int ownShape, int otherShape) {
    for (int i = 0; i < collisionCount_ && i < 2; ++i)
        SceneNodeHandle(collisionNodes_[i]).SetCollisionPair(other, ownShape, otherShape, 0, 0);
}

void Actor::ReleaseBlock(uint32_t other) {
    for (int i = 0; i < collisionCount_ && i < 2; ++i)
        SceneNodeHandle(collisionNodes_[i]).RemoveCollisionPair(other);
}

// ---------------------------------------------------------------- balloons

namespace {

// A balloon hangs this far above the character's node.
constexpr float kBalloonHeight = 40.0f;

}  // namespace

void Actor::CreateBalloon(int slot) {
    presentation_.CreateBalloon(Services().Balloons(), slot);
}

void Actor::CreateBalloon(int slot, int row) {
    CreateBalloon(slot);
    KeepBalloonToRow(row);
}

void Actor::DestroyBalloon() {
    presentation_.DestroyBalloon(Services().Balloons());
}

void Actor::KeepBalloonToRow(int row) {
    presentation_.SetBalloonRow(Services().Balloons(), row);
}

// Without stats, or with an empty name there, the title is passed as null and not as an empty
// text.
void Actor::ShowChatBalloon(const char* text) {
    Vec3 p = NodePosition(node_);
    const float at[3] = {p.x, p.y, p.z + kBalloonHeight};
    const std::string title = stats_ != nullptr ? std::string(stats_->Name()) : std::string();
    presentation_.ShowChat(Services().Balloons(), title.empty() ? nullptr : title.c_str(), text, at);
}

void Actor::UpdateBalloon(float step) {
    // While talking, the position is worked out again at each step so that the balloon stays above
    // a walking character.
    if (!presentation_.TalkFlag()) return;
    Vec3 p = NodePosition(node_);
    const float at[3] = {p.x, p.y, p.z + kBalloonHeight};
    presentation_.StepBalloon(Services().Balloons(), step, at);
}

// ---------------------------------------------------------------- effects

void Actor::PlayActionEffect(int number, float frame, uint8_t keep) {
    ActorServices& s = Services();
    s.StopActionEffect(*this);
    s.PlayActionEffect(*this, number, frame, keep);
    presentation_.SetActionEffect(keep ? number : 0);
    if (number == 24 && combat_.MagicRecord(2) != 0) s.StartMagicEffect(*this, combat_.MagicRecord(2), 2, 0);
}

// A stage outside 0 to 2 still stops the running effect and marks a magic effect, but starts none.
void Actor::PlayMagicEffect(int stageIndex, int part, uint8_t keep) {
    ActorServices& s = Services();
    s.StopActionEffect(*this);
    presentation_.MarkMagicEffect();
    if (stageIndex >= 0 && stageIndex < 3)
        s.StartMagicEffect(*this, combat_.MagicRecord(stageIndex), part, keep);
}

void Actor::StopActionEffect() {
    Services().StopActionEffect(*this);
    presentation_.SetActionEffect(0);
}

void Actor::StartEffect(int id, int loop) {
    Services().StartEffect(*this, id, loop);
}
void Actor::StopEffect(int id) {
    Services().StopEffect(*this, id);
}

void Actor::PlayItemEffect(int itemType, int itemId, uint8_t first) {
    ActorServices& s = Services();
    const ItemRecord item = GetItemRecord(s.Database(), itemType, itemId);
    if (!item) return;
    // A nonzero first selects cell 116, zero cell 117. An empty text or "0" means there is no
    // effect to play.
    const char* text = item.Text(first ? kItemEffectCells[0] : kItemEffectCells[1]);
    if (text[0] != 0 && std::strcmp(text, "0") != 0) s.PlayEffectFile(*this, text);
}

void Actor::StartItemEffect(int itemType, int itemId) {
    Services().QueueItemUse(itemType, itemId);
    PlayItemEffect(itemType, itemId, 1);
}

// Builds the weapon trails from the effect texts of the attack records, so the records and weapon
// placements must be set before. Kind 3 gets one trail or none; other kinds get two entries, where
// a hand without a record keeps the default style.
void Actor::BuildTrails() {
    TrailSet& trails = presentation_.MakeTrails();
    TrailStyle styles[2];
    int count = 0;
    auto style = [](const DbRecord& r) {
        const char *a = nullptr, *b = nullptr;
        EffectTexts(r, &a, &b);
        return ParseTrailStyle(a, b);
    };
    if (identity_.Kind() == 3) {
        // A monster's one trail comes from its last styled attack.
        for (int i = 2; i >= 0 && count == 0; --i) {
            if (!combat_.AttackRecord(i)) continue;
            styles[0] = style(combat_.AttackRecord(i));
            if (styles[0].enabled) count = 1;
        }
    } else {
        for (int w = 0; w < 2; ++w) {
            if (combat_.AttackRecord(w)) styles[w] = style(combat_.AttackRecord(w));
        }
        count = 2;
    }
    if (count == 0) {
        trails.Clear();
        return;
    }
    TrailMount mounts[2];
    for (int w = 0; w < 2; ++w) {
        // What equipment_ keeps as offset and rotation serves here as two points on the weapon,
        // the trail's base and its tip.
        const float* base = equipment_.WeaponOffset(w);
        const float* tip = equipment_.WeaponRotation(w);
        mounts[w] = TrailMount{equipment_.WeaponNode(w), Vec3{base[0], base[1], base[2]},
                               Vec3{tip[0], tip[1], tip[2]}};
    }
    trails.Build(mounts, styles, count);
}

// Undoes the end of ApplyCharacterData and skips kind 2 just as that does. The action effect is
// stopped while the services still have the character registered.
void Actor::ReleaseTrails() {
    if (identity_.Kind() == 2) return;
    presentation_.DropTrails();
    StopActionEffect();
    Services().RemoveCharacter(*this);
}

// Sends off the projectiles of an attack clip, timed to the clip's first hit frame. The aim is
// chosen in order: the locked targets, the held target, and then straight ahead.
void Actor::LaunchProjectiles(int clip, float frame) {
    ActorServices& s = Services();
    Vec3 start = NodePosition(node_);
    start.z += 20.0f;
    // When melee isn't possible the start moves from 20 above the carrier to a point 20 in front
    // of the sector's centre and 10 above it.
    if (!combat_.CanMelee()) {
        const Vec3 f = NodeFront(node_);
        const Vec3& c = sector_.CentrePoint();
        start = {c.x + 20.0f * f.x, c.y + 20.0f * f.y, c.z + 10.0f};
    }
    ActorHitRow rows[2];
    const float rowTime =
        s.HitRows(identity_.CharDef(), clip, rows) > 0 ? static_cast<float>(rows[0].frame) : 0.0f;
    // With the hit at frame 12 and the clip at frame 4 the delay is 8. It is negative if that
    // frame has passed, and without hit rows it is minus the present frame.
    const float delay = rowTime - frame;
    // Clips 22, 23 and 24 are stages 0, 1 and 2. Kind 3 has a record for each stage, while the
    // others shoot with the first weapon's record at any stage.
    const int stageIndex = std::clamp(clip - 22, 0, 2);
    const DbRecord& record =
        identity_.Kind() == 3 ? combat_.AttackRecord(stageIndex) : combat_.AttackRecord(0);
    const char *modelText = "", *effectText = "";
    if (record) EffectTexts(record, &modelText, &effectText);
    const float from[3] = {start.x, start.y, start.z};
    // One projectile for each locked target, to the body part it was locked
    // on; with none locked, one to the held target's body, or straight on.
    if (combat_.TargetCount() > 0) {
        // Entries whose actor is gone are skipped. The return after the loop means that a list
        // with only such entries launches nothing, and the held target isn't tried. A hit point
        // below 0 becomes 0.
        for (int i = 0; i < combat_.TargetCount(); ++i) {
            if (combat_.TargetAt(i).actor == nullptr) continue;
            const Vec3 p = NodePosition(combat_.TargetAt(i).actor->node_);
            const float aim[3] = {p.x, p.y, p.z};
            s.SpawnProjectile(*this, modelText, effectText, from, aim, combat_.TargetAt(i).actor,
                              std::max(combat_.TargetAt(i).hitPoint, 0), delay);
        }
        return;
    }
    if (combat_.HeldTarget() != nullptr) {
        const Vec3 p = NodePosition(combat_.HeldTarget()->node_);
        const float aim[3] = {p.x, p.y, p.z};
        s.SpawnProjectile(*this, modelText, effectText, from, aim, combat_.HeldTarget(), 0, delay);
        return;
    }
    // Only the local player's aiming view sets an aim; anyone else throws
    // the way it faces.
    if (identity_.Kind() != 0) {
        const Vec3 f = NodeFront(node_);
        const float ahead[3] = {from[0] + 1000.0f * f.x, from[1] + 1000.0f * f.y, from[2] + 1000.0f * f.z};
        s.SpawnProjectile(*this, modelText, effectText, from, ahead, nullptr, 0, delay);
        return;
    }
    // The aim is a point 1000 units along the view from the aim's own origin, not from the
    // projectile's start, so the shot heads for what the view points at.
    const float aim[3] = {motion_.AimOrigin()[0] + 1000.0f * motion_.AimDirection()[0],
                          motion_.AimOrigin()[1] + 1000.0f * motion_.AimDirection()[1],
                          motion_.AimOrigin()[2] + 1000.0f * motion_.AimDirection()[2]};
    s.SpawnProjectile(*this, modelText, effectText, from, aim, nullptr, 0, delay);
}

void Actor::LaunchMagic(int clip, float frame) {
    ActorServices& s = Services();
    ActorHitRow rows[2];
    const float rowTime =
        s.HitRows(identity_.CharDef(), clip, rows) > 0 ? static_cast<float>(rows[0].frame) : 0.0f;
    const float delay = rowTime - frame;
    // The magic flies with the third record, whichever clip casts it.
    const int record = combat_.MagicRecord(2);
    // Without locked targets one magic projectile goes out with no target; unlike
    // LaunchProjectiles, the held target isn't considered.
    if (combat_.TargetCount() == 0) {
        s.LaunchMagicProjectile(*this, record, nullptr, delay);
        return;
    }
    for (int i = 0; i < combat_.TargetCount(); ++i) {
        if (combat_.TargetAt(i).actor != nullptr)
            s.LaunchMagicProjectile(*this, record, combat_.TargetAt(i).actor, delay);
    }
}

void Actor::FaceToward(const Actor* other) {
    if (other == nullptr) return;
    const Vec3 a = NodePosition(node_), b = NodePosition(other->node_);
    // The height difference is left out so that the character turns without tilting. If both stand
    // on nearly the same spot there is no direction to take, and the present facing stays.
    float f[3] = {b.x - a.x, b.y - a.y, 0.0f};
    if (f[0] * f[0] + f[1] * f[1] < 1e-8f) return;
    float up[3] = {0, 0, 1};
    SceneNodeHandle(node_).SetWorldPose(nullptr, f, up);
}

// ---------------------------------------------------------------- hits

void Actor::ForgetActor(const Actor* gone) {
    if (gone == nullptr || gone == this) return;
    // Clears the pointers in combat and then repairs the action that depended on them. A targeted
    // attack whose last target is gone becomes the plain attack of the same stage. If the gone
    // actor was also the hit source, idle wins, as it is set last.
    const ActorCombat::Forgotten dropped = combat_.Forget(gone);
    if (dropped.targetsEmptied && IsTargetAttack(motion_.Action()))
        motion_.SetAction(AttackAction(motion_.Action() - kActTargetAttack1));
    if (dropped.hitSource) motion_.SetAction(kActIdle);
    hits_.DropSource(gone);
}

// A hit that AddUnique refuses has no effect at all, not even on the position. Characters other
// than the local player are placed where the hit reports them; the local player keeps its own
// place. The front is copied because the scene normalises it in place.
void Actor::QueueHit(const PendingHit& hit, const float* position3, const float* front3) {
    if (!hits_.AddUnique(hit, true)) return;
    if (identity_.Kind() != 0) {
        float f[3] = {0, 1, 0};
        if (front3 != nullptr) std::memcpy(f, front3, sizeof f);
        SceneNodeHandle(node_).SetWorldPose(position3, front3 != nullptr ? f : nullptr, nullptr);
    }
}

// The targets are stored before the action begins, because the launch hook reads them from combat_
// only when the effect motion runs.
void Actor::LaunchPartEffects(int partKind, std::vector<Actor*> targets) {
    combat_.AimPartEffects(std::move(targets));
    motion_.QueueEffectLaunch(partKind);
    motion_.SetAction(kActLaunchEffects);
}

int Actor::ApplyDueHits(float dt) {
    const int played = PlayNextDueHit(dt);
    // The frame a reaction starts, the player's attack waits: it would
    // replace the reaction before it was seen.
    motion_.SetBusy(played);
    return played;
}

// Advances the whole queue but takes only one due hit, leaving others for later calls. The result
// is 1 when a reaction began, which ApplyDueHits turns into the busy mark; an effect or number
// alone gives 0.
int Actor::PlayNextDueHit(float dt) {
    hits_.Tick(dt);
    PendingHit h;
    if (!hits_.TakeDue(h)) return 0;
    if (h.play && identity_.Kind() != 0) {
        // Characters other than the local player take over the action and continue its serial from
        // the hit. The cast wraps it, so 255 is followed by 0.
        motion_.SetAction(h.action);
        motion_.TakeActionSerial(static_cast<uint8_t>(h.seq + 1));
    }
    const float startFrame = -h.delay;  // how long the record is overdue
    ActorServices& s = Services();
    // Reads the health from combat_, so the new health must be stored before this is called, or
    // the plate would show the old value.
    auto showDamage = [&](int damage) {
        if (identity_.Kind() != 3) return;
        presentation_.SetPlateValue(static_cast<float>(combat_.Health() & 255));
        s.ShowFloatingNumber(*this, 1, damage);
    };
    switch (h.kind) {
        case 0:
            combat_.HitBy(h.source);
            // With play off the motion is skipped but health and damage are still applied.
            if (h.action == kActBlownAway) {
                if (h.play) StartAction(kActBlownAway, 0);
                combat_.SetHealth(h.health);
                showDamage(h.damage);
            } else {
                TakeHit(h.action, startFrame, h.play, h.health, h.damage, h.effectParam);
            }
            break;
        case 1:
            combat_.HitBy(h.source);
            if (h.play) StartAction(kActGuard, startFrame);
            break;
        case 2:
        case 4:
        case 5:
            if (h.play) StartAction(h.action, startFrame);
            break;
        case 3:
            StartEffect(29, 0);
            return 0;
        case 6:
            s.ShowFloatingNumber(*this, 1, h.damage);
            return 0;
        case 7:
        case 8:
            // The second half of a magic hit that TakeHit put off: kind 7 is the light reaction
            // with clip 29, kind 8 the heavy one with clip 30. The health is applied only now.
            // Returning here skips the combo reset, which followed the first half.
            motion_.SetAction(h.kind == 7 ? kActHit1 : kActHeavyHit1);
            motion_.SetActionClock(0.0f);
            PoseClip(h.kind == 7 ? 29 : 30, 0);
            DetachRoot();
            combat_.SetHealth(h.health);
            showDamage(h.damage);
            return 1;
        default:
            return 0;
    }
    if (identity_.Kind() == 0) {
        if (ComboTimer* combo = s.Combo()) combo->Reset();
    }
    return 1;
}

// Plays a light or heavy reaction according to the attacker's own hit rows, then stores the new
// health. HitBy must have set the source before. With play off or no source, no reaction is posed,
// but a health of 0 still knocks the character down.
void Actor::TakeHit(ActorAction reaction, float startFrame, uint8_t play, int newHealth, int damage,
                    int /*effectParam*/) {
    ActorServices& s = Services();
    motion_.SetStanceMode(0);
    motion_.BeginAction(false);
    motion_.SetActionClock(0.0f);
    if (combat_.HitSource() != nullptr && play) {
        const bool heavy = reaction >= kActHeavyHit1;
        // The distance from the first light or heavy reaction gives the attack stage: the second
        // one is stage 1, and the attacker's rows are then read for clip 23.
        const int stageIndex = std::clamp(heavy ? reaction - kActHeavyHit1 : reaction - kActHit1, 0, 2);
        const int magic = combat_.HitSource()->combat_.MagicRecord(stageIndex);
        ActorHitRow rows[2];
        const int count = s.HitRows(combat_.HitSource()->identity_.CharDef(), 22 + stageIndex, rows);
        // An attacker without hit rows for the stage: the hit is ignored.
        if (count <= 0) return;
        {
            motion_.SetMayMove(0);
            motion_.SetControllable(0);
            motion_.SetAction(reaction);
            combat_.LockOn(nullptr);
            // Only the local player is turned here; the others may already have been given a
            // facing by QueueHit.
            if (!heavy && identity_.Kind() == 0) FaceToward(combat_.HitSource());
            if (magic != 0) {
                // The magic lands later: the reaction waits for it.
                motion_.SetAction(kActArmedWalk);
                // The damage and new health travel inside the delayed record, because the return
                // below skips the lines that would apply them now.
                PendingHit later = PendingHit::Make(heavy ? 8 : 7, s.StartMagicTargetEffect(*this, magic),
                                                    damage, static_cast<uint8_t>(newHealth));
                later.source = combat_.HitSource();
                hits_.AddUnique(later, false);
                presentation_.FadeTrails();
                return;
            }
            const int first = heavy ? 30 : rows[0].clip;
            s.AddHitEffect(*this, first, 0.0f);
            if (!heavy && count >= 2) {
                const int firstFrames = DefinitionClipFrames(first);
                // The gap is the time between the two hits that the first clip doesn't fill. Hits
                // at frames 10 and 25 with a first clip of 12 frames leave 3, which becomes the
                // blend; a gap of 2 or less, or an overlap, gives 0.
                const int gap = rows[1].frame - rows[0].frame - firstFrames;
                const int blend = gap >= 3 ? gap : 0;
                if (CharacterModel* m = Model()) {
                    if (MotionData* d = LookupMotionData(m->MotionDataHandle())) {
                        if (const MotionClip* c = d->Clip(rows[1].clip)) {
                            // Only the blend length changes. It is written into the motion data,
                            // so it has to be set before PoseTransition uses the clip and stays
                            // there until something sets it again.
                            d->SetClip(rows[1].clip, c->first, c->last, c->loopStart, c->loopEnd, blend,
                                       c->transition, c->speed, c->ease);
                        }
                    }
                }
                // The second effect is timed for the end of the first clip plus the blend, at 15
                // frames for a 12 frame clip and a blend of 3.
                s.AddHitEffect(*this, rows[1].clip, static_cast<float>(firstFrames + blend));
                PoseTransition(first, rows[1].clip, startFrame);
            } else {
                PoseClip(first, startFrame);
            }
            DetachRoot();
        }
    } else if (newHealth == 0) {
        combat_.SetHealth(0);
        StartAction(kActKnockDown, 0);
    }
    combat_.SetHealth(newHealth);
    if (identity_.Kind() == 3 && damage != 0) {
        presentation_.SetPlateValue(static_cast<float>(combat_.Health() & 255));
        s.ShowFloatingNumber(*this, 1, damage);
    }
    presentation_.FadeTrails();
}

// Prepares the blown-away motion from the attacker's rows and hands over to motion_. With one row
// the effect is added and the root freed but no clip is posed here; with none, or no hit source,
// only the motion starts.
void Actor::StartBlownAway(float startFrame) {
    ActorServices& s = Services();
    motion_.SetMayMove(0);
    motion_.SetAction(kActBlownAway);
    float remaining = startFrame;
    ActorHitRow rows[2];
    const int count =
        combat_.HitSource() != nullptr ? s.BlownAwayRows(combat_.HitSource()->identity_.CharDef(), rows) : 0;
    if (count > 0) {
        s.AddHitEffect(*this, rows[0].clip, 0.0f);
        if (count >= 2) {
            PoseClip(rows[0].clip, startFrame);
            const int firstFrames = DefinitionClipFrames(rows[0].clip);
            const int gap = std::max(rows[1].frame - rows[0].frame - firstFrames, 0);
            s.AddHitEffect(*this, rows[1].clip, static_cast<float>(firstFrames + gap));
            // What is left is the time past the first segment. Rows at frames 10 and 34 with a
            // first clip of 20 frames give a gap of 4, so a start at frame 5 hands on 5 - 24 =
            // -19: the first segment still has 19 frames to go.
            remaining -= static_cast<float>(firstFrames + gap);
        }
        DetachRoot();
    }
    motion_.StartBlownAway(remaining);
}
