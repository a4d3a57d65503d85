// What the dialogue host and the talk session need of the game world: the
// game state, the talk partner, the local player's position and the pointer.
// The world installs its own at run time; until then every call does nothing
// and the talk still walks (nothing is placed, the state is not changed).
// Main thread only.
#pragma once

#include <atomic>

#include "talk/expr.h"

class PackEntrySource;

class TalkWorld {
  public:
    virtual ~TalkWorld() = default;
    // The local player's scene-node position; false when there is none.
    virtual bool LocalPlayerPosition(float /*out*/[3]) { return false; }
    // While the world holds an anchor object, the host does not place its
    // balloon itself.
    virtual bool HoldsAnchorObject() { return false; }
    virtual int GameState() { return 1; }
    virtual void SetGameState(int /*state*/) {}
    // The character the player is talking with, if any.
    virtual bool HasTalkPartner() { return false; }
    virtual void ClearTalkPartner() {}
    virtual void MarkPartnerTalking() {}
    // The local player stands (action 0) while a talk begins.
    virtual void SetLocalPlayerStanding() {}
    // Shows the world's pointer again when it was hidden.
    virtual void ShowPointerIfHidden() {}
    // The UI text size for the screen width (18, 16 or 14).
    virtual void SetTalkTextSize(int /*size*/) {}
    // The game's script executor as the talk system handler; null keeps the
    // handler installed now.
    virtual TalkSysHandler ScriptHandler() { return nullptr; }
    // Where the talk file's include files come from.
    virtual PackEntrySource* Packs() { return nullptr; }
};

namespace talk_world_detail {
inline TalkWorld g_defaultTalkWorld;
inline std::atomic<TalkWorld*> g_talkWorld{nullptr};
}  // namespace talk_world_detail

inline void SetTalkWorld(TalkWorld* world) {
    talk_world_detail::g_talkWorld.store(world);
}
inline TalkWorld& GetTalkWorld() {
    TalkWorld* w = talk_world_detail::g_talkWorld.load();
    return w ? *w : talk_world_detail::g_defaultTalkWorld;
}
