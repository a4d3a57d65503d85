// What the characters ask of the running game world: its database, the
// local combo timer, the shared character definitions, its data packs (the
// character files) and the floating numbers. The world installs one when it
// opens and removes it when it closes. Main thread only; the definition
// store it reaches is shared with the server thread and locks itself.
#pragma once

#include "characters/actor_services.h"

class GameWorld;

class WorldActorServices : public ActorServices {
  public:
    // The archive the running game reads its character definitions from.
    static constexpr const char* kDefinitionArchive = "../Data/Database/ropose.dat";

    explicit WorldActorServices(GameWorld& world) : world_(world) {}

    ComboTimer* Combo() override;
    const GameDatabase* Database() override;
    PackEntrySource* Packs() override;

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

    void ShowFloatingNumber(Actor& a, int kind, int value) override;

    // ---- the game's effects
    void AddHitEffect(Actor& a, int clip, float delay) override;
    void SpawnProjectile(Actor& owner, const char* model, const char* effect, const float* start3,
                         const float* aim3, Actor* target, float delay) override;
    void FillTargets(Actor& a) override;
    void ForgetCharacter(Actor& a) override;

  private:
    GameWorld& world_;
};

// Points the characters' shared handles (engine root, render view, 2-D layer,
// scene graph and camera of the stage's scene) at the world's; all 0 for a
// closed world. Cheap: the world calls it on open and every frame, so a
// changed stage scene is picked up before anything draws in it.
void SyncSharedHandles(const GameWorld& world);
