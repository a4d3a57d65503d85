// Magic effect sets: the effects a "$magic" text of a weapon or skill names
// (three part effects on the caster, one on the target, one that flies),
// shared by every character whose text names the same magic and level, and
// the flying magic effects they launch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EffectActor;
class EffectInstance;
struct EffectHome;

// (magic << 8) | level.
inline int32_t MagicKey(int32_t magic, int32_t level) {
    return magic << 8 | level;
}
// Frames of 1/30 second before the magic's follow-up hit; 0 outside magic
// 1..35 and level 1..3.
float MagicDuration(int32_t magic, int32_t level);
// "mgc%02d%d%d": magic 3, level 2, part 1 gives "mgc0321".
std::string MagicFileName(int32_t magic, int32_t level, int32_t part);

// An effect text of the form "$magic<rest>": the rest split at runs of
// underscores into magic and level (a missing piece counts as 1, a piece
// without digits as 0). False when the text is not of that form, when the
// rest is longer than 31 characters, or when the pair cannot make a key
// that reads back (level above 15, magic outside 0..0x7FFFFF).
bool ParseMagicText(const char* text, int32_t* magic, int32_t* level);

struct MagicTarget {
    EffectActor* character = nullptr;
    int32_t part = 0;  // body part; 0 the body centre
};

struct MagicProjectile {
    int32_t state = 0;  // 0 new, 1 waiting for its delay, 2 flying, 3 done
    EffectActor* caster = nullptr;
    EffectActor* target = nullptr;
    int32_t targetPart = 0;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float speed = 8.0f;
    float life = 90.0f;
    float delay = 0.0f;
    EffectInstance* effect = nullptr;  // deleted by the set when done

    void Init(EffectActor* caster, const MagicTarget* target, float delay);
    void Fire();
    // True when done. dt in game frames.
    bool Update(float dt);
};

class MagicEffectSet {
  public:
    // The set's parts load and play in `home` (its manager's), which
    // outlives the set.
    MagicEffectSet(const EffectHome& home, int32_t magic, int32_t level);
    ~MagicEffectSet();
    MagicEffectSet(const MagicEffectSet&) = delete;
    MagicEffectSet& operator=(const MagicEffectSet&) = delete;

    // Loads the part, target and (with projectile) projectile files.
    void Load(bool withProjectile);
    void AddRunning(EffectInstance* i);
    void AddProjectile(const MagicProjectile& p) { projectiles.push_back(p); }
    void Update(float dt);
    // Deletes the running effects bound to the character and the flying
    // magic from or to it.
    void RemoveForCharacter(const EffectActor* who);

    int32_t magic, level;
    std::unique_ptr<EffectInstance> parts[3];
    std::unique_ptr<EffectInstance> targetEffect;
    std::unique_ptr<EffectInstance> projectileEffect;
    int32_t refCount = 0;
    float duration = 0.0f;
    std::vector<std::unique_ptr<EffectInstance>> running;
    std::vector<MagicProjectile> projectiles;

  private:
    const EffectHome* home_;
};
