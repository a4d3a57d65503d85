// The game's one effect manager. It owns the effect templates (those of the
// effect index "effect.idx", the stage table registered by id, and named
// templates for the effect texts of items and skills), the magic effect sets
// and every playing copy handed to it, advances them on its own clock and
// deletes each the frame after it finishes. Characters reach it through
// EffectActor (effect_actor.h); the world tells it where its scenes and
// folders are through EffectWorldView, which its copies read through their
// EffectHome (effect_instance.h). While a manager lives it is the installed
// EffectPlayer, through which delayed hits and projectiles make and play
// their effects. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/action_effects.h"
#include "effects/effect.h"
#include "effects/effect_actor.h"
#include "effects/effect_instance.h"
#include "effects/effect_object.h"
#include "effects/effect_player.h"
#include "effects/magic_effects.h"

class Actor;
class EffectManager;

struct EffectGroup {
    const EffectActor* owner = nullptr;
    int32_t id = 0;
    std::vector<std::unique_ptr<EffectInstance>> list;
};

class EffectManager {
  public:
    static constexpr const char* kIndexPath = "..//Data//Database//effect.idx";

    EffectManager();
    ~EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // ---- index, world
    void LoadIndex(const char* path);
    // The same from bytes in memory.
    void LoadIndexFromMemory(const uint8_t* data, size_t size, const char* fileName);
    EffectWorldView& World() { return world_; }
    const EffectWorldView& World() const { return world_; }
    // What this manager's effects share while they play; the world sets its
    // file source, the manager keeps its scene, clock and camera.
    EffectContext& Context() { return context_; }
    const EffectContext& Context() const { return context_; }

    // ---- instances
    EffectInstance* CreateEffect(int32_t id);
    EffectInstance* CloneEffect(const EffectInstance& source);
    EffectInstance* CreateNamedEffect(const char* name);
    void Play(EffectInstance* instance, const EffectActor* character);
    void PlayEffectFile(const char* name, EffectActor* character);

    // ---- frame
    // The step is the stage's, in game frames; the effects run on the
    // manager's own millisecond clock.
    void Update(float frameStep);
    void UpdateAt(float frameStep, uint32_t nowMs);
    void StopAll();
    void PurgeUnused();

    // ---- characters
    void AddCharacter(EffectActor& character);
    void ReleaseCharacterEffects(EffectActor& character);
    void DropCharacterEffects(EffectActor& character) { ReleaseCharacterEffects(character); }
    void RemoveCharacter(EffectActor& character);
    EffectInstance* CreateActionEffect(EffectActor& character, int32_t action, bool looping, bool play);
    EffectTemplate* FindActionEffect(int32_t number, int32_t state, int32_t action);
    void StartCharacterEffect(int32_t id, EffectActor& character, bool looping);
    void StopCharacterEffect(int32_t id, const EffectActor& character);
    EffectInstance* StartMagicEffect(int32_t magic, int32_t level, int32_t part, EffectActor& character,
                                     bool looping);
    EffectInstance* StartMagicTargetEffect(int32_t magic, int32_t level, EffectActor& character,
                                           float* outDuration);
    bool LaunchMagicProjectile(int32_t magic, int32_t level, EffectActor& caster, const MagicTarget* target,
                               float delay);
    EffectInstance* CreatePartEffect(int32_t kind);
    EffectInstance* CreatePartTargetEffect(int32_t kind);
    // The part effects of one launch, played and owned by the manager: the
    // caster's (looping) and one copy per target (once each), in target
    // order. Valid until the manager's next update.
    struct PartEffects {
        EffectInstance* caster = nullptr;
        std::vector<EffectInstance*> targets;
    };
    // The caster's effect of component `kind`, and its secondary effect on
    // every target: copies for all but the last, which takes the original.
    PartEffects LaunchPartEffects(int32_t kind, EffectActor& caster,
                                  const std::vector<EffectActor*>& targets);

    // ---- stage and world
    void LoadStageEffects(uint32_t engineRoot, uint32_t stageScene);
    void RegisterEffect(int32_t id, const char* name, bool preload, bool perInstance);
    void PlayEffectAt(int32_t key, int32_t id, const float* position3, bool looping);
    void StopEffectAt(int32_t key);

    // ---- what tests and the benchmark read
    size_t TemplateCount() const { return templates_.size(); }
    const EffectTemplate& Template(size_t i) const { return templates_[i]; }
    const ActionEffectTables& Tables() const { return tables_; }
    // Playing instances in the world list, the play groups and the id groups.
    size_t PlayingCount() const;
    size_t WorldListCount() const { return worldList_.size(); }
    // Copies of the effect `name` playing in the character's group: its
    // action effects and those of the hits it takes.
    size_t PlayingOn(const Actor* character, const char* name) const;
    // True while the character's effect `id` (StartCharacterEffect) loops.
    bool CharacterEffectOn(int32_t id, const Actor* character) const;
    size_t PlayGroupCount() const { return playGroups_.size(); }
    size_t IdGroupCount() const { return idGroups_.size(); }
    size_t KeyedCount() const { return keyed_.size(); }
    const std::vector<std::unique_ptr<MagicEffectSet>>& MagicSets() const { return magicSets_; }
    const std::vector<std::unique_ptr<EffectTemplate>>& NamedTemplates() const { return named_; }
    const std::vector<std::unique_ptr<RegisteredEffect>>& Registered() const { return registered_; }
    uint32_t OwnScene() const { return ownScene_; }
    // Index templates whose effect is loaded.
    size_t LoadedTemplateCount() const;
    // Characters the manager holds references for.
    size_t CharacterCount() const { return characters_.size(); }
    // The view of a character the manager holds, or null.
    EffectActor* FindCharacter(const Actor* character) const;
    // The effect player that makes copies through this manager; its owner
    // hands it to the lists that play delayed hits and projectiles.
    EffectPlayer& Player() { return *player_; }
    float LastStep() const { return lastStep_; }

  private:
    // What AddCharacter acquired for one character, released exactly so.
    struct CharacterRecord {
        EffectActor* who = nullptr;
        std::vector<int32_t> templates;
        std::vector<std::string> texts;
    };

    void ClearCharacterEffects(EffectActor& character, bool rebind);
    void AcquireActionEffects(CharacterRecord& record, int32_t kind, int32_t number, int32_t state);
    void AcquireWeaponEffects(EffectActor& character, CharacterRecord& record);
    // 0 nothing, 1 a magic set (key written), 2 a named template.
    int AcquireItemEffect(const char* text, int32_t* outKey);
    void ReleaseItemEffect(const std::string& text);
    void ReleaseNamedEffect(const std::string& text);
    void ReleaseTemplate(int32_t index);
    MagicEffectSet* FindMagicSet(int32_t magic, int32_t level);
    RegisteredEffect* FindRegisteredByName(const char* name);
    EffectGroup* FindGroup(std::vector<EffectGroup>& groups, const EffectActor* who);
    // Loads an index template's effect; false (with a log line, once) when
    // its file is missing.
    bool EnsureLoaded(EffectTemplate& t);
    void SetContextToOwnScene();
    void SetContextToStage();

    // First, so it outlives every effect below: they release their nodes
    // through it.
    EffectContext context_;
    int32_t nextKey_ = 0;
    uint32_t ownScene_ = 0;
    std::vector<EffectTemplate> templates_;
    ActionEffectTables tables_;
    std::vector<std::unique_ptr<RegisteredEffect>> registered_;
    std::vector<std::unique_ptr<MagicEffectSet>> magicSets_;
    std::vector<std::unique_ptr<EffectTemplate>> named_;
    std::vector<EffectGroup> idGroups_;
    std::vector<EffectInstance*> keyed_;
    std::vector<std::unique_ptr<EffectInstance>> worldList_;
    std::vector<EffectGroup> playGroups_;
    std::vector<CharacterRecord> characters_;
    std::unique_ptr<EffectPlayer> player_;
    bool purgePending_ = false;
    uint32_t previousMs_ = 0;
    float lastStep_ = 0.0f;
    EffectWorldView world_;
    // What the manager's instances load and play in and bind to.
    EffectHome home_;
};
