// The program-wide marker holder, character-effect list and projectile list
// as the game application makes, empties and deletes them; they hold nothing
// yet.
#pragma once

class MarkerEffects {
  public:
    void Clear() {}
};

class CharacterEffectList {
  public:
    void Update(float /*dt*/) {}
    void Clear() {}
};

class ProjectileList {
  public:
    void Update(float /*dt*/) {}
    void Clear() {}
};
