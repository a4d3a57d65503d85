// One loaded effect: the objects of one ".ef" file, its root character
// object, placement, time range, looping flag and lock; the file reader and
// writer; the link lookups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "effects/effect_character.h"
#include "effects/effect_context.h"
#include "effects/effect_math.h"
#include "effects/effect_object.h"

class Effect {
  public:
    static constexpr char kMagic[12] = "ZebEF V1.00";
    static constexpr size_t kMaxFileSize = 64u << 20;

    // The effect plays in `context` (its scene, clock and camera), which
    // outlives it.
    explicit Effect(EffectContext& context);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // An entry of the effects pack (index 8) of the effect file source; 1/0.
    int Load(const char* fileName);
    // The same from bytes in memory; `fileName` names the file in messages.
    int LoadFromMemory(const uint8_t* data, size_t size, const char* fileName);
    // The file the objects make, byte for byte what Load reads.
    std::vector<uint8_t> Save();

    void Clear();
    void AddObject(std::unique_ptr<EffectObject> object);
    void RecomputeAllTimes();
    void ResolveAllLinks();
    void RecomputeTimeRange();
    void Evaluate(float t);
    void UpdateVisibility();
    void SetVisible(int flag);
    void Restart();
    int CopyTo(Effect* target);
    int AttachToCharacter(EffectCharacterSource* character, int mode);
    const EffectMatrix& GetMatrix() const { return placement; }
    // Update order: every object after the objects it links to, PARTICLE
    // objects last.
    void SortUpdateOrder();

    EffectObject* FindObject(const char* name);
    const EffectMatrix* FindLinkMatrix(const char* name, const EffectObject* self, int* outKind);

    int32_t GetWeaponCount() const;
    int32_t GetWeaponPointCount(int32_t weapon) const;
    const char* GetWeaponPointName(int32_t weapon, int32_t point) const;
    const EffectMatrix* GetWeaponPointMatrix(int32_t weapon, int32_t point) const;
    const EffectMatrix* GetBoneMatrix(const char* name) const;

    int ObjectCount() const { return static_cast<int>(objects.size()); }
    EffectObject* Object(int i) const { return objects[static_cast<size_t>(i)].get(); }
    EffectCharacter* Root() const { return root.get(); }
    EffectContext& Context() const { return *context_; }
    // Why the last Load failed ("" after a success).
    const std::string& LastError() const { return lastError; }

    std::recursive_mutex lock;
    float startTime = 0, endTime = 0, duration = 0;
    float time = 0;
    float frameStep = 0;
    float elapsedTime = 0;
    float imageListClock = 0;
    uint8_t looping = 0;
    std::vector<std::unique_ptr<EffectObject>> objects;
    uint8_t pathSamplingOption = 0;
    uint8_t pathDisplayOption = 0;
    EffectMatrix placement;
    int32_t attachMode = 1;
    std::unique_ptr<EffectCharacter> root;
    std::string lastError;
    // Work a load may still spend, in units of about one particle step or
    // one vertex written (`UpdateCost`): building the objects, the restart and
    // the ribbons' sampling all draw on it, so no file, whatever its size or
    // make-up, holds the loading thread for long. A load starts with the whole
    // allowance; what does not fit is left out and said once in the log.
    static constexpr uint64_t kLoadWork = 1u << 23;
    // Making one object (its node, material and records) and reading one key,
    // in the same units.
    static constexpr uint64_t kObjectCost = 512;
    static constexpr uint64_t kKeyCost = 32;
    uint64_t loadWorkLeft = kLoadWork;
    // Set when an object's keys alone would overrun the allowance: the load
    // stops there and keeps the objects before it.
    bool keysOverAllowance = false;
    // What one update of `o` costs: the object itself, the vertices it writes
    // and, for particles, the pool it simulates.
    uint64_t UpdateCost(const EffectObject& o) const;
    // Ribbons sampling now (their sampling evaluates the whole effect).
    int ribbonSampling = 0;
    // Object updates made by Evaluate, particles stepped and objects visited
    // by lookups, link walks and ordering, for measuring.
    uint64_t objectUpdates = 0;
    uint64_t particleSteps = 0;
    uint64_t lookupSteps = 0;
    // The sum of UpdateCost over the objects (one whole evaluation).
    uint64_t EvaluationCost();
    // Whether `self`, which has no link of kind `which` (1 or 2) now, may
    // take one to `target` without closing a cycle of such links; the link
    // is remembered when it may.
    bool AcceptLink(const EffectObject* self, const EffectObject* target, int which);

  private:
    EffectContext* context_;
    // Adds without recomputing the time range (loads and copies do it once).
    void Append(std::unique_ptr<EffectObject> object);
    // Links between the objects are dropped all at once, so neither a restart
    // nor a teardown unhooks objects one by one from long follower lists.
    void ForgetAllLinks();
    void DestroyObjects();
    // While links resolve, names are looked up in a table built from the
    // objects in their current order (first two holders of each name), not
    // by a scan per lookup.
    void IndexNames();
    std::unordered_map<std::string, std::array<EffectObject*, 2>> names_;
    bool namesIndexed_ = false;
    // While links resolve: each object's place and, per link kind, a
    // union-find over the chains accepted so far whose representative is the
    // chain's last object, so a cycle check costs no walk along the chain.
    size_t ChainEnd(int which, size_t i);
    std::unordered_map<const EffectObject*, size_t> linkPlace_;
    std::array<std::vector<size_t>, 2> chainEnd_;
    bool resolving_ = false;
    uint64_t evaluationCost_ = 0;
    bool evaluationCostKnown_ = false;
    // The objects in the order they were added (the file's order), which
    // Save keeps while `objects` is in update order.
    std::vector<EffectObject*> fileOrder_;
    int Fail(const char* fileName, size_t offset, const std::string& reason);
};
