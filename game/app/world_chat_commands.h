// The game's side of the chat line's developer commands: they reach the
// world's shadows, slide show and scene view, the trade screen, the head-up
// display, the talk and the database. The game application owns one and
// hands it to each chat line it runs.
#pragma once

#include "game/script/chat_commands.h"

class WorldChatCommands : public ChatCommands {
  public:
    void SetSunPosition(GameWorld& world, const float* xyz) override;
    void SetShadowHeight(GameWorld& world, float height) override;
    void SetParallelShadow(GameWorld& world, int on) override;
    void SetShadowAdjust(GameWorld& world, float value) override;
    void SetShadowRadius(GameWorld& world, float radius) override;
    void SetShadowFieldOfView(GameWorld& world, float degrees) override;
    void MoveShadowSun(GameWorld& world, const float* xyz) override;
    void LoadTestSlides(GameWorld& world) override;
    void ReleaseSlides(GameWorld& world) override;
    void StartSlides(GameWorld& world) override;
    void TradeScreenTest(GameWorld& world, int step, int value) override;
    void ShowPanelMark(GameWorld& world, int panel, int mark) override;
    void CloseTalkBalloon(GameWorld& world) override;
    void SetViewDistance(GameWorld& world, float distance) override;
    void ReloadData(GameWorld& world, int notesAndTalk) override;
};
