// What the characters ask of the running game world: its database, the
// local combo timer, the shared character definitions, its data packs (the
// character files) and the floating numbers. The world owns one for its life
// and hands it to each stage (and so each character) it makes. Main thread
// only; the definition store it reaches is shared with the server thread and
// locks itself.
#pragma once

#include <memory>
#include <vector>

#include "characters/actor_services.h"
#include "game/world/world_balloons.h"

class ActorEffectView;
class GameWorld;

class WorldActorServices : public ActorServices {
  public:
    // The archive the running game reads its character definitions from.
    static constexpr const char* kDefinitionArchive = "../Data/Database/ropose.dat";

    explicit WorldActorServices(GameWorld& world);
    ~WorldActorServices() override;

    ComboTimer* Combo() override;
    const GameDatabase* Database() override;
    PackEntrySource* Packs() override;
    // The world's speed-up ("/SPEEDUP"), added to a walk's ramp each frame.
    float AccelerationStep() override;
    // The world's texture folder.
    const char* TextureFolder() override;

    CharDefinition* AcquireDefinition(int number, const char* name, const char* code,
                                      const HitFrameRecord* row) override;
    CharDefinition* AcquireNpcDefinition(int number, const char* name, const KongFuRecord* k1,
                                         const KongFuRecord* k2, const KongFuRecord* k3) override;
    void ReleaseDefinition(CharDefinition* def) override;
    int ClipStart(const CharDefinition* def, int clip) override;
    int ClipFrames(const CharDefinition* def, int clip) override;
    int HitRows(const CharDefinition* def, int clip, ActorHitRow* out2) override;
    int BlownAwayRows(const CharDefinition* def, ActorHitRow* out2) override;
    float BodyRadius(const CharDefinition* def) override;
    // The magic set's duration: a hit by magic lands that many frames late.
    float StartMagicTargetEffect(Actor& victim, int code) override;
    std::string WeaponSkin(const char* model, int type0, int type1) override;

    void ShowFloatingNumber(Actor& a, int kind, int value) override;
    // Chat balloons and the talk text, in the level's balloon manager.
    ActorBalloons& Balloons() override { return balloons_; }

    // A character's own talk: "AUTOCHECK", then the talk named after it.
    void StartTalk(Actor& a) override;
    int TalkEnded() override;
    void EndTalk() override;
    // ---- effects (world_actor_effects.cpp)
    void AddCharacter(Actor& a) override;
    void RemoveCharacter(Actor& a) override;
    void PlayActionEffect(Actor& a, int number, float frame, int keep) override;
    void StopActionEffect(Actor& a) override;
    void StartEffect(Actor& a, int id, int loop) override;
    void StopEffect(Actor& a, int id) override;
    void StartMagicEffect(Actor& a, int code, int part, int loop) override;
    void PlayEffectFile(Actor& a, const char* name) override;
    void AddHitEffect(Actor& a, int clip, float delay) override;
    int LaunchMagicProjectile(Actor& caster, int code, Actor* target, float delay) override;
    void LaunchPartEffects(Actor& caster, int partKind, const std::vector<Actor*>& targets) override;
    // ---- the game's effects (delayed hits, projectiles, targets)
    void SpawnProjectile(Actor& owner, const char* model, const char* effect, const float* start3,
                         const float* aim3, Actor* target, int targetPart, float delay) override;
    void FillTargets(Actor& a) override;
    void ForgetCharacter(Actor& a) override;
    // The local player's weapon change that the actor's frame finishes: an
    // item equipped through the world, or the off-hand icon moved to the
    // first weapon slot.
    void EquipItem(int type, int id, int count, int slot) override;
    void MoveWeaponToFirstSlot() override;
    // An item's effect started on a character: the use goes to the game link.
    void QueueItemUse(int type, int id) override;
    // ---- the stage and the world's defeat and warp handling
    // Each frame of the local player's defeat: the world's defeat handler.
    void OnLocalPlayerDefeated() override;
    // Onto the current region's ground; 0 without a stage.
    int PlaceOnGround(uint32_t node) override;
    // The player stops turning toward its last direction of travel.
    void ClearWalkTo() override;
    // The item warp's end: loading frame, server sync, the start region.
    void FinishItemWarp() override;
    // The current region's shadow casters.
    void AddShadowCaster(uint32_t node) override;
    void RemoveShadowCaster(uint32_t node) override;

    // Lets go of every character's effect view (the world closes).
    void ReleaseViews();

  private:
    // The character's effect view; made on first use when `make`.
    ActorEffectView* View(Actor& a, bool make);

    GameWorld& world_;
    WorldBalloons balloons_;
    std::vector<std::unique_ptr<ActorEffectView>> views_;
};

// Sets the view handles (engine root, render view, 2-D layer, scene graph
// and camera of the stage's scene) the world's characters and its effect
// lists and floating numbers draw with; all 0 for a closed world. Cheap: the
// world calls it on open and every frame, so a changed stage scene is picked
// up before anything draws in it.
void SyncViewHandles(GameWorld& world);
