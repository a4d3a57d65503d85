// The characters' balloons in the running game: chat balloons in the one
// text-balloon manager of the level, and the talk text that a character
// starting to talk puts in the dialogue host's balloon. The world's actor
// services own one for the world's life. Main thread only.
#pragma once

#include "characters/actor_balloons.h"

class GameWorld;

class WorldBalloons final : public ActorBalloons {
  public:
    explicit WorldBalloons(GameWorld& world) : world_(world) {}

    int Create(int slot) override;
    void Destroy(int balloon) override;
    void ShowChat(int balloon, const char* title, const char* text, const float* at3) override;
    int Step(int balloon, float steps, const float* at3) override;
    void SetRow(int balloon, int row) override;
    void ShowTalkText(const char* text) override;

  private:
    GameWorld& world_;
};
