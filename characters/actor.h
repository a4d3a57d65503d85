// The client's character: the local player (kind 0), the other players of a
// networked game (1), trigger-file props (2, through TriggerProp) and
// non-player characters and monsters (3). It owns the engine objects of one
// animated character (a character model posed by numbered clips, a carrier
// node that moves it, its collision parts and weapon meshes), its current
// ActorAction (see actor_actions.cpp) and its member parts: the queue of
// received hits, its reach, the action controllers, the smoothing of
// networked motion, its name plate and weapon trails.
//
// Actors live on the main thread only. An actor never keeps a pointer to
// another actor past that actor's life: every live actor forgets one that is
// destroyed or released (targets, hit source, queued hits).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "characters/action_controllers.h"
#include "characters/actor_services.h"
#include "characters/actor_template_cache.h"
#include "characters/attack_sector.h"
#include "characters/motion_smoother.h"
#include "characters/overhead_plate.h"
#include "characters/pending_hit_queue.h"
#include "characters/stats_owner.h"
#include "characters/weapon_trails.h"
#include "gamedata/actor_action.h"
#include "gamedata/game_database.h"
#include "scene/effect_character_source.h"
#include "scene/scene_facade.h"

class ActorStats;
class CharacterModel;
class Region;

class Actor : public EffectCharacterSource, public StatsOwner, public PlateOwner, public TrailSource {
  public:
    // Movement word bits the local control sets.
    static constexpr uint32_t kMoveUp = 0x1, kMoveDown = 0x10, kMoveRight = 0x100, kMoveLeft = 0x1000,
                              kMoveJump = 0x10000;
    static constexpr int kMaxTargets = 4;

    // `services` outlives the character.
    explicit Actor(ActorServices& services);
    ~Actor() override;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // ---- the effect system's view of the character
    int32_t GetSegmentCount() override;
    int GetSegmentName(int32_t index, char* buffer, size_t size) override;
    uint32_t GetSegment(int32_t index) override;
    float GetElapsedTime() override;
    int32_t GetClipCount() override;
    int32_t PlayClip(int32_t clip) override;
    void SetClipTime(float seconds) override;
    int32_t GetWeaponCount() override;
    uint32_t GetRootNode() override;
    uint32_t GetWeapon(int32_t weapon) override;
    const float* GetWeaponOffset(int32_t weapon) override;
    const float* GetWeaponRotation(int32_t weapon) override;
    // Reads the model section of a character file; 1 loaded, 0 when the
    // file cannot be opened. A name that is no character file works on the
    // character model already set.
    int32_t LoadModelSet(const char* file) override;

    // ---- what the name plate and the weapon trails read
    int PlateCharacterNumber() const override;
    bool PlateAnchor(Vec3* out) const override;
    uint32_t GetWeapon(int i) const override;
    Vec3 GetWeaponOffset(int i) const override;
    Vec3 GetWeaponRotation(int i) const override;

    // ---- statistics record owner
    // Makes `record` this character's record and the character its owner,
    // so the record's changes reach it; null leaves the character without one.
    void BindStats(ActorStats* record);
    int OwnerKind() const override { return kind; }
    void ApplyEquipmentSet(ActorStats* stats) override;
    void EquipModel(int slot, int itemType, int itemId) override;
    void UnequipSlot(int slot) override;
    void UnequipAll();
    void DestroyWeaponNodes();
    void BackToBareHands();

    // ---- life cycle and model
    // (Re)initialises the actor in scene `sceneValue` from the character file.
    int Create(uint32_t sceneValue, const char* fileName, const char* name, int kind);
    // The stage's form: a new actor in `graph` from `dir` + `file`; null when
    // the scene cannot hold its node.
    static std::unique_ptr<Actor> Create(ActorServices& services, uint32_t graph, const char* dir,
                                         const char* file, int kind, int flags);
    // What this character asks of the subsystems around it.
    ActorServices& Services() const { return services_; }
    void CloneModel(Actor* prototype);
    // Takes `character` (a character model of this actor's scene) as the
    // actor's model: linked under the carrier node, clip 1 posed.
    void UseCharacter(uint32_t character);
    virtual void Release();
    void AttachSmoother();
    void ApplyCharacterData();
    void SetVisible(int on);
    void SetDrawn(int on);
    void SetAlpha(float a);
    void SetHealthBar(int value);
    void SetJumpHeight(float h);
    void SetWalkSpeed(float s) { walkSpeed = s; }
    void SetRunSpeed(float s);
    // Run, walk and jump from a player record; a value the record does not
    // hold yet (a fresh character before its level is applied) keeps the
    // character's own, so the player can still move.
    void ApplyRecordMovement(const ActorStats& record);

    // ---- actions
    // A number that arrived over the link became an ActorAction where it
    // was decoded (ActionFromId); the launch and the hit reactions, which
    // only other steps start, do nothing here.
    void SetAction(ActorAction action, float startFrame);
    void StartAttack(ActorAction attack, int value = 0);
    void SetTargetedAction(Actor* target, ActorAction action, float startFrame);
    void ChangeStance(int mode);
    // 1 when the line named an emote.
    int PlayEmote(const char* line);
    // The per-frame behaviour.
    virtual void Update(float dt);
    void UpdateBalloon(float step);

    // ---- network hooks
    void SetNetAction(ActorAction action, float verticalSpeed, float height, float startFrame);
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
    void DestroyBalloon();
    // A balloon pushed to the top of the screen goes `row` rows lower.
    void SetBalloonRow(int row);
    // The record's name over the line, for 15 seconds, 40 above the node.
    void ShowChatBalloon(const char* text);

    // ---- effects
    void PlayActionEffect(int number, float frame, uint8_t keep);
    void PlayMagicEffect(int stage, int part, uint8_t keep);
    void StopActionEffect();
    void StartEffect(int id, int loop);
    void StopEffect(int id);
    void PlayItemEffect(int itemType, int itemId, uint8_t first);
    void StartItemEffect(int itemType, int itemId);
    void PlayItemAltEffect(int itemType, int itemId) { PlayItemEffect(itemType, itemId, 0); }
    void BuildTrails();
    void ReleaseTrails();
    void LaunchProjectiles(int clip, float frame);
    void LaunchMagic(int clip, float frame);
    void FaceToward(const Actor* other);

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
    // Animates the current clip: once (-3 at the end) or looped.
    float AnimateOnce(float dt);
    float AnimateLoop(float dt);
    int CurrentClip() const;
    // Blends into `clip` by the idle blend rule; `reached`: the running clip
    // had reached its transition frame.
    void BlendInto(int clip, int reached);
    // The definition's first frame of `clip` (0 without a definition).
    int ClipStart(int clip) const;

    // ---- fields
    int32_t netId = -1;
    uint32_t sceneValue = 0;
    uint32_t scene = 0;
    uint32_t model = 0;  // the character model
    uint32_t node = 0;   // the carrier node that moves the character
    uint32_t footBone = 0;
    Region* region = nullptr;
    int32_t visible = 1;
    const void* ladderTop = nullptr;  // trigger objects of the ladder being climbed
    const void* ladderBottom = nullptr;
    uint32_t ladderTopNode = 0, ladderBottomNode = 0;  // their nodes bound climbing up and down
    int32_t pendingEquip = 0, pendingEquipType = 0, pendingEquipId = 0, pendingEquipMode = 0;
    std::string name;
    int32_t kind = 0;
    ActorAction action = kActIdle;  // what the character does; the link carries its number
    uint32_t characterHandle = 0;
    uint32_t bodyNode = 0, headNode = 0, topBone = 0;
    uint32_t weaponNodes[2] = {}, weaponBones[2] = {}, collisionNodes[2] = {};
    int32_t weaponTypes[2] = {}, weaponIds[2] = {};
    int32_t weaponNumber = 1;
    int32_t loaded = 0, drawn = 1, talkFlag = 0;
    int32_t collisionFlags[2] = {};
    int32_t weaponCount = 0, collisionCount = 0;
    float topOffset[2] = {}, topHeight = 0.0f;
    float weaponOffset[2][3] = {}, weaponRotation[2][3] = {};
    float walkSpeed = 2.0f, runSpeed = 3.7f, verticalSpeed = 0.0f, jumpSpeed = 7.0f, moveSpeed = 0.0f,
          rampSpeed = 0.0f;
    float faceToPoint[3] = {}, walkToPoint[3] = {}, runToPoint[3] = {};
    int32_t emoteClip = 0;
    uint32_t heldNode = 0;
    ActorStats* stats = nullptr;
    int32_t balloon = -1;
    int32_t balloonRow = 0;   // a remote player's: its seat
    TemplateRef templateRef;  // the prototype a server character copied its model from
    std::string fileName;
    std::string dir;       // the folder the stage names the file in
    std::string talkText;  // the line action 17 puts in the dialogue balloon
    int32_t appeared = 1;
    int32_t targetable = 1;
    int32_t controllable = 1;
    uint8_t actionSeq = 0;
    PendingHitQueue hits;
    int32_t transitionReached = 0, transitionPassed = 0;
    CollisionNodes collisionParts;  // what the reach reads: the "COLLID" nodes
    AttackSector sector;
    int32_t targetCount = 0;
    struct Target {
        Actor* actor = nullptr;
        int32_t hitPoint = -1;
    } targets[kMaxTargets];
    Actor* target = nullptr;
    Actor* hitSource = nullptr;
    int32_t stanceMode = 0;
    int32_t canMelee = 1;
    uint32_t attackFlags[3] = {};
    DbRecord attackRecords[3];
    int32_t magicRecords[3] = {};
    float aimOrigin[3] = {}, aimDirection[3] = {0, 1, 0};
    float frontAtLock[3] = {0, 1, 0};
    int32_t lockFacing = 0, rootDetached = 0;
    float jumpHeight = 0.0f;
    int32_t airborneControl = 0;
    float actionClock = 0.0f;
    int32_t mayMove = 1, useTransitionPose = 0, armed = 0;
    BlownAwayControl blownAway;
    CoastControl coast;
    EnterRiseControl enterRise;
    EnterDropControl enterDrop;
    StanceControl stance;
    MagicAttackControl magicAttack;
    EffectLaunchControl effectLaunch;
    uint8_t moving = 0;
    MotionSmoother smoother;
    uint8_t airborne = 0;
    BarPlate plate;
    CharDefinition* charDef = nullptr;
    std::unique_ptr<TrailSet> trails;
    int32_t actionEffect = 0;  // the playing action effect's number, 0 none
    int32_t magicEffectOn = 0;
    int32_t health = 100;
    int32_t charNumber = -1;
    int32_t stanceEffectOn[2] = {};

    // What the game world and the stage keep on the local player.
    uint32_t cameraTarget = 0;  // the group node the follow camera looks at
    float fallDistance = 0.0f;
    int32_t busy = 0;
    int32_t pendingHit = 0;  // cleared when a combo is reset after a miss
    uint8_t revivalCount = 0;
    int32_t revivalValue = 0;
    int32_t moveMode = 0;  // props: 1 or 2 when the action key may talk to them
    std::string lastSkin;  // the skin file the weapons last switched to
    int32_t defeatReported = 0;

  protected:
    // The engine objects of the model; the carrier node stays.
    void ReleaseModel();

  private:
    void ResetForCreate();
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
    void StepTargetedFacing(float dt);
    bool StepAttack(float dt);
    void StepHitReaction(float dt);
    void StepBallistic(float dt);
    void ApplyPendingEquip();
    void StartAttackClip(int attack, float startFrame);
    void LoadSkin(const char* skin);
    const char* ModelName() const;
    int DefinitionClipFrames(int clip) const;
    float BodyRadius() const;
    bool HasTargets() const { return targetCount > 0; }

    ActorServices& services_;
};

// True when `name` is a character model name as peers send it: a letter
// followed by three digits (such as m011), optionally with ".cha".
bool IsValidModelName(const char* name);
