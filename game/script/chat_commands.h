// What the chat line's developer commands ask of the parts of the game they
// poke at (shadows, slide show, trade screen, HUD, talk, database, scene
// view). The chat line reads and checks the words; the game application
// hands it the object that carries them out (WorldChatCommands), the tests
// a recording one. Main thread only.
#pragma once

class GameWorld;

class ChatCommands {
  public:
    virtual ~ChatCommands() = default;

    // The current region's shadow casters and their projector. Positions are
    // world units; the sun position is the shadow camera's offset from the
    // player, the height its part above the player.
    virtual void SetSunPosition(GameWorld& world, const float* xyz) = 0;
    virtual void SetShadowHeight(GameWorld& world, float height) = 0;
    virtual void SetParallelShadow(GameWorld& world, int on) = 0;
    virtual void SetShadowAdjust(GameWorld& world, float value) = 0;
    virtual void SetShadowRadius(GameWorld& world, float radius) = 0;
    virtual void SetShadowFieldOfView(GameWorld& world, float degrees) = 0;
    virtual void MoveShadowSun(GameWorld& world, const float* xyz) = 0;

    // The slide show's test pictures.
    virtual void LoadTestSlides(GameWorld& world) = 0;
    virtual void ReleaseSlides(GameWorld& world) = 0;
    virtual void StartSlides(GameWorld& world) = 0;

    // The trade screen's states, one call per test command: 1 selects and 2
    // highlights row `value` of the partner list (-1 none); 3 request, 4
    // declined, 5 unavailable, 6 waiting, 7 buttons enabled again, 8 hidden.
    virtual void TradeScreenTest(GameWorld& world, int step, int value) = 0;

    // The coloured mark of a head-up panel.
    virtual void ShowPanelMark(GameWorld& world, int panel, int mark) = 0;
    // Closes the balloon of the running talk's dialogue host.
    virtual void CloseTalkBalloon(GameWorld& world) = 0;
    // How far the current scene's camera sees.
    virtual void SetViewDistance(GameWorld& world, float distance) = 0;
    // Reads the database tables again; with `notesAndTalk` also the chapter's
    // mission notes and the level's talk file.
    virtual void ReloadData(GameWorld& world, int notesAndTalk) = 0;
};
