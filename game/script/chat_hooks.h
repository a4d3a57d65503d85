// What the chat line's developer commands ask of the parts of the game they
// poke at (shadows, slide show, trade screen, HUD, talk, database, scene
// view). The chat line reads and checks the words; the world installs the
// calls that carry them out. Until it does, every call does nothing.
// Main thread only.
#pragma once

#include <atomic>

class GameWorld;

class ChatCommandHooks {
  public:
    virtual ~ChatCommandHooks() = default;

    // The current region's shadow casters and their projector. Positions are
    // world units; the sun position is the shadow camera's offset from the
    // player, the height its part above the player.
    virtual void SetSunPosition(GameWorld& /*world*/, const float* /*xyz*/) {}
    virtual void SetShadowHeight(GameWorld& /*world*/, float /*height*/) {}
    virtual void SetParallelShadow(GameWorld& /*world*/, int /*on*/) {}
    virtual void SetShadowAdjust(GameWorld& /*world*/, float /*value*/) {}
    virtual void SetShadowRadius(GameWorld& /*world*/, float /*radius*/) {}
    virtual void SetShadowFieldOfView(GameWorld& /*world*/, float /*degrees*/) {}
    virtual void MoveShadowSun(GameWorld& /*world*/, const float* /*xyz*/) {}

    // The slide show's test pictures.
    virtual void LoadTestSlides(GameWorld& /*world*/) {}
    virtual void ReleaseSlides(GameWorld& /*world*/) {}
    virtual void StartSlides(GameWorld& /*world*/) {}

    // The trade screen's states, one call per test command: 1 selects and 2
    // highlights row `value` of the partner list (-1 none); 3 request, 4
    // declined, 5 unavailable, 6 waiting, 7 buttons enabled again, 8 hidden.
    virtual void TradeScreenTest(GameWorld& /*world*/, int /*step*/, int /*value*/) {}

    // The coloured mark of a head-up panel.
    virtual void ShowPanelMark(GameWorld& /*world*/, int /*panel*/, int /*mark*/) {}
    // Closes the balloon of the running talk's dialogue host.
    virtual void CloseTalkBalloon(GameWorld& /*world*/) {}
    // How far the current scene's camera sees.
    virtual void SetViewDistance(GameWorld& /*world*/, float /*distance*/) {}
    // Reads the database tables again; with `notesAndTalk` also the chapter's
    // mission notes and the level's talk file.
    virtual void ReloadData(GameWorld& /*world*/, int /*notesAndTalk*/) {}
};

namespace chat_hooks_detail {
inline ChatCommandHooks g_defaultChatCommandHooks;
inline std::atomic<ChatCommandHooks*> g_chatCommandHooks{nullptr};
}  // namespace chat_hooks_detail

inline void SetChatCommandHooks(ChatCommandHooks* hooks) {
    chat_hooks_detail::g_chatCommandHooks.store(hooks);
}
inline ChatCommandHooks& GetChatCommandHooks() {
    ChatCommandHooks* h = chat_hooks_detail::g_chatCommandHooks.load();
    return h ? *h : chat_hooks_detail::g_defaultChatCommandHooks;
}
