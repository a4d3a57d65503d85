// The client's character: the local player (kind 0), the other players of a
// networked game (1), trigger-file props (2, through TriggerProp) and
// non-player characters and monsters (3). It owns the engine objects of one
// animated character (a character model posed by numbered clips, a carrier
// node that moves it, its collision parts and weapon meshes) and its member
// parts, each reached through one accessor: its motion and current
// ActorAction (see actor_actions.cpp), equipment, presentation (name plate,
// balloons, weapon trails), identity, combat, what the world keeps on it, the
// queue of received hits and its reach.
//
// Actors live on the main thread only. An actor never keeps a pointer to
// another actor past that actor's life: every live actor forgets one that is
// destroyed or released (targets, hit source, queued hits).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "characters/actor_combat.h"
#include "characters/actor_equipment.h"
#include "characters/actor_identity.h"
#include "characters/actor_motion.h"
#include "characters/actor_player_side.h"
#include "characters/actor_presentation.h"
#include "characters/actor_services.h"
#include "characters/attack_sector.h"
#include "characters/motion_smoother.h"
#include "characters/overhead_plate.h"
#include "characters/pending_hit_queue.h"
#include "characters/stats_owner.h"
#include "characters/weapon_trails.h"
#include "gamedata/actor_action.h"
#include "gamedata/game_database.h"
#include "scene/character_model_source.h"
#include "scene/scene_facade.h"

class ActorStats;
class CharacterModel;
class Region;

class Actor {
  public:
    // Movement word bits: the input sets them, the stage's control holds them
    // and the local player's move step reads them. The one set of these names.
    static constexpr uint32_t kMoveUp = 0x1, kMoveDown = 0x10, kMoveRight = 0x100, kMoveLeft = 0x1000,
                              kMoveJump = 0x10000;
    static constexpr int kMaxTargets = ActorCombat::kMaxTargets;
    using Target = ActorCombat::Target;

    // `services` outlives the character.
    explicit Actor(ActorServices& services);
    virtual ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // ---- statistics record owner
    // Makes `record` this character's record and the character its owner,
    // so the record's changes reach it; null leaves the character without one.
    void BindStats(ActorStats* record);
    void WearEquipmentSet(ActorStats* stats);
    void EquipModel(int slot, int itemType, int itemId);
    void UnequipSlot(int slot);
    void UnequipAll();

    // ---- life cycle and model
    // (Re)initialises the actor in scene `sceneValue` from the character file.
    int Create(uint32_t sceneValue, const char* fileName, const char* name, int kind);
    // The same; a trigger prop (kind 2) given `sharing`, a loaded prop of its
    // region with the same file, copies that prop's model (CloneModel) and
    // reads no model file.
    int Create(uint32_t sceneValue, const char* fileName, const char* name, int kind, Actor* sharing);
    // The stage's form: a new actor in `graph` from `dir` + `file`, going by
    // `name` (null: none yet); null when the scene cannot hold its node.
    static std::unique_ptr<Actor> Create(ActorServices& services, uint32_t graph, const char* dir,
                                         const char* file, const char* name, int kind, int flags);
    // What this character asks of the subsystems around it.
    ActorServices& Services() const { return services_; }
    void CloneModel(Actor* prototype);
    // Takes `character` (a character model of this actor's scene) as the
    // actor's model: linked under the carrier node, clip 1 posed.
    void UseCharacter(uint32_t character);
    virtual void Release();
    void AttachSmoother();
    // Put where the link says it stands (`front` may be null to keep the
    // facing); the smoothing of its networked motion starts over from there.
    void PlaceAt(const float* position3, const float* front3);
    void ApplyCharacterData();
    void SetVisible(int on);
    // Shown and drawn, or hidden with its plate; its shadows follow.
    void Show() { SetVisible(1); }
    void Hide() { SetVisible(0); }
    void SetAlpha(float a);
    // The health a snapshot reports shows on its plate (the low byte); a
    // report of 0 leaves it no health.
    void ShowReportedHealth(int value);
    // Run, walk and jump from a player record; a value the record does not
    // hold yet (a fresh character before its level is applied) keeps the
    // character's own, so the player can still move.
    void ApplyRecordMovement(const ActorStats& record);

    // ---- actions
    // A number that arrived over the link became an ActorAction where it
    // was decoded (ActionFromId); the launch and the hit reactions, which
    // only other steps start, do nothing here.
    void StartAction(ActorAction action, float startFrame);
    void StartAttack(ActorAction attack, int value = 0);
    // The action aimed at `target`, which it locks on to.
    void StartTargetedAction(Actor* target, ActorAction action, float startFrame);
    void ChangeStance(int mode);
    // The stance its owner reports, without the change's action: stance 2
    // has the weapons out.
    void TakeReportedStance(int mode);
    // 1 when the line named an emote.
    int PlayEmote(const char* line);
    // The emote of that clip, from its start.
    void PlayEmoteClip(int clip);
    // The common actions, each from its first frame: standing idle (refused
    // by a character other than the local player that stands idle already),
    // knocked down, rising revived, and the entrance of one not yet appeared.
    void StandIdle() { StartAction(kActIdle, 0.0f); }
    void KnockDown() { StartAction(kActKnockDown, 0.0f); }
    void RiseRevived() { StartAction(kActRevive, 0.0f); }
    void MakeEntrance() { StartAction(kActEnterAppear, 0.0f); }
    // The item warp's action, from its start.
    void StartItemWarp() { StartAction(kActItemWarp, 0.0f); }
    // Turns to face the point, or walks or runs to it (`point3` world
    // coordinates), as a script moves a character.
    void TurnToFace(const float* point3);
    void WalkTo(const float* point3);
    void RunTo(const float* point3);
    // Its health gone as the link reports it: the value 0 and, unless it is
    // down or defeated already, knocked down.
    void LoseAllHealth();
    // Coming down from a jump or fall, it lands once its model is back at
    // the ground: the model stands on its node again and the landing plays.
    // The in-air flag stays: the landing's own end clears it.
    void LandWhenDown();
    // On a ladder the forward and back keys climb up and down, neither
    // holds it where it is; false when it is on no ladder.
    bool ClimbLadder(bool up, bool down);
    // The local player's walk: the jump's take-off; a walk out of standing
    // (the stance taken when a chain ends gives way to it as idling does:
    // it never ends by itself, and in it the player cannot move); a fall
    // that has dropped `drop` so far; a walk or run on the ground coasting
    // to a stand.
    void TakeOff() { StartAction(kActTakeOff, 0.0f); }
    void WalkFromStand();
    void StartFalling(float drop);
    void CoastToStand();
    // Hangs on the ladder it has grabbed and faces; takes hold of the block
    // at `node` to push it.
    void HangOnLadder() { StartAction(kActOnLadder, 0.0f); }
    void TakeHoldOf(uint32_t node);
    // A prop the local player talks to: held for the talk, its talk begins.
    void BeginTalk();
    // The per-frame behaviour.
    virtual void Update(float dt);
    void UpdateBalloon(float step);

    // ---- network hooks
    // A jump or fall (`action`) as its owner reports it: rising at
    // `verticalSpeed`, already `height` above the ground.
    void StartReportedJump(ActorAction action, float verticalSpeed, float height, float startFrame);
    void PushNetPosition(ActorAction action, const float* position3, const float* front3, float stamp);
    void UpdateRemoteMotion(float dt);
    void QueueHit(const PendingHit& hit, const float* position3, const float* front3);
    int ApplyDueHits(float dt);
    void TakeHit(ActorAction reaction, float startFrame, uint8_t play, int health, int damage,
                 int effectParam);
    void StartBlownAway(float startFrame);
    void ForgetActor(const Actor* gone);

    // ---- collision and blocking
    int IsBlocked();
    void BlockAgainst(uint32_t node, int ownShape, int otherShape);
    void ReleaseBlock(uint32_t node);

    // ---- balloons
    // The character's chat balloon in balloon slot `slot` (the local player
    // 5, a remote player its party record's index).
    void CreateBalloon(int slot);
    // The same, keeping to `row` (see KeepBalloonToRow) from the start.
    void CreateBalloon(int slot, int row);
    void DestroyBalloon();
    // A balloon pushed to the top of the screen goes `row` rows lower: a
    // remote player's keeps to its seat's row.
    void KeepBalloonToRow(int row);
    // The record's name over the line, for 15 seconds, 40 above the node.
    void ShowChatBalloon(const char* text);

    // ---- effects
    void PlayActionEffect(int number, float frame, uint8_t keep);
    void PlayMagicEffect(int stage, int part, uint8_t keep);
    void StartEffect(int id, int loop);
    void StopEffect(int id);
    void PlayItemEffect(int itemType, int itemId, uint8_t first);
    void StartItemEffect(int itemType, int itemId);
    void LaunchProjectiles(int clip, float frame);
    void LaunchMagic(int clip, float frame);
    void FaceToward(const Actor* other);
    // Plays the part effects of `partKind` on `targets` once the launch
    // clip ends (action 20).
    void LaunchPartEffects(int partKind, std::vector<Actor*> targets);

    // ---- root motion (clips that move the character by themselves)
    void DetachRoot();
    void AttachRoot();
    void ResetLanding();
    // Plays the current clip once with root motion; the frame, -3 at its end.
    float PlayRootMotion(float dt);

    // ---- model helpers
    CharacterModel* Model() const;
    void PoseClip(int clip, float frame);
    // Poses part-way from `clipA` into `clipB` at `frame` of clipA.
    void PoseTransition(int clipA, int clipB, float frame);
    // Animates the current clip: once (kClipEnded at the end) or looped.
    static constexpr float kClipEnded = -3.0f;
    float AnimateOnce(float dt);
    float AnimateLoop(float dt);
    int CurrentClip() const;
    // Blends into `clip` by the idle blend rule; `reached`: the running clip
    // had reached its transition frame.
    void BlendInto(int clip, int reached);
    // The definition's first frame of `clip` (0 without a definition).
    int ClipStart(int clip) const;

    // ---- state
    // Back on its feet after a defeat: idle, one revival more, its value full.
    void Revive() {
        motion_.SetAction(kActIdle);
        playerSide_.CountRevival();
    }
    uint32_t TopBone() const { return topBone_; }
    float TopHeight() const { return topHeight_; }
    uint32_t Scene() const { return scene_; }
    uint32_t Node() const { return node_; }
    // Who it is: link number, name, kind, files, character number.
    const ActorIdentity& Identity() const { return identity_; }
    ActorIdentity& Identity() { return identity_; }
    // The motion and action state: speeds, jump, smoothing and the
    // scripted motions.
    const ActorMotion& Motion() const { return motion_; }
    ActorMotion& Motion() { return motion_; }
    // What it wears and holds: the model, the weapons, a pending change.
    const ActorEquipment& Equipment() const { return equipment_; }
    ActorEquipment& Equipment() { return equipment_; }
    // Its model and weapons as the effects read them.
    EffectCharacterSource& EffectSource() { return effectSource_; }
    // How it shows: drawn, plate, balloon, trails.
    const ActorPresentation& Presentation() const { return presentation_; }
    ActorPresentation& Presentation() { return presentation_; }
    // What it fights: targets, the held one, its hit source, attack records.
    const ActorCombat& Combat() const { return combat_; }
    ActorCombat& Combat() { return combat_; }
    // What the world and the stage keep on it: camera, revivals, move mode.
    const ActorPlayerSide& PlayerSide() const { return playerSide_; }
    ActorPlayerSide& PlayerSide() { return playerSide_; }
    uint32_t BodyNode() const { return bodyNode_; }
    uint32_t HeadNode() const { return headNode_; }
    // The face and body mesh nodes it wears now (swapped in by the stage).
    void WearFaceAndBody(uint32_t headNode, uint32_t bodyNode) {
        headNode_ = headNode;
        bodyNode_ = bodyNode;
    }
    uint32_t CollisionNode(int i) const { return collisionNodes_[i]; }
    int32_t Loaded() const { return loaded_; }
    int32_t CollisionCount() const { return collisionCount_; }
    const CollisionNodes& CollisionParts() const { return collisionParts_; }
    ActorStats* Stats() const { return stats_; }
    void SetStats(ActorStats* v) { stats_ = v; }
    // Its record is going away: it reads none from now on.
    void DropStats() { stats_ = nullptr; }
    // The received hits waiting to play; a notice (damage numbers,
    // level-ups) is queued here directly, as it moves nothing.
    const PendingHitQueue& Hits() const { return hits_; }
    PendingHitQueue& Hits() { return hits_; }
    // Its reach; measured on another body (a carried object, a stand-in)
    // through AttackSector::Setup with that owner, placed by its Update.
    const AttackSector& Sector() const { return sector_; }
    AttackSector& Sector() { return sector_; }

  protected:
    // The engine objects of the model; the carrier node stays.
    void ReleaseModel();

  private:
    // Reads the model section of a character file; 1 loaded, 0 when the
    // file cannot be opened. A name that is no character file works on the
    // character model already set.
    int32_t LoadModelSet(const char* file);

    // Fills what the scripted motions may do to this character and hands it
    // to its motion.
    void BindControlledBody();

    // ---- what the name plate and the weapon trails read
    int PlateCharacterNumber() const;
    bool PlateAnchor(Vec3* out) const;

    uint32_t sceneValue_ = 0;
    uint32_t scene_ = 0;
    uint32_t node_ = 0;  // the carrier node that moves the character
    uint32_t footBone_ = 0;
    Region* region_ = nullptr;
    uint32_t bodyNode_ = 0, headNode_ = 0, topBone_ = 0;
    uint32_t collisionNodes_[2] = {};
    int32_t loaded_ = 0;
    int32_t collisionFlags_[2] = {};
    int32_t collisionCount_ = 0;
    float topOffset_[2] = {}, topHeight_ = 0.0f;
    ActorStats* stats_ = nullptr;
    StatsOwner statsOwner_;  // what the record may ask of this character
    PlateOwner plateOwner_;  // what the name plate reads of it
    PendingHitQueue hits_;
    CollisionNodes collisionParts_;  // what the reach reads: the "COLLID" nodes
    AttackSector sector_;
    int32_t defeatReported_ = 0;

    ActorMotion motion_;
    ActorEquipment equipment_;
    CharacterModelSource effectSource_{equipment_.Mounts()};
    ActorPresentation presentation_;
    ActorIdentity identity_;
    ActorCombat combat_;
    ActorPlayerSide playerSide_;

    void ResetForCreate();
    // Points the engine's texture folder at the characters' folder.
    void UseCharacterTextures();
    // The jump height and the jump speed that goes with it.
    void SetJumpHeight(float h);
    void DestroyWeaponNodes();
    void BackToBareHands();
    void SetDrawn(int on);
    void StopActionEffect();
    void BuildTrails();
    void ReleaseTrails();
    void CountWeapons();
    // The file part of LoadModelSet: a ".cha" file from the services' packs.
    int32_t LoadCharacterFile(const char* file);
    void TakeParts(const struct ActorModelParts& parts);
    // Sets the reach over the collision parts as they stand now.
    void SetupSector(float range, float angle, float below, float above);
    void SetLocomotionClips();
    // Per-frame behaviour of the current action; false when the remaining
    // steps of the frame (sector, plate, trails) are skipped.
    bool StepAction(float dt);
    // What one group of StepAction's steps made of the frame: not its action,
    // done with the rest of the frame to follow, or done with the frame.
    enum class ActionStep { kNotMine, kGoesOn, kEndsFrame };
    ActionStep StepMovement(float dt);
    ActionStep StepScripted(float dt);
    ActionStep StepFight(float dt);
    ActionStep StepLifeChange(float dt);
    void StepClimb(float dt);
    void StepClimbOff(float dt);
    void StepFaceTo(float dt);
    void StepGoTo(float dt);
    void StepDefeated();
    ActionStep StepItemWarp(float dt);
    // StartAction's steps: the refusals, leaving the old action, then one
    // group of starts per kind of action (true when the group knew it).
    bool RefusesAction(ActorAction a) const;
    void LeavePreviousAction(ActorAction a);
    void UpdateStanceEffects(ActorAction a);
    bool StartMovement(ActorAction a, int reached);
    bool StartScripted(ActorAction a);
    bool StartFight(ActorAction a, float startFrame, int reached);
    bool StartDownAndUp(ActorAction a, float startFrame);
    void StartOther(ActorAction a, float startFrame);
    void StartIdle(int reached);
    void StartEntry(ActorAction a);
    // Poses `clip` from its start unless it is already the one playing.
    void SwitchClip(int clip);
    void StepTargetedFacing(float dt);
    bool StepAttack(float dt);
    void StepHitReaction(float dt);
    void StepBallistic(float dt);
    void ApplyPendingEquip();
    // The hit step of ApplyDueHits: 1 when a record was played.
    int PlayNextDueHit(float dt);
    void StartAttackClip(int attack, float startFrame);
    void LoadSkin(const char* skin);
    const char* ModelName() const;
    int DefinitionClipFrames(int clip) const;
    float BodyRadius() const;

    ActorServices& services_;
};

// True when `name` is a character model name as peers send it: a letter
// followed by three digits (such as m011), optionally with ".cha".
bool IsValidModelName(const char* name);
