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
#include <span>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "game/stage/dropped_items.h"
#include "game/stage/region.h"
#include "game/stage/shadows.h"
#include "game/stage/stage_cast.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_control.h"
#include "game/stage/stage_hud.h"
#include "game/stage/stage_look.h"
#include "game/stage/stage_marks.h"
#include "game/stage/stage_regions.h"
#include "game/stage/stage_services.h"
#include "scene/geometry/follow_camera.h"

class StageEffects;
struct SceneObject;

// Puts new face and body meshes ("m0<d1><d2>f<face>.lb3", "...b<body>.lb3")
// on the actor's character, moving its shadow-caster entries in the stage's
// and the region's casters (either may be null).
void SetActorFaceAndBody(Stage* stage, Region* region, Actor* actor, int firstDigit, int secondDigit,
                         int face, int body);

class StagePartyPanels;

class Stage {
  public:
    static constexpr int kMaxRegions = StageRegions::kMax, kRemotePlayers = StageCast::kRemotePlayers,
                         kMaxProps = StageCast::kMaxProps, kMaxNpcs = StageCast::kMaxNpcs,
                         kMaxTriggers = StageCast::kMaxTriggers, kMaxItems = StageCast::kMaxItems;

    // `world` and `actors` outlive the stage: its exit reaches them.
    Stage(StageServices& world, ActorServices& actors);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Binds the engine root, loads every region of `levelFile` and enters the
    // start region, creates the party records; the stage is active after it.
    int Init(uint32_t root, const char* levelFile);
    void Exit();
    void Update(float dt);
    // Before drawing: the scene's octree visibility from the camera.
    void PrepareScene();
    // Draws the current region's scene through its camera into `view`.
    void RenderScene(uint32_t view);
    // Draws every node of the region's scene into `view`, hidden and out of
    // view too, and the shadow casters into their texture, so the device has
    // made each render state before play.
    void WarmUpScene(uint32_t view);
    // Puts every texture of the region's scene on the view's device.
    void PrepareSceneTextures(uint32_t view);

    // Regions.
    int LoadRegion(const char* name);
    void EnterRegion(Region* region);
    void ApplyRegionLook();
    // The portal effect at each of the current region's trigger objects
    // named "portal", started or stopped.
    void ShowPortalEffects(int on);
    static constexpr int kPortalEffect = 10;
    // The shadows switched, with the current region's casters.
    void ShowShadows(int on);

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
    void RemoveRemotePlayer(int playerId);
    int PlaceOnGround(uint32_t node);
    void RegisterBlockers();
    // Every prop that is not shown is hidden by name through the world.
    void ReapplyHiddenProps();
    void SetupPlayerCamera();
    // Feet to the top of the player's head (its top bone and top height); 0
    // without a top bone.
    float PlayerBodyHeight() const;

    // The local player picks up and puts down the object the carry view
    // holds: the camera, the aim and melee change hands. 0 when it already
    // carries, or carries nothing.
    int StartCarrying();
    int StopCarrying();
    // Whether the attack targets the other players too, whatever its weapon
    // aims at: opponents while a versus game's mode runs, the party in a
    // story chapter.
    void TreatPlayersAsOpponents() { TargetPlayers(true); }
    void TreatPlayersAsParty() { TargetPlayers(false); }
    int PressAction();
    int CheckHazards();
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
    void FindMarkers();
    void CullByDistance();

    // The settings as the tables may use them.
    int CharacterQuality() const;
    int FarPlaneIndex() const;

    // What the characters this stage makes ask of the subsystems around them.
    ActorServices& Actors() const { return actors_; }
    // Where the other players are seated and shown; not owned; null: nowhere.
    void ShowPartyOn(StagePartyPanels* panels) { partyPanels_ = panels; }
    // Where the regions are read from; not owned; null: reads nothing.
    void ReadRegionsFrom(RegionLoader* loader) { loader_ = loader; }

    // The level.
    const std::string& LevelFile() const { return levelFile_; }
    int32_t Active() const { return active_; }
    // For a stage whose scene and region were put in place by hand.
    void SetActive(int32_t on) { active_ = on; }
    uint32_t Root() const { return root_; }
    // The target finder, projectiles, hit effects and weather; null before
    // the first update.
    StageEffects* Effects() const { return effects_.get(); }

    // The level's regions: slots 0..Count()-1 hold the level file's regions.
    // Making one current there does not enter it (EnterRegion does): its
    // scene, characters and casters are the caller's to set up.
    StageRegions& Regions() { return regions_; }
    const StageRegions& Regions() const { return regions_; }
    // The current region's scene; null between regions.
    Scene* CurrentScene() const { return scene_; }
    void SetScene(Scene* scene) { scene_ = scene; }
    // The current region's shadow casters; null when it has none.
    ShadowCasters* Shadows() const { return shadows_; }
    void SetShadows(ShadowCasters* casters) { shadows_ = casters; }
    // The weather and shadows on, the far plane applied, the ground under the player.
    StageLook& Look() { return look_; }
    const StageLook& Look() const { return look_; }
    const RegionMapPanel* MapPanel() const { return hud_.MapPanel(); }
    // The play screen's panels of the HUD panel table, shown with the level.
    const HudPanelSet& HudPanels() const { return hud_.Panels(); }
    // The connection speed shown on the ping icon, when the level has one.
    void ShowPing(int milliseconds) { hud_.ShowPing(milliseconds); }

    // The characters and slots of the current region.
    StageCast& Cast() { return cast_; }
    const StageCast& Cast() const { return cast_; }
    // The local player, the one character most callers want.
    Actor* Player() const { return cast_.Player(); }
    // The dropped item in slot `i`, taken out of the stage: no mark points at it after.
    std::unique_ptr<DroppedItem> TakeDroppedItem(int i);
    FollowCamera* Camera() const { return camera_.get(); }
    void SetCamera(std::unique_ptr<FollowCamera> camera) { camera_ = std::move(camera); }

    // The named markers and what the action key would use now.
    StageMarks& Marks() { return marks_; }
    const StageMarks& Marks() const { return marks_; }

    // The local player's control: its input, walk and turn, the carried
    // object and its aim, the hazard clock. Carrying starts and ends through
    // StartCarrying and StopCarrying, which hand the camera over.
    StageControl& Control() { return control_; }
    const StageControl& Control() const { return control_; }

  private:
    void TargetPlayers(bool on);
    // The steps of the stage's own frame and region changes.
    void ReleaseActors();
    // Forgets what the markers point at and hides them.
    void ClearMarks();
    // The stage-wide effects: markers, character effects, every running
    // effect and the floating numbers.
    void ClearStageEffects();
    // Adds the actor's two mesh nodes and its weapon nodes to the current
    // shadow casters, or removes them.
    void SetActorShadows(Actor* actor, int add);
    // The region map for the ground under the player.
    void RefreshRegionMap();
    // The two model digits of a player's character file ("m011": 1, 1), from
    // its record's file, else its own; left as they are when it has none.
    static void ModelDigits(const Actor& actor, int* first, int* second);
    // The local player acts on this frame's commands: `dt` for its hits,
    // `step` (slowed in slow motion) for its walk and its own update.
    void StepLocalPlayer(float dt, float step, const PlayerCommands& commands);
    void MoveLocalPlayer(float dt, uint32_t move);
    // Stops the current region's sound areas that play (the region is left).
    void StopSoundAreas();
    // The party markers on the region map and the map's own update.
    void UpdateRegionMapMarkers(float dt);

    // The steps of EnterRegion, in its order.
    // The follow camera's distance, height and zoom, held across a region switch.
    struct HeldView {
        float distance, height, zoom;
    };
    // The carried object, the marks, the stage effects and the talk partner
    // let go of before the old region's objects are freed.
    void DropRegionBindings();
    HeldView HoldView() const;
    // The region's objects and triggers, the loading bar following them.
    void ReadRegionFiles(RegionLoader& files, Region& region);
    void MakeEntryPlayer(Region& region);
    // The old region keeps its objects, camera and look for the next entry and
    // holds its player until the new one is dressed; its server characters,
    // drops and trigger objects are freed.
    void LeaveRegion(Region& old, Region& region);
    void LoadRegionAdjacency(RegionLoader& files, Region& region);
    // The stage's scene, casters, player and effects now the region's.
    void SwitchSceneTo(Region& region);
    void TakeRegionContents(Region& region);
    void DressEntryPlayer(Region& region, const Region* old);
    // The face and body the record names, on the actor's model digits.
    void WearRecordModel(Region& region, Actor& actor, ActorStats& stats);
    // The region made current and shown; the old region's player freed and
    // the current one placed behind its camera.
    void SettleInRegion(Region& region, Region* old);
    void RemakeRemotePlayers(Region& region);
    // Slot `slot` holds a remote player.
    void RemakeRemotePlayer(Region& region, int slot);
    void RestoreView(const HeldView& view);

    StageServices& World() const { return world_; }
    std::unique_ptr<Actor> CloneFromTemplate(ActorTemplateCache& cache, const char* dir, const char* file);
    uint32_t GroundUnder(Actor* actor) const;
    bool HazardTouchesPlayer(const SceneObject& hazard) const;

    StagePartyPanels* partyPanels_ = nullptr;  // not owned
    RegionLoader* loader_ = nullptr;           // not owned; null: reads nothing
    // Declared before the characters so that it outlives them: a character
    // going away is taken out of its lists.
    std::unique_ptr<StageEffects> effects_;

    std::string levelFile_;  // as the level list names it
    int32_t active_ = 0;
    uint32_t root_ = 0;
    StageRegions regions_;
    Scene* scene_ = nullptr;
    StageCast cast_;
    // The wait of a talk whose trigger object went with the region it fired in.
    TriggerObject leftTalk_;
    std::unique_ptr<FollowCamera> camera_;
    ShadowCasters* shadows_ = nullptr;  // the current region's
    StageControl control_;
    StageHud hud_;
    int32_t stepState_ = 0;
    float drawDistanceSquared_[4] = {2000000.0f, 500000.0f, 700000.0f, 1000000.0f};
    StageLook look_;
    // Per character: its last detail level (props, then server characters).
    int32_t detailLevel_[kMaxProps + kMaxNpcs] = {};
    StageMarks marks_;

    StageServices& world_;
    ActorServices& actors_;
};
