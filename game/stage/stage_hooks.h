// What the character records ask of the stage before it exists: re-applying
// the weapons of the remote players who own a record. Until the stage
// installs its own, the call does nothing.
#pragma once

#include <atomic>

class ActorStats;

class StageHooks {
  public:
    virtual ~StageHooks() = default;
    // Each remote player of the stage whose id is `ownerId` re-applies its
    // weapons from `stats`.
    virtual void ReapplyRemoteWeapons(int /*ownerId*/, ActorStats* /*stats*/) {}
};

namespace stage_detail {
inline StageHooks g_defaultStageHooks;
inline std::atomic<StageHooks*> g_stageHooks{nullptr};
}  // namespace stage_detail

inline void SetStageHooks(StageHooks* hooks) {
    stage_detail::g_stageHooks.store(hooks);
}
inline StageHooks& GetStageHooks() {
    StageHooks* h = stage_detail::g_stageHooks.load();
    return h ? *h : stage_detail::g_defaultStageHooks;
}
