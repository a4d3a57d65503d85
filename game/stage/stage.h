// The level being played: up to 20 regions, one of them current, with the
// local player, remote players, server characters and dropped items of the
// current region. Each frame it moves the local player from the input bits,
// runs the characters and trigger objects, picks what the action key would
// use and thins out characters by their distance from the camera. The stage
// is given the game world's services and the services of the characters it
// makes when it is made (both outlive it), and reads its files through
// `loader`, a do-nothing stand-in until set.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "game/stage/carry_view.h"
#include "game/stage/dropped_items.h"
#include "game/stage/region.h"
#include "game/stage/region_map_panel.h"
#include "game/stage/shadows.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_services.h"
#include "scene/geometry/follow_camera.h"
#include "ui/hud/ping_icon.h"
#include "ui/hud/screen_label.h"

class StageEffects;
struct SceneObject;

struct StageMarker {
    std::string name;
    uint32_t node = 0;
    int32_t block = 0;
    int32_t enable = 0;
};

// Puts new face and body meshes ("m0<d1><d2>f<face>.lb3", "...b<body>.lb3")
// on the actor's character, moving its shadow-caster entries in the stage's
// and the region's casters (either may be null).
void SetActorFaceAndBody(Stage* stage, Region* region, Actor* actor, int firstDigit, int secondDigit,
                         int face, int body);

// The process-wide hazard clock, in seconds: it survives stages.
float& HazardClock();

class StagePartyPanels;

class Stage {
  public:
    static constexpr int kMaxRegions = 20, kRemotePlayers = 3, kMaxProps = 60, kMaxNpcs = 64,
                         kMaxTriggers = 512, kMaxItems = 300, kObjectSlots = 60;
    static constexpr uint32_t kForward = 0x1, kBack = 0x10, kRight = 0x100, kLeft = 0x1000, kJump = 0x10000;

    // `world` and `actors` outlive the stage: its exit reaches them.
    Stage(StageServices& world, ActorServices& actors);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Binds the engine root, loads every region of `levelFile` and enters the
    // start region, creates the party records; the stage is active after it.
    int Init(uint32_t root, const char* levelFile);
    void Exit();
    void ReleaseActors();
    void Update(float dt);
    // Before drawing: the scene's octree visibility from the camera.
    void PrepareScene();
    // Draws the current region's scene through its camera into `view`.
    void RenderScene(uint32_t view);
    // Puts every texture of the region's scene on the view's device.
    void PrepareSceneTextures(uint32_t view);

    // Regions.
    int LoadRegion(const char* name);
    void EnterRegion(Region* region);
    // Enters the current region again (revival): the player's region is kept.
    void EnterRegion() { ++regionEntries; }
    // The region the level file marks as the start; null when none is.
    Region* StartRegion() const;
    void ApplyRegionLook();
    // Forgets what the markers point at and hides them.
    void ClearMarks();
    // The stage-wide effects: markers, character effects, every running
    // effect and the floating numbers.
    void ClearStageEffects();
    // The portal effect at each of the current region's trigger objects
    // named "portal", started or stopped.
    void ShowPortalEffects(int on);
    static constexpr int kPortalEffect = 10;
    void ShowSnow(int on) { snowOn = on; }
    void ShowRain(int on) { rainOn = on; }
    void ShowShadows(int on);
    // Adds the actor's two mesh nodes and its weapon nodes to the current
    // shadow casters, or removes them.
    void SetActorShadows(Actor* actor, int add);
    // The region map for the ground under the player.
    void RefreshRegionMap();

    // Characters.
    // Server characters (kind 3) copy their model from the file's prototype
    // in the actor template cache when the world has one.
    Actor* SpawnActor(const char* dir, const char* file, int kind, const float* position);
    // A server character going away: one user less of its prototype.
    void ReleaseTemplateOf(Actor& actor);
    Actor* AddRemotePlayer(int playerId, const char* dir, const char* file, const float* position);
    // After the game link filled a remote player's record: its party panel
    // (1..3, kept in the record) shown with its portrait, name and bars, its
    // entry in the HUD's player list and the mark of its seat. Returns the
    // panel, 0 when the actor has no party record.
    int SetupRemotePlayer(Actor* actor, int seat);
    // The two model digits of a player's character file ("m011": 1, 1), from
    // its record's file, else its own; left as they are when it has none.
    static void ModelDigits(const Actor& actor, int* first, int* second);
    void RemoveRemotePlayer(int playerId);
    int PlaceOnGround(uint32_t node);
    void RegisterBlockers();
    // Every prop that is not shown is hidden by name through the world.
    void ReapplyHiddenProps();
    void SetupPlayerCamera();

    int SetCarrying(int on);
    int PressAction();
    int CheckHazards();
    void MoveLocalPlayer(float dt);
    // The frame's step of a character whose motion comes from the network:
    // by its action, its motion smoother follows the samples, keeps it on the
    // line from its attacker, or leaves it where its own action puts it.
    void StepRemoteActor(Actor& actor, float dt);
    // 1 when the player's collision parts touch the trigger object's node.
    int IsPlayerInside(const StageTrigger& t);
    // The same test against any node (a marker's); `blocks` when the
    // player's parts are paired with it already.
    int IsPlayerTouching(uint32_t node, int blocks);
    void UpdateTriggerVolumes();
    // The frame's treasure boxes and the current region's sound areas.
    void UpdateTriggerObjects(float dt);
    // Stops the current region's sound areas that play (the region is left).
    void StopSoundAreas();
    void FindMarkers();
    // The party markers on the region map and the map's own update.
    void UpdateRegionMapMarkers(float dt);
    void CullByDistance();

    // The settings as the tables may use them.
    int CharacterQuality() const;
    int FarPlaneIndex() const;

    StageMarker* FindMarker(const char* name);

    // What the characters this stage makes ask of the subsystems around them.
    ActorServices& Actors() const { return actors_; }
    // Not owned; null: the other players are seated and shown nowhere.
    StagePartyPanels* partyPanels = nullptr;
    RegionLoader* loader = nullptr;  // not owned; null: reads nothing
    // The target finder, projectiles, hit effects and weather; made on the
    // first update. Declared before the characters so that it outlives them:
    // a character going away is taken out of its lists.
    std::unique_ptr<StageEffects> effects;

    std::string levelFile;  // as the level list names it
    int32_t active = 0;
    uint32_t root = 0;
    std::unique_ptr<Region> regions[kMaxRegions];
    Region* currentRegion = nullptr;
    Region* firstRegion = nullptr;
    int32_t regionCount = 0;
    Scene* scene = nullptr;
    std::unique_ptr<Actor> player;
    std::unique_ptr<Actor> remotePlayers[kRemotePlayers];
    std::unique_ptr<Actor> props[kMaxProps];
    int32_t propCount = 0;
    std::unique_ptr<Actor> npcs[kMaxNpcs];
    std::unique_ptr<StageTrigger> triggerObjects[kMaxTriggers];
    int32_t triggerObjectCount = 0;
    // The wait of a talk whose trigger object went with the region it fired in.
    TriggerObject leftTalk;
    std::unique_ptr<DroppedItem> droppedItems[kMaxItems];
    std::unique_ptr<FollowCamera> camera;
    ShadowCasters* shadows = nullptr;  // the current region's
    CarriedObject carried;
    std::unique_ptr<RegionMapPanel> regionMap;
    // The connection speed icon (set by the protocol client) and the screen
    // label, both on the main layer for the life of the level.
    std::unique_ptr<PingIcon> pingIcon;
    std::unique_ptr<ScreenLabel> label;
    Actor* nearestProp = nullptr;
    StageTrigger* nearestTriggerObject = nullptr;
    DroppedItem* nearestDroppedItem = nullptr;
    uint32_t inputBits = 0;
    int32_t moving = 0;
    int32_t stepState = 0;
    float desiredDirection[3] = {0, 0, 0};
    float turnFactor = 0.5f;
    float drawDistanceSquared[4] = {2000000.0f, 500000.0f, 700000.0f, 1000000.0f};
    char currentRegionName[64] = {};
    int32_t groundId = -1;
    std::unique_ptr<ActorStats> partyRecords[kRemotePlayers];
    int32_t partySlotUsed[kRemotePlayers] = {};
    int32_t snowOn = 0, rainOn = 0, shadowsOn = 0;
    int32_t carrying = 0;
    float carryTilt = 0.0f, carrySwing = 0.0f;  // the carried object's aim
    // The look last applied to the scene camera.
    float appliedFarPlane = 0.0f;
    // Per character: its last detail level (props, then server characters).
    int32_t detailLevel[kMaxProps + kMaxNpcs] = {};
    int32_t markedThing = 0;  // what the markers show: 0 nothing, 1 a prop, 2 an item, 3 a trigger object
    int32_t hazardChecks = 0;
    int32_t regionEntries = 0;
    std::vector<StageMarker> markers;
    int32_t objectNumbers[kObjectSlots];

  private:
    StageServices& World() const { return world_; }
    std::unique_ptr<Actor> CloneFromTemplate(ActorTemplateCache& cache, const char* dir, const char* file);
    uint32_t GroundUnder(Actor* actor) const;
    bool HazardTouchesPlayer(const SceneObject& hazard) const;

    StageServices& world_;
    ActorServices& actors_;
};
