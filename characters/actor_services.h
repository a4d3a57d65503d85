// What a character asks of the subsystems around it: the program-wide
// definitions store, the combo timer, the effect system, the target finder,
// the head-up display and the game world. Each character is given the
// services it uses when it is made (the world's `WorldActorServices` in the
// game) and keeps them for its life: the services outlive their characters.
// Each call's default does nothing, so an implementation overrides only what
// its subsystems offer; `NoActorServices` offers nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "characters/actor_balloons.h"
#include "characters/view_handles.h"
#include "gamedata/game_database.h"

class Actor;
class CharDefinition;
class ComboTimer;
class PackEntrySource;

// One (clip, frame) pair of a definition's hit marks: the clip the character
// that is hit plays, and the frame of the attack clip at which it lands.
// The colour of a floating number over a character: green, red for hits
// taken and health lost, blue for experience gained.
enum FloatingNumberKind : int {
    kNumberGreen = 0,
    kNumberHit = 1,
    kNumberExperience = 2,
};

struct ActorHitRow {
    int32_t clip = 0;
    int32_t frame = 0;
};

class ActorServices {
  public:
    virtual ~ActorServices() = default;

    // ---- program-wide objects
    virtual ComboTimer* Combo() { return nullptr; }
    virtual const GameDatabase* Database() { return nullptr; }
    // The packs the character files are read from; none: only models set up
    // by the caller.
    virtual PackEntrySource* Packs() { return nullptr; }
    // The game world's acceleration step of a walk turning into a run.
    virtual float AccelerationStep() { return 1.2f; }
    // The folder the characters' textures are read from (loose files; packs
    // come first). Every character points the engine at it before it loads.
    virtual const char* TextureFolder() = 0;

    // ---- character definitions, shared with the server thread. Readers get
    // copies, so a definition that the other thread changes is never read
    // half-written.
    virtual CharDefinition* AcquireDefinition(int /*number*/, const char* /*name*/, const char* /*code*/,
                                              const HitFrameRecord* /*row*/) {
        return nullptr;
    }
    virtual CharDefinition* AcquireNpcDefinition(int /*number*/, const char* /*name*/,
                                                 const KongFuRecord* /*k1*/, const KongFuRecord* /*k2*/,
                                                 const KongFuRecord* /*k3*/) {
        return nullptr;
    }
    virtual void ReleaseDefinition(CharDefinition* /*def*/) {}
    // First frame and frame count of clip `clip` (0 when undefined).
    virtual int ClipStart(const CharDefinition* /*def*/, int /*clip*/) { return 0; }
    virtual int ClipFrames(const CharDefinition* /*def*/, int /*clip*/) { return 0; }
    // Up to two hit rows of attack clip `clip` into `out`; their count.
    virtual int HitRows(const CharDefinition* /*def*/, int /*clip*/, ActorHitRow* /*out2*/) { return 0; }
    // The rows of being blown away by this attacker; their count.
    virtual int BlownAwayRows(const CharDefinition* /*def*/, ActorHitRow* /*out2*/) { return 0; }
    // The larger of the definition's two body radius values.
    virtual float BodyRadius(const CharDefinition* /*def*/) { return 0.0f; }
    // A magic hit lands on `victim`: starts the magic's target effect on it
    // and gives the delay in frames before the magic's follow-up hit (code =
    // magic id << 8 | level). Without effects the magic lands at once.
    virtual float StartMagicTargetEffect(Actor& /*victim*/, int /*code*/) { return 0.0f; }

    // ---- effects
    virtual void AddCharacter(Actor& /*a*/) {}
    virtual void RemoveCharacter(Actor& /*a*/) {}
    // The character is released or destroyed: markers, projectiles, hit
    // effects and target lists let go of it.
    virtual void ForgetCharacter(Actor& /*a*/) {}
    virtual void PlayActionEffect(Actor& /*a*/, int /*number*/, float /*frame*/, int /*keep*/) {}
    virtual void StopActionEffect(Actor& /*a*/) {}
    virtual void StartEffect(Actor& /*a*/, int /*id*/, int /*loop*/) {}
    virtual void StopEffect(Actor& /*a*/, int /*id*/) {}
    virtual void StartMagicEffect(Actor& /*a*/, int /*code*/, int /*part*/, int /*loop*/) {}
    virtual void PlayEffectFile(Actor& /*a*/, const char* /*name*/) {}
    // A timed hit effect bound to the character, `delay` frames from now.
    virtual void AddHitEffect(Actor& /*a*/, int /*clip*/, float /*delay*/) {}
    virtual int LaunchMagicProjectile(Actor& /*caster*/, int /*code*/, Actor* /*target*/, float /*delay*/) {
        return 0;
    }
    // `targetPart` is the body part the projectile flies to (0: the body).
    virtual void SpawnProjectile(Actor& /*owner*/, const char* /*model*/, const char* /*effect*/,
                                 const float* /*start3*/, const float* /*aim3*/, Actor* /*target*/,
                                 int /*targetPart*/, float /*delay*/) {}
    // Part effects of kActLaunchEffects on the caster and its targets.
    virtual void LaunchPartEffects(Actor& /*caster*/, int /*partKind*/,
                                   const std::vector<Actor*>& /*targets*/) {}
    // Fills the character's target list from the stage's target finder.
    virtual void FillTargets(Actor& /*a*/) {}
    virtual void QueueItemUse(int /*type*/, int /*id*/) {}

    // ---- text balloons (chat lines and the talk text over a character)
    virtual ActorBalloons& Balloons() = 0;

    // ---- head-up display and numbers
    virtual void ShowFloatingNumber(Actor& /*a*/, int /*kind*/, int /*value*/) {}

    // ---- game world
    // The local player equips an item through the world (and the game link).
    virtual void EquipItem(int /*type*/, int /*id*/, int /*count*/, int /*slot*/) {}
    virtual void MoveWeaponToFirstSlot() {}
    virtual void OnLocalPlayerDefeated() {}
    virtual void OnRemotePlayerDefeated(int /*netId*/) {}
    // 1 when the running talk has ended (or none runs).
    virtual int TalkEnded() { return 1; }
    virtual void StartTalk(Actor& /*a*/) {}
    virtual void EndTalk() {}
    // Drops the node onto the ground of the current scene; 1 when it landed.
    virtual int PlaceOnGround(uint32_t /*node*/) { return 0; }
    virtual void ClearWalkTo() {}
    // The loading picture, a sync with the server and the start region (item warp).
    virtual void FinishItemWarp() {}
    // Shadow casters: weapon and body nodes cast shadows while listed.
    virtual void AddShadowCaster(uint32_t /*node*/) {}
    virtual void RemoveShadowCaster(uint32_t /*node*/) {}
    // The weapon skin (".lss" name without extension) of a model with these
    // two weapon types, from the hit-frame table; empty when none.
    virtual std::string WeaponSkin(const char* /*model*/, int /*type0*/, int /*type1*/) { return {}; }

    // Every character alive that was made with these services, so that one
    // leaving is forgotten by all the others. Actor keeps the list.
    const std::vector<Actor*>& LiveActors() const { return live_; }

    // The handles the characters' plates, trails and debug meshes draw
    // with; all 0 until set. The followers keep a reference, so a change
    // reaches every character at once.
    const ViewHandles& Views() const { return views_; }
    void SetViews(const ViewHandles& views) { views_ = views; }

  private:
    friend class Actor;
    std::vector<Actor*> live_;
    ViewHandles views_;
};

// A character with no subsystem around it: no definitions, no packs (only
// models the caller sets up), no effects, no world. For headless use and tests.
class NoActorServices final : public ActorServices {
  public:
    // No world: the working folder (and no engine root to tell, unless the
    // caller sets the views).
    const char* TextureFolder() override { return "."; }
    ActorBalloons& Balloons() override { return balloons_; }

  private:
    NoActorBalloons balloons_;
};
