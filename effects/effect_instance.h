// A playing copy of an effect and the templates it is copied from, with
// where they load and play (EffectHome): the effect manager owns them and the
// magic sets make their own, without either reaching back to the other.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "effects/effect.h"
#include "effects/effect_object.h"
#include "effects/effect_player.h"

class Actor;
class EffectActor;
class EffectCharacterSource;
class EffectContext;

// The world values the manager reads (the world fills them when a stage opens
// and keeps the scene and camera current).
struct EffectWorldView {
    uint32_t engineRoot = 0;
    uint32_t stageScene = 0;
    uint32_t cameraNode = 0;
    std::string databaseFolder = "..\\Data\\Database\\";
    std::string mediaFolder = "..\\Data\\Media\\";
    std::string effectTextureFolder;
};

// Where a manager's effect copies load and play: the world's folders and
// engine root, the context (scene, clock, camera) they share, and the
// manager's view of each game character it holds.
struct EffectHome {
    const EffectWorldView* world = nullptr;
    EffectContext* context = nullptr;
    // The view of a character the manager holds; null for any other.
    std::function<EffectActor*(const Actor*)> findCharacter;
};

// A playing copy of an effect (or a template, below). It is also the copy the
// effect player hands out.
class EffectInstance : public EffectNode, public GameEffect {
  public:
    // `home` is where the effect loads and plays (its manager's world and
    // context) and the characters it may bind to; none: nothing loads and no
    // character is found. It outlives the instance.
    explicit EffectInstance(const EffectHome* home = nullptr) : home_(home) {}
    ~EffectInstance() override;

    // Stores the name, then loads it.
    bool SetName(const char* name);
    // Loads "<database folder><name>.ef"; the result of the load.
    bool LoadEffect();
    void UnloadEffect();
    bool CopyFrom(const EffectInstance& source);
    void SetLooping(bool v) override;
    void AttachTo(EffectCharacterSource* character);
    int Update() override;

    // GameEffect: the character is looked up among those its home holds;
    // one it does not hold moves the effect out of sight.
    void SetVisible(bool on) override { visible = on ? 1 : 0; }
    void AttachTo(Actor* character) override;
    void SetLocalMatrix(const EffectMatrix& m) override { EffectNode::SetLocalMatrix(m); }
    // The character the effect's root is bound to, or null.
    EffectCharacterSource* BoundSource() const;

    std::string name;
    std::unique_ptr<Effect> effect;
    float playTime = 0.0f;
    uint8_t looping = 0;
    int32_t id = 0;
    int32_t finished = 0;
    uint32_t creationScene = 0;

    // Index templates are made in one block and given their home after.
    void SetHome(const EffectHome* home) { home_ = home; }

  private:
    const EffectHome* home_ = nullptr;
};

class EffectTemplate : public EffectInstance {
  public:
    using EffectInstance::EffectInstance;
    int32_t refCount = 0;
    // The load was tried and failed: the template plays nothing and is left
    // out of every lookup.
    bool missing = false;
};

class RegisteredEffect : public EffectInstance {
  public:
    using EffectInstance::EffectInstance;
    uint8_t perInstance = 0;
    uint8_t loaded = 0;
};
